// Window placement and the layout of a window's decorations: the bounds a
// caller asks for become a host frame through the placement rules (default
// positions, alignment to the right edge, the free area beside docked
// windows) and are kept on the displays; the content is shared among the top
// bar, the bottom row, the side column and the drawing area.
#include <algorithm>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "win_internal.h"

namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;

namespace host = talvenor::host;
using talvenor::app::clamp32;
using win::HostWindow;

namespace {

// An area of the screen, {left, top, right, bottom} with the right and
// bottom edges one past the last pixel.
struct Area {
  int32_t left, top, right, bottom;
};

// The smallest size the displays keep of a window pulled back onto them.
constexpr int32_t kMinimumOnScreenWidth = 150;
constexpr int32_t kMinimumOnScreenHeight = 100;
// Document windows are placed only this far inside the main screen.
constexpr int32_t kDocumentMargin = 100;
// A window this close to an edge of the available area is docked there.
constexpr int32_t kDockDistance = 30;
constexpr int32_t kDockDistanceBottom = 70;

Area areaOf(const host::Bounds &bounds) { return {bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1}; }

int64_t overlap(const host::Bounds &a, const host::Bounds &b) {
  const host::Bounds common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                            std::min(a.bottom, b.bottom)};
  if (common.right < common.left || common.bottom < common.top) return 0;
  return int64_t{common.right - common.left + 1} * (common.bottom - common.top + 1);
}

// Where the host lets windows go on the display that holds the largest part
// of the window.
Area availableArea(const WindowHandle &window) {
  const host::Bounds frame = host::WindowFrame(HostWindow(&window));
  int64_t best = -1;
  Area area{0, 20, static_cast<int32_t>(window.app->screenwidth), static_cast<int32_t>(window.app->screenheight)};
  host::ScreenInfo screen;
  for (int32_t index = 0; host::GetScreen(index, screen); ++index) {
    const int64_t shared = overlap(frame, screen.bounds);
    if (shared <= best) continue;
    best = shared;
    area = areaOf(screen.workArea);
  }
  return area;
}

// The available area less the strips that docked palettes and other narrow
// or flat windows take along its edges.
Area freeArea(const WindowHandle &window, const Area &available) {
  Area free = available;
  const int32_t narrow = static_cast<int32_t>(window.app->screenwidth / 8);
  const int32_t flat = static_cast<int32_t>(window.app->screenheight / 8);
  for (auto *other = static_cast<WindowHandle *>(TV_FirstNode(window.app->windows)); other;
       other = static_cast<WindowHandle *>(TV_NextNode(other))) {
    if (other == &window || !host::IsWindowVisible(HostWindow(other))) continue;
    const Area bounds = areaOf(host::WindowFrame(HostWindow(other)));
    const bool isNarrow = bounds.right - bounds.left < narrow;
    const bool isFlat = bounds.bottom - bounds.top < flat;
    const bool dockedRight = isNarrow && bounds.right > available.right - kDockDistance;
    if (isNarrow && bounds.left < available.left + kDockDistance) free.left = std::max(free.left, bounds.right);
    if (dockedRight) free.right = std::min(free.right, bounds.left);
    if (isFlat && bounds.top < available.top + kDockDistance) free.top = std::max(free.top, bounds.bottom);
    if (isFlat && !dockedRight && bounds.bottom > available.bottom - kDockDistanceBottom)
      free.bottom = std::min(free.bottom, bounds.top);
  }
  return free;
}

int64_t placeLeft(int64_t left, int64_t width, const Area &available, const Area &free) {
  switch (left) {
    case WINPLACE_FREE: left = free.left; break;
    case WINPLACE_DEFAULT: left = available.left; break;
    case WINPLACE_RIGHT: left = width < 0 ? available.left : available.right - width; break;
    default:
      if (left < 0) left = available.right + left;
      break;
  }
  return std::max<int64_t>(left, 0);
}

// A size from its code: up to the free or the available edge, or an offset
// from the available edge; a size that is not a code stays.
int64_t placeSize(int64_t size, int64_t start, int32_t freeEnd, int32_t availableEnd) {
  if (size == WINPLACE_FREE) return freeEnd - start;
  if (size == WINPLACE_DEFAULT) return availableEnd - start;
  if (size < 0) return availableEnd + size - start;
  return size;
}

// Whatever the codes and the requests, a window keeps a size the host can
// make, and coordinates it can name.
int32_t sane(int64_t value, int32_t lowest, int32_t highest, const WindowHandle &window, const char *what) {
  const auto kept = static_cast<int32_t>(std::clamp<int64_t>(value, lowest, highest));
  if (kept != value) TV_dprintf(window.app, "window %s %d clamped to %d\n", what, clamp32(value), kept);
  return kept;
}

// A window passing the right or bottom extent of the displays is pulled back,
// keeping at least 150 by 100 pixels of it on them.
void keepOnDisplays(const AppRecord &app, int64_t &left, int64_t &top, int64_t &width, int64_t &height) {
  const int64_t right = app.desktopright, bottom = app.desktopbottom;
  if (left + width > right) {
    width = right - left;
    if (width < kMinimumOnScreenWidth) {
      width = kMinimumOnScreenWidth;
      left = right - kMinimumOnScreenWidth;
    }
  }
  if (top + height > bottom) {
    height = bottom - top;
    if (height < kMinimumOnScreenHeight) {
      height = kMinimumOnScreenHeight;
      top = bottom - kMinimumOnScreenHeight;
    }
  }
}

// Document windows take positions only inside the main screen and sizes only
// above 100 pixels; compared without sign, so negative positions are refused
// and the placement codes of the sizes pass.
bool documentAccepts(const WindowHandle &window, uint32_t tag, int32_t value) {
  const auto unsignedValue = static_cast<uint32_t>(value);
  switch (tag) {
    case WINATTR_Left: return unsignedValue < window.app->screenwidth - kDocumentMargin;
    case WINATTR_Top: return unsignedValue < window.app->screenheight - kDocumentMargin;
    default: return unsignedValue > kDocumentMargin;
  }
}

void placeRect(void *view, int32_t x, int32_t y, int32_t width, int32_t height) {
  host::SetViewFrame(static_cast<host::View *>(view), {x, y, std::max(0, width), std::max(0, height)});
}

struct Content {
  int32_t x, y, width, height;
};

void layoutTopBar(WindowHandle *window, Content &rest) {
  if (!window->topbartree) return;
  const int32_t height = win::TopBarHeight(window);
  controls::PlaceTree(window->topbartree, rest.x, rest.y, rest.width, height);
  rest.y += height;
  rest.height -= height;
}

// The bottom panel and the horizontal scroll bar share the bottom row; the
// answer is the row's height.
int32_t layoutBottomRow(WindowHandle *window, Content &rest) {
  const Content &r = rest;
  int32_t rowHeight = 0;
  if (window->bottompaneltree) {
    const controls::Size panel = controls::CurrentSize(window->bottompaneltree);
    rowHeight = window->hscroll && panel.height <= WIN_SCROLLBARSIZE ? WIN_SCROLLBARSIZE : panel.height;
    controls::PlaceTree(window->bottompaneltree, r.x, r.y + r.height - rowHeight, panel.width, rowHeight);
    if (window->hscroll)
      placeRect(window->hscroll, r.x + panel.width, r.y + r.height - rowHeight,
                r.width - panel.width - WIN_SCROLLBARSIZE, rowHeight);
  } else if (window->hscroll) {
    rowHeight = WIN_SCROLLBARSIZE;
    placeRect(window->hscroll, r.x, r.y + r.height - rowHeight, r.width - WIN_SCROLLBARSIZE, rowHeight);
  }
  rest.height -= rowHeight;
  return rowHeight;
}

// The side panel and the vertical scroll bar share the right column; without
// a bottom row the bar leaves the corner to the size box.
void layoutSideColumn(WindowHandle *window, Content &rest, int32_t rowHeight) {
  const Content &r = rest;
  const int32_t corner = rowHeight == 0 ? WIN_SCROLLBARSIZE : 0;
  int32_t columnWidth = 0;
  if (window->sidepaneltree) {
    const controls::Size panel = controls::CurrentSize(window->sidepaneltree);
    columnWidth = window->vscroll && panel.width <= WIN_SCROLLBARSIZE ? WIN_SCROLLBARSIZE : panel.width;
    controls::PlaceTree(window->sidepaneltree, r.x + r.width - columnWidth, r.y, columnWidth, panel.height);
    if (window->vscroll)
      placeRect(window->vscroll, r.x + r.width - columnWidth, r.y + panel.height, columnWidth,
                r.height - panel.height - corner);
  } else if (window->vscroll) {
    columnWidth = WIN_SCROLLBARSIZE;
    placeRect(window->vscroll, r.x + r.width - columnWidth, r.y, columnWidth, r.height - corner);
  }
  rest.width -= columnWidth;
}

}  // namespace

// ---------------------------------------------------------------------------
// Requested bounds.

win::BoundsRequest win::StartBoundsRequest(const WindowHandle &window) {
  return {window.left, window.top, window.width, window.height, false};
}

void win::RequestBound(const WindowHandle &window, BoundsRequest &request, uint32_t tag, int32_t value) {
  int32_t WindowHandle::*stored = nullptr;
  int32_t BoundsRequest::*field = nullptr;
  switch (tag) {
    case WINATTR_Left: stored = &WindowHandle::left, field = &BoundsRequest::left; break;
    case WINATTR_Top: stored = &WindowHandle::top, field = &BoundsRequest::top; break;
    case WINATTR_Width: stored = &WindowHandle::width, field = &BoundsRequest::width; break;
    case WINATTR_Height: stored = &WindowHandle::height, field = &BoundsRequest::height; break;
    default: return;
  }
  if (value == window.*stored) return;
  if ((tag == WINATTR_Width || tag == WINATTR_Height) && value == 0) return;
  if (window.kind == WINKIND_DOCUMENT && !documentAccepts(window, tag, value)) return;
  request.*field = value;
  request.changed = true;
}

void win::ApplyBounds(WindowHandle *window, BoundsRequest request) {
  request.top = std::max(request.top, WIN_MINTOP);
  window->left = request.left;
  window->top = request.top;
  window->width = request.width;
  window->height = request.height;
  host::Window *shown = HostWindow(window);
  if (!shown) return;
  int32_t left = request.left, top = request.top, width = request.width, height = request.height;
  convert_app_ltwh_to_sys_ltwh(window, &left, &top, &width, &height);
  int64_t l = left, t = top, w = width, h = height;
  keepOnDisplays(*window->app, l, t, w, h);
  left = sane(l, -host::kMaxCoordinate, host::kMaxCoordinate, *window, "left");
  top = sane(t, -host::kMaxCoordinate, host::kMaxCoordinate, *window, "top");
  width = sane(w, 0, host::kMaxWindowSize, *window, "width");
  height = sane(h, 0, host::kMaxWindowSize, *window, "height");
  WhileBusy(window, [&] {
    host::SetWindowFrame(shown, {left, top, left + width - 1, top + height - 1});
    reposition_window_decorations(window);
  });
  TakeHostFrame(window);
}

host::Size win::LargestContent(const WindowHandle *window) {
  const Area available = availableArea(*window);
  const host::Insets insets = host::WindowInsets(HostWindow(window));
  return {std::max(1, available.right - available.left - insets.left - insets.right),
          std::max(1, available.bottom - available.top - insets.top - insets.bottom)};
}

int32_t win::TopBarHeight(const WindowHandle *window) {
  return window->topbartree ? controls::MinimumSize(window->topbartree).height : 0;
}

void win::TakeHostFrame(WindowHandle *window) {
  const host::Bounds frame = host::WindowFrame(HostWindow(window));
  window->left = frame.left;
  window->top = frame.top;
  window->width = window->lastwidth = frame.right - frame.left + 1;
  window->height = window->lastheight = frame.bottom - frame.top + 1;
}

// ---------------------------------------------------------------------------

void convert_app_ltwh_to_sys_ltwh(WindowHandle *window, int32_t *left, int32_t *top, int32_t *width, int32_t *height) {
  if (!window) return;
  const Area available = availableArea(*window);
  const Area free = freeArea(*window, available);
  const int64_t askedWidth = width ? *width : window->width;
  const int64_t l = placeLeft(left ? *left : window->left, askedWidth, available, free);
  const int64_t t = top ? *top : window->top;
  const int64_t w = placeSize(askedWidth, l, free.right, available.right);
  const int64_t h = placeSize(height ? *height : window->height, t, free.bottom, available.bottom);
  if (left) *left = clamp32(l);
  if (width) *width = clamp32(w);
  if (height) *height = clamp32(h);
}

host::Bounds win::FreeArea(const WindowHandle *window) {
  const Area free = freeArea(*window, availableArea(*window));
  return {free.left, free.top, free.right - 1, free.bottom - 1};
}

void reposition_window_decorations(WindowHandle *window) {
  if (!window || !window->hostwindow) return;
  const host::Size size = host::WindowContentSize(HostWindow(window));
  Content rest{0, 0, size.width, size.height};
  layoutTopBar(window, rest);
  const int32_t rowHeight = layoutBottomRow(window, rest);
  layoutSideColumn(window, rest, rowHeight);
  DrawHandle &draw = window->draw;
  draw.originx = draw.originy = 0;
  draw.width = static_cast<int16_t>(std::clamp(rest.width, 0, INT16_MAX));
  draw.height = static_cast<int16_t>(std::clamp(rest.height, 0, INT16_MAX));
  if (draw.view) placeRect(draw.view, rest.x, rest.y, rest.width, rest.height);
  controls::LayoutControls(window);
}

void initscroll(WindowHandle *window) {
  if (!window) return;
  for (void *tree : {window->topbartree, window->bottompaneltree, window->sidepaneltree}) {
    if (!tree) continue;
    CTRL_CalculateMinSize(static_cast<CtrlHandle *>(tree));
    const controls::Size minimum = controls::MinimumSize(tree);
    controls::PlaceTree(tree, 0, 0, minimum.width, minimum.height);
  }
}

void resizescroll(WindowHandle *window) {
  if (!window || !window->topbartree) return;
  const host::Size size = host::WindowContentSize(HostWindow(window));
  controls::PlaceTree(window->topbartree, 0, 0, size.width, win::TopBarHeight(window));
}
