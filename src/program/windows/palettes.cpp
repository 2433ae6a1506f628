
/*
 * Opens, closes, places and hides the floating palettes, reading and writing their state in gd,
 * and supplies the scrolling, dragging and painting that their drawing areas share. Calls that
 * take a palette number look it up with funcsOf and go on through a table of functions; where no
 * table exists or windows are not wanted, opening only sets the flag in gd. A drawing area's
 * messages enter at paletteAreaEvent, which calls the palette's mouse handlers or scrolls. Both a
 * scroll and the end of a drag mark the area as damaged, and drawPaletteArea paints background,
 * header, rows and drag feedback in that order.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The floating palettes' shared life cycle: their preference commands open,
// close and place them from what gd keeps; they are hidden while the
// current window is in proof mode, and the toolbox and the edit palette
// give up what depends on the screen while the program is off it.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

// One past the last index of gd->palettes. The toolbox keeps its state in fields of its own, so
// this number must never index that array; applyState and openFlag branch on it first.
constexpr uint16_t kToolbox = PALETTE_COUNT;

// A palette whose window is built: how it opens from its state in gd and
// how it is told the rest of its life.
struct PaletteFuncs {
  void (*open)(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
  void (*position)(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
  void (*close)();
  void (*hide)();
  void (*reveal)();
  // Null means that no window exists: openBuilt takes the open flag from this, and
  // VLM_FreePalettes skips such a palette.
  WindowHandle *(*window)();
};

// The palettes that are not sizeable take no width and height.
template <void (*F)(int16_t, int16_t, int16_t)>
void unsized(int16_t collapsed, int16_t left, int16_t top, int16_t, int16_t) {
  // F is a template argument and not a captured value, so each instance is a plain function that
  // fits the five-argument pointers in PaletteFuncs.
  F(collapsed, left, top);
}

// The entries must follow the field order of PaletteFuncs. Close, hide and reveal have the same
// type, so the compiler would accept them swapped.
const PaletteFuncs kToolboxFuncs = {unsized<open_maintoolbox>, unsized<position_maintoolbox>,
                                    close_maintoolbox,         hide_maintoolbox,
                                    reveal_maintoolbox,        maintoolboxWindow};
const PaletteFuncs kEditFuncs = {unsized<open_editpalette>, unsized<position_editpalette>,
                                 close_editpalette,         hide_editpalette,
                                 reveal_editpalette,        editpaletteWindow};
const PaletteFuncs kScriptFuncs = {open_scriptpalette, position_scriptpalette, close_scriptpalette,
                                   hide_scriptpalette, reveal_scriptpalette,   scriptpaletteWindow};

const PaletteFuncs kPageFuncs = {open_pagepalette, position_pagepalette, close_pagepalette,
                                 hide_pagepalette, reveal_pagepalette,   pagepaletteWindow};

const PaletteFuncs kDocumentFuncs = {open_documentpalette, position_documentpalette, close_documentpalette,
                                     hide_documentpalette, reveal_documentpalette,   documentpaletteWindow};

const PaletteFuncs kColorFuncs = {open_colorpalette, position_colorpalette, close_colorpalette,
                                  hide_colorpalette, reveal_colorpalette,   colorpaletteWindow};

const PaletteFuncs kStyleFuncs = {open_tagpalette, position_tagpalette, close_tagpalette,
                                  hide_tagpalette, reveal_tagpalette,   tagpaletteWindow};

const PaletteFuncs kLayerFuncs = {open_layerpalette, position_layerpalette, close_layerpalette,
                                  hide_layerpalette, reveal_layerpalette,   layerpaletteWindow};

// Null stands for a number without a table, which includes numbers out of range. Callers have to
// test for it before using the result.
const PaletteFuncs *funcsOf(uint16_t palette) {
  if (palette == kToolbox) return &kToolboxFuncs;
  if (palette == PALETTE_EDIT) return &kEditFuncs;
  if (palette == PALETTE_SCRIPT) return &kScriptFuncs;
  if (palette == PALETTE_PAGE) return &kPageFuncs;
  if (palette == PALETTE_DOCUMENT) return &kDocumentFuncs;
  if (palette == PALETTE_COLOR) return &kColorFuncs;
  if (palette == PALETTE_STYLE) return &kStyleFuncs;
  if (palette == PALETTE_LAYER) return &kLayerFuncs;
  return nullptr;
}

// Where a palette opens and stands, from what gd keeps of it.
void applyState(void (*apply)(int16_t, int16_t, int16_t, int16_t, int16_t), uint16_t palette) {
  if (palette == kToolbox) {
    // The toolbox has no size in gd. The -1 is what placePaletteWindow takes as "leave this
    // dimension alone", and unsized drops both values anyway.
    apply(static_cast<int16_t>(gd->toolboxcollapsed), gd->toolboxx, gd->toolboxy, -1, -1);
    return;
  }
  // Indexing needs a number below PALETTE_COUNT. The callers ensure it by coming here only after
  // funcsOf has found a table.
  const PaletteState &state = gd->palettes[palette];
  apply(static_cast<int16_t>(state.collapsed), state.x, state.y, state.width, state.height);
}

// Returns a reference, so callers both read and assign through it. The number must be at most
// kToolbox, as no range check happens here.
uint16_t &openFlag(uint16_t palette) { return palette == kToolbox ? gd->toolboxopen : gd->palettes[palette].open; }

void openBuilt(const PaletteFuncs &funcs, uint16_t palette) {
  applyState(funcs.open, palette);
  // The flag records the result and not the request: if opening produced no window, the palette
  // counts as closed.
  openFlag(palette) = funcs.window() != nullptr;
}

// Lets paletteWindowsWanted answer true even when the application runs without a display.
bool windowsWithoutDisplay = false;

}  // namespace

void talvenor::vlm::windows::paletteWindowsWithoutDisplay(bool made) { windowsWithoutDisplay = made; }

// Nobody sees a palette without a display, and laying one out measures its
// labels through the font system: such a start keeps which palettes are
// shown and where (the preferences written at the end say so) but makes
// no windows.
bool talvenor::vlm::windows::paletteWindowsWanted() {
  return windowsWithoutDisplay || !TV_GetAppAttr(vlmApp, APPATTR_NoDisplay);
}

void VLM_OpenPalette(uint16_t palette) {
  // The comparison is > and not >= because kToolbox itself is a valid number. Anything larger
  // would make openFlag read past gd->palettes.
  if (palette > kToolbox) return;
  const PaletteFuncs *funcs = funcsOf(palette);
  if (funcs && paletteWindowsWanted())
    openBuilt(*funcs, palette);
  else
    openFlag(palette) = 1;  // no window (yet): the preference keeps it shown
}

void VLM_ClosePalette(uint16_t palette) {
  if (palette > kToolbox) return;
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->close();
  // Cleared here as well as closing the window, so that a palette shown only by its flag, with no
  // window or table behind it, also ends up closed.
  openFlag(palette) = 0;
}

void VLM_PositionPalette(uint16_t palette) {
  // No range check is needed before applyState, since funcsOf returns null for numbers it does not
  // know. The state in gd must be up to date before the call, as it is the only source of the new
  // place.
  if (const PaletteFuncs *funcs = funcsOf(palette)) applyState(funcs->position, palette);
}

void VLM_HidePalette(uint16_t palette) {
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->hide();
}

void VLM_RevealPalette(uint16_t palette) {
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->reveal();
}

// The colour palette takes part along with the toolbox and the edit palette. A palette added here
// needs its counterpart in palettesOnScreen.
void palettesOffScreen() {
  getoffscreen_maintoolbox();
  getoffscreen_editpalette();
  getoffscreen_colorpalette();
}

void palettesOnScreen() {
  getonscreen_maintoolbox();
  getonscreen_editpalette();
  getonscreen_colorpalette();
}

// At the end of a run the windows go, and the preferences written after
// still say which palettes were shown and where.
void VLM_FreePalettes(void) {
  close_navigator();
  freeLanguageList();
  // The bound is inclusive so that the toolbox, numbered after the array's palettes, is closed
  // too.
  for (uint16_t palette = 0; palette <= kToolbox; ++palette) {
    const PaletteFuncs *funcs = funcsOf(palette);
    // A palette without a window is left alone, so a flag that VLM_OpenPalette set without
    // building one survives into the preferences.
    if (!funcs || !funcs->window()) continue;
    // Saved around the close because closing may clear the flag, while the preferences must still
    // tell that the palette was shown.
    const uint16_t shown = openFlag(palette);
    funcs->close();
    openFlag(palette) = shown;
  }
}

// Returns null when the requester cannot be created. Otherwise the window has its place before the
// caller sees it.
WindowHandle *talvenor::vlm::windows::openPaletteWindow(uint16_t requester, int16_t collapsed, int16_t left,
                                                        int16_t top, int16_t width, int16_t height) {
  WindowHandle *palette = TV_CreateRequester(vlmApp, requester);
  if (palette) placePaletteWindow(palette, collapsed, left, top, width, height);
  return palette;
}

void talvenor::vlm::windows::placePaletteWindow(WindowHandle *palette, int16_t collapsed, int16_t left, int16_t top,
                                                int16_t width, int16_t height) {
  if (!palette) return;
  // Width and height are set apart from the rest because each may be -1 on its own: 200 and -1
  // change the width and keep the height the window already has.
  TV_SetReqWinAttr(palette, WINATTR_Shaded, collapsed != 0, WINATTR_Left, left, WINATTR_Top, top, TAG_END);
  if (width != -1) TV_SetReqWinAttr(palette, WINATTR_Width, width, TAG_END);
  if (height != -1) TV_SetReqWinAttr(palette, WINATTR_Height, height, TAG_END);
}

// The order matters: place, size and shading are read while the window still stands, then the
// requester ends, then the ended callback runs, and only then is the handle freed. With sized
// false the stored width and height stay as they were.
void talvenor::vlm::windows::closePaletteWindow(WindowHandle *palette, PaletteState &state, bool sized,
                                                void (*ended)()) {
  if (!palette) return;
  state.x = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Left));
  state.y = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Top));
  if (sized) {
    state.width = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Width));
    state.height = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Height));
  }
  state.collapsed = TV_GetReqWinAttr(palette, WINATTR_Shaded) != 0;
  TV_EndRequester(palette);
  if (ended) ended();
  TV_FreeRequester(palette);
}

// True means that the message was dealt with here; on false the caller still has to handle it.
bool talvenor::vlm::windows::paletteKeyOrMenu(WinMsg *message) {
  switch (message->type) {
    case WINMSG_KEY: keyevent(message); return true;
    case WINMSG_SYSKEY: syskeyevent(message); return true;
    case WINMSG_MENU: menupick(message->id, message->qualifiers); return true;
    default: return false;
  }
}

void talvenor::vlm::windows::paletteTick() {
  // Buffered text is flushed before the interface refresh, so the refresh comes after the changes
  // that the flush makes.
  if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
  if (RefreshFlags) refresh_interface();
}

// The first word names the command and the rest become its string arguments in order. An empty
// list, or a command that cannot be begun, gives 0 without executing anything.
int32_t talvenor::vlm::windows::issueCommand(const std::vector<std::string> &words) {
  if (words.empty()) return 0;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, words.front().c_str());
  if (!cmd) return 0;
  for (size_t i = 1; i < words.size(); ++i) TV_AddCmdStr(cmd, words[i].c_str());
  return TV_ExecuteCmd(cmd);
}

// ------------------------------------------------------------ drawing areas

// What the page, document and colour palettes share in their drawing
// areas: header boxes, the bands a drag scrolls beyond, scrolling and the
// drag feedback. The area's scroll events: page and arrow steps and the
// thumb.
namespace {
// Values of a message's data. The two arrow codes also serve as results of autoScrollStep, where 0
// means no scrolling, so they must stay non-zero and fit an int16_t.
constexpr uintptr_t kPageUp = 5, kPageDown = 6, kArrowUp = 9, kArrowDown = 10, kThumb = 13;
constexpr int16_t kScrollStep = 16;
}  // namespace

// All four offsets count from the control's left top corner, right and bottom included: with
// control.left 10, offsets 4 and 20 give edges 14 and 30.
PaletteRect talvenor::vlm::windows::boxIn(const PaletteRect &control, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) {
  return {static_cast<int16_t>(control.left + left), static_cast<int16_t>(control.top + top),
          static_cast<int16_t>(control.left + right), static_cast<int16_t>(control.top + bottom)};
}

// A quarter inch of the screen below the list's top and above its bottom.
void talvenor::vlm::windows::scrollBands(int16_t top, int16_t bottom, int16_t &bandtop, int16_t &bandbottom) {
  // With 96 for both resolutions the quarter is 24, so a list from 20 to 200 gets its bands at 44
  // and 176.
  const auto quarter = [](uint32_t tag) { return static_cast<int32_t>(TV_GetAppAttr(vlmApp, tag)) / 4; };
  bandtop = static_cast<int16_t>(top + quarter(APPATTR_ResolutionX));
  bandbottom = static_cast<int16_t>(bottom - quarter(APPATTR_ResolutionY));
}

// Gives the arrow code to scroll by, or 0. The lit argument holds back only the upward step. In a
// list so short that the bands cross, say bandtop 24 and bandbottom 16, a pointer at 20 scrolls
// up, or down when lit.
int16_t talvenor::vlm::windows::autoScrollStep(int16_t y, int16_t bandtop, int16_t bandbottom, bool lit) {
  uintptr_t step = 0;
  if (y < bandtop && !lit)
    step = kArrowUp;
  else if (y > bandbottom)
    step = kArrowDown;
  return static_cast<int16_t>(step);
}

// A drag starts past 2 pixels across or 3 down from the press.
bool talvenor::vlm::windows::pastDragSlop(int32_t dx, int32_t dy) { return std::abs(dx) > 2 || std::abs(dy) >= 3; }

// The first content row shown after a scroll of `kind`; false when it
// stays.
bool talvenor::vlm::windows::scrolled(WindowHandle *window, uint16_t control, uintptr_t kind, int16_t &scroll,
                                      int16_t visible, int16_t total) {
  // Zero when the content fits, which keeps the clamp range below valid and brings the scroll back
  // to the top.
  const int32_t room = std::max(0, total - visible);
  // Held in 32 bits so that a step cannot overflow before the clamp. With scroll 30, visible 100
  // and total 150, a page down gives 130, which is clamped to 50.
  int32_t to = scroll;
  switch (kind) {
    case kPageUp: to -= visible; break;
    case kArrowUp: to -= kScrollStep; break;
    case kPageDown: to += visible; break;
    case kArrowDown: to += kScrollStep; break;
    // The control has already moved its thumb, so the position is read from it and not computed.
    case kThumb: to = static_cast<int32_t>(TV_GetReqObjAttr(window, control, CTRLATTR_ScrollPos)); break;
    default: return false;
  }
  to = std::clamp(to, 0, room);
  // At either end a further step changes nothing; returning false spares the caller a repaint.
  if (to == scroll) return false;
  scroll = static_cast<int16_t>(to);
  TV_SetReqObjAttr(window, control, CTRLATTR_ScrollPos, static_cast<uintptr_t>(to), TAG_END);
  return true;
}

// Negative totals and view sizes are raised to 0, because the cast to uintptr_t would turn them
// into huge values. The scroll is passed as given, so it must not be negative.
void talvenor::vlm::windows::setScrollValues(WindowHandle *window, uint16_t control, int16_t scroll, int16_t visible,
                                             int16_t total) {
  TV_SetReqObjAttr(window, control, CTRLATTR_Total, static_cast<uintptr_t>(std::max<int16_t>(total, 0)),
                   CTRLATTR_ViewSize, static_cast<uintptr_t>(std::max<int16_t>(visible, 0)), CTRLATTR_ScrollPos,
                   static_cast<uintptr_t>(scroll), TAG_END);
}

// The marker and the box are in content coordinates and are shifted by dx and dy. The outlines
// hang on the pointer position and are not shifted.
void talvenor::vlm::windows::drawOverlay(DrawHandle *draw, int16_t dx, int16_t dy, const PaletteOverlay &overlay) {
  const auto moved = [&](const PaletteRect &r) {
    return PaletteRect{static_cast<int16_t>(r.left + dx), static_cast<int16_t>(r.top + dy),
                       static_cast<int16_t>(r.right + dx), static_cast<int16_t>(r.bottom + dy)};
  };
  TV_SetDrawMode(draw, DRAWMODE_INVERT);
  if (overlay.marker) {
    const PaletteRect m = moved(*overlay.marker);
    TV_DrawFilledBoxXY(draw, m.left, m.top, m.right, m.bottom);
  }
  TV_SetLineStyle(draw, 0x5555);
  if (overlay.outlines)
    for (const PaletteOutline &o : *overlay.outlines)
      TV_DrawBoxWH(draw, static_cast<int16_t>(overlay.pointerx + o.dx), static_cast<int16_t>(overlay.pointery + o.dy),
                   static_cast<uint16_t>(o.width), static_cast<uint16_t>(o.height));
  if (overlay.box) {
    const PaletteRect b = moved(*overlay.box);
    TV_DrawBoxXY(draw, b.left, b.top, b.right, b.bottom);
  }
  // Line style and draw mode are put back, or whatever is drawn next with this handle would be
  // inverted and patterned.
  TV_SetLineStyle(draw, 0xFFFF);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
}

// ------------------------------------------------------------ list areas

namespace {
// These share one switch in paletteAreaEvent with the scroll codes above, so no value may appear
// in both sets.
constexpr uintptr_t kPress = 2, kRelease = 3, kMove = 4, kTick = 17, kDoubleClick = 20;
constexpr uint32_t kAreaLightPen = 0x3000000u, kAreaDarkPen = 0x4000000u;
}  // namespace

void talvenor::vlm::windows::damagePaletteArea(const PaletteArea &area) {
  const PaletteRect &c = area.control;
  if (area.draw) TV_DrawDamage(area.draw, c.left, c.top, c.right, c.bottom);
}

// The edges are inclusive and start at the control's own origin: a view of 120 by 80 gives 0, 0,
// 119, 79.
void talvenor::vlm::windows::readPaletteControl(WindowHandle *window, uint16_t id, PaletteArea &area) {
  const auto width = static_cast<int16_t>(TV_GetReqObjAttr(window, id, CTRLATTR_ViewWidth));
  const auto height = static_cast<int16_t>(TV_GetReqObjAttr(window, id, CTRLATTR_ViewHeight));
  area.control = {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)};
}

// Takes the outlines by swapping, so the caller's vector is left with whatever the area held
// before. The pointer starts at INT16_MIN instead of at a position left over from an earlier drag.
void talvenor::vlm::windows::beginPaletteDrag(PaletteArea &area, std::vector<PaletteOutline> &outlines) {
  area.outlines.swap(outlines);
  area.dragging = true;
  area.lit = area.markershown = false;
  area.currentx = area.currenty = INT16_MIN;
}

// Setting autoscroll to 0 stops kTick from scrolling on. The damage comes last, when the outlines
// and the marker are gone, so the repaint shows the list without them.
void talvenor::vlm::windows::endPaletteDrag(PaletteArea &area) {
  area.outlines.clear();
  area.lit = area.markershown = area.dragging = false;
  area.autoscroll = 0;
  damagePaletteArea(area);
}

// Relies on area.visible and area.total matching the current content, since they bound the scroll.
void talvenor::vlm::windows::scrollPaletteArea(WindowHandle *window, uint16_t id, PaletteArea &area, uintptr_t kind) {
  if (scrolled(window, id, kind, area.scroll, area.visible, area.total)) damagePaletteArea(area);
}

void talvenor::vlm::windows::drawPaletteArea(PaletteArea &area, bool shown, std::initializer_list<PaletteIcon> header,
                                             const std::function<void()> &rows, const PaletteRect *box) {
  DrawHandle *draw = area.draw;
  if (!draw) return;
  TV_BeginDraw(draw);
  TV_SetForePen(draw, kAreaLightPen);
  const PaletteRect &c = area.control;
  // Fills the whole control, which also wipes the previous overlay. When shown is false this blank
  // area is all that is painted.
  TV_DrawFilledBoxXY(draw, c.left, c.top, c.right, c.bottom);
  if (shown) {
    TV_SetForePen(draw, kAreaDarkPen);
    for (const PaletteIcon &icon : header) TV_DrawIcon(draw, icon.icon, icon.box.left, icon.box.top);
    TV_DrawLine(draw, c.left, static_cast<int16_t>(area.area.top - 1), c.right,
                static_cast<int16_t>(area.area.top - 1));
    if (area.font) TV_SetFont(draw, area.font);
    TV_DrawClearClip(draw);
    // From here drawing is confined to the list, so a row scrolled partly out of view cannot run
    // into the header.
    TV_DrawOrClip(draw, area.area.left, area.area.top, area.area.right, area.area.bottom);
    rows();
    PaletteOverlay overlay;
    overlay.marker = area.markershown ? &area.marker : nullptr;
    overlay.outlines = &area.outlines;
    overlay.pointerx = area.currentx;
    overlay.pointery = area.currenty;
    overlay.box = box;
    // Drawn after the rows because it inverts what is already there. The vertical shift takes
    // content to screen: with area.top 20 and scroll 30, content row 100 lands at 90.
    drawOverlay(draw, area.area.left, static_cast<int16_t>(area.area.top - area.scroll), overlay);
    // The clip must be widened again, or the next fill of the whole control would reach only the
    // list.
    TV_DrawSetClipFull(draw);
  }
  TV_EndDraw(draw);
}

// The mouse handlers are called without a test, so the caller must supply press, release, move and
// doubleclick.
void talvenor::vlm::windows::paletteAreaEvent(WindowHandle *window, uint16_t id, PaletteArea &area,
                                              const WinMsg &message, const PaletteMouse &mouse) {
  switch (message.data) {
    case kPress: mouse.press(message.x, message.y, message.qualifiers); break;
    case kRelease:
      mouse.release();
      VLM_ActivateCurDWindow(0);
      break;
    case kMove: mouse.move(message.x, message.y); break;
    case kPageUp:
    case kPageDown:
    case kArrowUp:
    case kArrowDown:
    case kThumb: scrollPaletteArea(window, id, area, message.data); break;
    case kTick:
      // Scrolls first and then repeats the move at the same pointer position, so that the drag
      // sees the rows that have come under a pointer that stands still.
      if (area.autoscroll) scrollPaletteArea(window, id, area, static_cast<uintptr_t>(area.autoscroll));
      mouse.move(message.x, message.y);
      break;
    case kDoubleClick: mouse.doubleclick(message.x, message.y, message.qualifiers); break;
    default: break;
  }
}

void talvenor::vlm::windows::showPalette(WindowHandle *window, bool shown) {
  if (!window) return;
  if (shown)
    TV_RevealWindow(window);
  else
    TV_HideWindow(window);
}
