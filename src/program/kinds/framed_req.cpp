// The interactive side that drawings and EPS objects share: the keys that
// scale, fit and centre their content, the resize, reshape, crop and
// crop-move drags of the frame and the content, and the two edit-palette
// pages. Each kind hands its own command word, content box and word order
// (kinds/drawing_req.cpp, kinds/eps_req.cpp); pictures share the drags
// (kinds/picture_req.cpp). Each change of a document is one command built
// here and run as a script runs it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
namespace framed = talvenor::vlm::framed;

namespace {

constexpr int32_t kFullScale = 1000;
// A content step never takes the scale below 1 %: at 0 the offsets would
// divide by it, and below it the content turns over.
constexpr int32_t kSmallestStep = 10;
constexpr uint16_t kQualifierMask = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
constexpr int32_t kCropMode = 120, kCropMoveMode = 105, kResizeMode = 119;
constexpr uint16_t kPointerCrop = 18, kPointerMove = 19, kPointerWait = 20;
constexpr uint16_t kObjectPage = 3031, kCropPage = 3058;
constexpr uint16_t kPageButton = 53;
constexpr uintptr_t kArrowUp = 18, kArrowDown = 19;

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
bool isEmpty(const CBBox &box) { return box.left > box.right || box.top > box.bottom; }
int16_t scale16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

bool ofKind(const framed::ToolKind &k, const Object *object) { return object && object->kind == k.kind; }

void runBuilt(MacroCmd *cmd, bool built) {
  if (!cmd) return;
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

// K POSITION with the box as page coordinates of the object, then the
// kind's two closing words.
void runPosition(const framed::ToolKind &k, Object *object, const CBBox &f, const char *const (&end)[2]) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, k.command);
  if (!cmd) return;
  runBuilt(cmd, TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, f.left) &&
                    VLM_AddCmdObjectVCOORD(cmd, object, f.top) && VLM_AddCmdObjectHCOORD(cmd, object, f.right) &&
                    VLM_AddCmdObjectVCOORD(cmd, object, f.bottom) && TV_AddCmdStr(cmd, end[0]) &&
                    TV_AddCmdStr(cmd, end[1]));
}

}  // namespace

// ================================================================ keys

// The scale stepped by `step` thousandths, kept from 1 % to the largest
// scale; the offset moves by the step actually made, so that the content
// point under the frame's centre stays there. A step down never raises a
// scale that is already below 1 %.
void framed::stepContentScale(const ToolKind &k, Object *object, int32_t step) {
  if (!ofKind(k, object)) return;
  const Frame f = k.frame(object);
  const int16_t *s = k.scale(object);
  int32_t now[2] = {};
  int64_t offset[2] = {};
  const COORD half[2] = {static_cast<COORD>(int64_t{widthOf(f.box)} >> 1),
                         static_cast<COORD>(int64_t{heightOf(f.box)} >> 1)};
  for (int i = 0; i < 2; ++i) {
    const int64_t h = s[i];
    int64_t to = std::clamp<int64_t>(h + step, kSmallestStep, INT16_MAX);
    if (step < 0) to = std::min(to, h);
    now[i] = static_cast<int32_t>(to);
    offset[i] = f.offset[i];
    if (h) offset[i] -= (int64_t{half[i]} - f.offset[i]) * (to - h) / h;
  }
  CommandLine(k.command)
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(now[0], 10, "%")
      .decimal(now[1], 10, "%")
      .word("CONTENTOFFSET")
      .across(saturate(offset[0]))
      .down(saturate(offset[1]))
      .run();
}

namespace {

// One axis's fitted scale, h x frame / content, in 64 bits held to the
// scale's range; a content without extent on the axis keeps the scale.
int64_t fitted(int16_t scale, COORD frame, COORD content) {
  if (!content) return scale;
  return std::clamp<int64_t>(int64_t{scale} * frame / content, INT16_MIN, INT16_MAX);
}

}  // namespace

void framed::scaleContentToFit(const ToolKind &k, Object *object) {
  if (!ofKind(k, object)) return;
  const CBBox c = k.content(object);
  if (isEmpty(c)) return;
  const CBBox &f = k.frame(object).box;
  const int16_t *s = k.scale(object);
  CommandLine(k.command)
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(static_cast<int32_t>(fitted(s[0], widthOf(f), widthOf(c))), 10, "%")
      .decimal(static_cast<int32_t>(fitted(s[1], heightOf(f), heightOf(c))), 10, "%")
      .word("CONTENTOFFSET")
      .across(0)
      .down(0)
      .run();
}

// The smaller of the two fitted scales on both axes, the content centred
// where its scale allows.
void framed::scaleContentAspectToFit(const ToolKind &k, Object *object) {
  if (!ofKind(k, object)) return;
  const CBBox c = k.content(object);
  if (isEmpty(c)) return;
  const CBBox &f = k.frame(object).box;
  const int16_t *s = k.scale(object);
  const COORD fw = widthOf(f), fh = heightOf(f), cw = widthOf(c), ch = heightOf(c);
  const int64_t to = std::min(fitted(s[0], fw, cw), fitted(s[1], fh, ch));
  const int64_t x = s[0] ? (int64_t{fw} - int64_t{cw} * to / s[0]) >> 1 : 0;
  const int64_t y = s[1] ? (int64_t{fh} - int64_t{ch} * to / s[1]) >> 1 : 0;
  CommandLine(k.command)
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(static_cast<int32_t>(to), 10, "%")
      .decimal(static_cast<int32_t>(to), 10, "%")
      .word("CONTENTOFFSET")
      .across(saturate(x))
      .down(saturate(y))
      .run();
}

void framed::centreContent(const ToolKind &k, Object *object) {
  if (!ofKind(k, object)) return;
  const CBBox c = k.content(object);
  if (isEmpty(c)) return;
  const CBBox &f = k.frame(object).box;
  const int64_t x = (int64_t{f.right} + c.left - f.left - c.right) >> 1;
  const int64_t y = (int64_t{f.bottom} + c.top - f.top - c.bottom) >> 1;
  CommandLine(k.command).word("FRAMED").word("CONTENTOFFSET").across(saturate(x)).down(saturate(y)).run();
}

uintptr_t framed::contentKeys(const KeyRow *system, const KeyRow *characters, Object *object, const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!object || !message) return 0;
  const KeyRow *rows = message->type == WINMSG_SYSKEY ? system : message->type == WINMSG_KEY ? characters : nullptr;
  if (!rows) return 0;
  const auto qualifiers = static_cast<uint16_t>(message->qualifiers & kQualifierMask);
  for (const KeyRow *row = rows; row->handler; ++row)
    if (row->key == static_cast<uint32_t>(message->data) && row->qualifiers == qualifiers) {
      row->handler(object);
      return 1;
    }
  return 0;
}

// ============================================================ the drags

namespace {

// What a drag of the frame or the content keeps while it lives: the kind,
// the object and its id (a script run meanwhile may take it away), the
// handle, the boxes as the drag began, the points and the box shown. A
// crop-move keeps its feedback switch: the pointer delay, counted down by
// the ticks while the button is held still; while it is on the feedback is
// the frame and content boxes, once off the object's outline. A resize
// keeps the point that stays and the grabbed one.
struct FrameDrag {
  const framed::ToolKind *kind;
  Object *object;
  uint32_t id;
  int32_t handle;
  CBBox frame, content;
  COORD offset[2];
  COORD start[2], current[2];
  int32_t click[2];
  uint16_t feedbackSwitch;
  CBBox shown;
  uint16_t pointer;
  bool constrain;
  COORD anchor[2], grabbed[2];
};

FrameDrag *dragOf(DWindow *window) { return static_cast<FrameDrag *>(window->dragdata); }

bool stillThere(const FrameDrag &d) { return objectOfId(std::to_string(d.id).c_str()) == d.object; }

// The corners of a box of the object's own coordinates as window pixels,
// clockwise from the top-left; false without a map.
bool cornerPixels(DWindow *window, Object *object, const CBBox &box, int32_t pixels[8]) {
  TM2D *map = framed::ownFrameMap(object);
  if (!map) return false;
  const COORD corners[4][2] = {
      {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  for (int i = 0; i < 4; ++i) {
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, corners[i][0], corners[i][1]);
    drag::toPixels(window, x, y, pixels + 2 * i);
  }
  TV_FreeTM2D(map);
  return true;
}

constexpr int32_t kHandleReach = 2;  // pixels from the crop handle's middle to its sides

// A box of the object's own coordinates inside its rotation, with the crop
// handle at its bottom-right corner. Out of a refresh its pixels are
// damaged, so that the refresh draws it; in a refresh it is drawn.
void drawBox(DWindow *window, Object *object, const CBBox &box, bool inRefresh, bool handle) {
  int32_t p[8] = {};
  if (!cornerPixels(window, object, box, p)) return;
  if (!inRefresh) {
    const int32_t left = std::min({p[0], p[2], p[4], p[6]}), right = std::max({p[0], p[2], p[4], p[6]});
    const int32_t top = std::min({p[1], p[3], p[5], p[7]}), bottom = std::max({p[1], p[3], p[5], p[7]});
    return drag::damagePixels(window, left - kHandleReach, top - kHandleReach, right + kHandleReach,
                              bottom + kHandleReach);
  }
  const bool square = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
  if (square) {
    // Unturned, the sides meet without complementing a corner twice.
    const int32_t sides[] = {p[0], p[1], p[2] - 1, p[3], p[2], p[3], p[4], p[5] - 1,
                             p[4], p[5], p[6] + 1, p[7], p[6], p[7], p[0], p[1] + 1};
    for (size_t side = 0; side < 4; ++side) drag::xorPolyline(window, sides + 4 * side, 2, 0xFFFF, false);
  } else {
    const int32_t outline[] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[0], p[1]};
    drag::xorPolyline(window, outline, 5, 0xFFFF, false);
  }
  if (!handle) return;
  // The handle lies beyond the corner, clear of the sides.
  const int32_t hx = p[4] + (p[4] >= p[6] ? 1 : -1 - 2 * kHandleReach);
  const int32_t hy = p[5] + (p[5] >= p[3] ? 1 : -1 - 2 * kHandleReach);
  for (int32_t row = 0; row <= 2 * kHandleReach; ++row) {
    const int32_t line[] = {hx, hy + row, hx + 2 * kHandleReach, hy + row};
    drag::xorPolyline(window, line, 2, 0xFFFF, false);
  }
}

// While a drag moves, an open edit palette shows where it has got to.
void paletteText(uint16_t id, const char *text) {
  if (WindowHandle *palette = windows::editpaletteWindow())
    TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

void showFrameFields(Object *object, const CBBox &f) {
  char text[TV_CTOA_SIZE];
  paletteText(10, VLM_DWObjectHCtoA(object, f.left, text));
  paletteText(12, VLM_DWObjectVCtoA(object, f.top, text));
  paletteText(14, VLM_HCtoA(widthOf(f), text));
  paletteText(16, VLM_VCtoA(heightOf(f), text));
}

// The drag's end: its record goes and the edit palette shows the object
// again, at once where the kind asks for it after a drag that issued
// nothing.
void finish(DWindow *window, FrameDrag *d, bool issued) {
  const bool atOnce = d->kind->paletteAtOnce && !issued;
  delete d;
  window->dragdata = nullptr;
  drag::end(window);
  if (atOnce)
    refresh_editpalette();
  else
    RefreshFlags |= REFRESH_EDITPALETTE;
}

// A command run while the button is held (a script on a key) may delete
// the object, and with no undo levels free it at once. Then every step of
// the drag would read freed memory: it ends as an abort does, before it
// reads anything of the object. A refresh draws no feedback, as the frame
// map it is drawn through went with the object, and leaves the end to the
// next message; the end damages the whole view, where the feedback shown
// last cannot be told without the object.
bool endedWithoutObject(DWindow *window, const WinMsg &message) {
  FrameDrag *d = dragOf(window);
  if (stillThere(*d)) return false;
  if (message.type == WINMSG_REFRESH) return true;
  if (window->dragstate == drag::kDragDragging) drag::damagePixels(window, 0, 0, window->viewwidth, window->viewheight);
  finish(window, d, false);
  return true;
}

// ----------------------------------------------------------------- crop

void cropFeedback(DWindow *window, bool inRefresh) {
  FrameDrag *d = dragOf(window);
  if (d && window->dragstate == drag::kDragDragging) drawBox(window, d->object, d->shown, inRefresh, true);
}

void cropMouse(DWindow *window, const WinMsg *message) {
  FrameDrag *d = dragOf(window);
  cropFeedback(window, false);
  COORD point[2] = {};
  drag::toLayout(window, message->x, message->y, point);
  VLM_SnapPoint(window, point);
  if (window->dragstate != drag::kDragDragging && !drag::passThreshold(window, d->click, point)) return;
  COORD own[2] = {point[0], point[1]};
  if (TM2D *map = framed::ownFrameMap(d->object)) {
    TV_InverseApplyTM2D(map, &own[0], &own[1], point[0], point[1]);
    TV_FreeTM2D(map);
  }
  CBBox f = d->frame;
  const int h = d->handle;
  const bool left = h == 0 || h == 6 || h == 7, right = h == 2 || h == 3 || h == 4;
  const bool top = h == 0 || h == 1 || h == 2, bottom = h == 4 || h == 5 || h == 6;
  if (left) f.left = std::min(std::max(own[0], d->content.left), f.right);
  if (top) f.top = std::min(std::max(own[1], d->content.top), f.bottom);
  if (right) f.right = std::max(std::min(own[0], d->content.right), f.left);
  if (bottom) f.bottom = std::max(std::min(own[1], d->content.bottom), f.top);
  d->shown = f;
  d->current[0] = point[0], d->current[1] = point[1];
  VLM_OnScreen(window, point[0], point[1]);
  cropFeedback(window, false);
  showFrameFields(d->object, f);
  VLM_SetMouse(window, kPointerCrop, message->x, message->y);
}

void endCrop(DWindow *window, bool run) {
  FrameDrag *d = dragOf(window);
  cropFeedback(window, false);
  const bool issue = run && window->dragstate == drag::kDragDragging && stillThere(*d);
  if (issue) runPosition(*d->kind, d->object, d->shown, d->kind->cropEnd);
  finish(window, d, issue);
}

int32_t cropDrag(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || !dragOf(window) || endedWithoutObject(window, *message)) return 0;
  switch (message->type) {
    case WINMSG_REFRESH: cropFeedback(window, true); break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: cropMouse(window, message); break;
    case WINMSG_TICK:
      if (!drag::inView(window, message)) cropMouse(window, message);
      break;
    case WINMSG_BUTTONUP: endCrop(window, true); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endCrop(window, false); break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------ crop-move

CBBox movedBox(const FrameDrag &d, const CBBox &box) {
  const int64_t dx = int64_t{d.current[0]} - d.start[0], dy = int64_t{d.current[1]} - d.start[1];
  return CBBox{saturate(box.left + dx), saturate(box.top + dy), saturate(box.right + dx), saturate(box.bottom + dy)};
}

void cropMoveFeedback(DWindow *window, bool inRefresh) {
  FrameDrag *d = dragOf(window);
  if (d && window->dragstate == drag::kDragDragging) cropmovedrawing(window, d->object, d, inRefresh);
}

void cropMoveMouse(DWindow *window, const WinMsg *message, bool feedback) {
  FrameDrag *d = dragOf(window);
  if (feedback) cropMoveFeedback(window, false);
  drag::toLayout(window, message->x, message->y, d->current);
  if (window->dragstate != drag::kDragDragging && !drag::passThreshold(window, d->click, d->current)) return;
  COORD *c = d->current;
  const COORD *s = d->start;
  if (message->qualifiers & QUAL_SHIFT) {
    const int64_t dx = std::llabs(int64_t{c[0]} - s[0]), dy = std::llabs(int64_t{c[1]} - s[1]);
    if (dx < dy / 2)
      c[0] = s[0];
    else if (dy < dx / 2)
      c[1] = s[1];
    else if (dx < dy)
      c[0] = saturate(s[0] + (c[0] < s[0] ? -dy : dy));
    else
      c[1] = saturate(s[1] + (c[1] < s[1] ? -dx : dx));
  }
  CBBox box = movedBox(*d, d->content);
  COORD snap[2] = {0, 0};
  VLM_SnapBBox(window, &box, snap);
  c[0] = saturate(int64_t{c[0]} - snap[0]), c[1] = saturate(int64_t{c[1]} - snap[1]);
  // The content keeps covering the frame.
  const CBBox &f = d->frame, &k = d->content;
  if (movedBox(*d, k).left > f.left) c[0] = saturate(int64_t{s[0]} - k.left + f.left);
  if (movedBox(*d, k).top > f.top) c[1] = saturate(int64_t{s[1]} - k.top + f.top);
  if (movedBox(*d, k).right < f.right) c[0] = saturate(int64_t{s[0]} - k.right + f.right);
  if (movedBox(*d, k).bottom < f.bottom) c[1] = saturate(int64_t{s[1]} - k.bottom + f.bottom);
  VLM_OnScreen(window, c[0], c[1]);
  if (feedback) cropMoveFeedback(window, false);
  char text[TV_CTOA_SIZE];
  paletteText(32, VLM_HCtoA(saturate(int64_t{d->offset[0]} + c[0] - s[0]), text));
  paletteText(34, VLM_VCtoA(saturate(int64_t{d->offset[1]} + c[1] - s[1]), text));
  VLM_SetMouse(window, d->feedbackSwitch ? kPointerWait : kPointerMove, message->x, message->y);
}

// The feedback where it was goes first: the final point may differ from
// the last one shown.
void endCropMove(DWindow *window, const WinMsg *message) {
  cropMoveFeedback(window, false);
  FrameDrag *d = dragOf(window);
  if (stillThere(*d)) cropMoveMouse(window, message, false);
  const bool moved = window->dragstate == drag::kDragDragging && stillThere(*d) &&
                     (d->current[0] != d->start[0] || d->current[1] != d->start[1]);
  const COORD dx = saturate(int64_t{d->current[0]} - d->start[0]);
  const COORD dy = saturate(int64_t{d->current[1]} - d->start[1]);
  if (moved) CommandLine("MOVE").word("OFFSET").across(dx).down(dy).word("NOSNAP").word("CONTENTONLY").run();
  finish(window, d, moved);
}

int32_t cropMoveDrag(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || !dragOf(window) || endedWithoutObject(window, *message)) return 0;
  FrameDrag *d = dragOf(window);
  switch (message->type) {
    case WINMSG_REFRESH: cropMoveFeedback(window, true); break;
    case WINMSG_MOUSEMOVE: cropMoveMouse(window, message, true); break;
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN:
      if (message->qualifiers & QUAL_CONTROL) {
        // Control held through a change of qualifiers turns the switch
        // over instead of moving.
        cropMoveFeedback(window, false);
        d->feedbackSwitch = d->feedbackSwitch ? 0 : 1;
        cropMoveFeedback(window, false);
      } else {
        cropMoveMouse(window, message, true);
      }
      break;
    case WINMSG_TICK:
      if (drag::countDown(window, d->feedbackSwitch)) VLM_SetMouse(window, kPointerMove, message->x, message->y);
      if (!drag::inView(window, message)) cropMoveMouse(window, message, true);
      break;
    case WINMSG_BUTTONUP: endCropMove(window, message); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      cropMoveFeedback(window, false);
      finish(window, d, false);
      break;
    default: break;
  }
  return 0;
}

// --------------------------------------------------------------- resize

// The handles as the edges they move (1 top, 2 right, 4 bottom, 8 left),
// in the order they are tested, with their unturned pointers.
struct HandleSpot {
  uint16_t code, pointer;
};
constexpr HandleSpot kResizeHandles[8] = {{9, 12}, {3, 13}, {6, 12}, {12, 13}, {1, 10}, {2, 11}, {4, 10}, {8, 11}};

// The first handle of the frame under the pick rectangle through `map`
// turned by the object's angles, its point and the point opposite; 0 when
// none is.
uint16_t frameHandle(const CBBox &f, Object *object, const TM2D *map, const CBBox &pick, COORD grabbed[2],
                     COORD anchor[2], uint16_t *pointer) {
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  const COORD mx = static_cast<COORD>((int64_t{f.left} + f.right) >> 1);
  const COORD my = static_cast<COORD>((int64_t{f.top} + f.bottom) >> 1);
  const COORD points[8][2] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom},
                              {mx, f.top},     {f.right, my},    {mx, f.bottom},      {f.left, my}};
  const COORD opposite[8][2] = {{f.right, f.bottom}, {f.left, f.bottom}, {f.left, f.top}, {f.right, f.top},
                                {mx, f.bottom},      {f.left, my},       {mx, f.top},     {f.right, my}};
  uint16_t code = 0;
  for (int i = 0; i < 8 && !code; ++i)
    if (VLM_HandleInRange(turned, &pick, points[i][0], points[i][1])) {
      code = kResizeHandles[i].code;
      if (pointer) *pointer = kResizeHandles[i].pointer;
      grabbed[0] = points[i][0], grabbed[1] = points[i][1];
      anchor[0] = opposite[i][0], anchor[1] = opposite[i][1];
    }
  TV_FreeTM2D(turned);
  return code;
}

void resizeFeedback(DWindow *window, bool inRefresh) {
  FrameDrag *d = dragOf(window);
  if (d && window->dragstate == drag::kDragDragging) drawBox(window, d->object, d->shown, inRefresh, false);
}

COORD keptProportion(COORD anchor, COORD grabbed, COORD otherAnchor, COORD otherGrabbed, COORD otherNow) {
  const int64_t span = int64_t{otherGrabbed} - otherAnchor;
  return saturate(anchor + static_cast<int64_t>(double(int64_t{grabbed} - anchor) *
                                                double(int64_t{otherNow} - otherAnchor) / double(span)));
}

void resizeMouse(DWindow *window, const WinMsg *message) {
  FrameDrag *d = dragOf(window);
  resizeFeedback(window, false);
  COORD point[2] = {};
  drag::toLayout(window, message->x, message->y, point);
  VLM_SnapPoint(window, point);
  if (window->dragstate != drag::kDragDragging) {
    if (!drag::passThreshold(window, d->click, point)) return;
    VLM_SetMouse(window, d->pointer, message->x, message->y);
  }
  VLM_OnScreen(window, point[0], point[1]);
  COORD c[2] = {point[0], point[1]};
  if (TM2D *map = framed::ownFrameMap(d->object)) {
    TV_InverseApplyTM2D(map, &c[0], &c[1], point[0], point[1]);
    TV_FreeTM2D(map);
  }
  const int32_t h = d->handle;
  const bool corner = h == 3 || h == 6 || h == 9 || h == 12;
  if (corner && d->constrain != ((message->qualifiers & QUAL_SHIFT) != 0)) {
    const COORD *a = d->anchor, *g = d->grabbed;
    if (std::llabs(int64_t{c[0]} - a[0]) < std::llabs(int64_t{c[1]} - a[1]) && g[1] != a[1])
      c[0] = keptProportion(a[0], g[0], a[1], g[1], c[1]);
    else if (g[0] != a[0])
      c[1] = keptProportion(a[1], g[1], a[0], g[0], c[0]);
  }
  if (h & 1) d->shown.top = c[1];
  if (h & 2) d->shown.right = c[0];
  if (h & 4) d->shown.bottom = c[1];
  if (h & 8) d->shown.left = c[0];
  char text[TV_CTOA_SIZE];
  const CBBox &b = d->shown;
  paletteText(10, VLM_DWObjectHCtoA(d->object, b.left, text));
  paletteText(12, VLM_DWObjectVCtoA(d->object, b.top, text));
  paletteText(14, VLM_DWObjectHCtoA(d->object, b.right, text));
  paletteText(16, VLM_DWObjectVCtoA(d->object, b.bottom, text));
  paletteText(18, VLM_HCtoA(saturate(std::llabs(int64_t{b.left} - b.right)), text));
  paletteText(20, VLM_VCtoA(saturate(std::llabs(int64_t{b.top} - b.bottom)), text));
  resizeFeedback(window, false);
}

void endResize(DWindow *window, bool run) {
  FrameDrag *d = dragOf(window);
  resizeFeedback(window, false);
  const bool issue = run && window->dragstate == drag::kDragDragging && stillThere(*d);
  if (issue) runPosition(*d->kind, d->object, d->shown, d->kind->resizeEnd);
  finish(window, d, issue);
}

int32_t resizeDrag(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || !dragOf(window) || endedWithoutObject(window, *message)) return 0;
  FrameDrag *d = dragOf(window);
  switch (message->type) {
    case WINMSG_REFRESH: resizeFeedback(window, true); break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: resizeMouse(window, message); break;
    case WINMSG_TICK:
      if (drag::countDown(window, d->feedbackSwitch)) VLM_SetMouse(window, d->pointer, message->x, message->y);
      if (!drag::inView(window, message)) resizeMouse(window, message);
      break;
    case WINMSG_BUTTONUP: endResize(window, true); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endResize(window, false); break;
    default: break;
  }
  return 0;
}

FrameDrag *newDrag(const framed::ToolKind &k, Object *object, const COORD start[2]) {
  auto *d = new (std::nothrow) FrameDrag{};
  if (!d) return nullptr;
  d->kind = &k;
  d->object = object;
  d->id = object->id;
  d->frame = d->shown = k.frame(object).box;
  d->content = k.content(object);
  d->start[0] = d->current[0] = start[0];
  d->start[1] = d->current[1] = start[1];
  return d;
}

}  // namespace

// The feedback of the crop-move: all of it moved by the drag; with the
// switch on the frame and content boxes inside the object's rotation, with
// it off the object's own outline.
void cropmovedrawing(DWindow *window, Object *object, const void *record, bool inRefresh) {
  const auto *d = static_cast<const FrameDrag *>(record);
  if (!window || !object || !d) return;
  const CBBox frame = movedBox(*d, d->frame);
  if (d->feedbackSwitch) {
    drawBox(window, object, frame, inRefresh, false);
    drawBox(window, object, movedBox(*d, d->content), inRefresh, false);
    return;
  }
  // Out of a refresh the outline's pixels are damaged: it lies within the
  // frame box, which the object's bounds are made of.
  if (!inRefresh) return drawBox(window, object, frame, false, false);
  TM2D *map = framed::ownFrameMap(object);
  if (!map) return;
  COORD from[2] = {}, to[2] = {};
  TV_ApplyTM2D(map, &from[0], &from[1], d->frame.left, d->frame.top);
  TV_ApplyTM2D(map, &to[0], &to[1], frame.left, frame.top);
  TV_FreeTM2D(map);
  xorObjectOutline(window, object, saturate(int64_t{to[0]} - from[0]), saturate(int64_t{to[1]} - from[1]));
}

uintptr_t framed::pointGrab(const ToolKind &k, Object *object, const TagItem *tags) {
  auto *rect = tagValue<CBBox *>(tags, OBJTAG_Box);
  const TM2D *map = mapOf(tags);
  if (!ofKind(k, object) || !rect || !map) return 0;
  COORD grabbed[2] = {}, anchor[2] = {};
  const uint16_t code = frameHandle(k.frame(object).box, object, map, *rect, grabbed, anchor, nullptr);
  if (code) *rect = CBBox{anchor[0], anchor[1], grabbed[0], grabbed[1]};
  return code;
}

uintptr_t framed::beginResize(const ToolKind &k, Object *object, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *start = tagValue<const COORD *>(tags, OBJTAG_Point);
  const TM2D *map = mapOf(tags);
  DWindow *window = CurDWindow;
  if (!ofKind(k, object) || !rect || !start || !map || !window) return 0;
  COORD grabbed[2] = {}, anchor[2] = {};
  uint16_t pointer = 0;
  const uint16_t code = frameHandle(k.frame(object).box, object, map, *rect, grabbed, anchor, &pointer);
  if (!code) return 0;
  FrameDrag *d = newDrag(k, object, start);
  if (!d) return 0;
  d->handle = code;
  d->pointer = static_cast<uint16_t>(VLM_GetRotatedResizePointer(object, pointer));
  d->feedbackSwitch = gd->dragdelay;
  d->constrain = tagData(tags, OBJTAG_Mode) != 0;
  std::copy(anchor, anchor + 2, d->anchor);
  std::copy(grabbed, grabbed + 2, d->grabbed);
  drag::toPixels(window, start[0], start[1], d->click);
  drag::begin(window, kResizeMode, resizeDrag, d);
  return 1;
}

// The frame path's points dragged, seen through the parent's map turned by
// the object's angles and the frame map.
uintptr_t framed::reshapeFrame(const ToolKind &k, Object *object, const TagItem *tags) {
  if (!ofKind(k, object)) return 0;
  const Frame f = k.frame(object);
  if (!hasPoints(f.path)) return 0;
  TM2D *map = windowFrameMap(object, f);
  if (!map) return 0;
  const int32_t done = VLM_reshapePath(object, f.path, map, tags);
  TV_FreeTM2D(map);
  return done;
}

// A crop handle under the hit rectangle starts the crop drag; the
// highest-numbered handle wins.
uintptr_t framed::beginCrop(const ToolKind &k, Object *object, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *start = tagValue<const COORD *>(tags, OBJTAG_Point);
  const TM2D *map = mapOf(tags);
  DWindow *window = CurDWindow;
  if (!ofKind(k, object) || !rect || !start || !map || !window) return 0;
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  const CBBox &f = k.frame(object).box;
  const COORD mx = static_cast<COORD>((int64_t{f.left} + f.right) >> 1);
  const COORD my = static_cast<COORD>((int64_t{f.top} + f.bottom) >> 1);
  const COORD points[8][2] = {{f.left, f.top},     {mx, f.top},    {f.right, f.top},   {f.right, my},
                              {f.right, f.bottom}, {mx, f.bottom}, {f.left, f.bottom}, {f.left, my}};
  int32_t handle = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (VLM_HandleInRange(turned, rect, points[i][0], points[i][1])) handle = i;
  TV_FreeTM2D(turned);
  if (handle < 0) return 0;
  FrameDrag *d = newDrag(k, object, start);
  if (!d) return 0;
  d->handle = handle;
  // Without content the frame's sides are held only by each other.
  if (isEmpty(d->content)) d->content = CBBox{-COORD_MAX, -COORD_MAX, COORD_MAX, COORD_MAX};
  drag::toPixels(window, start[0], start[1], d->click);
  drag::begin(window, kCropMode, cropDrag, d);
  return 1;
}

uintptr_t framed::beginCropMove(const ToolKind &k, Object *object, const TagItem *tags) {
  const auto *start = tagValue<const COORD *>(tags, OBJTAG_Point);
  DWindow *window = CurDWindow;
  if (!ofKind(k, object) || !start || !window || VLM_ParentDOC(object) != window->document) return 0;
  FrameDrag *d = newDrag(k, object, start);
  if (!d) return 0;
  if (isEmpty(d->content)) {
    delete d;
    return 0;
  }
  const Frame f = k.frame(object);
  d->offset[0] = f.offset[0], d->offset[1] = f.offset[1];
  d->feedbackSwitch = gd->dragdelay;
  drag::toPixels(window, start[0], start[1], d->click);
  drag::begin(window, kCropMoveMode, cropMoveDrag, d);
  return 1;
}

// ============================================================ the pages

namespace {

using kindtool::readField;
using kindtool::setField;
using kindtool::showCoord;
using kindtool::showDecimal;
using kindtool::showObjectCoord;

// A scale field as thousandths: refused (false) when it holds no digit or
// what it says leaves the 16 bits the record keeps.
bool readScaleField(WindowHandle *palette, uint16_t id, int64_t &scale) {
  const std::string text = readField(palette, id);
  if (std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
  scale = TV_AtoD(text.c_str(), 10, nullptr, nullptr);
  return scale >= INT16_MIN && scale <= INT16_MAX;
}

struct Place {
  COORD x, y, width, height;
};
Place placeFields(WindowHandle *palette, Object *object) {
  return {VLM_AtoDWObjectHC(object, readField(palette, 10).c_str(), nullptr, nullptr),
          VLM_AtoDWObjectVC(object, readField(palette, 12).c_str(), nullptr, nullptr),
          VLM_AtoHC(readField(palette, 14).c_str(), nullptr, nullptr),
          VLM_AtoVC(readField(palette, 16).c_str(), nullptr, nullptr)};
}

// POSITION x y x + w y + h, the far sides in 64 bits held to the range.
bool addPosition(MacroCmd *cmd, Object *object, COORD x, COORD y, int64_t w, int64_t h) {
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, x) &&
         VLM_AddCmdObjectVCOORD(cmd, object, y) && VLM_AddCmdObjectHCOORD(cmd, object, saturate(x + w)) &&
         VLM_AddCmdObjectVCOORD(cmd, object, saturate(y + h));
}

int64_t arrowStep(const WinMsg *message) {
  const COORD amount = (message->qualifiers & QUAL_SHIFT) ? gd->nudgealternate : gd->nudgestep;
  if (message->data == kArrowUp) return amount;
  if (message->data == kArrowDown) return -int64_t{amount};
  return 0;
}

void moveBy(const WinMsg *message, bool across, const char *only) {
  const COORD n = saturate(arrowStep(message));
  if (!n) return;
  CommandLine line("MOVE");
  line.word("OFFSET").across(across ? n : 0).down(across ? 0 : n).word("NOSNAP");
  if (only) line.word(only);
  line.run();
}

// ------------------------------------------------------- object page

// A typed size with the content scale the page shows: size x typed scale
// / the object's scale; a scale of 0 keeps the size as typed, or with
// `zeroGivesNothing` (the arrows) gives 0.
int64_t scaledToTyped(COORD size, int64_t typed, int16_t current, bool zeroGivesNothing) {
  if (!current) return zeroGivesNothing ? 0 : size;
  return mulDivCOORD(size, typed, current);
}

bool objectPosition(const framed::ToolKind &k, MacroCmd *cmd, WindowHandle *palette, Object *object, int64_t dw,
                    int64_t dh, bool arrow) {
  int64_t across = 0, down = 0;
  if (!readScaleField(palette, 18, across) || !readScaleField(palette, 20, down)) return false;
  const Place p = placeFields(palette, object);
  const int16_t *s = k.scale(object);
  const int64_t w = scaledToTyped(saturate(p.width + dw), across, s[0], arrow);
  const int64_t h = scaledToTyped(saturate(p.height + dh), down, s[1], arrow);
  return addPosition(cmd, object, p.x, p.y, w, h) && TV_AddCmdStr(cmd, "SCALECONTENT");
}

void applyObjectPage(const framed::ToolKind &k, WindowHandle *palette, Object *object) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, k.command);
  if (!cmd) return;
  if (!objectPosition(k, cmd, palette, object, 0, 0, false)) {
    TV_FreeCmd(cmd);
    return;
  }
  epobject_apply(palette, object);
  runBuilt(cmd, true);
  VLM_ActivateCurDWindow(1);
}

void stepObjectSize(const framed::ToolKind &k, WindowHandle *palette, Object *object, const WinMsg *message,
                    bool across) {
  const int64_t step = arrowStep(message);
  if (!step) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, k.command);
  if (cmd) runBuilt(cmd, objectPosition(k, cmd, palette, object, across ? step : 0, across ? 0 : step, true));
}

// --------------------------------------------------------- crop page

// The crop page's frame: fields 14 and 16 times the frame scales 18 and
// 20 over 1,000, each size first changed by its step.
bool cropPosition(MacroCmd *cmd, WindowHandle *palette, Object *object, int64_t dw, int64_t dh) {
  int64_t across = 0, down = 0;
  if (!readScaleField(palette, 18, across) || !readScaleField(palette, 20, down)) return false;
  const Place p = placeFields(palette, object);
  return addPosition(cmd, object, p.x, p.y, mulDivCOORD(saturate(p.width + dw), across, kFullScale),
                     mulDivCOORD(saturate(p.height + dh), down, kFullScale));
}

void applyCropPage(const framed::ToolKind &k, WindowHandle *palette, Object *object) {
  int64_t h = 0, v = 0;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, k.command);
  if (!cmd) return;
  const bool built = cropPosition(cmd, palette, object, 0, 0) && readScaleField(palette, 42, h) &&
                     readScaleField(palette, 44, v) && TV_AddCmdStr(cmd, "CONTENTOFFSET") &&
                     VLM_AddCmdHCOORD(cmd, VLM_AtoHC(readField(palette, 32).c_str(), nullptr, nullptr)) &&
                     VLM_AddCmdVCOORD(cmd, VLM_AtoVC(readField(palette, 34).c_str(), nullptr, nullptr)) &&
                     TV_AddCmdStr(cmd, "CONTENTSCALE") && VLM_AddCmdDec(cmd, static_cast<int32_t>(h), 10, "%") &&
                     VLM_AddCmdDec(cmd, static_cast<int32_t>(v), 10, "%") && TV_AddCmdStr(cmd, "FRAMED");
  runBuilt(cmd, built);
  if (built) VLM_ActivateCurDWindow(1);
}

void stepCropSize(const framed::ToolKind &k, WindowHandle *palette, Object *object, const WinMsg *message,
                  bool across) {
  const int64_t step = arrowStep(message);
  if (!step) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, k.command);
  if (!cmd) return;
  runBuilt(cmd,
           cropPosition(cmd, palette, object, across ? step : 0, across ? 0 : step) && TV_AddCmdStr(cmd, "FRAMED"));
}

// Arrows 43 and 45: the content scale by 10 points, with Shift by one.
void stepCropScale(const framed::ToolKind &k, WindowHandle *palette, const WinMsg *message, bool across) {
  if (message->data != kArrowUp && message->data != kArrowDown) return;
  const int64_t step = ((message->qualifiers & QUAL_SHIFT) ? 10 : 100) * (message->data == kArrowUp ? 1 : -1);
  int64_t h = 0, v = 0;
  if (!readScaleField(palette, 42, h) || !readScaleField(palette, 44, v)) return;
  (across ? h : v) += step;
  CommandLine(k.command)
      .word("CONTENTSCALE")
      .decimal(scale16(h), 10, "%")
      .decimal(scale16(v), 10, "%")
      .word("FRAMED")
      .run();
}

}  // namespace

uintptr_t framed::showPage(const ToolKind &k, Object *object, const TagItem *tags) {
  WindowHandle *palette = kindtool::paletteFor(tags);
  if (!palette || !ofKind(k, object)) return 0;
  const Frame f = k.frame(object);
  const CBBox &b = f.box;
  const int16_t *s = k.scale(object);
  if (tagData(tags, OBJTAG_Mode) == TOOL_CROP) {
    set_editpalette(kCropPage, k.icon, reinterpret_cast<void *>(k.cropPage), object);
    showDecimal(palette, 18, kFullScale, 10, "%");
    showDecimal(palette, 20, kFullScale, 10, "%");
    showCoord(palette, 32, VLM_HCtoA, f.offset[0]);
    showCoord(palette, 34, VLM_VCtoA, f.offset[1]);
    showDecimal(palette, 42, s[0], 10, "%");
    showDecimal(palette, 44, s[1], 10, "%");
  } else {
    set_editpalette(kObjectPage, k.icon, reinterpret_cast<void *>(k.objectPage), object);
    const bool button = k.pageButton && k.pageButton(object);
    TV_SetReqObjAttr(palette, kPageButton, CTRLATTR_Hidden, button ? 0 : 1, TAG_END);
    showDecimal(palette, 18, s[0], 10, "%");
    showDecimal(palette, 20, s[1], 10, "%");
  }
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, b.left);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, b.top);
  showCoord(palette, 14, VLM_HCtoA, widthOf(b));
  showCoord(palette, 16, VLM_VCtoA, heightOf(b));
  if (tagData(tags, OBJTAG_Mode) != TOOL_CROP) epobject_set(palette, object);
  return 1;
}

int32_t framed::objectPageEvent(const ToolKind &k, WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !ofKind(k, object) || !palette) return 0;
  if (message->type == WINMSG_SYSKEY || kindtool::fieldReturn(palette, message)) {
    if (kindtool::isReturn(message) || message->type != WINMSG_SYSKEY)
      applyObjectPage(k, palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  if (kindtool::isRotationField(message->id)) {
    epobject_event(palette, message, object);
    return 0;
  }
  switch (message->id) {
    case 5: applyObjectPage(k, palette, object); break;
    case 11: moveBy(message, true, nullptr); break;
    case 13: moveBy(message, false, nullptr); break;
    case 15:
    case 17: stepObjectSize(k, palette, object, message, message->id == 15); break;
    case kPageButton:
      if (k.pageButtonEvent && k.pageButton && k.pageButton(object)) k.pageButtonEvent();
      break;
    default: break;
  }
  return 0;
}

int32_t framed::cropPageEvent(const ToolKind &k, WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !ofKind(k, object) || !palette) return 0;
  if (message->type == WINMSG_SYSKEY || kindtool::fieldReturn(palette, message)) {
    if (kindtool::isReturn(message) || message->type != WINMSG_SYSKEY)
      applyCropPage(k, palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case 5: applyCropPage(k, palette, object); break;
    case 11: moveBy(message, true, "FRAMEONLY"); break;
    case 13: moveBy(message, false, "FRAMEONLY"); break;
    case 15:
    case 17: stepCropSize(k, palette, object, message, message->id == 15); break;
    case 33: moveBy(message, true, "CONTENTONLY"); break;
    case 35: moveBy(message, false, "CONTENTONLY"); break;
    case 43:
    case 45: stepCropScale(k, palette, message, message->id == 43); break;
    default: break;
  }
  return 0;
}

// ================================================= information dialog

namespace {

constexpr uint16_t kInfoRequester = 1072;
constexpr uint16_t kInfoOK = 1, kInfoCancel = 2, kInfoName = 5, kInfoDescription = 6, kInfoFormat = 7, kInfoPath = 9,
                   kInfoLinked = 10, kInfoChoose = 11;
constexpr size_t kNativeTextSize = 1024;

// The desktop's file dialog on the folder and name of the path field; the
// path chosen goes into the field.
void chooseFile(WindowHandle *requester) {
  const std::string now = readField(requester, kInfoPath);
  const size_t slash = now.find_last_of('/');
  char drawer[TV_PATHSIZE] = {}, file[TV_PATHSIZE] = {}, chosen[TV_PATHSIZE] = {};
  StringCopy(drawer, slash == std::string::npos ? "" : now.substr(0, slash).c_str());
  StringCopy(file, slash == std::string::npos ? now.c_str() : now.substr(slash + 1).c_str());
  const char *picked =
      TV_FileRequester(vlmApp, FILEREQ_OPEN, chosen, sizeof chosen, FILEREQ_Window, requester, FILEREQ_Title,
                       programText(STR_LOCATEFILETITLE), FILEREQ_OKText, programText(STR_OK), FILEREQ_CancelText,
                       programText(STR_FILECANCEL), FILEREQ_Drawer, drawer, FILEREQ_DrawerSize, sizeof drawer,
                       FILEREQ_File, file, FILEREQ_FileSize, sizeof file, TAG_END);
  if (picked) setField(requester, kInfoPath, picked);
}

int32_t infoCallback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kInfoOK || message->id == kInfoCancel) return -1;
  if (message->id == kInfoChoose) chooseFile(message->window);
  return 0;
}

}  // namespace

bool framed::infoDialog(const Placed &placed, const char *size, InfoAnswer &answer) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, kInfoRequester);
  if (!requester) return false;
  if (CurDWindow && CurDWindow->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  char native[kNativeTextSize] = {};
  if (nativeName(placed.name, native, static_cast<int32_t>(sizeof native))) setField(requester, kInfoName, native);
  std::string description = pageText(placed.description);
  if (description.size() >= kNativeTextSize) description.resize(kNativeTextSize - 1);
  setField(requester, kInfoDescription, description.c_str());
  if (placed.format) setField(requester, kInfoFormat, placed.format);
  if (size) setField(requester, 8, size);
  if (placed.path) setField(requester, kInfoPath, placed.path);
  TV_SetReqObjAttr(requester, kInfoLinked, CTRLATTR_State, (placed.link & kLinked) ? 1 : 0, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, infoCallback, 0);
  answer.ok = ending && ending->type == WINMSG_CONTROL && ending->id == kInfoOK;
  answer.linked = TV_GetReqObjAttr(requester, kInfoLinked, CTRLATTR_State) != 0;
  answer.name = readField(requester, kInfoName);
  answer.description = readField(requester, kInfoDescription);
  answer.path = readField(requester, kInfoPath);
  TV_FreeRequester(requester);
  return answer.ok;
}
