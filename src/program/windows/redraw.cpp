// The redraw of document windows: the damaged view rendered into the
// window's screen output tile by tile (pasteboard, page borders, grid and
// guides behind, master objects, page objects, pasteboard objects, grid and
// guides in front), then the tool's feedback and the rulers; the drawing
// sections everything else draws in.
#include <algorithm>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

// The order is shared with the table in viewColor and the slots of DWindow::pens, and
// allocateWindowPens loops from the first to the last. A new pen needs its place in all of them.
enum Pen { PEN_PAGE, PEN_BORDER, PEN_SHADOW, PEN_PASTEBOARD, PEN_GRID, PEN_PAGEGUIDE, PEN_RULERGUIDE };
constexpr uint32_t kProofDisplayFlags = 12;
constexpr int32_t kSmallestGridStep = 4;
constexpr int16_t kGuideBatch = 121;
constexpr uint32_t kViewGridInFront = 0x400, kViewGuidesInFront = 0x4000;
constexpr uint32_t kDarkPen = DRAWPEN_FOREGROUND;

// Packs red into the highest of the three bytes: 0x12, 0x34, 0x56 becomes 0x123456.
uint32_t rgb(const uint8_t color[3]) { return (uint32_t{color[0]} << 16) | (uint32_t{color[1]} << 8) | color[2]; }

// The pen must be one of the enum's values, as the index is not checked. The pointer returned
// leads into gd and not into the local table, so it stays usable after the return.
const uint8_t *viewColor(int pen) {
  const uint8_t *colors[] = {gd->pagecolor, gd->pagebordercolor, gd->pageshadowcolor, gd->pasteboardcolor,
                             gd->gridcolor, gd->pageguidecolor,  gd->rulerguidecolor};
  return colors[pen];
}

void allocateWindowPens(DWindow &window) {
  // Frees the pens held so far, so that allocating again does not leak them.
  releaseWindowPens(&window);
  for (int pen = PEN_PAGE; pen <= PEN_RULERGUIDE; ++pen) {
    const uint8_t *color = viewColor(pen);
    window.pens[pen] = static_cast<int32_t>(TV_AllocPenRGB(vlmApp, color[0], color[1], color[2]));
  }
}

// Reads gd at each call and gives a colour, not a pen number. The window's allocated pens play no
// part in it.
uint32_t penColor(const DWindow &, int pen) { return rgb(viewColor(pen)); }

// The pens every object of the node and of its pages asks for; false at
// the first refusal.
bool allocPens(TVD_Output *output, void *node) {
  // Nested pages come first, by recursion, then the node's own objects. The first refusal ends the
  // whole walk, so later objects have not been asked.
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    if (!allocPens(output, page)) return false;
  for (void *object = TV_FirstNode(get_obhlisthandle(node)); object; object = TV_NextNode(object))
    if (!VLM_ObjectEvent(static_cast<Object *>(object), OBJEVENT_ALLOCPENS, OBJTAG_Output, output, TAG_END))
      return false;
  return true;
}

bool meets(const Object &object, const CBBox &visible) {
  // Edges that merely touch count as meeting: an object whose right edge is 100 is drawn when the
  // visible part starts at 100.
  const CBBox &box = object.displaybox;
  return box.left <= visible.right && box.right >= visible.left && box.top <= visible.bottom &&
         box.bottom >= visible.top;
}

bool drawList(TVD_Output *output, List *objects, const CBBox &visible, void *page) {
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    if (!meets(*object, visible)) continue;
    // A given page is the region for the whole list; without one each object's own parent page is
    // looked up.
    void *region = page ? page : VLM_TrueParentPG(object);
    if (!VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, region, TAG_END)) return false;
  }
  return true;
}

// Pasteboard objects, each in a bracket at its own offset.
bool drawPasteboard(TVD_Output *output, LayoutElement *element) {
  for (void *node = TV_FirstNode(element ? element->pasteboard : nullptr); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(nullptr, object, &x, &y);
    if (!TVD_BeginPageOutput(output, BRKTAG_PageX, x, BRKTAG_PageY, y, TAG_END)) return false;
    int32_t box[4] = {0, 0, 0, 0};
    // The rectangle is asked for inside the bracket, so it is in the coordinates that the object's
    // offset has just set up, and it differs from object to object.
    TVD_GetOutputAttr(output, OUTATTR_PageRect, box, TAG_END);
    const CBBox visible{box[0], box[1], box[2], box[3]};
    // An object out of sight counts as drawn. Otherwise the first one off the screen would end the
    // walk as though it had refused.
    const bool drawn = !meets(*object, visible) || VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, output,
                                                                   OBJTAG_Region, VLM_TrueParentPG(object), TAG_END);
    // Ended before the result is tested, so that a refusal leaves no bracket open.
    TVD_EndPageOutput(output);
    if (!drawn) return false;
  }
  return true;
}

// Grid points in the grid pen, unless they would lie 4 pixels apart or
// closer at this zoom.
void draw_gridmark(DWindow &window, MasterPage *masterpage, COORD width, COORD height) {
  if (!masterpage) return;
  // An interval of 0 is taken as 1. Grid spacing 10 with interval 3 gives a point every 30 units.
  const COORD stepx = masterpage->gridx * std::max<uint16_t>(masterpage->gridintervalx, 1);
  const COORD stepy = masterpage->gridy * std::max<uint16_t>(masterpage->gridintervaly, 1);
  // Worked in 64 bits because step times zoom can exceed 32. At zoom 1000 and resolution 96, a
  // step of 457200 gives 24 pixels, and one of 76200 gives 4, which is too close to draw.
  const int64_t pixelx = static_cast<int64_t>(stepx) * window.zoom / 1000 * window.resolutionx / 1828800;
  const int64_t pixely = static_cast<int64_t>(stepy) * window.zoom / 1000 * window.resolutiony / 1828800;
  if (pixelx <= kSmallestGridStep || pixely <= kSmallestGridStep) return;
  int32_t mark = static_cast<int16_t>(gd->gridsize);
  // A negative size is an upper limit, and the mark grows with the wider of the two steps. At
  // resolution 96 the divisor is 24, so a step of 72 pixels gives 3; a size of -5 would allow up
  // to 5.
  if (mark < 0) mark = std::min<int32_t>(std::max(pixelx, pixely) / std::max(window.resolutionx / 4, 1), -mark);
  // Finds where the grid starts, brought down to at most one step. With spacing 10, interval 2,
  // offset 5 and skip 1 the step is 20 and the start 5 + 3 * 10 = 35, reduced to 15. The step must
  // be positive or the loop would not end; the pixel test above has already turned away a step of
  // 0.
  auto first = [](COORD step, COORD offset, uint16_t interval, uint16_t skip, COORD spacing) {
    int64_t x = step + offset + ((interval + skip) % 65536) * static_cast<int64_t>(spacing);
    x -= step;
    while (x > step) x -= step;
    return static_cast<COORD>(x);
  };
  TVD_DrawPageGrid(
      window.output,
      first(stepx, masterpage->gridoffsetx, masterpage->gridintervalx, masterpage->griddisplayx, masterpage->gridx),
      first(stepy, masterpage->gridoffsety, masterpage->gridintervaly, masterpage->griddisplayy, masterpage->gridy),
      stepx, stepy, width, height, penColor(window, PEN_GRID), static_cast<int16_t>(mark));
}

void drawGuideBatches(TVD_Output *output, const std::vector<COORD> &positions, bool horizontal, COORD extent,
                      uint32_t color) {
  // Passes at most kGuideBatch positions per call: 250 guides go out as 121, 121 and 8, and an
  // empty list makes no call.
  for (size_t at = 0; at < positions.size(); at += kGuideBatch) {
    const auto count = static_cast<int16_t>(std::min<size_t>(kGuideBatch, positions.size() - at));
    if (horizontal)
      TVD_DrawPageHGuides(output, positions.data() + at, count, extent, color);
    else
      TVD_DrawPageVGuides(output, positions.data() + at, count, extent, color);
  }
}

std::vector<COORD> guidePositions(MHandle list) {
  std::vector<COORD> positions;
  if (!list) return positions;
  const auto *entries = static_cast<const GuideEntry *>(list->data);
  const size_t count = list->size / sizeof(GuideEntry);
  // The first entry not in use ends the list, so entries in use must be packed at the front. The
  // size is in bytes, hence the division above.
  for (size_t i = 0; i < count && entries[i].inuse; ++i) positions.push_back(entries[i].position);
  return positions;
}

void draw_guides(DWindow &window, MasterPage *masterpage, MPG *mpg, COORD width, COORD height) {
  if (masterpage && (window.flags & DWFLAG_PAGEGUIDES)) {
    // Margins are stored as inside and outside. They are taken as left and right, swapped on a
    // left page, and a centred page uses the inside margin on both sides.
    COORD left = masterpage->margininside, right = masterpage->marginoutside;
    const uint16_t side = mpg ? mpg->side : 0;
    if (side == SIDE_LEFT) std::swap(left, right);
    if (side == SIDE_CENTER) right = left = masterpage->margininside;
    std::vector<COORD> across{masterpage->margintop, height - masterpage->marginbottom};
    std::vector<COORD> down{left, width - right};
    if (masterpage->columns >= 2) {
      // Width 1000, margins of 100, gutter 40 and 3 columns give a column of (800 - 80) / 3 = 240.
      // Guides then stand at 340 and 380, and at 620 and 660, and the last column runs from 660 to
      // 900.
      const COORD column =
          (width - left - right - masterpage->gutter * (masterpage->columns - 1)) / masterpage->columns;
      for (uint16_t i = 1; i < masterpage->columns; ++i) {
        const COORD end = left + i * column + (i - 1) * masterpage->gutter;
        down.push_back(end);
        down.push_back(end + masterpage->gutter);
      }
    }
    drawGuideBatches(window.output, across, true, width, penColor(window, PEN_PAGEGUIDE));
    drawGuideBatches(window.output, down, false, height, penColor(window, PEN_PAGEGUIDE));
  }
  // Ruler guides come from the MPG alone, so they do not depend on the masterpage that the page
  // guides need.
  if (mpg && (window.flags & DWFLAG_RULERGUIDES)) {
    drawGuideBatches(window.output, guidePositions(mpg->vguides), false, height, penColor(window, PEN_RULERGUIDE));
    drawGuideBatches(window.output, guidePositions(mpg->hguides), true, width, penColor(window, PEN_RULERGUIDE));
  }
}

// The grid and guides of one page bracket, those behind the objects or
// those in front.
void drawGridAndGuides(DWindow &window, MasterPage *masterpage, MPG *mpg, const CBBox &rect, bool front) {
  // Each page gets two calls, with front false and then true. Grid and guides each compare their
  // own bit of gd->viewflags with front, so each is drawn in just one of the two and they may lie
  // on different sides of the objects.
  if (window.proofmode) return;
  const COORD width = rect.right - rect.left, height = rect.bottom - rect.top;
  if ((window.flags & DWFLAG_GRID) && ((gd->viewflags & kViewGridInFront) != 0) == front)
    draw_gridmark(window, masterpage, width, height);
  if ((window.flags & DWFLAG_GUIDES) && ((gd->viewflags & kViewGuidesInFront) != 0) == front)
    draw_guides(window, masterpage, mpg, width, height);
}

// The pointers are borrowed and either may be null; mpg is null whenever masterpage is. The users
// of these fields test for that.
struct ShownPage {
  CBBox rect;
  MasterPage *masterpage;
  MPG *mpg;
};

std::vector<ShownPage> shownPages(DWindow &window) {
  std::vector<ShownPage> pages;
  // Counted in 64 bits so that the increment cannot overflow at the top of the 32-bit range.
  // Numbers without a page are skipped, so the result may be shorter than the range.
  for (int64_t number = window.firstpage; number <= window.lastpage; ++number) {
    const auto n = static_cast<int32_t>(number);
    Page *page = VLM_AutoPage(window.layoutelement, n, nullptr);
    if (!page) continue;
    MasterPage *masterpage = VLM_FindPageMasterPage(window.layoutelement, n, nullptr, nullptr);
    MPG *mpg = masterpage ? VLM_SearchMPG(masterpage, VLM_GetPageSide(window.layoutelement, n, masterpage)) : nullptr;
    pages.push_back({page->rect, masterpage, mpg});
  }
  return pages;
}

bool drawPageView(DWindow &window) {
  TVD_Output *output = window.output;
  const std::vector<ShownPage> pages = shownPages(window);
  std::vector<CBBox> rects;
  for (const ShownPage &page : pages) rects.push_back(page.rect);
  int16_t side = 0;
  // A single page gets -1 when its MPG is a left one and 1 otherwise; with several pages, or none,
  // the side stays 0.
  if (pages.size() == 1) side = pages[0].mpg && pages[0].mpg->side == SIDE_LEFT ? -1 : 1;
  TVD_DrawPageBorders(output, static_cast<int16_t>(rects.size()), rects.data(), penColor(window, PEN_PAGE),
                      penColor(window, PEN_BORDER), side, penColor(window, PEN_SHADOW),
                      penColor(window, PEN_PASTEBOARD));
  for (const ShownPage &page : pages) {
    CBBox visible{};
    if (!print::beginPage(output, page.rect, visible)) return false;
    drawGridAndGuides(window, page.masterpage, page.mpg, page.rect, false);
    // Set after the background grid and guides, so that the objects drawn next are multiplied with
    // the page and what already lies on it.
    TV_SetDrawMode(window.draw, DRAWMODE_MULTIPLY);
    TVD_EndPageOutput(output);
  }
  print_mpg(output, window.layoutelement, window.firstpage, window.lastpage, 0);
  // Comes between the two print_mpg calls, which differ only in their last argument. Their order
  // decides what lies over what.
  if (!recursive_printpage(output, window.toppage, window.toppage, nullptr)) return false;
  print_mpg(output, window.layoutelement, window.firstpage, window.lastpage, 1);
  if (!drawPasteboard(output, window.layoutelement)) return false;
  // The brackets of the first pass were closed before the objects were drawn, so each page is
  // begun again for whatever belongs in front.
  for (const ShownPage &page : pages) {
    CBBox visible{};
    if (!print::beginPage(output, page.rect, visible)) return false;
    drawGridAndGuides(window, page.masterpage, page.mpg, page.rect, true);
    TVD_EndPageOutput(output);
  }
  return true;
}

bool drawMasterView(DWindow &window) {
  TVD_Output *output = window.output;
  // Valid only for a window whose pagenumber is negative, the case in which VLM_DrawDWindow calls
  // this.
  auto *mpg = static_cast<MPG *>(window.currentpage);
  const CBBox rect{0, 0, window.spreadwidth, window.spreadheight};
  TVD_DrawPageBorders(output, 1, &rect, penColor(window, PEN_PAGE), penColor(window, PEN_BORDER), 0,
                      penColor(window, PEN_SHADOW), penColor(window, PEN_PASTEBOARD));
  CBBox visible{};
  if (!print::beginPage(output, rect, visible)) return false;
  drawGridAndGuides(window, window.masterpage, mpg, rect, false);
  // An MPG's containers may be formatted for something other than itself. They are reformatted for
  // the master view once, and formattedfor is set so that the next redraw does not repeat it.
  if (mpg && mpg->formattedfor != mpg) {
    VLM_ReformatMPGContainers(mpg);
    mpg->formattedfor = mpg;
  }
  TV_SetDrawMode(window.draw, DRAWMODE_NORMAL);
  drawList(output, mpg ? mpg->objects : nullptr, visible, mpg);
  // The pasteboard's own brackets open inside the page bracket here. That is why its result is
  // kept and not returned at once: the page bracket must still be closed below.
  bool drawn = drawPasteboard(output, window.layoutelement);
  if (drawn) drawGridAndGuides(window, window.masterpage, mpg, rect, true);
  TVD_EndPageOutput(output);
  return drawn;
}

// Modes 2, 3 and 4 become 1, 2 and 3, and any other mode gives 0.
uint16_t separationKind(uint16_t outputmode) {
  switch (outputmode) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

bool beginTile(DWindow &window, bool transformOnly) {
  // The negated corner moves the visible part to the origin: with visible.left at 500, content at
  // 500 lands at 0. A true result obliges the caller to end the tile with TVD_EndTileOutput; after
  // false there is nothing to end.
  return TVD_BeginTileOutput(window.output, BRKTAG_Gathering, transformOnly ? 1 : 0, BRKTAG_Left, -window.visible.left,
                             BRKTAG_Top, -window.visible.top, BRKTAG_ScaleX, window.zoom, BRKTAG_ScaleY, window.zoom,
                             BRKTAG_Marks, window.printermarks, BRKTAG_Mirror, window.mirror, BRKTAG_Negative,
                             window.negative, BRKTAG_Separation, separationKind(window.outputmode), BRKTAG_ColorMode,
                             window.plate, BRKTAG_PlateName, window.platename, BRKTAG_Knockout, window.overprint,
                             TAG_END) != 0;
}

// The pens of the window and of everything it shows; false when a
// pasteboard object refused its pens.
bool allocateAllPens(DWindow &window) {
  TVD_Output *output = window.output;
  // Cleared before any request, so a refusal does not make each later redraw ask again. Code that
  // reads this flag must do so before calling here.
  window.flags &= ~DWFLAG_PENS;
  TVD_ClearPens(output);
  // The objects of the masters are asked only for numbered pages. A refusal from these or from
  // toppage is passed over, unlike one from the pasteboard.
  if (window.pagenumber > 0) {
    for (const ShownPage &page : shownPages(window))
      if (page.mpg) allocPens(output, page.mpg);
  }
  if (window.toppage) allocPens(output, window.toppage);
  for (void *object = TV_FirstNode(window.layoutelement ? window.layoutelement->pasteboard : nullptr); object;
       object = TV_NextNode(object))
    if (!VLM_ObjectEvent(static_cast<Object *>(object), OBJEVENT_ALLOCPENS, OBJTAG_Output, output, TAG_END))
      return false;
  allocateWindowPens(window);
  // Comes after the requests above have been made on the output that TVD_ClearPens emptied; moving
  // it up would leave them out.
  TVD_AllocatePens(output);
  return true;
}

}  // namespace

void talvenor::vlm::windows::releaseWindowPens(DWindow *window) {
  if (!window) return;
  // By reference, so that each slot is reset to -1, which marks it as empty. A second call
  // therefore frees nothing twice.
  for (int32_t &pen : window->pens) {
    if (pen != -1) TV_FreePen(vlmApp, static_cast<uint32_t>(pen));
    pen = -1;
  }
}

void talvenor::vlm::windows::drawFeedback(DWindow *window, WinMsg *message) {
  if (!window || window->proofmode) return;
  VLM_SetDWindowTM2D(window);
  // Tool and drag feedback belong to the current window only; other windows go straight on to
  // their rulers.
  if (window == CurDWindow) {
    VLM_DrawTool(window);
    if (message) toolMouseEvent(window, message);
    if (window->dragcallback) window->dragcallback(window, message, window->dragdata);
  }
  if (window->flags & DWFLAG_RULERS) {
    // The rulers come last and with the full clip, so they cover feedback that reached into their
    // bands.
    if (VLM_BeginFullDraw(window)) {
      VLM_DrawRulers(window);
      VLM_EndDraw(window);
    }
  }
}

namespace {

// The tool's feedback over the picture just shown, in a tile that only
// places it; none in proof mode.
void feedbackOver(DWindow &window, WinMsg *message) {
  if (window.proofmode) return;
  // The placing tile's switch outlives it: the output is put back as it was.
  const uintptr_t disabled = TVD_GetOutputAttrTag(window.output, OUTATTR_Disabled);
  if (beginTile(window, true)) {
    drawFeedback(&window, message);
    TVD_EndTileOutput(window.output);
  }
  // Put back even when the tile did not begin.
  TVD_SetOutputAttr(window.output, OUTATTR_Disabled, disabled, TAG_END);
}

// The box holds left, top, right and bottom with the last two exclusive, so the cleared state of
// four zeros counts as empty.
bool noDamageBox(const DWindow &window) { return window.damagebox[2] <= window.damagebox[0]; }

// The part of the view a redraw renders: the box of what was damaged, or
// the whole view when the pens changed (every colour may have), the raster
// is new or nothing says where. False for the whole view.
bool renderedPart(const DWindow &window, bool fresh, WinRect &part) {
  if (fresh || (window.flags & DWFLAG_PENS) || noDamageBox(window)) return false;
  const int32_t *box = window.damagebox;
  if (box[0] <= 0 && box[1] <= 0 && box[2] >= window.viewwidth && box[3] >= window.viewheight) return false;
  // Converts exclusive edges to the inclusive ones of WinRect: the box 10, 20, 110, 70 becomes 10,
  // 20, 109, 69. A box that covers the view was already sent back as the whole view.
  part = {static_cast<int16_t>(box[0]), static_cast<int16_t>(box[1]), static_cast<int16_t>(box[2] - 1),
          static_cast<int16_t>(box[3] - 1)};
  return true;
}

bool within(const WinRect &inner, const WinRect &outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Begins a strip of the tile. The screen output renders only what the
// window's clip lets show while the window draws: inside a refresh that is
// the refreshed area, narrowed here to the part that needs rendering.
bool beginStrip(DWindow &window, const WinRect *part) {
  if (!part) return TVD_BeginStripOutput(window.output) != 0;
  TV_ClearWindowClip(window.window);
  TV_OrWindowClip(window.window, part->left, part->top, part->right, part->bottom);
  // The window draw encloses only the start of the strip, which is when the output takes up the
  // narrowed clip. It is ended and the clip cleared whether or not the strip began.
  TV_BeginWindowDraw(window.window);
  const bool begun = TVD_BeginStripOutput(window.output) != 0;
  TV_EndWindowDraw(window.window);
  TV_ClearWindowClip(window.window);
  return begun;
}

}  // namespace

void VLM_DrawDWindow(DWindow *window, WinMsg *message) {
  // A window whose output is closed (the program is off screen) keeps its
  // damage for the redraw after the output comes back.
  if (!window || !window->document || !window->output) return;
  if (!beginTile(*window, false)) return;
  const bool fresh = TVD_GetOutputAttrTag(window->output, OUTATTR_RasterFresh) != 0;
  // A new raster holds nothing of the view yet, so it has to be rendered even if nothing was
  // marked as damaged.
  if (fresh) window->flags |= DWFLAG_DAMAGED;
  const bool render = window->flags & (DWFLAG_DAMAGED | DWFLAG_PENS);
  // What this refresh shows, when it is one (nothing outside a draw).
  const auto *shown = reinterpret_cast<const WinRect *>(TV_GetWindowAttr(window->window, WINATTR_ClipBounds));
  WinRect part{};
  // Must be worked out before allocateAllPens, which clears the DWFLAG_PENS that renderedPart
  // looks at; afterwards a change of pens could pass for a partial redraw.
  const bool partial = render && renderedPart(*window, fresh, part);
  if (render && (window->flags & DWFLAG_PENS) && !allocateAllPens(*window)) {
    TVD_EndTileOutput(window->output);
    return;
  }
  bool drawn = true;
  if (render) {
    // Damage the refresh does not reach (a window partly off the screen)
    // stays for the refresh that shows it: the kept raster is not yet
    // up to date there.
    const WinRect whole{0, 0, static_cast<int16_t>(window->viewwidth - 1),
                        static_cast<int16_t>(window->viewheight - 1)};
    // Outside a refresh there is no area to compare with, and the render counts as having reached
    // everything.
    const bool reached = !shown || within(partial ? part : whole, *shown);
    if (reached) {
      window->flags &= ~DWFLAG_DAMAGED;
      window->damagebox[0] = window->damagebox[1] = window->damagebox[2] = window->damagebox[3] = 0;
    } else if (!partial) {
      // The whole view is out of date but was not all reached, so the box is widened to the view.
      // Kept as it was, it would let the next redraw render only the old box.
      window->damagebox[0] = window->damagebox[1] = 0;
      window->damagebox[2] = window->viewwidth;
      window->damagebox[3] = window->viewheight;
    }
    // While the window is suspended its damage rectangles are kept.
    if (!window->suspension) clear_damage_rects(window);
    int16_t more = 0;
    // One strip may not hold the whole tile, so the complete view is drawn again for each strip
    // until the output reports no more. A refusal also ends the loop, but only after its strip has
    // been closed.
    do {
      if (!beginStrip(*window, shown && partial ? &part : nullptr)) break;
      TVD_SetOutputAttr(window->output, OUTATTR_DisplayFlags, window->proofmode ? kProofDisplayFlags : gd->viewflags,
                        TAG_END);
      drawn = window->pagenumber < 0 ? drawMasterView(*window) : drawPageView(*window);
      more = 0;
      TVD_EndStripOutput(window->output, &more);
    } while (drawn && more);
  }
  // A refused draw still closes the tile, so that the next redraw starts
  // on a clean output. The tile is copied over what the window showed: in
  // the multiply mode the page walk leaves, every old mark would stay. A
  // refresh with nothing to render copies the kept picture again, which
  // covers the feedback and rulers there: they are drawn again below.
  TV_SetDrawMode(window->draw, DRAWMODE_NORMAL);
  TVD_EndTileOutput(window->output);
  // Feedback follows only a picture that was drawn without refusal, or one that a refresh has
  // copied again.
  if (!drawn || (!render && !shown)) return;
  feedbackOver(*window, message);
}

// ============================================================ sections

int16_t VLM_BeginPageDraw(DWindow *window) {
  // Returns 0 when drawing cannot begin; on any other result the caller must finish with
  // VLM_EndDraw. The page clip is set first so that the drawing stays off the rulers.
  if (!window || !window->window) return 0;
  VLM_SetPageClip(window);
  return static_cast<int16_t>(TV_BeginWindowDraw(window->window));
}

int16_t VLM_BeginFullDraw(DWindow *window) {
  if (!window || !window->window) return 0;
  // Unlike VLM_BeginPageDraw this opens the whole window, ruler bands included.
  TV_SetWindowClipFull(window->window);
  return static_cast<int16_t>(TV_BeginWindowDraw(window->window));
}

void VLM_EndDraw(DWindow *window) {
  if (window) TV_EndWindowDraw(window->window);
}

int32_t Mset_pageclip(WindowHandle *window) {
  // A window that is not a document window may yield null here, which VLM_SetPageClip accepts.
  VLM_SetPageClip(talvenor::vlm::windows::dwindowOf(window));
  return 1;
}

void VLM_SetPageClip(DWindow *window) {
  if (!window || !window->window) return;
  if (!(window->flags & DWFLAG_RULERS) || window->proofmode) {
    TV_SetWindowClipFull(window->window);
    return;
  }
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  const int32_t rw = gd->rulerwidth, rh = gd->rulerheight, w = window->viewwidth, h = window->viewheight;
  TV_ClearWindowClip(window->window);
  auto add = [window](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    TV_OrWindowClip(window->window, static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                    static_cast<int16_t>(y1));
  };
  // The rulers may stand anywhere in the view and split it into up to four parts. With rulers 20
  // thick at 100 and 50 in a view of 400 by 300, the parts are 0, 0 to 99, 49; 0, 70 to 99, 299;
  // 120, 0 to 399, 49; and 120, 70 to 399, 299. The conditions leave out parts one pixel thin or
  // less; with the rulers at 0, 0 only the last part remains.
  if (rx > 1 && ry > 1) add(0, 0, rx - 1, ry - 1);
  if (rx > 1 && ry + rh + 1 < h) add(0, ry + rh, rx - 1, h - 1);
  if (rx + rw + 1 < w && ry >= 2) add(rx + rw, 0, w - 1, ry - 1);
  if (rx + rw + 1 < w && ry + rh + 1 < h) add(rx + rw, ry + rh, w - 1, h - 1);
}

// ============================================================ rulers

void VLM_DrawRulers(DWindow *window) {
  if (!window || !window->draw) return;
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  TV_DrawRuler(window->draw, 0, ry, window->viewwidth, RULER_HORIZONTAL, rulerUnit(window, false), window->zoom,
               window->rulerdirectionx < 0 ? RULERFLAG_NEGATE : 0, window->visible.left - window->rulerzerox);
  TV_DrawRuler(window->draw, rx, 0, window->viewheight, RULER_VERTICAL, rulerUnit(window, true), window->zoom,
               window->rulerdirectiony < 0 ? RULERFLAG_NEGATE : 0, window->visible.top - window->rulerzeroy);
  // Drawn after both rulers because it covers the place where they cross.
  TV_DrawRuler(window->draw, rx, ry, 0, RULER_CORNER, 0, 0, 0, 0);
  const int16_t markx = window->rulermarkx, marky = window->rulermarky;
  // The fresh rulers carry no ticks. With the old position still recorded, VLM_NewRulerMark would
  // return at once as unchanged; with -1 it draws the ticks and has none to remove.
  window->rulermarkx = window->rulermarky = -1;
  VLM_NewRulerMark(window, markx, marky);
}

void VLM_RedrawRulers(DWindow *window) {
  // Only a window with both ruler units at 0 is redrawn; one that has set either unit is passed
  // over.
  if (!window || !(window->flags & DWFLAG_RULERS) || window->rulerunitx || window->rulerunity) return;
  if (VLM_BeginFullDraw(window)) {
    VLM_DrawRulers(window);
    VLM_EndDraw(window);
  }
}

void VLM_NewRulerMark(DWindow *window, int16_t x, int16_t y) {
  // An unchanged position must stop here: the ticks are inverted, so removing and drawing them at
  // the same place would only flicker.
  if (!window || (x == window->rulermarkx && y == window->rulermarky)) return;
  const bool inView = x > 0 && x < window->viewwidth && y > 0 && y < window->viewheight;
  // With no rulers on show the position is just recorded, and VLM_DrawRulers picks it up when they
  // appear.
  if (!(window->flags & DWFLAG_RULERS) || window->proofmode) {
    window->rulermarkx = inView ? x : -1;
    window->rulermarky = inView ? y : -1;
    return;
  }
  TV_SetWindowClipFull(window->window);
  // If drawing cannot begin, the recorded mark stays as it was and so still matches the ticks on
  // the screen.
  if (!TV_BeginWindowDraw(window->window)) return;
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  const int16_t rw = static_cast<int16_t>(gd->rulerwidth), rh = static_cast<int16_t>(gd->rulerheight);
  DrawHandle *draw = window->draw;
  TV_SetForePen(draw, kDarkPen);
  TV_SetLineStyle(draw, 0);
  TV_SetDrawMode(draw, DRAWMODE_INVERT);
  // One tick crosses the horizontal ruler at px and the other the vertical ruler at py. In invert
  // mode the same call draws them and, repeated, takes them away.
  auto ticks = [&](int16_t px, int16_t py) {
    TV_DrawLine(draw, px, static_cast<int16_t>(ry + 1), px, static_cast<int16_t>(ry + rh - 1));
    TV_DrawLine(draw, static_cast<int16_t>(rx + 1), py, static_cast<int16_t>(rx + rw - 1), py);
  };
  if (window->rulermarkx >= 0 && window->rulermarky >= 0) ticks(window->rulermarkx, window->rulermarky);
  // Both coordinates must lie clear of the ruler bands. With rx 0 and a ruler 20 wide, x = 20
  // passes and x = 19 does not.
  const bool outsideBands = (x <= rx || x >= rx + rw) && (y <= ry || y >= ry + rh);
  if (outsideBands && inView) {
    ticks(x, y);
    window->rulermarkx = x;
    window->rulermarky = y;
  } else {
    // Records that no ticks are on the rulers, so the next call does not invert any by mistake.
    window->rulermarkx = window->rulermarky = -1;
  }
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_EndWindowDraw(window->window);
}
