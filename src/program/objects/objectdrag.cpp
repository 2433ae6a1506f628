// What the mouse drags of the object tools share: the drag's start and
// end, the movement threshold, the DRAGDELAY countdown, the marching ants
// and the complement drawing of lines in window pixels.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kComplementPen = 0x2000000;
constexpr int16_t kDrawComplement = 3;
constexpr int32_t kThreshold = 2;
// Room around damaged feedback for line ends and outlines drawn a pixel
// wide either side of their path.
constexpr int32_t kFeedbackMargin = 2;

int16_t clampPixel(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

void drag::begin(DWindow *window, int32_t mode, int32_t (*callback)(DWindow *, WinMsg *, void *), void *data) {
  if (!window) return;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  BeginMouseDrag(mode, callback, data);
}

void drag::end(DWindow *window) {
  if (!window) return;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  windows::EndMouseDragOf(window);
}

void drag::toPixels(DWindow *window, COORD x, COORD y, int32_t *pixel) {
  VLM_SetDWindowTM2D(window);
  TVD_ApplyTM2D(window->output, pixel, x, y);
}

void drag::toLayout(DWindow *window, int32_t x, int32_t y, COORD *point) {
  VLM_SetDWindowTM2D(window);
  int32_t page[2] = {};
  TVD_ApplyITM2D(window->output, page, x, y);
  point[0] = page[0];
  point[1] = page[1];
}

bool drag::passThreshold(DWindow *window, const int32_t click[2], const COORD point[2]) {
  if (window->dragstate != kDragPressed) return false;
  int32_t pixel[2] = {};
  toPixels(window, point[0], point[1], pixel);
  if (std::abs(int64_t{pixel[0]} - click[0]) <= kThreshold && std::abs(int64_t{pixel[1]} - click[1]) <= kThreshold)
    return false;
  window->dragstate = kDragDragging;
  return true;
}

bool drag::countDown(const DWindow *window, uint16_t &countdown) {
  if (window->dragstate != kDragPressed || !countdown) return false;
  return --countdown == 0;
}

void drag::startAnts(DWindow *window) {
  window->marqueephase = 0;
  window->marqueepattern = kAntsPattern;
}

// The patterns come from 32-bit repeats of the 16-bit ones, so that the
// bits shifted in are the pattern's own.
uint16_t drag::march(DWindow *window) {
  const auto phase = static_cast<uint32_t>(window->marqueephase) & 7;
  const auto step = static_cast<uint16_t>(0xCCCCCCCCu >> phase);
  window->marqueephase = static_cast<int32_t>((phase + 2) % 8);
  window->marqueepattern = static_cast<uint16_t>(0xF0F0F0F0u >> window->marqueephase);
  return step;
}

// Nothing draws on a window out of its refresh: there the feedback's
// pixels are damaged, and the refresh draws the page under them and the
// feedback, as it stands then, over it. The page has not changed, so the
// window is not marked damaged: the refresh shows the picture its tile
// raster keeps instead of drawing every object again, which keeps a step
// of a drag over a thousand objects quick. Held-back refresh holds back
// model changes, never the feedback of the drag under the pointer.
void drag::damagePixels(DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!window || !window->window || (window->flags & DWFLAG_HIDDEN)) return;
  const int32_t x0 = std::max(std::min(left, right) - kFeedbackMargin, 0);
  const int32_t y0 = std::max(std::min(top, bottom) - kFeedbackMargin, 0);
  const int32_t x1 = std::min<int32_t>(std::max(left, right) + kFeedbackMargin + 1, window->viewwidth);
  const int32_t y1 = std::min<int32_t>(std::max(top, bottom) + kFeedbackMargin + 1, window->viewheight);
  if (x1 < x0 || y1 < y0) return;
  TV_DamageWindow(window->window, clampPixel(x0), clampPixel(y0), clampPixel(x1), clampPixel(y1));
}

void drag::xorPolyline(DWindow *window, const int32_t *pixels, size_t points, uint16_t pattern, bool bracket) {
  if (!window || !window->draw || points < 2) return;
  if (bracket) {
    int32_t left = pixels[0], top = pixels[1], right = left, bottom = top;
    for (size_t i = 1; i < points; ++i) {
      left = std::min(left, pixels[2 * i]);
      right = std::max(right, pixels[2 * i]);
      top = std::min(top, pixels[2 * i + 1]);
      bottom = std::max(bottom, pixels[2 * i + 1]);
    }
    damagePixels(window, left, top, right, bottom);
    return;
  }
  // One call for the whole line: a reshaped path of thousands of points
  // would otherwise have the window's surface and clip checked a segment.
  std::vector<DrawSegment> segments;
  segments.reserve(points - 1);
  for (size_t i = 1; i < points; ++i)
    segments.push_back({clampPixel(pixels[2 * i - 2]), clampPixel(pixels[2 * i - 1]), clampPixel(pixels[2 * i]),
                        clampPixel(pixels[2 * i + 1])});
  TV_SetForePen(window->draw, kComplementPen);
  TV_SetLineStyle(window->draw, pattern);
  const int16_t previous = TV_SetDrawMode(window->draw, kDrawComplement);
  TV_DrawLineSegments(window->draw, segments.data(),
                      static_cast<int32_t>(std::min<size_t>(segments.size(), std::numeric_limits<int32_t>::max())));
  TV_SetDrawMode(window->draw, previous);
}

// The four sides meet without overlapping, so that no corner pixel is
// complemented twice.
void drag::xorRectangle(DWindow *window, const CBBox &box, uint16_t pattern, bool bracket) {
  int32_t a[2] = {}, b[2] = {};
  toPixels(window, std::min(box.left, box.right), std::min(box.top, box.bottom), a);
  toPixels(window, std::max(box.left, box.right), std::max(box.top, box.bottom), b);
  if (bracket) return damagePixels(window, a[0], a[1], b[0], b[1]);
  if (a[0] == b[0] || a[1] == b[1]) {
    const int32_t line[4] = {a[0], a[1], b[0], b[1]};
    xorPolyline(window, line, 2, pattern, false);
    return;
  }
  const int32_t sides[] = {a[0], a[1], b[0] - 1, a[1], b[0], a[1], b[0], b[1] - 1,
                           b[0], b[1], a[0] + 1, b[1], a[0], b[1], a[0], a[1] + 1};
  for (size_t side = 0; side < 4; ++side) xorPolyline(window, sides + 4 * side, 2, pattern, false);
}

bool drag::inView(const DWindow *window, const WinMsg *message) {
  return message->x >= 0 && message->y >= 0 && message->x < window->viewwidth && message->y < window->viewheight;
}
