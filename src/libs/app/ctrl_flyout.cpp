// Fly-out buttons: a tool button standing for a group of alternatives. It
// shows the icon of its current item; a quick click chooses the button with
// that item, and holding it down pops out a row (or a column) of all the
// items beside it, from which the user picks another by letting go over it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::viewOf;
using talvenor::app::tagData;

namespace {

constexpr uint32_t kHoldTime = 200;  // milliseconds held before the items pop out
constexpr uint16_t kMarkIcon = 109;  // the fly-out mark in the button's corner
constexpr int32_t kMarkInset = 2;
constexpr int32_t kButtonRoom = 10;             // around the largest icon
constexpr int32_t kImageInset = 8;              // the button's own border around its image
constexpr uint32_t kItemRefused = 0x01 | 0x02;  // disabled or hidden items cannot be current

struct FlyOut {
  CtrlHandle common;
  uint16_t direction;  // CTRLORIENT_VERTICAL: a column below (or above); otherwise a row to the right (or left)
  List *items;         // copies; each node's bytes hold its help text
  int32_t current;
  int32_t count;
};

FlyOut *flyoutOf(CtrlHandle *control) { return controls::recordOf<FlyOut>(control); }

uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

const NodeRecord *recordOf(void *node) {
  return node ? reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)) : nullptr;
}

// The icon item an item's record starts with, NULL when it starts otherwise.
const NodeRecord *iconItem(void *node) {
  const NodeRecord *record = recordOf(node);
  return record && record->type == NRTYPE_ICON && record->value ? record : nullptr;
}

RsrcIcon *iconOf(void *node) {
  const NodeRecord *item = iconItem(node);
  return item ? reinterpret_cast<RsrcIcon *>(item->value) : nullptr;
}

// Copies of the items' records and flag words, with the help text each
// caller's node points to (its user data) copied into the node's bytes.
List *copyItems(apphandle app, List *items) {
  List *copy = TV_CreateListA(app, nullptr);
  if (!copy) return nullptr;
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node)) {
    const auto *help = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_UserData));
    const size_t length = help ? strnlen(help, host::kMaxTextLength) : 0;
    void *made =
        TV_CreateNode(app, static_cast<uint32_t>(length + 1), NODEATTR_Record, TV_GetNodeAttr(node, NODEATTR_Record),
                      NODEATTR_Flags, TV_GetNodeAttr(node, NODEATTR_Flags), TAG_END);
    if (!made) {
      TV_FreeList(copy);
      return nullptr;
    }
    if (length) std::memcpy(made, help, length);
    TV_AddNodeTail(copy, made);
  }
  return copy;
}

// The current item's icon centred on the button, the fly-out mark in its
// corner when the resources have one.
void showButtonImage(FlyOut &flyout, RsrcIcon *icon) {
  CtrlHandle *control = &flyout.common;
  apphandle app = control->app;
  RsrcIcon *mark = TV_GetIcon(app, kMarkIcon);
  const RsrcIconImage *image = TV_GetIconItem(app, icon);
  const RsrcIconImage *markImage = mark ? TV_GetIconItem(app, mark) : nullptr;
  if (!image || !markImage) {
    controls::showIcon(app, viewOf(control), icon);
    return;
  }
  const host::Rect frame = host::ViewFrame(viewOf(control));
  const int32_t width = std::max<int32_t>(image->width, frame.width - kImageInset);
  const int32_t height = std::max<int32_t>(image->height, frame.height - kImageInset);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t *cr = cairo_create(surface);
    const int32_t dimmed = control->flags & CTRLFLAG_DISABLED ? 1 : 0;
    draw_icon(app, cr, icon, 0, (width - image->width) / 2, (height - image->height) / 2, 0, dimmed);
    draw_icon(app, cr, mark, 0, width - markImage->width - kMarkInset, height - markImage->height - kMarkInset, 0, 0);
    cairo_destroy(cr);
    controls::showImage(viewOf(control), surface);
  }
  cairo_surface_destroy(surface);
}

// The button shows the current item: its help text as its tip, its icon, or
// its name when it has none.
void showCurrent(FlyOut &flyout) {
  CtrlHandle *control = &flyout.common;
  host::View *view = viewOf(control);
  void *node = TV_FindNodePos(flyout.items, flyout.current);
  if (!node) return;
  LOCAL_control_addhint(control->app, control, view, static_cast<const char *>(node));
  if (RsrcIcon *icon = iconOf(node)) {
    if (control->app->osversion >= 1004) showButtonImage(flyout, icon);
  } else {
    host::SetControlImage(view, 0, 0, nullptr);
    const char *name = controls::nameOf(node);
    host::SetControlText(view, name ? name : "");
  }
}

// The wanted item is brought into the items; it becomes current unless it
// is current already, is missing, has no record, or is disabled or hidden.
void revalidate(FlyOut &flyout, int32_t wanted) {
  if (wanted >= flyout.count) wanted = flyout.count - 1;
  if (wanted < 0) wanted = 0;
  void *node = flyout.items ? TV_FindNodePos(flyout.items, wanted) : nullptr;
  if (wanted == flyout.current || !node || !recordOf(node)) return;
  if (TV_GetNodeAttr(node, NODEATTR_Flags) & kItemRefused) return;
  flyout.current = wanted;
  showCurrent(flyout);
}

uintptr_t setFlyout(FlyOut &flyout, const TagItem *tags) {
  CtrlHandle *control = &flyout.common;
  set_ctrlhandle_attrA(control, tags, controls::kTitleIgnore);
  bool revalidated = false;
  int32_t wanted = flyout.current;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_Current:
        wanted = static_cast<int32_t>(data);
        revalidated = true;
        break;
      case CTRLATTR_Orientation: flyout.direction = static_cast<uint16_t>(data); break;
      case CTRLATTR_State: host::SetControlValue(viewOf(control), data ? 1 : 0); break;
      case CTRLATTR_List:
      case CTRLATTR_Items:
        if (List *copy = copyItems(control->app, reinterpret_cast<List *>(data))) {
          TV_FreeList(flyout.items);
          flyout.items = copy;
          flyout.count = TV_CountNodes(copy);
          revalidated = true;
        }
        break;
      case CTRLATTR_Hint:
        if (data) LOCAL_control_addhint(control->app, control, viewOf(control), reinterpret_cast<const char *>(data));
        break;
      default: break;
    }
  }
  if (revalidated) revalidate(flyout, wanted);
  return 0;
}

uintptr_t createFlyout(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(FlyOut));
  if (!control) return 0;
  FlyOut &flyout = *flyoutOf(control);
  flyout.current = -1;
  if (!controls::makeView(control, host::ControlKind::ToolButton, 50, 50)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_setfontsize(control->app, control, control->view, control->sizelevel);
  setFlyout(flyout, tags);
  return reinterpret_cast<uintptr_t>(control);
}

uintptr_t getFlyout(FlyOut &flyout, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &flyout.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_List:
    case CTRLATTR_Items: return reinterpret_cast<uintptr_t>(flyout.items);
    case CTRLATTR_Current: return number(flyout.current);
    case CTRLATTR_Total: return number(flyout.count);
    case CTRLATTR_Orientation: return flyout.direction;
    default: return 0;
  }
}

uintptr_t flyoutMinimum(FlyOut &flyout) {
  CtrlHandle *control = &flyout.common;
  int32_t width = 0, height = 0;
  for (void *node = flyout.items ? TV_FirstNode(flyout.items) : nullptr; node; node = TV_NextNode(node)) {
    const RsrcIconImage *image = iconOf(node) ? TV_GetIconItem(control->app, iconOf(node)) : nullptr;
    if (!image) continue;
    width = std::max<int32_t>(width, image->width);
    height = std::max<int32_t>(height, image->height);
  }
  control->minwidth = std::max(width + kButtonRoom, control->fixedminwidth);
  control->minheight = std::max(height + kButtonRoom, control->fixedminheight);
  return 0;
}

uintptr_t placeFlyout(FlyOut &flyout) {
  controls::placeInRect(&flyout.common);
  showCurrent(flyout);
  return 0;
}

// ------------------------------------------------------------ the pop-out

// The pop-out of the button held now: one at a time.
struct PopOut {
  CtrlHandle *control = nullptr;
  host::Timer *timer = nullptr;
  host::Window *window = nullptr;
  host::View *view = nullptr;
  bool failed = false;        // the window could not be made: the release is a quick click
  int32_t left = 0, top = 0;  // global
  int32_t right = 0, bottom = 0;
  int32_t cellwidth = 0, cellheight = 0;
  int32_t originx = 0, originy = 0;  // the button's window's content, global
  int32_t hot = -1;
};

std::unique_ptr<PopOut> &popOut() {
  static std::unique_ptr<PopOut> shown;
  return shown;
}

void closePopOut() {
  std::unique_ptr<PopOut> &shown = popOut();
  if (!shown) return;
  host::StopTimer(shown->timer);
  host::DestroyWindow(shown->window);
  shown.reset();
}

// A row to the right of the button, or a column below it, moved to its other
// side when it would leave the main screen.
void placePopOut(PopOut &popout, const FlyOut &flyout) {
  const CtrlHandle &control = flyout.common;
  host::Window *home = host::ViewWindow(viewOf(&control));
  const host::Bounds frame = host::WindowFrame(home);
  const host::Insets insets = host::WindowInsets(home);
  popout.originx = frame.left + insets.left;
  popout.originy = frame.top + insets.top;
  const host::Rect button = host::ViewFrame(viewOf(&control));
  const int32_t x = popout.originx + button.x, y = popout.originy + button.y;
  const int32_t w = button.width, h = button.height, n = flyout.count;
  popout.cellwidth = w;
  popout.cellheight = h;
  const auto screenWidth = static_cast<int64_t>(control.app->screenwidth);
  const auto screenHeight = static_cast<int64_t>(control.app->screenheight);
  if (flyout.direction == CTRLORIENT_VERTICAL) {
    popout.left = x, popout.right = x + w;
    popout.top = y + h + 1, popout.bottom = popout.top + n * h;
    if (popout.bottom > screenHeight) popout.top -= (n + 1) * h, popout.bottom -= (n + 1) * h;
  } else {
    popout.top = y, popout.bottom = y + h;
    popout.left = x + w + 1, popout.right = popout.left + n * w;
    if (popout.right > screenWidth) popout.left -= (n + 1) * w, popout.right -= (n + 1) * w;
  }
  ++popout.right;
  ++popout.bottom;
}

void openPopOut(PopOut &popout) {
  host::WindowSpec spec;
  spec.kind = host::WindowKind::PopUp;
  spec.flags = 0;
  spec.frame = {popout.left, popout.top, popout.right - 1, popout.bottom - 1};
  popout.window = host::CreateWindow(spec);
  popout.view =
      host::CreateDrawingView(popout.window, {0, 0, popout.right - popout.left, popout.bottom - popout.top}, &popout);
  if (!popout.window || !popout.view) {
    host::DestroyWindow(popout.window);
    popout.window = nullptr;
    popout.failed = true;
    return;
  }
  host::ShowWindow(popout.window, true);
}

// Every item has its cell, with or without an icon, so that what is drawn
// is what is hit.
int32_t cellAt(const PopOut &popout, const FlyOut &flyout, int32_t globalX, int32_t globalY) {
  const int32_t x = globalX - popout.left, y = globalY - popout.top;
  if (x < 0 || y < 0) return -1;
  const bool column = flyout.direction == CTRLORIENT_VERTICAL;
  const int32_t along = column ? y / popout.cellheight : x / popout.cellwidth;
  const bool across = column ? x < popout.cellwidth : y < popout.cellheight;
  return across && along < flyout.count ? along : -1;
}

void followPointer(PopOut &popout, const FlyOut &flyout, const host::Event &event) {
  if (!popout.window || popout.cellwidth <= 0 || popout.cellheight <= 0) return;
  const int32_t cell = cellAt(popout, flyout, popout.originx + event.x, popout.originy + event.y);
  const int32_t hot = cell >= 0 ? cell : flyout.current;
  if (hot == popout.hot) return;
  popout.hot = hot;
  host::InvalidateView(popout.view, {0, 0, popout.right - popout.left - 1, popout.bottom - popout.top - 1});
}

// A quick click chooses the current item; a pick of another item in the
// pop-out makes it current. Nothing of the pop-out is used once the window
// hears of it.
void release(FlyOut &flyout, const host::Event &event) {
  std::unique_ptr<PopOut> &shown = popOut();
  followPointer(*shown, flyout, event);
  const bool opened = shown->window != nullptr;
  const int32_t hot = shown->hot;
  closePopOut();
  CtrlHandle *control = &flyout.common;
  if (!opened) {
    host::SetControlValue(viewOf(control), 1);
    controls::sendControl(control, number(hot));
    return;
  }
  if (hot == flyout.current) return;
  CTRL_SetControlAttr(control, CTRLATTR_State, 1, CTRLATTR_Current, hot, TAG_END);
  controls::sendControl(control, number(hot));
}

// A cell is a bevel, pressed for the hot item, with the item's icon placed
// by its alignment (or its name, for an item without one).
void drawCell(cairo_t *cr, const FlyOut &flyout, void *node, double x, double y, double w, double h, bool hot) {
  apphandle app = flyout.common.app;
  cairo_save(cr);
  const double fill = hot ? 0.62 : 0.93;
  cairo_set_source_rgb(cr, fill, fill, fill);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
  const NodeRecord *item = iconItem(node);
  const RsrcIconImage *image = item ? TV_GetIconItem(app, iconOf(node)) : nullptr;
  if (image) {
    const double spare = w - image->width;
    const double across = item->align == NRALIGN_RIGHT ? spare : item->align == NRALIGN_CENTER ? spare / 2 : 0;
    draw_icon(app, cr, iconOf(node), 0, x + across, y + std::trunc((h - image->height) / 2), 0,
              item->flags & NRFLAG_GREYHIGHLIGHT ? 1 : 0);
  } else if (const char *name = controls::nameOf(node)) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    const host::TextFont font = controls::fontOf(&flyout.common);
    host::DrawTextInBox(cr, font, x, y + (h - font.size) / 2, w, h, host::TextAlign::Centre, name,
                        host::kMaxTextLength);
  }
  cairo_restore(cr);
}

void drawPopOut(const PopOut &popout, cairo_t *cr) {
  const FlyOut &flyout = *flyoutOf(popout.control);
  const bool column = flyout.direction == CTRLORIENT_VERTICAL;
  const double w = popout.cellwidth, h = popout.cellheight;
  int32_t index = 0;
  for (void *node = TV_FirstNode(flyout.items); node; node = TV_NextNode(node), ++index)
    drawCell(cr, flyout, node, column ? 0 : index * w, column ? index * h : 0, w, h, index == popout.hot);
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t doflyout(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createFlyout(*msg);
  FlyOut &flyout = *flyoutOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: {
      if (popOut() && popOut()->control == msg->control) closePopOut();
      List *items = flyout.items;
      controls::release(msg->control);
      TV_FreeList(items);
      return 0;
    }
    case CTRLOP_GET: return getFlyout(flyout, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setFlyout(flyout, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return flyoutMinimum(flyout);
    case CTRLOP_PLACE: return placeFlyout(flyout);
    default: return 0;
  }
}

// The pop-out opens when the button has been held a moment; without memory
// for it nothing happens.
void flyout_track(CtrlHandle *control) {
  if (!control || control->kind != CTRLKIND_FLYOUT) return;
  closePopOut();
  std::unique_ptr<PopOut> &shown = popOut();
  shown.reset(new (std::nothrow) PopOut);
  if (!shown) return;
  FlyOut &flyout = *flyoutOf(control);
  shown->control = control;
  shown->hot = flyout.current;
  placePopOut(*shown, flyout);
  shown->timer = host::StartTimer(kHoldTime, false, shown.get());
}

void controls::flyoutMouse(CtrlHandle *control, const host::Event &event) {
  PopOut *shown = popOut().get();
  const bool tracked = shown && shown->control == control;
  switch (event.kind) {
    case host::EventKind::MouseDown:
      if (event.button == host::kButtonPrimary && !(control->flags & CTRLFLAG_DISABLED)) flyout_track(control);
      break;
    case host::EventKind::MouseMove:
      if (tracked) followPointer(*shown, *flyoutOf(control), event);
      break;
    case host::EventKind::MouseUp:
      if (tracked) release(*flyoutOf(control), event);
      break;
    default: break;
  }
}

bool controls::flyoutEvent(const host::Event &event) {
  PopOut *shown = popOut().get();
  if (!shown) return false;
  if (event.kind == host::EventKind::Timer && event.timer == shown->timer) {
    host::StopTimer(std::exchange(shown->timer, nullptr));
    if (!shown->window && !shown->failed) openPopOut(*shown);
    return true;
  }
  if (event.view && event.view == shown->view) {
    if (event.kind == host::EventKind::Draw && event.cairo) drawPopOut(*shown, event.cairo);
    return true;
  }
  return false;
}
