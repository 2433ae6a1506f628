// Damage and drawing of document windows, and the view transform.
#include <algorithm>

#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kRefreshOff = 0x8000;
constexpr double kCoordPerInch = 1828800.0;
constexpr double kFullZoom = 1000.0;

struct DamageRect {
  int32_t left, top, right, bottom;
};

// Damage held back while refresh waits: appended one entry at a time; an
// entry that cannot be stored is dropped.
void collect(DWindow &window, const DamageRect &rect) {
  const size_t size = (window.damagecount + 1) * sizeof(DamageRect);
  if (window.damage ? !TV_MHRealloc(window.damage, size) : !(window.damage = TV_MHAlloc(vlmApp, size, 0))) return;
  static_cast<DamageRect *>(window.damage->data)[window.damagecount++] = rect;
}

int16_t pixel(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

void post(DWindow &window, const DamageRect &rect) {
  TV_DamageWindow(window.window, pixel(rect.left), pixel(rect.top), pixel(rect.right), pixel(rect.bottom));
}

}  // namespace

// The rectangle, clipped to the view, is posted to the framework window
// (with what refresh held back), or collected while refresh waits. Clipping
// moves to the region damage once the windows' damage areas are built.
// STAND-IN: document window drawing
void VLM_DamageDWindowLRect(DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!window || (window->flags & DWFLAG_HIDDEN)) return;
  if (left > window->viewwidth || top > window->viewheight || right < 0 || bottom < 0) return;
  const DamageRect rect{std::max(left, 0), std::max(top, 0), std::min<int32_t>(right, window->viewwidth),
                        std::min<int32_t>(bottom, window->viewheight)};
  if (window->suspension & kRefreshOff) return;
  if (window->suspension) {
    window->flags |= DWFLAG_COLLECTED;
    collect(*window, rect);
    return;
  }
  window->flags |= DWFLAG_DAMAGED;
  post(*window, rect);
  for (uint32_t i = 0; window->damage && i < window->damagecount; ++i)
    post(*window, static_cast<const DamageRect *>(window->damage->data)[i]);
}

// Layout points map to window pixels at the window's zoom and offset:
// px = (x - left) x zoom / 1,000 x resolution / 1,828,800. The screen
// output keeps the mapping as its transform until the output's tiles exist.
// STAND-IN: document window drawing
int32_t VLM_SetDWindowTM2D(DWindow *window) {
  if (!window || !window->output || !window->output->transform) return 0;
  const double x = window->zoom / kFullZoom * window->resolutionx / kCoordPerInch;
  const double y = window->zoom / kFullZoom * window->resolutiony / kCoordPerInch;
  const double values[6] = {x, 0, 0, y, -window->visible.left * x, -window->visible.top * y};
  TV_SetTM2DF(window->output->transform, values);
  return 1;
}

// Drawing begins on the whole window; the page clip around the rulers
// comes with the rulers.
// STAND-IN: document window drawing
int16_t VLM_BeginPageDraw(DWindow *window) {
  if (!window) return 0;
  return static_cast<int16_t>(TV_BeginWindowDraw(window->window));
}

void VLM_EndDraw(DWindow *window) {
  if (window) TV_EndWindowDraw(window->window);
}

// Nothing to draw until document windows have rulers.
// STAND-IN: document window drawing
void VLM_RedrawRulers(DWindow *) {}

// The whole view is damaged.
// STAND-IN: document window drawing
void VLM_DamageDWindow(DWindow *window) {
  if (window) VLM_DamageDWindowLRect(window, 0, 0, window->viewwidth, window->viewheight);
}

// Every window on the layout element whose shown pages meet the range is
// damaged whole, until damage knows where each page lies in the view.
// STAND-IN: document window drawing
void VLM_DamagePageRange(LayoutElement *element, int32_t first, int32_t last) {
  Document *document = VLM_ParentDOC(element);
  if (!document) return;
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node)) {
    auto *window = static_cast<DWindow *>(node);
    if (window->layoutelement != element || window->pagenumber < 0) continue;
    if (window->lastpage >= first && (last == 0 || window->firstpage <= last)) VLM_DamageDWindow(window);
  }
}

// Recomputes the window's spread, pasteboard and visible area from its
// page and zoom; answers whether the view changed.
// STAND-IN: document window drawing
int32_t calc_newdisplay(DWindow *, int16_t) { return 0; }
