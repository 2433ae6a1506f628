// The no-display backend: windows, views and timers kept in memory, a virtual
// clock, input injected by the test driver and drawing into one cairo image
// surface per window. It never touches GTK, so it runs where no X server is.
#include <cairo.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <vector>

#include "host_internal.h"

namespace talvenor::host {

namespace {

class NoDisplay;

int64_t realMilliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Pop-up menus as a desktop would lay them out.
constexpr int32_t kMenuWidth = 120;
constexpr int32_t kMenuRowHeight = 20;
// Rows to spare before and after a window's pixels: sideways moves of 30
// pixels in a window 1,200 wide shift its start 640 times before its
// pixels go back to the middle.
constexpr size_t kSpareRows = 16;

// The pixel buffers of surfaces gone, kept for the next surfaces: a buffer
// new from the system faults its pages in one at a time as it is first
// filled, which on a virtual machine costs more than the fill itself,
// while the windows of a run (palettes, dialogs, document windows) come
// and go again and again at a few sizes. A bounded number of bytes is
// held, the buffers given longest ago going first.
class SpareBuffers {
 public:
  // A buffer of `bytes` bytes, every one `fill`: the smallest kept one that
  // holds them without wasting more than they are, else a new one. Throws
  // std::bad_alloc when memory is short, as a new vector does.
  std::vector<unsigned char> take(size_t bytes, unsigned char fill) {
    auto fits = [bytes](const std::vector<unsigned char> &kept) {
      return kept.capacity() >= bytes && kept.capacity() - bytes <= bytes;
    };
    auto best = buffers_.end();
    for (auto kept = buffers_.begin(); kept != buffers_.end(); ++kept)
      if (fits(*kept) && (best == buffers_.end() || kept->capacity() < best->capacity())) best = kept;
    std::vector<unsigned char> buffer;
    if (best != buffers_.end()) {
      held_ -= best->capacity();
      buffer = std::move(*best);
      buffers_.erase(best);
    }
    buffer.assign(bytes, fill);
    return buffer;
  }

  void give(std::vector<unsigned char> &&buffer) {
    const size_t bytes = buffer.capacity();
    if (bytes == 0 || bytes > kMostHeld) return;
    try {
      buffers_.push_back(std::move(buffer));
    } catch (const std::bad_alloc &) {
      return;
    }
    held_ += bytes;
    while (held_ > kMostHeld) {
      held_ -= buffers_.front().capacity();
      buffers_.pop_front();
    }
  }

 private:
  static constexpr size_t kMostHeld = size_t{64} << 20;
  std::deque<std::vector<unsigned char>> buffers_;
  size_t held_ = 0;
};

// One for the process, so that a window of the next start finds the
// buffers of the last. It is never destroyed: the backend that gives its
// windows' buffers back lives in a static made before it, and so is
// destroyed after it at exit.
SpareBuffers &spareBuffers() {
  static auto *spare = new SpareBuffers;
  return *spare;
}

// A pretended desktop: one screen of 1920 x 1440 pixels at 96 dots per inch
// (508 x 381 mm, whole numbers, so that the resolution computed back is exact).
ScreenInfo defaultScreen() {
  ScreenInfo screen;
  screen.bounds = {0, 0, 1919, 1439};
  screen.workArea = screen.bounds;
  screen.widthMm = 508;
  screen.heightMm = 381;
  return screen;
}

// The surface's pixels lie in rows of exactly its width, inside a buffer
// with spare rows before and after them: a move of most of the window
// turns into a new start of the same pixels (`start`, in bytes), as the X
// server's copy costs the program nothing.
struct MemoryWindow : Window {
  explicit MemoryWindow(NoDisplay &owner) : backend(owner) {}
  ~MemoryWindow() override;
  NoDisplay &backend;
  cairo_surface_t *surface = nullptr;
  std::vector<unsigned char> pixels;
  size_t start = 0;
  // Where the pixels a shifted start must not move lie, and how many bytes.
  std::vector<std::pair<size_t, size_t>> kept;
  bool drawing = false;
};

struct MemoryView : View {
  MemoryView() : damage(cairo_region_create()) {}
  ~MemoryView() override;
  cairo_region_t *damage;
};

struct Watch {
  int fd;
  FdCallback callback;
  void *data;
};

class NoDisplay final : public BackendImpl {
 public:
  NoDisplay() : wallBase_(realMilliseconds(CLOCK_REALTIME)), offset_(-realMilliseconds(CLOCK_MONOTONIC)) {
    screens_.push_back(defaultScreen());
  }

  Backend kind() const override { return Backend::NoDisplay; }

  bool iterate(int32_t timeoutMs) override {
    bool handled = handleReady(0);
    if (handled || timeoutMs == 0) return handled;
    if (!wait(timeoutMs)) return false;
    return handleReady(0);
  }

  bool stalled() override { return input_.empty() && armed_.empty() && watches_.empty() && !anyDamage(); }

  int64_t now() override {
    return mode_ == test::ClockMode::Manual ? clock_ : realMilliseconds(CLOCK_MONOTONIC) + offset_;
  }
  int64_t wallClock() override { return wallBase_ + now(); }
  void beep() override {}
  // Nobody is there to answer.
  AlertAnswer runAlert(Window *, const AlertRequest &) override { return AlertAnswer::Cancel; }
  FileDialogAnswer runFileDialog(Window *, const FileDialogRequest &) override { return {}; }

  std::unique_ptr<Timer> makeTimer() override { return std::make_unique<Timer>(); }
  void armTimer(Timer &timer) override {
    if (std::ranges::find(armed_, &timer) == armed_.end()) armed_.push_back(&timer);
  }
  void disarmTimer(Timer &timer) override { std::erase(armed_, &timer); }

  void watch(int fd, FdCallback callback, void *data) override {
    unwatch(fd);
    watches_.push_back({fd, callback, data});
  }
  void unwatch(int fd) override {
    std::erase_if(watches_, [fd](const Watch &w) { return w.fd == fd; });
  }

  std::vector<ScreenInfo> screens() override { return screens_; }

  std::unique_ptr<Window> makeWindow(const WindowSpec &spec) override {
    auto window = std::make_unique<MemoryWindow>(*this);
    window->insets = spec.kind == WindowKind::PopUp ? Insets{} : insets_;
    known_.push_back(window.get());
    return window;
  }

  void showWindow(Window &window, bool show) override {
    if (show) {
      damageAll(window);
    } else if (active_ == &window) {
      active_ = nullptr;
      queueWindowEvent(window, EventKind::WindowDeactivated);
    }
  }

  void applyFrame(Window &window) override {
    const Size size = ContentSize(window);
    auto &memory = static_cast<MemoryWindow &>(window);
    if (memory.surface && (cairo_image_surface_get_width(memory.surface) != size.width ||
                           cairo_image_surface_get_height(memory.surface) != size.height)) {
      dropSurface(memory);
      if (window.visible) damageAll(window);
    }
  }

  void applyLimits(Window &) override {}
  void applyTitle(Window &) override {}
  void applyFlags(Window &) override {}
  void applyModal(Window &) override {}
  void applyParent(Window &) override {}
  void raiseWindow(Window &, bool) override {}

  void activateWindow(Window &window) override {
    if (active_ == &window) return;
    if (active_) queueWindowEvent(*active_, EventKind::WindowDeactivated);
    active_ = &window;
    queueWindowEvent(window, EventKind::WindowActivated);
  }

  Window *activeWindow() override { return active_; }

  void invalidate(View &view, const Bounds &area) override {
    const cairo_rectangle_int_t rect{area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
    auto &memory = static_cast<MemoryView &>(view);
    cairo_region_union_rectangle(memory.damage, &rect);
    boundDamage(memory);
  }

  // Past kMostDamageRectangles the damage becomes its box.
  static void boundDamage(MemoryView &memory) {
    if (cairo_region_num_rectangles(memory.damage) <= kMostDamageRectangles) return;
    cairo_rectangle_int_t box;
    cairo_region_get_extents(memory.damage, &box);
    cairo_region_t *bounded = cairo_region_create_rectangle(&box);
    if (cairo_region_status(bounded) != CAIRO_STATUS_SUCCESS) {
      cairo_region_destroy(bounded);
      return;
    }
    cairo_region_destroy(memory.damage);
    memory.damage = bounded;
  }

  // The surface's pixels move inside the area, as the X server copies a
  // window's: a move of most of the window, sideways or up and down, shifts
  // the surface's start and puts back the pixels around where the area's
  // pixels land; otherwise only the area's rows are touched, each read
  // before it is overwritten, and a vertical move of rows that fill the
  // surface's whole width is one move of the block. Damage waiting in the area moves with
  // the pixels and stays where it was as well.
  void scrollView(View &view, const Bounds &area, int32_t dx, int32_t dy) override {
    auto &memory = static_cast<MemoryView &>(view);
    const cairo_rectangle_int_t whole{area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
    cairo_surface_t *surface = static_cast<MemoryWindow &>(*view.window).surface;
    if (!surface || std::abs(dx) >= whole.width || std::abs(dy) >= whole.height) {
      invalidate(view, area);
      return;
    }
    const Bounds inSurface{area.left + view.frame.x, area.top + view.frame.y, area.right + view.frame.x,
                           area.bottom + view.frame.y};
    // A shift may have put the pixels under a new surface.
    auto &window = static_cast<MemoryWindow &>(*view.window);
    if (!shiftPixels(window, inSurface, dx, dy)) movePixels(window.surface, inSurface, dx, dy);
    if (!cairo_region_is_empty(memory.damage)) {
      cairo_region_t *waiting = cairo_region_copy(memory.damage);
      cairo_region_intersect_rectangle(waiting, &whole);
      cairo_region_translate(waiting, dx, dy);
      cairo_region_intersect_rectangle(waiting, &whole);
      cairo_region_union(memory.damage, waiting);
      cairo_region_destroy(waiting);
    }
    // What nothing moved into: the band of each moving side.
    const cairo_rectangle_int_t across{whole.x, dy > 0 ? whole.y : whole.y + whole.height + dy, whole.width,
                                       std::abs(dy)};
    const cairo_rectangle_int_t along{dx > 0 ? whole.x : whole.x + whole.width + dx, whole.y, std::abs(dx),
                                      whole.height};
    for (const cairo_rectangle_int_t &band : {across, along})
      if (band.width > 0 && band.height > 0) cairo_region_union_rectangle(memory.damage, &band);
    boundDamage(memory);
  }

  // A move of at least half the surface's pixels: the surface starts dx
  // pixels and dy rows earlier in its buffer, which moves every pixel at
  // once, and the pixels outside where the area's moved pixels land are
  // put back as they were. When the start would leave the buffer, the
  // pixels go back to its middle first (one move of the whole block, once
  // in many moves); the first vertical move that does not fit gives the
  // buffer half the surface's rows to spare on each side. False when the
  // move is not made so.
  static bool shiftPixels(MemoryWindow &window, const Bounds &area, int32_t dx, int32_t dy) {
    if ((dx == 0 && dy == 0) || window.drawing || window.pixels.empty()) return false;
    const int32_t width = cairo_image_surface_get_width(window.surface),
                  height = cairo_image_surface_get_height(window.surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(window.surface));
    const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
    const int32_t right = std::min(area.right, width - 1), bottom = std::min(area.bottom, height - 1);
    const int64_t columns = int64_t{right} - left + 1 - std::abs(dx), rows = int64_t{bottom} - top + 1 - std::abs(dy);
    if (columns <= 0 || rows <= 0 || stride != static_cast<size_t>(width) * 4 ||
        columns * rows * 2 < int64_t{width} * height)
      return false;
    // Where the moved pixels land; everything else keeps its pixels.
    const int32_t landLeft = dx > 0 ? left + dx : left, landRight = static_cast<int32_t>(landLeft + columns - 1);
    const int32_t landTop = dy > 0 ? top + dy : top, landBottom = static_cast<int32_t>(landTop + rows - 1);
    const size_t block = stride * static_cast<size_t>(height);
    const ptrdiff_t turn = -(ptrdiff_t{dx} * 4 + ptrdiff_t{dy} * static_cast<ptrdiff_t>(stride));
    auto fits = [&](size_t at) {
      const ptrdiff_t next = static_cast<ptrdiff_t>(at) + turn;
      return next >= 0 && static_cast<size_t>(next) + block <= window.pixels.size();
    };
    // The pieces outside the landing rectangle, in the surface's bytes and
    // in their order there: the rows above and below whole, the sides of
    // the rows between. A row's right side and the next row's left side
    // touch, so they are one piece.
    std::vector<std::pair<size_t, size_t>> &pieces = window.kept;
    pieces.clear();
    auto piece = [&pieces](size_t at, size_t bytes) {
      if (!bytes) return;
      if (!pieces.empty() && pieces.back().first + pieces.back().second == at)
        pieces.back().second += bytes;
      else
        pieces.push_back({at, bytes});
    };
    try {
      pieces.reserve(2 * static_cast<size_t>(landBottom - landTop + 1) + 2);
      if (landTop > 0) piece(0, stride * static_cast<size_t>(landTop));
      for (int32_t y = landTop; y <= landBottom; ++y) {
        const size_t row = stride * static_cast<size_t>(y);
        if (landLeft > 0) piece(row, static_cast<size_t>(landLeft) * 4);
        if (landRight < width - 1)
          piece(row + static_cast<size_t>(landRight + 1) * 4, size_t(width - 1 - landRight) * 4);
      }
      if (landBottom < height - 1)
        piece(stride * static_cast<size_t>(landBottom + 1), stride * size_t(height - 1 - landBottom));
    } catch (const std::bad_alloc &) {
      return false;
    }
    cairo_surface_flush(window.surface);
    if (!fits(window.start) && !fits((window.pixels.size() - block) / 2 / 4 * 4) &&
        !roomToShift(window, block, stride * std::max(static_cast<size_t>(height / 2), kSpareRows)))
      return false;
    cairo_surface_t *surface = window.surface;
    size_t from = window.start;
    unsigned char *base = window.pixels.data();
    if (!fits(from)) {
      const size_t middle = (window.pixels.size() - block) / 2 / 4 * 4;
      if (!fits(middle)) return false;
      std::memmove(base + middle, base + from, block);
      from = middle;
    }
    // Each kept piece goes `turn` bytes on, to where the shifted surface
    // shows it. Its new place is never where moved pixels land, and it
    // overwrites only pieces already gone when the pieces go in the
    // direction of the turn, farthest first, as a move of the whole block
    // would take them.
    const size_t shifted = static_cast<size_t>(static_cast<ptrdiff_t>(from) + turn);
    auto put = [&](const std::pair<size_t, size_t> &p) {
      std::memmove(base + shifted + p.first, base + from + p.first, p.second);
    };
    if (turn > 0)
      std::for_each(pieces.rbegin(), pieces.rend(), put);
    else
      std::for_each(pieces.begin(), pieces.end(), put);
    cairo_surface_t *moved = cairo_image_surface_create_for_data(base + shifted, CAIRO_FORMAT_ARGB32, width, height,
                                                                 static_cast<int>(stride));
    if (cairo_surface_status(moved) != CAIRO_STATUS_SUCCESS) {
      // The moved pixels go back to where the old surface shows them.
      cairo_surface_destroy(moved);
      std::memmove(base + window.start, base + shifted, block);
      cairo_surface_mark_dirty(surface);
      return true;
    }
    cairo_surface_destroy(surface);
    window.surface = moved;
    window.start = shifted;
    return true;
  }

  // The window's pixels moved to the middle of a new buffer with `spare`
  // bytes before and after them, and its surface made over them there;
  // false, with nothing changed, when memory is short or the buffer has
  // that much to spare already.
  static bool roomToShift(MemoryWindow &window, size_t block, size_t spare) {
    if (window.pixels.size() >= block + 2 * spare) return false;
    std::vector<unsigned char> grown;
    try {
      grown = spareBuffers().take(block + 2 * spare, 0);
    } catch (const std::bad_alloc &) {
      return false;
    }
    std::memcpy(grown.data() + spare, window.pixels.data() + window.start, block);
    cairo_surface_t *surface = window.surface;
    cairo_surface_t *moved = cairo_image_surface_create_for_data(
        grown.data() + spare, CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
    if (cairo_surface_status(moved) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(moved);
      return false;
    }
    cairo_surface_destroy(surface);
    window.surface = moved;
    window.pixels.swap(grown);
    spareBuffers().give(std::move(grown));
    window.start = spare;
    return true;
  }

  // The pixels of `area` (surface coordinates) moved by (dx, dy) within it.
  static void movePixels(cairo_surface_t *surface, const Bounds &area, int32_t dx, int32_t dy) {
    const int32_t surfaceWidth = cairo_image_surface_get_width(surface);
    const int32_t surfaceHeight = cairo_image_surface_get_height(surface);
    const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
    const int32_t right = std::min(area.right, surfaceWidth - 1), bottom = std::min(area.bottom, surfaceHeight - 1);
    const int32_t columns = right - left + 1 - std::abs(dx), rows = bottom - top + 1 - std::abs(dy);
    if (columns <= 0 || rows <= 0) return;
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<ptrdiff_t>(cairo_image_surface_get_stride(surface));
    const int32_t fromX = dx < 0 ? left - dx : left, toX = dx < 0 ? left : left + dx;
    const int32_t fromY = dy < 0 ? top - dy : top, toY = dy < 0 ? top : top + dy;
    unsigned char *to = data + toY * stride + ptrdiff_t{toX} * 4;
    const unsigned char *from = data + fromY * stride + ptrdiff_t{fromX} * 4;
    const auto bytes = static_cast<size_t>(columns) * 4;
    if (dx == 0 && static_cast<ptrdiff_t>(bytes) == stride) {
      std::memmove(to, from, bytes * static_cast<size_t>(rows));
    } else if (dy > 0) {
      for (int32_t row = rows - 1; row >= 0; --row) std::memmove(to + row * stride, from + row * stride, bytes);
    } else {
      for (int32_t row = 0; row < rows; ++row) std::memmove(to + row * stride, from + row * stride, bytes);
    }
    cairo_surface_mark_dirty_rectangle(surface, left, top, right - left + 1, bottom - top + 1);
  }

  std::unique_ptr<View> makeView(Window &, ViewKind) override { return std::make_unique<MemoryView>(); }

  void placeView(View &view) override {
    if (view.visible && view.window->visible && DrawsItself(view))
      invalidate(view, {0, 0, view.frame.width - 1, view.frame.height - 1});
  }

  void moveView(View &view, Window &) override { placeView(view); }

  void focusView(View &view) override {
    Window &window = *view.window;
    if (window.focus == &view) return;
    if (window.focus) queueViewEvent(*window.focus, EventKind::FocusOut);
    window.focus = &view;
    queueViewEvent(view, EventKind::FocusIn);
  }

  void applyScrollBar(View &) override {}

  // A control is its record in the common part: nothing to show but panels.
  std::unique_ptr<View> makeControl(Window &, ControlKind) override { return std::make_unique<MemoryView>(); }
  void applyControl(View &, ControlChange) override {}
  void readControl(View &) override {}
  Rect placedFrame(View &view) override { return view.frame; }
  Size naturalSize(View &view) override {
    const TextExtent text = MeasureText({nullptr, view.small ? kSmallControlTextSize : kControlTextSize},
                                        view.text.c_str(), view.text.size());
    return {static_cast<int32_t>(std::ceil(text.width)), static_cast<int32_t>(std::ceil(text.height))};
  }
  void applyDefault(Window &) override {}

  // The pop-up is the common part's record; the test driver chooses in it.
  void popUpMenu(const PopUp &) override {}
  void closeMenu() override {}

  void chooseMenuItem(Menu &menu, int32_t position) override {
    Menu *chosen = position < 0 ? nullptr : &menu;
    const uint32_t serial = PoppedUp().serial;
    queue([serial, chosen, position] { ReportMenuChoice(serial, chosen, position); });
  }

  // Below the view it is at, as wide as the view and at least kMenuWidth,
  // kMenuRowHeight a row (drawn rows their own height).
  Bounds shownMenuBounds() override {
    const PopUp &shown = PoppedUp();
    int32_t left = pointerX_, top = pointerY_, width = kMenuWidth;
    Window *window = shown.at ? shown.at->window : pointerWindow_;
    if (shown.at) {
      left = shown.at->frame.x;
      top = shown.at->frame.y + shown.at->frame.height;
      width = std::max(width, shown.at->frame.width);
    }
    if (window) {
      left += window->frame.left + window->insets.left;
      top += window->frame.top + window->insets.top;
    }
    int32_t height = 0;
    for (const Menu::Item &item : shown.menu->items) {
      height += item.flags & kMenuItemDrawn ? item.size.height : kMenuRowHeight;
      if (item.flags & kMenuItemDrawn) width = std::max(width, item.size.width);
    }
    return {left, top, left + width - 1, top + height - 1};
  }

  // The menu bar and the tool bars are the common part's records.
  void menuBarChanged() override {}
  void toolBarChanged(Window &) override {}

  bool chooseMenuBarItem(Window &window, Menu &menu, int32_t position) override {
    Window *target = &window;
    const uint32_t command = menu.items[static_cast<size_t>(position)].command;
    queue([target, command] {
      if (IsLive(target)) ReportCommand(target, command, 0);
    });
    return true;
  }

  std::string shownMenuKey(Window &, Menu &menu, int32_t position) override {
    return MenuKeyText(menu.items[static_cast<size_t>(position)].key);
  }

  void contextMenuKey(Window &window) override {
    Window *target = &window;
    queue([target] {
      if (IsLive(target)) ReportContextMenuKey(*target);
    });
  }

  bool clickToolItem(Window &window, int32_t position) override {
    Window *target = &window;
    const uint32_t command = window.toolBar->items[static_cast<size_t>(position)].command;
    queue([target, command] {
      if (IsLive(target)) ReportCommand(target, command, 0);
    });
    return true;
  }

  bool toolBarOnScreen(Window &window) override { return window.toolBar && window.toolBarShown; }

  bool snapshotScreen(const Bounds &, const char *) override { return false; }

  std::unique_ptr<Cursor> makeCursor(int32_t, int32_t, const uint32_t *, int32_t, int32_t) override {
    return std::make_unique<Cursor>();
  }

  void showPointer(PointerShape, Cursor *) override {}

  Clipboard &clipboard() override { return clipboard_; }

  // ---------------------------------------------------------------- input

  void key(Window &window, bool press, uint32_t character, uint32_t code, uint16_t qualifiers) override {
    Window *target = &window;
    queue([this, target, press, character, code, qualifiers] {
      if (!IsLive(target)) return;
      Event event = pointerEvent(*target, nullptr, qualifiers);
      if (character == 0 && code == 0) {
        event.kind = EventKind::Qualifiers;
        Deliver(event);
        return;
      }
      if (press && ServeMenuKey(*target, character, code, qualifiers)) return;
      event.kind = press ? EventKind::KeyDown : EventKind::KeyUp;
      event.character = character;
      event.code = code;
      View *focus = target->focus;
      Address(event, target, focus);
      const bool taken = Deliver(event) != 0;
      if (press && !taken && IsLive(focus) && focus->kind == ViewKind::Control && TakesText(focus->control))
        editText(*focus, character, qualifiers);
    });
  }

  void button(Window &window, bool press, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) override {
    Window *target = &window;
    const int64_t time = now();
    queue([this, target, press, x, y, button, qualifiers, time] {
      if (!IsLive(target)) return;
      moveTo(*target, x, y);
      if (press)
        pressAt(*target, button, qualifiers, time);
      else
        releaseAt(*target, button, qualifiers);
    });
  }

  void motion(Window &window, int32_t x, int32_t y, uint16_t qualifiers) override {
    Window *target = &window;
    queue([this, target, x, y, qualifiers] {
      if (!IsLive(target)) return;
      moveTo(*target, x, y);
      View *view = IsLive(grab_) && grab_->window == target ? grab_ : drawingViewAt(*target);
      if (IsLive(pressed_) && pressed_->window == target && pressed_->control == ControlKind::ToolButton)
        view = pressed_;
      Event event = pointerEvent(*target, view, qualifiers);
      event.kind = EventKind::MouseMove;
      Deliver(event);
    });
  }

  void wheel(Window &window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers) override {
    Window *target = &window;
    queue([this, target, x, y, deltaX, deltaY, qualifiers] {
      if (!IsLive(target)) return;
      moveTo(*target, x, y);
      Event event = pointerEvent(*target, wheelViewAt(*target), qualifiers);
      event.kind = EventKind::Wheel;
      event.deltaX = deltaX;
      event.deltaY = deltaY;
      Deliver(event);
    });
  }

  void closeBox(Window &window) override { queueWindowEvent(window, EventKind::WindowClose); }

  void chooseTab(View &view, int32_t index) override {
    View *target = &view;
    queue([target, index] {
      if (!IsLive(target) || !target->enabled || index < 0 || index > target->maximum || index == target->value) return;
      target->value = index;
      ReportControl(*target, EventKind::ControlHit, index, 0, kButtonPrimary, 0);
    });
  }

  void moveSlider(View &view, int32_t value, bool release) override {
    View *target = &view;
    queue([target, value, release] {
      if (!IsLive(target) || !target->enabled) return;
      if (release) {
        ReportControl(*target, EventKind::ValueDone, target->value, 0, kButtonPrimary, 0);
        return;
      }
      const int32_t wanted = std::clamp(value, target->minimum, std::max(target->minimum, target->maximum));
      if (wanted == target->value) return;
      target->value = wanted;
      ReportControl(*target, EventKind::ValueChanged, wanted, 0, kButtonPrimary, 0);
    });
  }

  void activateOtherProgram() override {
    queue([this] {
      if (!active_) return;
      Window *was = active_;
      active_ = nullptr;
      Event event;
      event.kind = EventKind::WindowDeactivated;
      Address(event, was, nullptr);
      Deliver(event);
    });
  }

  bool onScreen(Window &window) override { return window.visible && !window.backgroundHidden; }

  void useScrollBar(View &view, int32_t part, int32_t value) override {
    View *target = &view;
    queue([target, part, value] {
      if (!IsLive(target)) return;
      Event event;
      Address(event, target->window, target);
      if (part == -1 || part == 1) {
        event.kind = EventKind::ScrollArrow;
        event.part = part;
        event.value = target->value;
        Deliver(event);
        return;
      }
      int32_t wanted = part == 0 ? value : target->value + (part < 0 ? -target->page : target->page);
      wanted = std::clamp(wanted, 0, target->maximum);
      if (wanted == target->value) return;
      target->value = wanted;
      event.kind = EventKind::ScrollValue;
      event.value = wanted;
      Deliver(event);
    });
  }

  void userFrame(Window &window, const Bounds &frame) override {
    Window *target = &window;
    queue([this, target, frame] {
      if (!IsLive(target)) return;
      target->frame = withinLimits(*target, frame);
      applyFrame(*target);
      ReportFrame(*target);
    });
  }

  // ---------------------------------------------------------------- clock

  void advanceClock(int64_t milliseconds) override {
    const int64_t target = now() + milliseconds;
    while (Timer *timer = earliest()) {
      if (timer->due > target) break;
      setNow(std::max(now(), timer->due));
      fire(*timer);
    }
    setNow(target);
  }

  void setMode(test::ClockMode mode) {
    const int64_t current = now();
    mode_ = mode;
    setNow(current);
  }

  void setWallClock(int64_t milliseconds) { wallBase_ = milliseconds - now(); }
  void setScreens(std::vector<ScreenInfo> screens) { screens_ = std::move(screens); }
  void setInsets(const Insets &insets) { insets_ = insets; }

  bool idle() override {
    if (!input_.empty() || anyDamage()) return false;
    if (std::ranges::any_of(armed_, [this](Timer *t) { return t->due <= now(); })) return false;
    return !pollWatches(0, false);
  }

  uint32_t readPixel(Window &window, int32_t x, int32_t y) override {
    cairo_surface_t *surface = static_cast<MemoryWindow &>(window).surface;
    if (!surface) return 0;
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface))
      return 0;
    const unsigned char *row = cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * y;
    return reinterpret_cast<const uint32_t *>(row)[x];
  }

  // Without a display the bars are records and show nothing.
  bool snapshot(Window &window, const char *path, bool) override {
    cairo_surface_t *surface = surfaceOf(static_cast<MemoryWindow &>(window));
    return surface && cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  }

  void forget(Window &window) {
    if (active_ == &window) active_ = nullptr;
  }

 private:
  void setNow(int64_t value) {
    if (mode_ == test::ClockMode::Manual)
      clock_ = value;
    else
      offset_ = value - realMilliseconds(CLOCK_MONOTONIC);
  }

  void queue(std::function<void()> action) { input_.push_back(std::move(action)); }

  // An event of a window (view NULL) or of a view, delivered if it still lives then.
  void queueEvent(Window &window, View *view, EventKind kind) {
    Window *targetWindow = &window;
    queue([targetWindow, view, kind] {
      if (view ? !IsLive(view) : !IsLive(targetWindow)) return;
      Event event;
      event.kind = kind;
      Address(event, targetWindow, view);
      Deliver(event);
    });
  }

  void queueWindowEvent(Window &window, EventKind kind) { queueEvent(window, nullptr, kind); }
  void queueViewEvent(View &view, EventKind kind) { queueEvent(*view.window, &view, kind); }

  // ---------------------------------------------------------------- the pointer

  void moveTo(Window &window, int32_t x, int32_t y) {
    pointerWindow_ = &window;
    pointerX_ = x;
    pointerY_ = y;
  }

  View *drawingViewAt(Window &window) {
    View *view = ViewAt(window, pointerX_, pointerY_);
    return view && view->kind == ViewKind::Drawing ? view : nullptr;
  }

  // The drawing view under the pointer, or a bar there that reports the wheel.
  View *wheelViewAt(Window &window) {
    View *view = ViewAt(window, pointerX_, pointerY_);
    if (view && (view->kind == ViewKind::Drawing || view->reportsWheel)) return view;
    return nullptr;
  }

  // The topmost view under the pointer that takes the mouse.
  View *inputViewAt(Window &window) {
    for (auto view = window.views.rbegin(); view != window.views.rend(); ++view) {
      const Rect &f = (*view)->frame;
      const bool inside =
          pointerX_ >= f.x && pointerY_ >= f.y && pointerX_ < f.x + f.width && pointerY_ < f.y + f.height;
      if ((*view)->visible && inside && takesMouse(**view)) return *view;
    }
    return nullptr;
  }

  static bool takesMouse(const View &view) { return view.kind != ViewKind::Control || TakesMouse(view.control); }

  // ---------------------------------------------------------------- controls

  void pressControl(View &view, uint16_t button, uint16_t qualifiers) {
    if (!view.enabled) return;
    pressed_ = &view;
    if (view.control == ControlKind::ToolButton) {
      toolEvent(view, EventKind::MouseDown, button, qualifiers);
      return;
    }
    if (TakesFocus(view.control) && button == kButtonPrimary) focusView(view);
    if (view.control != ControlKind::Arrows || button != kButtonPrimary) return;
    arrowPart_ = pointerY_ < view.frame.y + view.frame.height / 2 ? 1 : -1;
    ReportControl(view, EventKind::ControlStep, 0, arrowPart_, button, 0);
    if (!arrowTimer_) arrowTimer_ = makeTimer();
    arrowTimer_->due = now() + kArrowRepeatDelay;
    armTimer(*arrowTimer_);
  }

  // A button acts when the press is let go over it.
  static void releaseControl(View &view, uint16_t button, uint16_t qualifiers) {
    const bool primary = button == kButtonPrimary;
    switch (view.control) {
      case ControlKind::PushButton:
      case ControlKind::BevelButton:
      case ControlKind::FlatButton:
      case ControlKind::RoundButton:
      case ControlKind::HelpButton: ReportControl(view, EventKind::ControlHit, 0, 0, button, qualifiers); break;
      case ControlKind::PopUpButton:
        ReportControl(view, EventKind::ControlHit, view.value, 0, button, qualifiers);
        break;
      case ControlKind::Toggle:
        if (primary) view.value = view.value ? 0 : 1;
        ReportControl(view, EventKind::ControlHit, view.value, 0, button, qualifiers);
        break;
      case ControlKind::CheckBox:
        if (!primary) break;
        view.value = ClickedCheckBox(view.value);
        ReportControl(view, EventKind::ControlHit, view.value, 0, button, qualifiers);
        break;
      default: break;
    }
  }

  // A tool button's press and release, at the pointer.
  void toolEvent(View &view, EventKind kind, uint16_t button, uint16_t qualifiers) {
    Event event = pointerEvent(*view.window, &view, qualifiers);
    event.kind = kind;
    event.button = button;
    event.clicks = 1;
    Deliver(event);
  }

  void stopArrows() {
    if (arrowTimer_) disarmTimer(*arrowTimer_);
  }

  void repeatArrows() {
    View *arrows = pressed_;
    if (!IsLive(arrows) || arrows->control != ControlKind::Arrows) {
      pressed_ = nullptr;
      return;
    }
    arrowTimer_->due = now() + kArrowRepeatInterval;
    armTimer(*arrowTimer_);
    ReportControl(*arrows, EventKind::ControlStep, 0, arrowPart_, kButtonPrimary, 0);
  }

  // A key the framework left to an entry or a text area: characters replace
  // the selection, Backspace and Delete remove it or the character beside the
  // caret, the arrows move the caret. The user's changes are reported.
  static void editText(View &view, uint32_t character, uint16_t qualifiers) {
    if (view.locked || !view.enabled || (qualifiers & (kQualControl | kQualCommand))) return;
    std::string &text = view.text;
    size_t start = OffsetOfUnits(text, view.selectionStart), end = OffsetOfUnits(text, view.selectionEnd);
    const bool area = view.control == ControlKind::TextArea;
    std::string insert;
    if (character == 28 || character == 29) {  // left, right: a selection collapses to its edge
      size_t caret = character == 28 ? start : end;
      if (start == end) caret = character == 28 ? previousCharacter(text, start) : nextCharacter(text, end);
      view.selectionStart = view.selectionEnd = UnitsBefore(text, caret);
      return;
    }
    if (character == 8 && start == end) {
      start = previousCharacter(text, start);
    } else if (character == 127 && start == end) {
      end = nextCharacter(text, end);
    } else if (character == 13 && area) {
      insert = "\n";
    } else if (character >= 32 && character != 127 && character <= 0x10FFFF &&
               !(character >= 0xD800 && character < 0xE000)) {
      insert = utf8(character);
    } else if (character != 8 && character != 127) {
      return;
    }
    if (start == end && insert.empty()) return;
    text.replace(start, end - start, insert);
    view.selectionStart = view.selectionEnd = UnitsBefore(text, start + insert.size());
    ReportControl(view, EventKind::ValueChanged, 0, 0, 0, qualifiers);
  }

  static size_t previousCharacter(const std::string &text, size_t offset) {
    if (offset == 0) return 0;
    do --offset;
    while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80);
    return offset;
  }

  static size_t nextCharacter(const std::string &text, size_t offset) {
    if (offset >= text.size()) return text.size();
    do ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80);
    return offset;
  }

  static std::string utf8(uint32_t character) {
    std::string out;
    if (character < 0x80) {
      out += static_cast<char>(character);
    } else if (character < 0x800) {
      out += static_cast<char>(0xC0 | character >> 6);
      out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
      out += static_cast<char>(0xE0 | character >> 12);
      out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | character >> 18);
      out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (character & 0x3F));
    }
    return out;
  }

  // What a window manager makes of a frame the user drags: the content stays
  // within the window's limits.
  static Bounds withinLimits(const Window &window, Bounds frame) {
    const Insets &in = window.insets;
    Size content = SizeOf(frame);
    content.width -= in.left + in.right;
    content.height -= in.top + in.bottom;
    if (window.minimum.width > 0) content.width = std::max(content.width, window.minimum.width);
    if (window.minimum.height > 0) content.height = std::max(content.height, window.minimum.height);
    if (window.maximum.width >= 0) content.width = std::min(content.width, std::max(1, window.maximum.width));
    if (window.maximum.height >= 0) content.height = std::min(content.height, std::max(1, window.maximum.height));
    frame.right = frame.left + std::max(0, content.width) + in.left + in.right - 1;
    frame.bottom = frame.top + std::max(0, content.height) + in.top + in.bottom - 1;
    return frame;
  }

  Event pointerEvent(Window &window, View *view, uint16_t qualifiers) {
    Event event;
    Address(event, &window, view);
    event.qualifiers = qualifiers;
    if (pointerWindow_ == &window) {
      event.x = pointerX_;
      event.y = pointerY_;
    }
    if (view) {
      event.viewX = event.x - view->frame.x;
      event.viewY = event.y - view->frame.y;
    }
    return event;
  }

  void pressAt(Window &window, uint16_t button, uint16_t qualifiers, int64_t time) {
    if (View *under = inputViewAt(window); under && under->kind == ViewKind::Control) {
      pressControl(*under, button, qualifiers);
      return;
    }
    View *view = drawingViewAt(window);
    if (!view && inputViewAt(window)) return;  // a scroll bar takes its own clicks
    grab_ = view;
    Event event = pointerEvent(window, view, qualifiers);
    event.kind = EventKind::MouseDown;
    event.button = button;
    event.clicks = clicks_.press(button, pointerX_, pointerY_, time);
    lastClicks_ = event.clicks;
    Deliver(event);
  }

  void releaseAt(Window &window, uint16_t button, uint16_t qualifiers) {
    if (View *pressed = pressed_) {
      pressed_ = nullptr;
      stopArrows();
      // The button that had the press has the release, wherever it is.
      if (IsLive(pressed) && pressed->control == ControlKind::ToolButton) {
        toolEvent(*pressed, EventKind::MouseUp, button, qualifiers);
        return;
      }
      if (IsLive(pressed) && pressed->window == &window && inputViewAt(window) == pressed)
        releaseControl(*pressed, button, qualifiers);
      return;
    }
    View *view = IsLive(grab_) && grab_->window == &window ? grab_ : drawingViewAt(window);
    grab_ = nullptr;
    Event event = pointerEvent(window, view, qualifiers);
    event.kind = EventKind::MouseUp;
    event.button = button;
    event.clicks = lastClicks_;
    Deliver(event);
  }

  // ---------------------------------------------------------------- the loop

  bool handleReady(int32_t pollTimeout) {
    bool handled = deliverInput();
    handled |= pollWatches(pollTimeout, true);
    handled |= fireDue();
    handled |= drawDamaged();
    return handled;
  }

  // The input queued before this pass; what the handlers queue meanwhile waits for the next.
  bool deliverInput() {
    size_t count = input_.size();
    if (count == 0) return false;
    while (count-- > 0 && !input_.empty()) {
      std::function<void()> action = std::move(input_.front());
      input_.pop_front();
      action();
    }
    return true;
  }

  bool pollWatches(int32_t timeout, bool dispatch) {
    if (watches_.empty()) return false;
    std::vector<pollfd> fds;
    for (const Watch &w : watches_) fds.push_back({w.fd, POLLIN, 0});
    int ready;
    do {
      ready = ::poll(fds.data(), fds.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    if (!dispatch) return true;
    for (const pollfd &fd : fds) {
      if (!fd.revents) continue;
      auto found = std::ranges::find(watches_, fd.fd, &Watch::fd);  // a callback may have ended the watch
      if (found != watches_.end()) found->callback(found->fd, found->data);
    }
    return true;
  }

  Timer *earliest() {
    auto found = std::ranges::min_element(armed_, {}, &Timer::due);
    return found == armed_.end() ? nullptr : *found;
  }

  void fire(Timer &timer) {
    if (&timer == arrowTimer_.get()) {
      disarmTimer(timer);
      repeatArrows();
      return;
    }
    if (!timer.repeat) disarmTimer(timer);
    FireTimer(timer);
  }

  // Every timer that is due fires once, earliest first.
  bool fireDue() {
    std::vector<Timer *> due;
    for (Timer *timer : armed_)
      if (timer->due <= now()) due.push_back(timer);
    std::ranges::sort(due, {}, &Timer::due);
    for (Timer *timer : due)
      if (std::ranges::find(armed_, timer) != armed_.end()) fire(*timer);
    return !due.empty();
  }

  // Waits for a descriptor, the next timer or the timeout; false when
  // nothing could ever end the wait.
  bool wait(int32_t timeoutMs) {
    const Timer *next = earliest();
    int64_t deadline = timeoutMs < 0 ? INT64_MAX : now() + timeoutMs;
    if (next) deadline = std::min(deadline, next->due);
    if (deadline == INT64_MAX && watches_.empty()) return false;
    if (mode_ == test::ClockMode::Manual) {
      if (pollWatches(deadline == INT64_MAX ? -1 : 0, false) || deadline == INT64_MAX) return true;
      setNow(deadline);
      return true;
    }
    const int64_t left = deadline == INT64_MAX ? -1 : std::max<int64_t>(0, deadline - now());
    if (watches_.empty()) {
      const timespec pause{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
      nanosleep(&pause, nullptr);
    } else {
      pollWatches(static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)), false);
    }
    return true;
  }

  // ---------------------------------------------------------------- drawing

  bool anyDamage() {
    for (Window *window : windows())
      for (View *view : window->views)
        if (needsDraw(*view)) return true;
    return false;
  }

  static bool needsDraw(View &view) {
    return view.visible && DrawsItself(view) && !cairo_region_is_empty(static_cast<MemoryView &>(view).damage);
  }

  std::vector<Window *> windows() {
    std::vector<Window *> shown;
    for (Window *window : known_)
      if (IsLive(window) && window->visible) shown.push_back(window);
    return shown;
  }

  static void damageAll(Window &window) {
    for (View *view : window.views)
      if (view->visible && DrawsItself(*view))
        Current()->invalidate(*view, {0, 0, view->frame.width - 1, view->frame.height - 1});
  }

  static void dropSurface(MemoryWindow &window) {
    if (window.surface) cairo_surface_destroy(window.surface);
    window.surface = nullptr;
    spareBuffers().give(std::move(window.pixels));
    window.pixels = {};
    window.kept = {};
  }

  // The window's surface at its content size, white until drawn; NULL for an empty window.
  static cairo_surface_t *surfaceOf(MemoryWindow &window) {
    if (window.surface) return window.surface;
    const Size size = ContentSize(window);
    if (size.width <= 0 || size.height <= 0) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, size.width);
    if (stride <= 0) return nullptr;
    const size_t block = static_cast<size_t>(stride) * static_cast<size_t>(size.height);
    const size_t spare = static_cast<size_t>(stride) * kSpareRows;
    // Opaque white is every byte at its highest in premultiplied ARGB32:
    // the new window's pixels are filled once, with no paint after.
    try {
      window.pixels = spareBuffers().take(block + 2 * spare, 0xFF);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
    window.start = spare;
    cairo_surface_t *surface = cairo_image_surface_create_for_data(window.pixels.data() + spare, CAIRO_FORMAT_ARGB32,
                                                                   size.width, size.height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      window.pixels = {};
      return nullptr;
    }
    window.surface = surface;
    return surface;
  }

  // One draw cycle per damaged view, clipped to its damage.
  bool drawDamaged() {
    std::vector<View *> pending;
    for (Window *window : windows())
      for (View *view : window->views)
        if (needsDraw(*view)) pending.push_back(view);
    for (View *view : pending)
      if (IsLive(view) && needsDraw(*view)) draw(*view);
    return !pending.empty();
  }

  void draw(View &view) {
    auto &memory = static_cast<MemoryView &>(view);
    cairo_region_t *damage = memory.damage;
    memory.damage = cairo_region_create();  // damage made while drawing waits for the next cycle
    cairo_surface_t *surface = surfaceOf(static_cast<MemoryWindow &>(*view.window));
    if (surface) {
      cairo_rectangle_int_t extents;
      cairo_region_get_extents(damage, &extents);
      cairo_t *cr = cairo_create(surface);
      cairo_translate(cr, view.frame.x, view.frame.y);
      for (int i = 0; i < cairo_region_num_rectangles(damage); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(damage, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      }
      cairo_clip(cr);
      Event event;
      event.kind = EventKind::Draw;
      Address(event, view.window, &view);
      event.cairo = cr;
      event.bounds = {extents.x, extents.y, extents.x + extents.width - 1, extents.y + extents.height - 1};
      // A move while this context draws must leave its surface where it is.
      Window *owner = view.window;
      const bool drawing = static_cast<MemoryWindow &>(*owner).drawing;
      static_cast<MemoryWindow &>(*owner).drawing = true;
      Deliver(event);
      if (IsLive(owner)) static_cast<MemoryWindow &>(*owner).drawing = drawing;
      cairo_destroy(cr);
    }
    cairo_region_destroy(damage);
  }

 public:
  std::vector<Window *> known_;  // every window made, live or not; IsLive sorts them out

 private:
  test::ClockMode mode_ = test::ClockMode::RealTime;
  int64_t clock_ = 0;
  InProcessClipboard clipboard_;
  int64_t wallBase_;
  int64_t offset_;
  std::vector<Timer *> armed_;
  std::vector<Watch> watches_;
  std::deque<std::function<void()>> input_;
  std::vector<ScreenInfo> screens_;
  Insets insets_{0, 22, 0, 0};
  Window *active_ = nullptr;
  Window *pointerWindow_ = nullptr;
  int32_t pointerX_ = 0, pointerY_ = 0;
  View *grab_ = nullptr;
  View *pressed_ = nullptr;  // the control a held button pressed
  std::unique_ptr<Timer> arrowTimer_;
  int32_t arrowPart_ = 0;
  ClickCounter clicks_;
  uint16_t lastClicks_ = 0;
};

MemoryWindow::~MemoryWindow() {
  backend.forget(*this);
  std::erase(backend.known_, this);
  // The surface shows the window's buffer: it goes first.
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
  spareBuffers().give(std::move(pixels));
}

MemoryView::~MemoryView() { cairo_region_destroy(damage); }

NoDisplay *noDisplay() {
  return Current() && Current()->kind() == Backend::NoDisplay ? static_cast<NoDisplay *>(Current()) : nullptr;
}

}  // namespace

std::unique_ptr<BackendImpl> MakeNoDisplayBackend() { return std::make_unique<NoDisplay>(); }

namespace test {

void SetClockMode(ClockMode mode) {
  if (NoDisplay *backend = noDisplay()) backend->setMode(mode);
}

void SetWallClock(int64_t millisecondsSince1970) {
  if (NoDisplay *backend = noDisplay()) backend->setWallClock(millisecondsSince1970);
}

void SetScreens(const ScreenInfo *screens, int32_t count) {
  NoDisplay *backend = noDisplay();
  if (!backend || !screens || count <= 0) return;
  backend->setScreens({screens, screens + count});
}

void SetFrameInsets(const Insets &insets) {
  if (NoDisplay *backend = noDisplay()) backend->setInsets(insets);
}

}  // namespace test

}  // namespace talvenor::host
