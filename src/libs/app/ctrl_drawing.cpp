// The drawing control: an area its window draws through the control's own
// draw handle (previews, samples, swatches), with a scroll bar along its
// bottom or right edge when asked. The area's draw cycles, presses and drags
// reach the window through the drawing view; the bar's changes come as
// control events.
#include <algorithm>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::fixedMinimum;
using controls::viewOf;
using talvenor::app::tagData;

namespace {

constexpr int32_t kBarThickness = 16;
constexpr int32_t kCornerRoom = 13;  // a bar leaves the window's corner free
constexpr int32_t kDefaultMinimum = 20;
constexpr int32_t kWheelStep = 6;
constexpr int32_t kArrowDivisor = 64;  // an arrow steps by this part of a page
constexpr uintptr_t kVerticalMoved = 13;
constexpr uintptr_t kHorizontalMoved = 14;

struct Drawing {
  CtrlHandle common;
  DrawHandle draw;
  uint16_t orientation;  // 0 none, CTRLORIENT_HORIZONTAL a bar along the bottom, CTRLORIENT_VERTICAL along the right
  uint16_t frame;        // the view's frame style
  uint16_t leaveroom;
  int32_t position, total, page;
  host::View *bar;
};

Drawing *drawingOf(CtrlHandle *control) { return controls::recordOf<Drawing>(control); }

// The drawings alive, so that their bars' events find them.
std::vector<Drawing *> &drawings() {
  static std::vector<Drawing *> all;
  return all;
}

Drawing *drawingOfView(const host::View *view) {
  if (!view) return nullptr;
  for (Drawing *drawing : drawings())
    if (drawing->bar == view || viewOf(&drawing->common) == view) return drawing;
  return nullptr;
}

uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

bool vertical(const Drawing &drawing) { return drawing.orientation == CTRLORIENT_VERTICAL; }

int32_t range(const Drawing &drawing) { return std::max(0, drawing.total - drawing.page); }

// The bar's value, raised to 0, becomes the position when it differs; the
// window hears of it.
void takeBarValue(Drawing &drawing) {
  const int32_t value = std::max(0, host::ScrollBarValue(drawing.bar));
  if (value == drawing.position) return;
  drawing.position = value;
  controls::sendControl(&drawing.common, vertical(drawing) ? kVerticalMoved : kHorizontalMoved);
}

void moveBar(Drawing &drawing, int32_t value) {
  host::SetScrollBar(drawing.bar, range(drawing), drawing.page, value);
  takeBarValue(drawing);
}

void setFrameStyle(Drawing &drawing) {
  setdrawingviewdata(drawing.common.view, VIEWDATA_FRAMESTYLE, sizeof(drawing.frame), &drawing.frame);
}

uintptr_t setDrawing(Drawing &drawing, const TagItem *tags) {
  CtrlHandle *control = &drawing.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  controls::followHidden(control, drawing.bar);
  const int32_t position = drawing.position, total = drawing.total, page = drawing.page;
  const uint16_t frame = drawing.frame;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_ScrollPos: drawing.position = static_cast<int32_t>(data); break;
      case CTRLATTR_Total: drawing.total = static_cast<int32_t>(data); break;
      case CTRLATTR_ViewSize: drawing.page = static_cast<int32_t>(data); break;
      case CTRLATTR_Frame: drawing.frame = static_cast<uint16_t>(data); break;
      case CTRLATTR_Orientation: drawing.orientation = static_cast<uint16_t>(data); break;
      case CTRLATTR_Window: drawing.draw.window = reinterpret_cast<WindowHandle *>(data); break;
      default: break;
    }
  }
  // The position is stored before the bar moves: only a value the bar pins
  // into its range is reported.
  if (drawing.bar && (drawing.position != position || drawing.total != total || drawing.page != page))
    moveBar(drawing, drawing.position);
  if (drawing.frame != frame) setFrameStyle(drawing);
  return 0;
}

// The bar along its edge, the area in the rest; the drawing area is the
// area's bounds.
void layOut(Drawing &drawing, const host::Rect &box) {
  host::Rect area = box;
  if (drawing.bar) {
    const int32_t room = drawing.leaveroom ? kCornerRoom : 0;
    if (vertical(drawing)) {
      area.width = std::max(0, box.width - kBarThickness);
      host::SetViewFrame(
          drawing.bar, {box.x + area.width, box.y, std::min(kBarThickness, box.width), std::max(0, box.height - room)});
    } else {
      area.height = std::max(0, box.height - kBarThickness);
      host::SetViewFrame(drawing.bar, {box.x, box.y + area.height, std::max(0, box.width - room),
                                       std::min(kBarThickness, box.height)});
    }
  }
  host::SetViewFrame(viewOf(&drawing.common), area);
  drawing.draw.originx = drawing.draw.originy = 0;
  drawing.draw.width = static_cast<int16_t>(std::min(area.width, 0x7FFF));
  drawing.draw.height = static_cast<int16_t>(std::min(area.height, 0x7FFF));
}

// A bar that cannot be made leaves the drawing without one.
void makeBar(Drawing &drawing) {
  if (drawing.orientation != CTRLORIENT_HORIZONTAL && drawing.orientation != CTRLORIENT_VERTICAL) return;
  drawing.bar = host::CreateScrollBar(nullptr, vertical(drawing), {0, 0, 16, 16}, &drawing);
  host::SetScrollBarWheel(drawing.bar, true);
  host::SetScrollBar(drawing.bar, range(drawing), drawing.page, 0);
}

uintptr_t createDrawing(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Drawing));
  if (!control) return 0;
  apphandle app = control->app;
  Drawing &drawing = *drawingOf(control);
  drawing.frame = VIEWFRAME_NONE;
  drawing.orientation = static_cast<uint16_t>(tagData(tags, CTRLATTR_Orientation, 0));
  drawing.leaveroom = tagData(tags, CTRLATTR_Flags, 0) & CTRLFLAG_LEAVEROOM ? 1 : 0;
  drawing.total = 100;
  drawing.page = 1;
  const WinRect bounds{0, 0, 99, 99};
  void *view = nullptr;
  if (CreateDrawingWidget(app, host::ParkingWindow(), &bounds, &view) != VIEWSTATUS_OK) {
    controls::release(control);
    return 0;
  }
  control->view = view;
  makeBar(drawing);
  const int32_t width = fixedMinimum(tags, CTRLATTR_Width, 1, kDefaultMinimum),
                height = fixedMinimum(tags, CTRLATTR_Height, 1, kDefaultMinimum);
  LOCAL_control_setminsize(control, view, width, height);
  init_drawhandle(&drawing.draw, app, nullptr, control);
  DrawHandle *draw = &drawing.draw;
  setdrawingviewdata(view, VIEWDATA_DRAWHANDLE, sizeof(draw), &draw);
  setFrameStyle(drawing);
  layOut(drawing, {0, 0, 100, 100});
  drawing.draw.width = static_cast<int16_t>(std::min(width, 0x7FFF));
  drawing.draw.height = static_cast<int16_t>(std::min(height, 0x7FFF));
  drawings().push_back(&drawing);
  setDrawing(drawing, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyDrawing(Drawing &drawing) {
  CtrlHandle *control = &drawing.common;
  std::erase(drawings(), &drawing);
  free_drawhandle(&drawing.draw);
  host::DestroyView(drawing.bar);
  DisposeWidget(control->view);
  control->view = nullptr;
  controls::release(control);
}

// Its own tags first: a drawing answers 0 for its id.
uintptr_t getDrawing(Drawing &drawing, uint32_t tag) {
  const bool bar = drawing.bar != nullptr;
  switch (tag) {
    case CTRLATTR_DrawHandle: return reinterpret_cast<uintptr_t>(&drawing.draw);
    case CTRLATTR_ViewWidth: return number(drawing.draw.width);
    case CTRLATTR_ViewHeight: return number(drawing.draw.height);
    case CTRLATTR_ViewLeft:
    case CTRLATTR_Id: return 0;
    case CTRLATTR_ScrollPos: return bar ? number(drawing.position) : 0;
    case CTRLATTR_Total: return bar ? number(drawing.total) : 0;
    case CTRLATTR_ViewSize: return bar ? number(drawing.page) : 0;
    case CTRLATTR_Frame: return drawing.frame;
    case CTRLATTR_Orientation: return drawing.orientation;
    default: return controls::commonAttr(&drawing.common, tag);
  }
}

uintptr_t drawingMinimum(Drawing &drawing) {
  CtrlHandle *control = &drawing.common;
  control->minwidth = std::max(10, control->fixedminwidth);
  control->minheight = std::max(16, control->fixedminheight);
  if (drawing.orientation == CTRLORIENT_HORIZONTAL) control->minheight += kBarThickness;
  if (drawing.orientation == CTRLORIENT_VERTICAL) control->minwidth += kBarThickness;
  return 0;
}

uintptr_t placeDrawing(Drawing &drawing) {
  const CtrlHandle &control = drawing.common;
  layOut(drawing, {control.x, control.y, control.width, control.height});
  return 0;
}

// The wheel moves a bar along its own axis only; either way a drawing with
// a bar takes it.
void wheel(Drawing &drawing, const host::Event &event) {
  const int32_t delta = vertical(drawing) ? event.deltaY : event.deltaX;
  if (delta == 0) return;
  moveBar(drawing, host::ScrollBarValue(drawing.bar) + (delta > 0 ? -kWheelStep : kWheelStep));
}

void arrow(Drawing &drawing, int32_t part) {
  const int32_t step = std::max(1, drawing.page / kArrowDivisor);
  moveBar(drawing, host::ScrollBarValue(drawing.bar) + (part < 0 ? -step : step));
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dodrawing(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createDrawing(*msg);
  Drawing &drawing = *drawingOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyDrawing(drawing); return 0;
    case CTRLOP_GET: return getDrawing(drawing, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setDrawing(drawing, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return drawingMinimum(drawing);
    case CTRLOP_PLACE: return placeDrawing(drawing);
    default: return 0;
  }
}

host::View *controls::drawingBar(CtrlHandle *control) {
  return control && control->kind == CTRLKIND_DRAWING ? drawingOf(control)->bar : nullptr;
}

// A control's window is held while it hears of its bar: a callback may free
// the requester meanwhile.
bool controls::drawingEvent(const host::Event &event) {
  Drawing *drawing = drawingOfView(event.view);
  if (!drawing || !drawing->bar) return false;
  const bool onBar = event.view == drawing->bar;
  const bool ours =
      event.kind == host::EventKind::Wheel ||
      (onBar && (event.kind == host::EventKind::ScrollValue || event.kind == host::EventKind::ScrollArrow));
  if (!ours) return false;
  WindowHandle *window = drawing->common.window;
  ref_window(window);
  if (event.kind == host::EventKind::Wheel)
    wheel(*drawing, event);
  else if (event.kind == host::EventKind::ScrollArrow)
    arrow(*drawing, event.part);
  else
    takeBarValue(*drawing);
  TV_FreeWindow(window);
  return true;
}
