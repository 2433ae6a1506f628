// Damage and refresh control of document windows, the view geometry
// (zoom, offset, scroll bars, scrolling) and the rulers.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kRefreshOff = 0x8000;
constexpr uint16_t kMaxWait = 32766;
constexpr double kCoordPerInch = 1828800.0;
constexpr double kFullZoom = 1000.0;
constexpr int32_t kSmallestView = 4;
constexpr int32_t kEndMargin = 10;
// The display flag that shows text links, and the pixels their marks
// reach above a text's lines and its descenders below.
constexpr uintptr_t kTextLinks = 0x20;
constexpr int32_t kLinkMarkPixels = 11;
constexpr int32_t kDescenderPixels = 10;
// Mouse modes from here on belong to drags.
constexpr int32_t kDragMouseModes = 100;

struct DamageRect {
  int32_t left, top, right, bottom;
};

DamageRect *entries(DWindow &window) {
  return window.damage ? static_cast<DamageRect *>(window.damage->data) : nullptr;
}

int16_t pixel(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// The framework damages one pixel more right and below than it is given:
// the window's box of posted damage counts those too, so that the redraw
// renders what the refresh will show.
void post(DWindow &window, const DamageRect &rect) {
  TV_DamageWindow(window.window, pixel(rect.left), pixel(rect.top), pixel(rect.right), pixel(rect.bottom));
  const int32_t box[4] = {std::max(rect.left, 0), std::max(rect.top, 0),
                          std::min<int32_t>(rect.right + 2, window.viewwidth),
                          std::min<int32_t>(rect.bottom + 2, window.viewheight)};
  if (box[2] <= box[0] || box[3] <= box[1]) return;
  int32_t *shown = window.damagebox;
  if (shown[2] <= shown[0]) {
    std::copy(box, box + 4, shown);
    return;
  }
  shown[0] = std::min(shown[0], box[0]);
  shown[1] = std::min(shown[1], box[1]);
  shown[2] = std::max(shown[2], box[2]);
  shown[3] = std::max(shown[3], box[3]);
}

// Posts what refresh held back, in the order it came, and forgets it.
void flush(DWindow &window) {
  if (!window.damagecount) return;
  window.flags = (window.flags & ~DWFLAG_COLLECTED) | DWFLAG_DAMAGED;
  for (uint32_t i = 0; i < window.damagecount; ++i) post(window, entries(window)[i]);
  clear_damage_rects(&window);
}

// The picture kept for the window moved with the view: what was waiting
// to be drawn again moved with it. A move the output could not follow
// leaves every kept pixel out of date.
void moveDamageBox(DWindow &window, int32_t dx, int32_t dy) {
  int32_t *box = window.damagebox;
  if (box[2] <= box[0]) return;
  if ((!dx && !dy) || std::abs(dx) >= window.viewwidth || std::abs(dy) >= window.viewheight) {
    box[0] = box[1] = 0;
    box[2] = window.viewwidth;
    box[3] = window.viewheight;
    return;
  }
  box[0] = std::max(box[0] + dx, 0);
  box[1] = std::max(box[1] + dy, 0);
  box[2] = std::min<int32_t>(box[2] + dx, window.viewwidth);
  box[3] = std::min<int32_t>(box[3] + dy, window.viewheight);
}

// The pixel of the view mapping nearest to an offset, counted from layout
// 0. Scrolling moves the kept pixels by the difference of two of these: a
// move of the mapping's origin by whole pixels then moves them by just as
// many, and one by part of a pixel (a step of whole pixels made in layout
// units at 400 % moves the origin 0.9999 of a pixel) leaves the kept
// picture within half a pixel of where a redraw of the new view puts it,
// however many steps come. A pixel counted as a whole number of layout
// units (4762 at 400 % and 96 dpi, where it is 4762.5) would move them a
// pixel more or less than the picture moved, and so would counts rounded
// toward 0 across the offset 0.
int64_t nearestPixel(COORD offset, uint16_t zoom, uint16_t resolution) {
  if (!zoom || !resolution) return offset;
  const __int128 unit = __int128{1828800} * 1000 * 2;
  const __int128 twice = __int128{offset} * zoom * resolution * 2 + unit / 2;
  return static_cast<int64_t>(twice >= 0 ? twice / unit : -((-twice + unit - 1) / unit));
}

// Pixels to COORD and back at the zoom, as the view mapping counts them.
COORD toCoord(int32_t pixels, uint16_t zoom, uint16_t resolution) {
  if (!zoom || !resolution) return 0;
  const int64_t inches = static_cast<int64_t>(pixels) * 1828800 / resolution;
  return static_cast<COORD>(std::clamp<int64_t>(inches * 1000 / zoom, INT32_MIN, INT32_MAX));
}

void forEachWindowFirstCurrent(Document *document, const auto &each) {
  if (!document) return;
  if (CurDWindow && CurDWindow->document == document) each(CurDWindow);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (node != CurDWindow) each(static_cast<DWindow *>(node));
}

// The strips a move uncovers in one region of the view, with the
// rectangle of the region inclusive.
void damageUncovered(DWindow &window, const DamageRect &region, int32_t dx, int32_t dy) {
  auto damage = [&window](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    VLM_DamageDWindowLRect(&window, left, top, right, bottom);
    if (!window.suspension) add_damage_rect(&window, left, top, right, bottom);
  };
  if (dx < 0)
    damage(region.right + 1 + dx, region.top, region.right + 1, region.bottom + 1);
  else if (dx > 0)
    damage(region.left, region.top, region.left + dx, region.bottom + 1);
  if (dy > 0)
    damage(region.left, region.top, region.right + 1, region.top + dy);
  else if (dy < 0)
    damage(region.left, region.bottom + 1 + dy, region.right + 1, region.bottom + 1);
}

// The rulers draw their marks at exact places counted from the offset: at
// an offset whole pixels from the old one a ruler is its old picture moved
// by those pixels. From a tenth up their marks are never so dense that the
// drawing stops short of the end, which would break that.
constexpr uint16_t kLeastMovedRulerZoom = 100;

bool rulerMovesBy(const DWindow &window, bool vertical, COORD from, COORD to, int32_t step) {
  // The rulers count in the screen's resolution, as the window reports it.
  const auto dpi = static_cast<int64_t>(TV_GetWindowAttr(window.window, vertical ? WINATTR_DPIY : WINATTR_DPIX));
  if (window.zoom < kLeastMovedRulerZoom || !dpi) return false;
  const __int128 moved = (__int128{from} - to) * dpi * window.zoom;
  const __int128 perPixel = __int128{1828800} * 1000;
  return moved % perPixel == 0 && moved / perPixel == step;
}

// One ruler after the view moved `step` pixels along it, its offset from
// `from` to `to`. When the ruler at the new offset is the old one moved by
// that step, its pixels move with the page, on either side of the other
// ruler (which stays), and only the band left behind, the ends of its
// strip and the pointer mark's old and new places are drawn again;
// otherwise all of it is. A ruler whose offset is unchanged stays.
void moveRuler(DWindow &window, bool vertical, COORD from, COORD to, int32_t step) {
  if (from == to) return;
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(&window, &rx, &ry);
  const int32_t length = vertical ? window.viewheight : window.viewwidth;
  const int32_t across = vertical ? rx : ry, thickness = vertical ? gd->rulerwidth : gd->rulerheight;
  // Its pixels from `a` to `b` along it, across the whole strip.
  auto part = [&](int32_t a, int32_t b) {
    return vertical ? DamageRect{across, a, across + thickness - 1, b}
                    : DamageRect{a, across, b, across + thickness - 1};
  };
  auto redraw = [&](int32_t a, int32_t b) {
    a = std::max(a, 0);
    b = std::min(b, length - 1);
    if (a > b) return;
    const DamageRect r = part(a, b);
    TV_DamageWindow(window.window, pixel(r.left), pixel(r.top), pixel(r.right), pixel(r.bottom));
  };
  if (!rulerMovesBy(window, vertical, from, to, step)) {
    redraw(0, length - 1);
    return;
  }
  const int32_t crossing = vertical ? ry : rx, crossed = vertical ? gd->rulerheight : gd->rulerwidth;
  for (const auto &[first, last] : {std::pair{0, crossing - 1}, std::pair{crossing + crossed, length - 1}}) {
    const int32_t a = std::max(first, 0), b = std::min(last, length - 1);
    if (a > b) continue;
    if (std::abs(step) <= b - a) {
      const DamageRect r = part(a, b);
      TV_ClearWindowClip(window.window);
      TV_MoveWindowPixels(window.draw, pixel(r.left), pixel(r.top), pixel(r.right), pixel(r.bottom),
                          pixel(vertical ? 0 : step), pixel(vertical ? step : 0));
    }
    if (step > 0)
      redraw(a, a + step);
    else
      redraw(b + step, b);
    // The strip's outline closes it at its two ends, where moved pixels
    // from inside do not belong; beside the other ruler the moved pixels
    // are what a redraw gives. Drawing only there keeps a refresh to the
    // band and the ruler's far end: a column at the near end as well would
    // make the toolkit's paint of the refresh span the whole view.
    if (a == 0) redraw(a, a);
    if (b == length - 1) redraw(b, b);
  }
  if (window.rulermarkx >= 0 && window.rulermarky >= 0) {
    const int32_t mark = vertical ? window.rulermarky : window.rulermarkx;
    redraw(mark, mark);
    redraw(mark + step, mark + step);
  }
}

// After a move of (dx, dy) pixels from the offset (left, top): the tool's
// feedback as a redraw draws it, and the rulers moved with the page.
void feedbackAfterMove(DWindow &window, COORD left, COORD top, int32_t dx, int32_t dy) {
  if (window.proofmode) return;
  VLM_SetDWindowTM2D(&window);
  if (&window == CurDWindow) {
    VLM_DrawTool(&window);
    if (window.dragcallback) window.dragcallback(&window, nullptr, window.dragdata);
  }
  if (!(window.flags & DWFLAG_RULERS)) return;
  moveRuler(window, false, left - window.rulerzerox, window.visible.left - window.rulerzerox, dx);
  moveRuler(window, true, top - window.rulerzeroy, window.visible.top - window.rulerzeroy, dy);
  TV_SetWindowClipFull(window.window);
}

// The parts of the view outside the ruler bands, inclusive.
int32_t scrollRegions(DWindow &window, DamageRect regions[4]) {
  const int32_t w = window.viewwidth, h = window.viewheight;
  if (!(window.flags & DWFLAG_RULERS) || window.proofmode) {
    regions[0] = {0, 0, w - 1, h - 1};
    return 1;
  }
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(&window, &rx, &ry);
  const int32_t rw = gd->rulerwidth, rh = gd->rulerheight;
  int32_t count = 0;
  if (rx > 0 && ry > 0) regions[count++] = {0, 0, rx - 1, ry - 1};
  if (rx > 0) regions[count++] = {0, ry + rh, rx - 1, h - 1};
  if (ry > 0) regions[count++] = {rx + rw, 0, w - 1, ry - 1};
  regions[count++] = {rx + rw, ry + rh, w - 1, h - 1};
  return count;
}

// The centre of the view, or of what the tool works on, in layout
// coordinates.
// False when the focus is the view's centre, true when the selection gave it.
bool focusPoint(DWindow &window, COORD &x, COORD &y) {
  x = window.visible.left + (window.visible.right - window.visible.left) / 2;
  y = window.visible.top + (window.visible.bottom - window.visible.top) / 2;
  Document *document = window.document;
  const int32_t mode = window.toolmode;
  const bool objectTool =
      mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO;
  if (!objectTool || !document || !document->selection || TV_IsListEmpty(document->selection)) return false;
  CBBox box{};
  if (!VLM_OBListCoordBBox(document->selection, &box)) return false;
  x = box.left + (box.right - box.left) / 2;
  y = box.top + (box.bottom - box.top) / 2;
  return true;
}

// One axis of the new offset.
COORD placeAxis(COORD focus, COORD view, COORD spread, COORD band, COORD margin) {
  const COORD centred = view >= spread ? -(band + (view - spread) / 2) : -band;
  const COORD around = focus - view / 2;
  const bool inside = focus >= 0 && focus <= spread;
  if (view > spread) return inside ? centred : around;
  if (!inside) return around;
  if (around <= centred && focus >= centred) return centred;
  if (around + view <= spread) return around;
  if (focus < spread) return spread - view + margin;
  return around;
}

uint16_t fitZoom(DWindow &window, int32_t usableWidth, int32_t usableHeight) {
  auto ratio = [](int32_t pixels, uint16_t resolution, COORD extent) {
    if (extent <= 0 || !resolution) return 1e9f;
    return static_cast<float>(pixels) * 1828800.0f / resolution * 1000.0f / static_cast<float>(extent);
  };
  const float widthRatio = ratio(usableWidth, window.resolutionx, window.spreadwidth);
  const float heightRatio = ratio(usableHeight, window.resolutiony, window.spreadheight);
  const float boardWidth = ratio(usableWidth, window.resolutionx, window.pasteboardwidth);
  const float boardHeight = ratio(usableHeight, window.resolutiony, window.pasteboardheight);
  float zoom = window.zoom;
  switch (window.fitmode) {
    case FIT_FULLPAGE: zoom = std::min(widthRatio, heightRatio); break;
    case FIT_FULLPASTEBOARD: zoom = std::min(boardWidth, boardHeight); break;
    case FIT_FULLPAGEWIDTH: zoom = widthRatio; break;
    case FIT_FULLPASTEBOARDWIDTH: zoom = boardWidth; break;
    case FIT_FULLPAGEHEIGHT: zoom = heightRatio; break;
    case FIT_FULLPASTEBOARDHEIGHT: zoom = boardHeight; break;
    default: break;
  }
  const float clamped =
      std::clamp(std::trunc(zoom), static_cast<float>(gd->scalemin), static_cast<float>(gd->scalemax));
  return static_cast<uint16_t>(clamped);
}

// Which spread or master-page page the window shows, and its size.
void findShownSpread(DWindow &window) {
  if (window.pagenumber < 0) {
    window.firstpage = window.lastpage = window.pagenumber;
    window.toppage = window.currentpage;
    const CBBox letter{0, 0, 15544800, 20116800};
    const CBBox &page = window.masterpage ? window.masterpage->rect : letter;
    window.spreadwidth = page.right - page.left;
    window.spreadheight = page.bottom - page.top;
    return;
  }
  window.currentpage = VLM_AutoPage(window.layoutelement, window.pagenumber, nullptr);
  void *node = nullptr;
  int32_t first = window.pagenumber, last = window.pagenumber;
  VLM_GetPageSpread(window.layoutelement, window.pagenumber, &node, &first, &last);
  window.firstpage = first;
  window.lastpage = last;
  COORD width = 0, height = 0;
  VLM_GetPageSpreadDimensions(window.layoutelement, window.pagenumber, &width, &height);
  window.spreadwidth = width;
  window.spreadheight = height;
  window.toppage = window.currentpage ? VLM_TopParentPG(window.currentpage) : node;
  window.masterpage = VLM_FindPageMasterPage(window.layoutelement, window.pagenumber, nullptr, nullptr);
}

}  // namespace

// ============================================================ refresh

void clear_damage_rects(DWindow *window) {
  if (!window) return;
  TV_MHFree(window->damage);
  window->damage = nullptr;
  window->damagecount = 0;
}

// The list's room doubles when a count of 8 or a power of two above fills it,
// so that damage gathered through a long hold of the refresh costs time in
// proportion to its count, not to its square.
void add_damage_rect(DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!window) return;
  constexpr uint32_t kFirstRoom = 8;
  const uint32_t count = window->damagecount;
  if (!window->damage) {
    if (!(window->damage = TV_MHAlloc(vlmApp, kFirstRoom * sizeof(DamageRect), 0))) return;
  } else if (count >= kFirstRoom && (count & (count - 1)) == 0) {
    if (!TV_MHRealloc(window->damage, size_t{count} * 2 * sizeof(DamageRect))) return;
  }
  entries(*window)[window->damagecount++] = {left, top, right, bottom};
}

void VLM_SetRefresh(DWindow *window, uint16_t mode) {
  if (!window) return;
  auto &suspension = reinterpret_cast<uint16_t &>(window->suspension);
  switch (mode) {
    case REFRESHMODE_ON: suspension = 0; break;
    case REFRESHMODE_OFF: suspension |= kRefreshOff; return;
    case REFRESHMODE_WAIT:
      if (suspension <= kMaxWait) ++suspension;
      return;
    case REFRESHMODE_CONTINUE:
      if (suspension & kRefreshOff) {
        suspension &= ~kRefreshOff;
        // What was damaged while refresh was off was dropped: the whole
        // view is drawn again once refresh resumes.
        if (!suspension) {
          VLM_DamageDWindow(window);
          return;
        }
        add_damage_rect(window, 0, 0, window->viewwidth, window->viewheight);
        window->flags |= DWFLAG_COLLECTED | DWFLAG_PENS;
      } else if (suspension && suspension != 0x7FFF) {
        --suspension;
      } else if (suspension) {
        return;
      }
      break;
    default: break;
  }
  if (!suspension) flush(*window);
}

// ============================================================ damage

// The rectangle, clipped to the view, is posted to the framework window
// (with what refresh held back), or collected while refresh waits.
void VLM_DamageDWindowLRect(DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!window || (window->flags & DWFLAG_HIDDEN)) return;
  if (left > window->viewwidth || top > window->viewheight || right < 0 || bottom < 0) return;
  const DamageRect rect{std::max(left, 0), std::max(top, 0), std::min<int32_t>(right, window->viewwidth),
                        std::min<int32_t>(bottom, window->viewheight)};
  if (window->suspension & kRefreshOff) return;
  if (window->suspension) {
    window->flags |= DWFLAG_COLLECTED;
    add_damage_rect(window, rect.left, rect.top, rect.right, rect.bottom);
    return;
  }
  window->flags |= DWFLAG_DAMAGED;
  post(*window, rect);
  for (uint32_t i = 0; i < window->damagecount; ++i) post(*window, entries(*window)[i]);
}

void VLM_DamageDWindow(DWindow *window) {
  if (!window || (window->flags & DWFLAG_HIDDEN)) return;
  window->flags |= DWFLAG_PENS;
  VLM_DamageDWindowLRect(window, 0, 0, window->viewwidth, window->viewheight);
}

namespace {

// The region in layout coordinates, grown by a pixel on each side and by
// the extra pixels given above and below, damaged in the window's view.
void damageRegion(DWindow *window, const CBBox &rect, int32_t above, int32_t below) {
  if (!window || !window->output || !VLM_SetDWindowTM2D(window)) return;
  int32_t a[2] = {0, 0}, b[2] = {0, 0};
  TVD_ApplyTM2D(window->output, a, rect.left, rect.top);
  TVD_ApplyTM2D(window->output, b, rect.right, rect.bottom);
  a[1] = saturate(int64_t{a[1]} - above);
  b[1] = saturate(int64_t{b[1]} + below);
  if (a[0] > window->viewwidth || a[1] > window->viewheight || b[0] < 0 || b[1] < 0) return;
  window->flags |= DWFLAG_DAMAGED;
  VLM_DamageDWindowLRect(window, std::max(a[0] - 1, 0), std::max(a[1] - 1, 0),
                         std::min<int32_t>(b[0] + 1, window->viewwidth),
                         std::min<int32_t>(b[1] + 1, window->viewheight));
}

// A rectangle relative to the node's page, in layout coordinates.
CBBox onLayout(void *node, const CBBox &rect) {
  CBBox page{};
  VLM_GetPageDimensions(node, &page);
  return {rect.left + page.left, rect.top + page.top, rect.right + page.left, rect.bottom + page.top};
}

struct PageRangeRecord {
  LayoutElement *element;
  int32_t first, last;
};

// Taking a step back or forth shows the pages as they are then.
int32_t undo_damagepagerange(void *data, int32_t mode, UndoCapture *capture) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto &record = *static_cast<const PageRangeRecord *>(data);
  VLM_DamagePageRange(record.element, record.first, record.last, capture);
  return 1;
}

}  // namespace

int32_t VLM_DamageDWindowRegion(DWindow *window, const CBBox *rect) {
  if (rect) damageRegion(window, *rect, 0, 0);
  return 0;
}

void VLM_DamagePage(void *node) {
  if (!node) return;
  void *top = VLM_TopParentPG(node);
  forEachWindowFirstCurrent(VLM_ParentDOC(node), [top](DWindow *window) {
    if (window->toppage != top) return;
    calc_newdisplay(window, 1);
    VLM_DamageDWindow(window);
  });
}

void VLM_DamageMasterPage(MasterPage *masterpage) {
  if (!masterpage) return;
  forEachWindowFirstCurrent(VLM_ParentDOC(masterpage), [masterpage](DWindow *window) {
    if (window->masterpage != masterpage) return;
    calc_newdisplay(window, 1);
    VLM_DamageDWindow(window);
  });
}

void VLM_DamagePageRange(LayoutElement *element, int32_t first, int32_t last, UndoCapture *capture) {
  forEachWindowFirstCurrent(VLM_ParentDOC(element), [=](DWindow *window) {
    if (window->layoutelement != element || window->pagenumber < 0) return;
    if (window->lastpage < first || (last != 0 && window->firstpage > last)) return;
    calc_newdisplay(window, 1);
    VLM_DamageDWindow(window);
  });
  if (element) captureRecord(capture, undo_damagepagerange, PageRangeRecord{element, first, last});
}

void VLM_DamagePageRegion(void *node, const CBBox *rect) {
  if (!node || !rect) return;
  const CBBox moved = onLayout(node, *rect);
  void *top = VLM_TopParentPG(node);
  forEachWindowFirstCurrent(VLM_ParentDOC(node), [&](DWindow *window) {
    if (window->toppage == top) damageRegion(window, moved, 0, 0);
  });
}

// Text is drawn a little past its lines: descenders below, and the marks
// of text links above when they are shown.
void VLM_DamagePageRegion2(void *node, const CBBox *rect, int16_t textlinks) {
  if (!node || !rect) return;
  const CBBox moved = onLayout(node, *rect);
  void *top = VLM_TopParentPG(node);
  forEachWindowFirstCurrent(VLM_ParentDOC(node), [&](DWindow *window) {
    if (window->toppage != top) return;
    const bool links = window->output && (TVD_GetOutputAttrTag(window->output, OUTATTR_DisplayFlags) & kTextLinks);
    damageRegion(window, moved, textlinks && links ? kLinkMarkPixels : 0, textlinks ? kDescenderPixels : 0);
  });
}

// ============================================================ geometry

// Layout points map to window pixels at the window's zoom and offset:
// px = (x - left) x zoom / 1,000 x resolution / 1,828,800.
int32_t VLM_SetDWindowTM2D(DWindow *window) {
  if (!window || !window->output || !window->output->transform) return 0;
  const double x = window->zoom / kFullZoom * window->resolutionx / kCoordPerInch;
  const double y = window->zoom / kFullZoom * window->resolutiony / kCoordPerInch;
  const double values[6] = {x, 0, 0, y, -window->visible.left * x, -window->visible.top * y};
  TV_SetTM2DF(window->output->transform, values);
  return 1;
}

int32_t Msnap_point(WindowHandle *window, COORD *point) {
  if (DWindow *shown = dwindowOf(window); shown && point) VLM_SnapPoint(shown, point);
  return 1;
}

int32_t Mon_screen(WindowHandle *window, COORD x, COORD y) {
  if (DWindow *shown = dwindowOf(window)) VLM_OnScreen(shown, x, y);
  return 1;
}

int32_t VLM_MouseOnScreen(DWindow *window, int16_t x, int16_t y) {
  return window && x >= 0 && x <= window->viewwidth && y >= 0 && y <= window->viewheight;
}

void VLM_OnScreen(DWindow *window, COORD x, COORD y) {
  if (!window) return;
  const int32_t halfx = window->resolutionx / 2, halfy = window->resolutiony / 2;
  const int32_t stepx = x < window->visible.left ? -halfx : x > window->visible.right ? halfx : 0;
  const int32_t stepy = y < window->visible.top ? -halfy : y > window->visible.bottom ? halfy : 0;
  if (!stepx && !stepy) return;
  VLM_MoveDisplay(window, window->visible.left + toCoord(stepx, window->zoom, window->resolutionx),
                  window->visible.top + toCoord(stepy, window->zoom, window->resolutiony));
}

void VLM_ScrollDisplay(DWindow *window, int16_t dx, int16_t dy) {
  if (!window || (!dx && !dy)) return;
  VLM_MoveDisplay(window, window->visible.left + toCoord(dx, window->zoom, window->resolutionx),
                  window->visible.top + toCoord(dy, window->zoom, window->resolutiony));
}

void round_displayoffset(DWindow *) {}

void VLM_MoveDisplay(DWindow *window, COORD left, COORD top) {
  if (!window) return;
  round_displayoffset(window);
  const auto dx = static_cast<int32_t>(nearestPixel(window->visible.left, window->zoom, window->resolutionx) -
                                       nearestPixel(left, window->zoom, window->resolutionx));
  const auto dy = static_cast<int32_t>(nearestPixel(window->visible.top, window->zoom, window->resolutiony) -
                                       nearestPixel(top, window->zoom, window->resolutiony));
  if (static_cast<int16_t>(dx) == 0 && static_cast<int16_t>(dy) == 0) {
    window->visible.left = left;
    window->visible.top = top;
    new_scrollbars(window);
    return;
  }
  for (uint32_t i = 0; i < window->damagecount; ++i) {
    DamageRect &rect = entries(*window)[i];
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  }
  DamageRect regions[4];
  const int32_t count = scrollRegions(*window, regions);
  const bool drawable = window->output && !(window->flags & DWFLAG_HIDDEN);
  if (drawable) {
    // The window moves the pixels of the regions whose uncovered strips
    // are drawn again below, and no others: the rulers stay.
    TV_ClearWindowClip(window->window);
    for (const DamageRect &region : std::span(regions, static_cast<size_t>(count)))
      TV_OrWindowClip(window->window, pixel(region.left), pixel(region.top), pixel(region.right), pixel(region.bottom));
    TVD_ScrollOutput(window->output, dx, dy);
    VLM_SetPageClip(window);
    // The window's pixels moved with the picture, and with them whatever a
    // drag drew over it where the pointer was: the drag's own damage does
    // not follow the move, so the refresh shows the kept picture all over.
    if (window->dragcallback || window->mousemode >= kDragMouseModes)
      TV_DamageWindow(window->window, 0, 0, pixel(window->viewwidth - 1), pixel(window->viewheight - 1));
  }
  moveDamageBox(*window, drawable ? dx : 0, drawable ? dy : 0);
  for (int32_t i = 0; i < count; ++i) damageUncovered(*window, regions[i], dx, dy);
  const COORD oldleft = window->visible.left, oldtop = window->visible.top;
  window->visible.left = left;
  window->visible.top = top;
  if (drawable) feedbackAfterMove(*window, oldleft, oldtop, dx, dy);
  new_scrollbars(window);
}

void new_scrollbars(DWindow *window) {
  if (!window) return;
  window->visible.right =
      window->visible.left + toCoord(window->viewwidth, window->zoom ? window->zoom : 1, window->resolutionx);
  window->visible.bottom =
      window->visible.top + toCoord(window->viewheight, window->zoom ? window->zoom : 1, window->resolutiony);
  const bool rulers = (window->flags & DWFLAG_RULERS) && !window->proofmode;
  auto axis = [](COORD offset, COORD visible, COORD board, COORD spread, COORD &value, COORD &shown, COORD &total) {
    COORD position = offset + (board - spread) / 2;
    const COORD wholeboard = board + (position < 0 ? -position : 0);
    position = std::max<COORD>(position, 0);
    value = position;
    shown = visible;
    total = std::max(wholeboard, visible + position);
  };
  COORD hv = 0, hs = 0, ht = 0, vv = 0, vs = 0, vt = 0;
  axis(window->visible.left,
       window->visible.right - window->visible.left -
           (rulers ? toCoord(gd->rulerwidth, window->zoom, window->resolutionx) : 0),
       window->pasteboardwidth, window->spreadwidth, hv, hs, ht);
  axis(window->visible.top,
       window->visible.bottom - window->visible.top -
           (rulers ? toCoord(gd->rulerheight, window->zoom, window->resolutiony) : 0),
       window->pasteboardheight, window->spreadheight, vv, vs, vt);
  TV_SetWindowAttr(window->window, WINATTR_HScrollValue, hv, WINATTR_HScrollVisible, hs, WINATTR_HScrollTotal, ht,
                   WINATTR_VScrollValue, vv, WINATTR_VScrollVisible, vs, WINATTR_VScrollTotal, vt, TAG_END);
}

int32_t calc_newdisplay(DWindow *window, int16_t force) {
  if (!window) return 0;
  window->viewwidth = static_cast<uint16_t>(TV_GetWindowAttr(window->window, WINATTR_InnerWidth));
  window->viewheight = static_cast<uint16_t>(TV_GetWindowAttr(window->window, WINATTR_InnerHeight));
  window->resolutionx = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetWindowAttr(window->window, WINATTR_DPIX), 1));
  window->resolutiony = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetWindowAttr(window->window, WINATTR_DPIY), 1));
  const COORD oldsizes[4] = {window->spreadwidth, window->spreadheight, window->pasteboardwidth,
                             window->pasteboardheight};
  std::copy(oldsizes, oldsizes + 4, window->previoussizes);
  if (window->viewwidth <= kSmallestView || window->viewheight <= kSmallestView) return 0;
  findShownSpread(*window);
  window->pasteboardwidth = window->proofmode ? window->spreadwidth : 2 * window->spreadwidth;
  window->pasteboardheight = window->proofmode ? window->spreadheight : window->spreadheight + window->spreadheight / 2;
  const bool layoutChanged = window->spreadwidth != oldsizes[0] || window->spreadheight != oldsizes[1] ||
                             window->pasteboardheight != oldsizes[3];
  int32_t usableWidth = 0, usableHeight = 0, rulers = 0;
  getwindowdim(window, &usableWidth, &usableHeight, &rulers);
  const uint16_t zoom = fitZoom(*window, usableWidth, usableHeight);
  const COORD bandx = rulers ? toCoord(gd->rulerwidth + 1, zoom, window->resolutionx) : 0;
  const COORD bandy = rulers ? toCoord(gd->rulerheight + 1, zoom, window->resolutiony) : 0;
  const COORD viewW = toCoord(usableWidth, zoom, window->resolutionx);
  const COORD viewH = toCoord(usableHeight, zoom, window->resolutiony);
  COORD focusx = 0, focusy = 0;
  // A view that showed the spread's top or left edge still shows it after
  // the window is sized at the same scale: kept about its old centre, a
  // smaller view would push the edge out (a window opened at a scale and
  // then given its size showed its page's top above the view).
  if (!focusPoint(*window, focusx, focusy) && force == 1 && zoom == window->zoom) {
    if (window->visible.top <= 0) focusy = window->visible.top + viewH / 2;
    if (window->visible.left <= 0) focusx = window->visible.left + viewW / 2;
  }
  const COORD margin = toCoord(kEndMargin, zoom, window->resolutionx);
  COORD left = placeAxis(focusx, viewW, window->spreadwidth, bandx, margin);
  COORD top = placeAxis(focusy, viewH, window->spreadheight, bandy, margin);
  const int32_t fit = window->fitmode;
  if (fit == FIT_FULLPAGEWIDTH || fit == FIT_FULLPASTEBOARDWIDTH || fit == FIT_FULLPAGE || fit == FIT_FULLPASTEBOARD)
    left = -(bandx + (viewW - window->spreadwidth) / 2);
  if (fit == FIT_FULLPAGEHEIGHT || fit == FIT_FULLPASTEBOARDHEIGHT || fit == FIT_FULLPAGE || fit == FIT_FULLPASTEBOARD)
    top = -(bandy + (viewH - window->spreadheight) / 2);
  const bool apply = force == 1 || force == 2 || zoom != window->zoom ||
                     (layoutChanged && (left != window->visible.left || top != window->visible.top));
  if (apply) {
    window->zoom = zoom;
    window->visible.left = left;
    window->visible.top = top;
    RefreshFlags |= REFRESH_MENUS | REFRESH_WINDOWBAR;
  }
  new_scrollbars(window);
  return apply ? 1 : 0;
}

// ============================================================ rulers

void VLM_GetRulerOffset(DWindow *window, int16_t *x, int16_t *y) {
  if (!window) return;
  int32_t rx = std::max<int32_t>(window->rulerx, 0), ry = std::max<int32_t>(window->rulery, 0);
  if (rx + gd->rulerwidth > window->viewwidth) rx = window->viewwidth - gd->rulerwidth;
  if (ry + gd->rulerheight > window->viewheight) ry = window->viewheight - gd->rulerheight;
  if (x) *x = pixel(std::max(rx, 0));
  if (y) *y = pixel(std::max(ry, 0));
}

namespace {

// The rounding steps of the ruler units, by unit index.
constexpr COORD kRulerRound[] = {0,      114300, 72000,  72000,  152400, 101600,
                                 151830, 101220, 162397, 216529, 152400, 720000};

COORD roundToUnit(COORD distance, uint16_t unit) {
  if (unit >= std::size(kRulerRound) || !kRulerRound[unit]) return distance;
  const COORD step = kRulerRound[unit];
  const int64_t v = static_cast<int64_t>(distance) + step / 2;
  return static_cast<COORD>(v - v % step);
}

}  // namespace

uint16_t talvenor::vlm::windows::rulerUnit(const DWindow *window, bool vertical) {
  const uint8_t own = window ? (vertical ? window->rulerunity : window->rulerunitx) : 0;
  if (own) return own;
  if (vertical && gd->vunit) return gd->vunit;
  return gd->hunit;
}

COORD VLM_RoundRulerHMSYS(DWindow *window, COORD distance) { return roundToUnit(distance, rulerUnit(window, false)); }

COORD VLM_RoundRulerVMSYS(DWindow *window, COORD distance) { return roundToUnit(distance, rulerUnit(window, true)); }
