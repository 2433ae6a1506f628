// The border tool of the toolbox, resizing a border by its eight handles,
// its delete keys and its information alert. Nothing here changes a
// document itself: every change is a command line run as a script runs
// it, so that it is recorded and undone like any other.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders {

namespace {

// What the host hands the tool: the event number as the call's object,
// then per event the window and output (entering), the state it keeps for
// us and the window message.
constexpr uintptr_t kToolEnter = 1, kToolLeave = 2, kToolDraw = 3, kToolMessage = 4, kToolLastQuiet = 7;
constexpr uint32_t kTagToolState = 0x80000192u, kTagMessage = 0x80000193u, kTagWindow = 0x80000194u;
constexpr uint32_t kTagParentWindow = 0x800000E8u;

constexpr uint16_t kIdle = 0, kPressed = 1, kDragging = 2;
constexpr int64_t kThreshold = 2;  // pixels the pointer moves before a drag starts
constexpr uint16_t kCountdown = 9;
constexpr uint16_t kArrowPointer = 1, kCrossPointer = 6;
constexpr uint32_t kComplementPen = 0x2000000;
constexpr int16_t kDrawComplement = 3;
constexpr uint16_t kSolidLine = 0xFFFF;
constexpr uint16_t kProportion = QUAL_SHIFT;
constexpr uint16_t kKeyQualifiers = 7;
constexpr uint32_t kDeleteKey = 0x8000007Fu, kBackspaceKey = 0x8000003Eu;
constexpr uint16_t kInfoAlert = 1, kInfoMessage = 1, kInfoButtons = 2;

template <typename T>
T tagOf(const TagItem *tags, uint32_t tag) {
  return reinterpret_cast<T>(TVModule_Tag(tags, tag, 0));
}

COORD saturate(int64_t value) { return static_cast<COORD>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int16_t clampPixel(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767)); }

void toPixels(TVD_Output *output, const COORD point[2], int32_t pixel[2]) {
  pixel[0] = pixel[1] = 0;
  TVD_ApplyTM2D(output, pixel, point[0], point[1]);
}

// The document point under a window pixel, snapped to the grid and the
// guides as the window has them.
void toDocument(TVD_Output *output, WindowHandle *window, const WinMsg &message, COORD point[2]) {
  int32_t mapped[2] = {message.x, message.y};
  TVD_ApplyITM2D(output, mapped, message.x, message.y);
  point[0] = mapped[0];
  point[1] = mapped[1];
  TVO_SnapPoint(window, point);
}

// Whether two document points lie within the threshold of each other on
// the window, across and down.
bool withinThreshold(TVD_Output *output, const COORD a[2], const COORD b[2]) {
  int32_t pa[2], pb[2];
  toPixels(output, a, pa);
  toPixels(output, b, pb);
  return std::llabs(int64_t{pa[0]} - pb[0]) <= kThreshold && std::llabs(int64_t{pa[1]} - pb[1]) <= kThreshold;
}

bool inInnerArea(WindowHandle *window, const WinMsg &message) {
  const auto width = static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_InnerWidth));
  const auto height = static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_InnerHeight));
  return message.x >= 0 && message.y >= 0 && message.x < width && message.y < height;
}

DrawHandle *drawOf(WindowHandle *window) {
  return window ? reinterpret_cast<DrawHandle *>(TV_GetWindowAttr(window, WINATTR_DrawHandle)) : nullptr;
}

// Complemented one-pixel lines between window pixels, closed. Out of a
// refresh (`bracket`) the drawing is bracketed on the window, where the
// framework turns it into damage that the next refresh paints.
void complementPolygon(WindowHandle *window, const int32_t (*pixels)[2], int count, bool bracket, bool pageClip) {
  DrawHandle *draw = drawOf(window);
  if (!draw) return;
  if (bracket) {
    TV_BeginWindowDraw(window);
    if (pageClip) TVO_SetPageClip(window);
  }
  DrawSegment segments[4];
  for (int i = 0; i < count; ++i) {
    const int32_t *from = pixels[i], *to = pixels[(i + 1) % count];
    segments[i] = {clampPixel(from[0]), clampPixel(from[1]), clampPixel(to[0]), clampPixel(to[1])};
  }
  TV_SetForePen(draw, kComplementPen);
  const int16_t previous = TV_SetDrawMode(draw, kDrawComplement);
  TV_SetLineStyle(draw, kSolidLine);
  TV_DrawLineSegments(draw, segments, count);
  TV_SetDrawMode(draw, previous);
  if (bracket) TV_EndWindowDraw(window);
}

// A command of the host's, or "EXTENSION" and the words after it: run
// whole, or dropped when a word cannot be added.
template <typename Words>
void runCommand(apphandle app, const char *name, Words words) {
  MacroCmd *command = TV_BeginCmd(app, name);
  if (!command) return;
  if (words(command))
    TV_ExecuteCmd(command);
  else
    TV_FreeCmd(command);
}

// The coordinate writers answer the end of what they wrote: the field
// gets the buffer.
void showText(WindowHandle *palette, uint16_t id, const char *text) { setPaletteText(palette, id, text); }

// ================================================================ the tool

struct ToolState {
  TVD_Output *output;
  WindowHandle *window;
  WindowHandle *palette;  // shown while drawing; NULL when none
  uint16_t state;
  COORD start[2], end[2];
};

void drawingborder(const ToolState &tool, bool bracket) {
  if (tool.state != kDragging) return;
  const COORD corners[4][2] = {{tool.start[0], tool.start[1]},
                               {tool.end[0], tool.start[1]},
                               {tool.end[0], tool.end[1]},
                               {tool.start[0], tool.end[1]}};
  int32_t pixels[4][2];
  for (int i = 0; i < 4; ++i) toPixels(tool.output, corners[i], pixels[i]);
  complementPolygon(tool.window, pixels, 4, bracket, true);
}

void toolPointer(const ToolState &tool, const WinMsg &message) {
  TV_SetWindowPointer(tool.window, inInnerArea(tool.window, message) ? kCrossPointer : kArrowPointer);
}

// Fields 18 and 20 show the rectangle's width and height while it is
// dragged, whichever corner leads.
void showSpan(BorderInstance *instance, struct WindowHandle *palette, const COORD from[2], const COORD to[2]) {
  char text[TV_CTOA_SIZE + 16];
  VLM_HCtoA(instance, saturate(std::llabs(int64_t{to[0]} - from[0])), text);
  showText(palette, kPalScaleX, text);
  VLM_VCtoA(instance, saturate(std::llabs(int64_t{to[1]} - from[1])), text);
  showText(palette, kPalScaleY, text);
}

void showToolFields(BorderInstance *instance, const ToolState &tool) {
  if (!tool.palette) return;
  char text[TV_CTOA_SIZE + 16];
  VLM_WindowHCtoA(instance, tool.window, tool.start[0], text);
  showText(tool.palette, kPalLeft, text);
  VLM_WindowVCtoA(instance, tool.window, tool.start[1], text);
  showText(tool.palette, kPalTop, text);
  VLM_WindowHCtoA(instance, tool.window, tool.end[0], text);
  showText(tool.palette, kPalWidth, text);
  VLM_WindowVCtoA(instance, tool.window, tool.end[1], text);
  showText(tool.palette, kPalHeight, text);
  showSpan(instance, tool.palette, tool.start, tool.end);
}

// With the proportion qualifier the rectangle is a square: as tall as it
// is wide, up or down as the pointer went.
void squareUp(ToolState &tool) {
  const int64_t side = std::llabs(int64_t{tool.end[0]} - tool.start[0]);
  tool.end[1] = saturate(int64_t{tool.start[1]} + (tool.end[1] < tool.start[1] ? -side : side));
}

void toolMove(apphandle app, BorderInstance *instance, ToolState &tool, const WinMsg &message) {
  if (tool.state == kIdle) {
    TVO_UpdateEditPalette(app, nullptr, nullptr);
    return;
  }
  drawingborder(tool, true);
  toDocument(tool.output, tool.window, message, tool.end);
  if (tool.state == kPressed) {
    if (withinThreshold(tool.output, tool.start, tool.end)) return;
    tool.state = kDragging;
    tool.palette = showDragPalette(instance);
  }
  TVO_OnScreen(tool.window, tool.end[0], tool.end[1]);
  if (message.qualifiers & kProportion) squareUp(tool);
  drawingborder(tool, true);
  showToolFields(instance, tool);
}

void dropPalette(apphandle app, ToolState &tool) {
  if (tool.palette) TVO_SetEditPalette(app, nullptr, nullptr, nullptr, nullptr);
  tool.palette = nullptr;
}

void toolRelease(apphandle app, BorderInstance *instance, ToolState &tool, const WinMsg &message) {
  // A release before the rectangle shows keeps the pressed point: the
  // next release ends the rectangle, so click, move and click draws too.
  if (tool.state != kDragging) return;
  drawingborder(tool, true);
  tool.state = kIdle;
  TV_SetWindowAttr(tool.window, WINATTR_Dragging, 0, TAG_END);
  const COORD left = std::min(tool.start[0], tool.end[0]), right = std::max(tool.start[0], tool.end[0]);
  const COORD top = std::min(tool.start[1], tool.end[1]), bottom = std::max(tool.start[1], tool.end[1]);
  const bool square = (message.qualifiers & kProportion) != 0;
  runCommand(app, "EXTENSION", [&](MacroCmd *command) {
    return TV_AddCmdStr(command, "DRAWBORDER") && VLM_AddCmdHCOORD(instance, command, left) &&
           VLM_AddCmdVCOORD(instance, command, top) && VLM_AddCmdHCOORD(instance, command, right) &&
           VLM_AddCmdVCOORD(instance, command, bottom) && (!square || TV_AddCmdStr(command, "CONSTRAIN"));
  });
  dropPalette(app, tool);
}

void toolAbort(apphandle app, ToolState &tool) {
  drawingborder(tool, true);
  tool.state = kIdle;
  TV_SetWindowAttr(tool.window, WINATTR_Dragging, 0, TAG_END);
  dropPalette(app, tool);
}

uintptr_t toolMessage(apphandle app, BorderInstance *instance, ToolState *tool, const WinMsg *message) {
  if (!tool || !message) return 0;
  switch (message->type) {
    case WINMSG_BUTTONDOWN:
      if (tool->state != kIdle) break;
      tool->state = kPressed;
      toDocument(tool->output, tool->window, *message, tool->start);
      tool->end[0] = tool->start[0];
      tool->end[1] = tool->start[1];
      TV_SetWindowAttr(tool->window, WINATTR_Dragging, 1, TAG_END);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN:
      toolMove(app, instance, *tool, *message);
      toolPointer(*tool, *message);
      break;
    case WINMSG_TICK:
      // Outside the window a tick moves the rectangle on, as the view
      // scrolls under it.
      if (tool->state != kIdle && !inInnerArea(tool->window, *message)) toolMove(app, instance, *tool, *message);
      toolPointer(*tool, *message);
      break;
    case WINMSG_BUTTONUP: toolRelease(app, instance, *tool, *message); break;
    case WINMSG_DRAGABORT:
      if (tool->state != kIdle) toolAbort(app, *tool);
      break;
    case WINMSG_REFRESH:
      drawingborder(*tool, false);
      toolPointer(*tool, *message);
      break;
    default: break;
  }
  return 1;
}

// =============================================================== resizing

struct ResizeState {
  WindowHandle *window;
  WindowHandle *palette;
  uint16_t state;  // kIdle while pressed, kDragging
  TVD_Output *output;
  // A command run between two events may delete the object: its id says
  // at each event whether the pointer still names it.
  Object *object;
  uint32_t id;
  int32_t angles[2];
  COORD centre[2];
  BorderInstance *instance;
  uint16_t edges;  // 1 top, 2 right, 4 bottom, 8 left
  uint16_t pointer;
  uint16_t countdown;
  COORD start[2], current[2];
  COORD fixed[2], moving[2], moved[2];
  COORD box[4];
  uint16_t mode;
  apphandle app;
};

struct HandleRow {
  uint16_t edges, pointer;
};
// In the order they are tried: the corners, then the middles of the
// sides; the first hit wins.
constexpr HandleRow kHandles[8] = {{9, 12}, {3, 13}, {6, 12}, {12, 13}, {1, 10}, {2, 11}, {4, 10}, {8, 11}};

COORD middle(COORD a, COORD b) { return static_cast<COORD>((int64_t{a} + b) >> 1); }

// The grabbed point of a handle and the point that stays, from its edges.
void handlePoints(uint16_t edges, const COORD box[4], COORD moving[2], COORD fixed[2]) {
  const COORD mx = middle(box[0], box[2]), my = middle(box[1], box[3]);
  moving[0] = (edges & 8) ? box[0] : (edges & 2) ? box[2] : mx;
  moving[1] = (edges & 1) ? box[1] : (edges & 4) ? box[3] : my;
  fixed[0] = (edges & 8) ? box[2] : (edges & 2) ? box[0] : mx;
  fixed[1] = (edges & 1) ? box[3] : (edges & 4) ? box[1] : my;
}

bool isCorner(uint16_t edges) { return edges == 3 || edges == 6 || edges == 9 || edges == 12; }

// The object's own turn: its angles about its centre.
TM2D *turnOf(const ResizeState &r) {
  TM2D *matrix = TV_CreateTM2D(r.app);
  if (matrix) TV_RotateTM2D(matrix, r.angles[0], 1000, r.angles[1], 1000, r.centre[0], r.centre[1]);
  return matrix;
}

void resizeborder(const ResizeState &r, bool bracket) {
  if (r.state != kDragging) return;
  TM2D *turn = turnOf(r);
  if (!turn) return;
  const COORD corners[4][2] = {{r.box[0], r.box[1]}, {r.box[2], r.box[1]}, {r.box[2], r.box[3]}, {r.box[0], r.box[3]}};
  int32_t pixels[4][2];
  for (int i = 0; i < 4; ++i) {
    COORD shown[2] = {corners[i][0], corners[i][1]};
    TV_ApplyTM2D(turn, &shown[0], &shown[1], corners[i][0], corners[i][1]);
    toPixels(r.output, shown, pixels[i]);
  }
  TV_FreeTM2D(turn);
  complementPolygon(r.window, pixels, 4, bracket, false);
}

void resizePointer(const ResizeState &r, const WinMsg &message) {
  TV_SetWindowPointer(r.window, inInnerArea(r.window, message) ? r.pointer : kArrowPointer);
}

// A corner keeps the box's proportions, led by the side the pointer moved
// farther along. A side of no length has no proportion to keep: the point
// stays where the pointer puts it.
void keepProportion(ResizeState &r) {
  const int64_t dx = std::llabs(int64_t{r.moved[0]} - r.fixed[0]), dy = std::llabs(int64_t{r.moved[1]} - r.fixed[1]);
  const int64_t spanx = int64_t{r.moving[0]} - r.fixed[0], spany = int64_t{r.moving[1]} - r.fixed[1];
  const auto scaled = [](int64_t span, int64_t along, int64_t over) {
    return static_cast<int64_t>(static_cast<double>(span) * static_cast<double>(along) / static_cast<double>(over));
  };
  if (dx < dy) {
    if (spany != 0) r.moved[0] = saturate(r.fixed[0] + scaled(spanx, int64_t{r.moved[1]} - r.fixed[1], spany));
  } else if (spanx != 0) {
    r.moved[1] = saturate(r.fixed[1] + scaled(spany, int64_t{r.moved[0]} - r.fixed[0], spanx));
  }
}

void showResizeFields(const ResizeState &r) {
  if (!r.palette) return;
  char text[TV_CTOA_SIZE + 16];
  BorderInstance *instance = r.instance;
  VLM_DWObjectHCtoA(instance, r.object, r.box[0], text);
  showText(r.palette, kPalLeft, text);
  VLM_DWObjectVCtoA(instance, r.object, r.box[1], text);
  showText(r.palette, kPalTop, text);
  VLM_DWObjectHCtoA(instance, r.object, r.box[2], text);
  showText(r.palette, kPalWidth, text);
  VLM_DWObjectVCtoA(instance, r.object, r.box[3], text);
  showText(r.palette, kPalHeight, text);
  showSpan(instance, r.palette, r.box, r.box + 2);
}

// The pointer on the window, in the object's own coordinates.
void toObject(ResizeState &r) {
  r.moved[0] = r.current[0];
  r.moved[1] = r.current[1];
  TM2D *matrix = TVO_CreateObjectTM2D(r.app, r.object);
  if (!matrix) matrix = turnOf(r);
  if (!matrix) return;
  TV_InverseApplyTM2D(matrix, &r.moved[0], &r.moved[1], r.current[0], r.current[1]);
  TV_FreeTM2D(matrix);
}

void resizeMove(ResizeState &r, const WinMsg &message) {
  resizeborder(r, true);
  toDocument(r.output, r.window, message, r.current);
  if (r.state != kDragging) {
    if (withinThreshold(r.output, r.start, r.current)) return;
    r.state = kDragging;
    resizePointer(r, message);
  }
  TVO_OnScreen(r.window, r.current[0], r.current[1]);
  toObject(r);
  const bool held = (message.qualifiers & kProportion) != 0;
  if (isCorner(r.edges) && held != (r.mode != 0)) keepProportion(r);
  if (r.edges & 1) r.box[1] = r.moved[1];
  if (r.edges & 2) r.box[2] = r.moved[0];
  if (r.edges & 4) r.box[3] = r.moved[1];
  if (r.edges & 8) r.box[0] = r.moved[0];
  showResizeFields(r);
  resizeborder(r, true);
}

// The resize ends: its outline off, the mouse back to the tool and the
// palette showing the border again.
void endResize(ResizeState *r, bool issue) {
  resizeborder(*r, true);
  TV_SetWindowAttr(r->window, WINATTR_Dragging, 0, TAG_END);
  TVO_RemoveWindowCallback(r->app);
  if (issue) {
    BorderInstance *instance = r->instance;
    Object *object = r->object;
    const COORD *b = r->box;
    runCommand(r->app, "EXTENSION", [&](MacroCmd *command) {
      return TV_AddCmdStr(command, "EDITBORDER") && TV_AddCmdStr(command, "POSITION") &&
             VLM_AddCmdObjectHCOORD(instance, command, object, b[0]) &&
             VLM_AddCmdObjectVCOORD(instance, command, object, b[1]) &&
             VLM_AddCmdObjectHCOORD(instance, command, object, b[2]) &&
             VLM_AddCmdObjectVCOORD(instance, command, object, b[3]) && TV_AddCmdStr(command, "ADJUST");
    });
  }
  TVO_UpdateEditPalette(r->app, r->palette, r->instance ? r->instance->icon : nullptr);
  delete r;
}

int32_t Rresize_border(void *, WinMsg *message, void *data) {
  auto *r = static_cast<ResizeState *>(data);
  if (!r) return 0;
  // The host asks for the outline again without a message after it moved
  // the picture.
  if (!message) {
    resizeborder(*r, false);
    return 0;
  }
  // Its object gone, the resize ends as an abort would at the next message
  // that is no refresh: the outline is the state's own, drawn without
  // the object.
  if (message->type != WINMSG_REFRESH && TVO_LiveObject(r->app, r->id) != r->object) {
    endResize(r, false);
    return 0;
  }
  switch (message->type) {
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: resizeMove(*r, *message); break;
    case WINMSG_TICK:
      if (r->state != kDragging && r->countdown && --r->countdown == 0) resizePointer(*r, *message);
      if (r->state == kDragging || r->countdown == 0) resizePointer(*r, *message);
      break;
    case WINMSG_REFRESH: resizeborder(*r, false); break;
    case WINMSG_BUTTONUP:
      if (r->state == kDragging) endResize(r, true);
      break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endResize(r, false); break;
    default: break;
  }
  return 0;
}

// ================================================================== keys

int32_t Rdelete_object(apphandle app, Object *) {
  runCommand(app, "DELETEOBJECT", [](MacroCmd *) { return true; });
  return 1;
}

struct KeyRow {
  uint32_t code;
  uint16_t qualifiers;
  int32_t (*handler)(apphandle app, Object *object);
};
const KeyRow bordersyskey_func[] = {
    {kDeleteKey, 0, Rdelete_object}, {kBackspaceKey, 0, Rdelete_object}, {0, 0, nullptr}};
const KeyRow borderkey_func[] = {{0, 0, nullptr}};

const KeyRow *findKey(const KeyRow *rows, const WinMsg &message) {
  const auto code = static_cast<uint32_t>(message.data);
  for (const KeyRow *row = rows; row->code; ++row)
    if (row->code == code && row->qualifiers == (message.qualifiers & kKeyQualifiers)) return row;
  return nullptr;
}

}  // namespace

// ============================================================ interfaces

int32_t HandleInRange(const TM2D *matrix, const CBBox *box, COORD x, COORD y) {
  if (!box) return 0;
  COORD px = x, py = y;
  if (matrix) TV_ApplyTM2D(matrix, &px, &py, x, y);
  return px >= box->left && px <= box->right && py >= box->top && py <= box->bottom ? 1 : 0;
}

uintptr_t toolboxevent(apphandle app, const TagItem *tags) {
  BorderInstance *instance = instanceOf(tags);
  const uintptr_t event = TVModule_Tag(tags, MODTAG_Object, 0);
  switch (event) {
    case kToolEnter: {
      auto *tool = new (std::nothrow) ToolState{};
      if (!tool) return 0;
      tool->window = tagOf<WindowHandle *>(tags, kTagWindow);
      tool->output = tagOf<TVD_Output *>(tags, kTagOutput);
      return reinterpret_cast<uintptr_t>(tool);
    }
    case kToolLeave: {
      auto *tool = tagOf<ToolState *>(tags, kTagToolState);
      // A drag the host cut short by the change of tool ends with it.
      if (tool && tool->state != kIdle) toolAbort(app, *tool);
      delete tool;
      return 1;
    }
    case kToolDraw: return 1;
    case kToolMessage:
      return toolMessage(app, instance, tagOf<ToolState *>(tags, kTagToolState),
                         tagOf<const WinMsg *>(tags, kTagMessage));
    default: return event > kToolMessage && event <= kToolLastQuiet ? 1 : 0;
  }
}

uintptr_t info_BORDER(apphandle app, Object *, const TagItem *tags) {
  BorderInstance *instance = instanceOf(tags);
  if (!instance || !instance->moduleapp) return 0;
  const char *message = TV_GetString(instance->moduleapp, kStringTable, kInfoMessage);
  const char *buttons = TV_GetString(instance->moduleapp, kStringTable, kInfoButtons);
  if (!message || !buttons) return 0;
  // The text is the message itself, never a format of the alert's.
  TV_AlertRequester(app, tagOf<WindowHandle *>(tags, kTagParentWindow), kInfoAlert, "%s", buttons, message);
  return 1;
}

uintptr_t resize_BORDER(apphandle app, Object *object, const TagItem *tags) {
  const auto *view = tagOf<const TM2D *>(tags, kTagTM2D);
  const auto *pick = tagOf<const CBBox *>(tags, kTagBox);
  const auto *point = tagOf<const COORD *>(tags, kTagPoint);
  const auto *message = tagOf<const WinMsg *>(tags, kTagData);
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  BorderInstance *instance = instanceOf(tags);
  if (!object || !view || !pick || !point || !message || !output || !instance) return 0;
  auto *r = new (std::nothrow) ResizeState{};
  if (!r) return 0;
  r->app = app;
  r->instance = instance;
  r->object = object;
  r->output = output;
  r->window = message->window;
  int16_t fixedCentre = 0;
  TVO_GetObjectAttr(app, object, kAttrCoordBox, r->box, kAttrFixedCentre, &fixedCentre, kAttrCentre, r->centre,
                    kAttrAngles, r->angles, kAttrId, &r->id, TAG_END);
  TM2D *turned = TV_CloneTM2D(view);
  if (!turned) {
    delete r;
    return 0;
  }
  TV_RotateTM2D(turned, r->angles[0], 1000, r->angles[1], 1000, r->centre[0], r->centre[1]);
  const HandleRow *hit = nullptr;
  for (const HandleRow &row : kHandles) {
    COORD moving[2], fixed[2];
    handlePoints(row.edges, r->box, moving, fixed);
    if (!HandleInRange(turned, pick, moving[0], moving[1])) continue;
    hit = &row;
    break;
  }
  TV_FreeTM2D(turned);
  if (!hit) {
    delete r;
    return 0;
  }
  r->edges = hit->edges;
  r->pointer = hit->pointer;
  handlePoints(r->edges, r->box, r->moving, r->fixed);
  r->moved[0] = r->moving[0];
  r->moved[1] = r->moving[1];
  r->state = kIdle;
  r->countdown = kCountdown;
  r->start[0] = r->current[0] = point[0];
  r->start[1] = r->current[1] = point[1];
  r->mode = static_cast<uint16_t>(TVModule_Tag(tags, kTagMode, 0));
  TV_SetWindowAttr(r->window, WINATTR_Dragging, 0, TAG_END);
  r->palette = showDragPalette(instance);
  update_msys(app, object, instance);
  if (!TVO_InstallWindowCallback(app, Rresize_border, r)) {
    delete r;
    return 0;
  }
  return 1;
}

uintptr_t winmsg_BORDER(apphandle app, Object *object, const TagItem *tags) {
  const auto *message = tagOf<const WinMsg *>(tags, kTagData);
  if (!message) return 0;
  const KeyRow *rows = message->type == WINMSG_SYSKEY ? bordersyskey_func
                       : message->type == WINMSG_KEY  ? borderkey_func
                                                      : nullptr;
  const KeyRow *row = rows ? findKey(rows, *message) : nullptr;
  if (!row) return 0;
  row->handler(app, object);
  return 1;
}

}  // namespace talvenor::borders
