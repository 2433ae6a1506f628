// The object tool (tool modes 1 and 8): clicks select, shift-clicks
// toggle, drags move, duplicate, resize several objects by one handle or
// select by a rectangle or a lasso; its keys. It changes documents only
// through the command lines it issues.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kPointerArrow = 1, kPointerMove = 7, kPointerCopy = 9;
constexpr uint16_t kPointerResizeAcross = 11, kPointerResizeDown = 10, kPointerResizeRising = 13,
                   kPointerResizeFalling = 12;
constexpr int32_t kModeSelectDrag = 104, kModeMoveDrag = 105, kModeResizeDrag = 119;
constexpr uint16_t kEditPalettePage = 3017, kMoveIcon = 179, kSelectIcon = 181;
constexpr int32_t kMenuBar = 2000;
// rowFor keeps these three bits of a message's qualifiers before comparing, so other bits that
// come along with a key don't stop a row from matching.
constexpr uint16_t kQualifierMask = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
// Both are half widths in window pixels for boxAround: a press at (100, 50) looks for handles over
// 96 to 104 across and 46 to 54 down, and for objects over 98 to 102 and 48 to 52. Handles get the
// wider reach.
constexpr int32_t kHandleSlop = 4, kHitSlop = 2;
constexpr uint16_t kSolidLine = 0xFFFF;

bool alt(uint16_t qualifiers) { return qualifiers & QUAL_OPTION; }
bool shift(uint16_t qualifiers) { return qualifiers & QUAL_SHIFT; }
bool control(uint16_t qualifiers) { return qualifiers & QUAL_CONTROL; }

// VLM_ObjectSelected asks this before the deselect and tab commands run, so these commands do
// nothing while another tool is in use.
bool isObjectTool(int32_t mode) {
  return mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO;
}

// The box of `slop` pixels each way around a window pixel, in layout
// space.
CBBox boxAround(DWindow *window, int32_t x, int32_t y, int32_t slop) {
  COORD a[2] = {}, b[2] = {};
  drag::toLayout(window, x - slop, y - slop, a);
  drag::toLayout(window, x + slop, y + slop, b);
  // The two corners are sorted on each axis, so the box has left <= right and top <= bottom
  // whichever way the pixel mapping runs. centreUnder and the RANGE words of the selection
  // commands count on that order.
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
}

// The frontmost object under the box on the window's page (the backmost
// with `backmost`), or NULL.
Object *objectUnder(DWindow *window, const CBBox &box, bool backmost) {
  void *page = window->currentpage;
  TVD_Output *output = gd->measuringoutput;
  // Without a page, a measuring output or a tile output that could be begun, the answer is that
  // nothing was hit, and the callers then treat the click as one on an empty place. From here on
  // the tile output is open, and the end call below has to be reached.
  if (!page || !output || !TVD_BeginTileOutputA(output, nullptr)) return nullptr;
  Document *document = window->document;
  // While the document has a current container the search is given that container as its starting
  // node, otherwise the page itself.
  void *node = document && document->currentcontainer ? static_cast<void *>(document->currentcontainer) : page;
  Object *found = nullptr;
  // The error state is noted before the search, so that an error raised by the probing can be
  // wiped afterwards while one that was already pending is left for whoever should report it.
  const bool clean = TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) == 0;
  recursive_inrange(page, node, &found, &box, output, backmost ? 0 : 1);
  TVD_EndTileOutput(output);
  if (clean) SetError(vlmApp, 0, 0, nullptr);
  return found;
}

// With an empty selection the box stays as VLM_ClearCBBox left it. startRotateDrag tests for that
// by looking for left beyond right or top beyond bottom, so don't replace the clearing by plain
// zeros.
CBBox selectionBox(Document *document) {
  CBBox box{};
  VLM_ClearCBBox(&box);
  VLM_OBListCoordBBox(document->selection, &box);
  return box;
}

// ------------------------------------------------------------ move drag

// The drags keep their points in the window's drag fields: the start, the
// current point and the selection box; the move's DRAGDELAY countdown is
// the dash word, which only the rectangle and the lasso draw with.
COORD *startPoint(DWindow *window) { return window->workpoints[0]; }
COORD *currentPoint(DWindow *window) { return window->workpoints[1]; }
// Points 2 and 3 hold the selection box as it was when a move or rotation started. It isn't
// changed during the drag: the moved box is worked out anew from it at each step, so rounding and
// snapping don't add up.
CBBox windowBox(const DWindow *window) {
  return {window->workpoints[2][0], window->workpoints[2][1], window->workpoints[3][0], window->workpoints[3][1]};
}
void setWindowBox(DWindow *window, const CBBox &box) {
  window->workpoints[2][0] = box.left;
  window->workpoints[2][1] = box.top;
  window->workpoints[3][0] = box.right;
  window->workpoints[3][1] = box.bottom;
}
// While this is not zero a move is drawn as a plain rectangle; at zero the drawing changes to the
// selection's outlines. The same word holds the dash pattern in the rectangle and lasso drags, so
// its meaning depends on which drag is running.
uint16_t moveCountdown(const DWindow *window) { return static_cast<uint16_t>(window->marqueepattern); }

// Two 32-bit coordinates can lie further apart than 32 bits can express, so the difference is
// taken in 64 bits and saturate brings it back into a COORD.
COORD offsetX(DWindow *window) { return saturate(int64_t{currentPoint(window)[0]} - startPoint(window)[0]); }
COORD offsetY(DWindow *window) { return saturate(int64_t{currentPoint(window)[1]} - startPoint(window)[1]); }

void setEditPalette(uint16_t icon) { set_editpalette(kEditPalettePage, icon, nullptr, nullptr); }

// A constrained move: along an axis while the other displacement is below
// half of it, else at 45 degrees.
void constrainMove(DWindow *window) {
  // The longer displacement is kept and the shorter one is made to fit. With (10, -100), 10 is
  // below 50 and the move becomes (0, -100). With (60, -100), neither half test holds, so the move
  // becomes (100, -100). The sign of the adjusted axis is its own, so the point stays in the
  // quarter where the mouse is.
  COORD *start = startPoint(window), *current = currentPoint(window);
  const int64_t dx = int64_t{current[0]} - start[0], dy = int64_t{current[1]} - start[1];
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  if (ax < ay / 2) {
    current[0] = start[0];
  } else if (ay < ax / 2) {
    current[1] = start[1];
  } else if (ax < ay) {
    current[0] = saturate(start[0] + (dx < 0 ? -ay : ay));
  } else {
    current[1] = saturate(start[1] + (dy < 0 ? -ax : ax));
  }
}

// Out of a refresh, the pixels of a layout box are damaged (see
// drag::damagePixels).
void damageBox(DWindow *window, const CBBox &box) {
  int32_t a[2] = {}, b[2] = {};
  drag::toPixels(window, box.left, box.top, a);
  drag::toPixels(window, box.right, box.bottom, b);
  drag::damagePixels(window, a[0], a[1], b[0], b[1]);
}

}  // namespace

// With a flag this damages the pixels the feedback covers; with zero it draws the feedback, as the
// refresh message does. Nothing happens until the drag state is dragging, so a press that hasn't
// passed the threshold leaves no mark.
void drawdragobject(DWindow *window, int16_t flag) {
  if (!window || window->dragstate != drag::kDragDragging) return;
  const CBBox moved = objects::movedBy(windowBox(window), offsetX(window), offsetY(window));
  // One box serves for the rectangle and for the outlines, so the damage doesn't depend on whether
  // the countdown ran out between two steps.
  if (flag) return damageBox(window, moved);
  if (moveCountdown(window)) return drag::xorRectangle(window, moved, kSolidLine, false);
  xorSelectionOutline(window, offsetX(window), offsetY(window), nullptr, nullptr, false);
}

// The old place is damaged before the current point changes and the new place after it has its
// final value. Both calls work from the window's fields, so a change to the current point outside
// this pair would leave old feedback on the screen.
void dragobject_mm(DWindow *window, int16_t x, int16_t y, uint16_t qualifiers) {
  drawdragobject(window, 1);
  drag::toLayout(window, x, y, currentPoint(window));
  if (drag::passThreshold(window, window->draganchor, currentPoint(window))) setEditPalette(kMoveIcon);
  VLM_SetMouse(window, alt(qualifiers) ? kPointerCopy : kPointerMove, x, y);
  // The constraint comes before the snap, so the box offered to the snap is the one at the
  // constrained place.
  if (shift(qualifiers)) constrainMove(window);
  CBBox moved = objects::movedBy(windowBox(window), offsetX(window), offsetY(window));
  COORD snap[2] = {0, 0};
  VLM_SnapBBox(window, &moved, snap);
  // The snap's correction is subtracted from the current point, not from the box. If the offset
  // was 30 and the snap gives 2, the offset becomes 28, and endMove later sends exactly that 28.
  currentPoint(window)[0] = saturate(int64_t{currentPoint(window)[0]} - snap[0]);
  currentPoint(window)[1] = saturate(int64_t{currentPoint(window)[1]} - snap[1]);
  VLM_OnScreen(window, currentPoint(window)[0], currentPoint(window)[1]);
  drawdragobject(window, 1);
}

namespace {

// The tick of a move or resize drag: the countdown runs while pressed, and
// the pointer follows it.
void dragTick(DWindow *window, const WinMsg *message, uint16_t &countdown, uint16_t pointer) {
  // countDown answers true at the tick where the pointer has to change, and this change is made
  // wherever the mouse is. The code below then sets the pointer again on ticks inside the view.
  if (drag::countDown(window, countdown)) VLM_SetMouse(window, pointer, message->x, message->y);
  if (!drag::inView(window, message) || !(window->flags & DWFLAG_POINTER)) return;
  // The arrow stays as long as the button is merely pressed and the delay runs. Starting to drag
  // or reaching zero is each enough to show the drag's own pointer.
  const bool waiting = window->dragstate == drag::kDragPressed && countdown;
  VLM_SetMouse(window, waiting ? kPointerArrow : pointer, message->x, message->y);
}

// The feedback is damaged and the drag state read before drag::end, as both need the state to be
// dragging still. The offsets are read again afterwards for the command, which relies on drag::end
// leaving the work points alone. A drag that returns to its start issues no command.
void endMove(DWindow *window, const WinMsg *message) {
  drawdragobject(window, 1);
  const bool moved = window->dragstate == drag::kDragDragging && (offsetX(window) || offsetY(window));
  drag::end(window);
  if (!moved) return;
  CommandLine(alt(message->qualifiers) ? "DUPLICATE" : "MOVE")
      .word("OFFSET")
      .across(offsetX(window))
      .down(offsetY(window))
      .word("NOSNAP")
      .run();
  refresh_interface();
}

}  // namespace

int32_t Rdrag_objectoutline(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawdragobject(window, 0);
      VLM_SetMouse(window, kPointerMove, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    // Qualifier changes run the same step as a mouse move, so pressing shift or option takes
    // effect at once with the mouse standing still.
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: dragobject_mm(window, message->x, message->y, message->qualifiers); break;
    case WINMSG_TICK:
      // With the mouse held still outside the view no move messages are needed: the tick repeats
      // the step at the message's position, and so VLM_OnScreen is called again at each such tick.
      if (!drag::inView(window, message)) dragobject_mm(window, message->x, message->y, message->qualifiers);
      {
        // The countdown lives in a field that is read through moveCountdown, while dragTick needs
        // a 16-bit variable it can change, so the value is copied out and stored back.
        uint16_t countdown = moveCountdown(window);
        dragTick(window, message, countdown, kPointerMove);
        window->marqueepattern = countdown;
      }
      break;
    case WINMSG_BUTTONUP: endMove(window, message); break;
    // A second button press or an abort gives up the move: the feedback is damaged while the state
    // still says dragging, and no command is issued.
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      drawdragobject(window, 1);
      drag::end(window);
      break;
    default: break;
  }
  return 0;
}

namespace {

void startMove(DWindow *window) {
  setWindowBox(window, selectionBox(window->document));
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(window->document->selection, &cursor);
  // A single selected line starts with the countdown at zero, so it is drawn as an outline from
  // the first step. Other selections show the rectangle until gd->dragdelay has run down.
  const bool oneLine = first && first->kind == KIND_LINE && VLM_OBListCount(window->document->selection) == 1;
  window->marqueepattern = oneLine ? 0 : gd->dragdelay;
  // The box and the countdown have to be in place before the drag begins, since its handler reads
  // them. The start point, press pixel and pressed state were set by the click.
  drag::begin(window, kModeMoveDrag, Rdrag_objectoutline, nullptr);
}

// ------------------------------------------------------- selection drags

// The lasso's elements as SelectObject's LASSO reads them: a 16-bit type
// (1 move, 2 line), 16 bits of padding, then x and y.
struct LassoElement {
  uint16_t type, pad;
  COORD x, y;
};
// Two 16-bit fields and two 32-bit coordinates give 2 + 2 + 4 + 4 = 12 bytes. The build stops here
// if padding or a wider COORD would change the record's layout.
static_assert(sizeof(LassoElement) == 12);

// A lasso of millions of points would be a command no one could read
// back: the path stops growing here and the drag ends without a command.
constexpr size_t kMostLassoPoints = 1u << 20;

// startSelectionDrag allocates the path and hands it to the drag as its data; endLasso deletes it.
// Between the two, the drag owns it.
struct LassoPath {
  std::vector<LassoElement> elements;
};

// The rectangle and the lasso keep the dash pattern and phase in the
// window's marquee fields, their start and current point as the move does.
uint16_t antsPattern(const DWindow *window) { return static_cast<uint16_t>(window->marqueepattern); }

void drawSelectRect(DWindow *window, uint16_t pattern, int16_t flag) {
  if (window->dragstate != drag::kDragDragging) return;
  const COORD *a = startPoint(window), *b = currentPoint(window);
  // The corners go in as dragged, so the first may lie right of or below the second. The command
  // in endSelectRect needs them in order and sorts them there.
  drag::xorRectangle(window, {a[0], a[1], b[0], b[1]}, pattern, flag);
}

void drawLassoPath(DWindow *window, const LassoPath *lasso, uint16_t pattern, int16_t flag) {
  // A single point has no line to draw, so the path becomes visible from its second point.
  if (window->dragstate != drag::kDragDragging || !lasso || lasso->elements.size() < 2) return;
  std::vector<int32_t> pixels;
  // The points are kept in layout space and turned into pixels at each drawing, which keeps the
  // path in its place when the view has changed since they were added. Each point takes two
  // integers.
  pixels.reserve(lasso->elements.size() * 2);
  for (const LassoElement &element : lasso->elements) {
    int32_t pixel[2] = {};
    drag::toPixels(window, element.x, element.y, pixel);
    pixels.insert(pixels.end(), pixel, pixel + 2);
  }
  drag::xorPolyline(window, pixels.data(), lasso->elements.size(), pattern, flag);
}

const char *combination(uint16_t qualifiers) {
  // This test has to come first: with both keys down, the two tests below would be true as well
  // and REMOVE would not be reached.
  if (shift(qualifiers) && control(qualifiers)) return "REMOVE";
  if (shift(qualifiers)) return "TOGGLE";
  if (control(qualifiers)) return "ADD";
  return "REPLACE";
}

// The first move makes the drag visible (no threshold) and shows the
// selection page of the edit palette.
void firstMove(DWindow *window) {
  if (window->dragstate == drag::kDragDragging) return;
  window->dragstate = drag::kDragDragging;
  setEditPalette(kSelectIcon);
}

void moveSelectRect(DWindow *window, const WinMsg *message) {
  // On the first move this call does nothing, because the state is still pressed; firstMove then
  // switches it to dragging, and the call at the end damages the new rectangle. On later moves the
  // two calls cover the old and the new rectangle.
  drawSelectRect(window, antsPattern(window), 1);
  VLM_SetMouse(window, kPointerArrow, message->x, message->y);
  firstMove(window);
  drag::toLayout(window, message->x, message->y, currentPoint(window));
  VLM_OnScreen(window, currentPoint(window)[0], currentPoint(window)[1]);
  drawSelectRect(window, antsPattern(window), 1);
}

// There is no test for a drag here: a click that didn't move still has the current point equal to
// the start and sends a range of no size. After a drag from (300, 200) to (100, 250) the range is
// 100, 200, 300, 250.
void endSelectRect(DWindow *window, const WinMsg *message) {
  drawSelectRect(window, antsPattern(window), 1);
  drag::end(window);
  const COORD *a = startPoint(window), *b = currentPoint(window);
  CommandLine("SELECTOBJECT")
      .word("RANGE")
      .across(std::min(a[0], b[0]))
      .down(std::min(a[1], b[1]))
      .across(std::max(a[0], b[0]))
      .down(std::max(a[1], b[1]))
      .word("EVERY")
      .word(combination(message->qualifiers))
      .run();
  refresh_interface();
}

}  // namespace

void drawdragselect(DWindow *window, int16_t flag) {
  if (window) drawSelectRect(window, antsPattern(window), flag);
}

int32_t Rdrag_objectselect(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawdragselect(window, 0);
      VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE: moveSelectRect(window, message); break;
    case WINMSG_TICK:
      // Outside the view the tick acts as a move and leaves the dashes as they are; inside it, the
      // tick lets them march.
      if (!drag::inView(window, message)) {
        moveSelectRect(window, message);
        break;
      }
      // drag::march steps the dashes and hands back the pattern. The flag makes this a damage
      // call, and the refresh that follows draws with the pattern kept in the window.
      drawSelectRect(window, drag::march(window), 1);
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      break;
    case WINMSG_BUTTONUP: endSelectRect(window, message); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      drawdragselect(window, 1);
      drag::end(window);
      break;
    default: break;
  }
  return 0;
}

namespace {

// The cast holds only while the window's drag data is a lasso or null. During a multiple resize
// the same field belongs to a ResizeDrag, so drawdraglasso must not be called then.
LassoPath *lassoOf(DWindow *window) { return static_cast<LassoPath *>(window->dragdata); }

// Ends the lasso drag and frees its path; the path goes before the hook,
// which forgets the drag data.
void endLasso(DWindow *window, LassoPath *lasso) {
  // The damage call needs the points and the dragging state, so it precedes both of the others.
  // The caller's pointer is dead when this returns.
  drawLassoPath(window, lasso, antsPattern(window), 1);
  drag::end(window);
  delete lasso;
}

// One more point of the lasso: false when the path cannot grow.
bool appendLassoPoint(LassoPath &lasso, const COORD point[2]) {
  if (lasso.elements.size() >= kMostLassoPoints) return false;
  // Growing the vector can throw. The exception is caught here and turned into a false answer, so
  // it doesn't pass up through the message handler, and moveLasso can end the drag in order. A
  // failed push_back leaves the earlier points as they were.
  try {
    // The first element is a move to its point and the later ones are lines, so a path starts with
    // one type 1 followed by type 2 elements.
    lasso.elements.push_back({static_cast<uint16_t>(lasso.elements.empty() ? 1 : 2), 0, point[0], point[1]});
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Out of a refresh the feedback is only damaged, and the refresh draws the
// path as it then stands. Erasing the path and drawing it again with the
// same dashes changes the pixels of the new segment alone, so only those
// are damaged: a step of a lasso of thousands of points costs what a step
// of a short one does, where damaging the whole path made a drag's time
// grow with the square of its points.
void damageNewSegment(DWindow *window, const LassoPath &lasso) {
  // The new point must already be in the path: the segment runs from the last but one element to
  // the last. After the first point there is no segment yet.
  if (window->dragstate != drag::kDragDragging || lasso.elements.size() < 2) return;
  const LassoElement &from = lasso.elements[lasso.elements.size() - 2], &to = lasso.elements.back();
  int32_t pixels[4] = {};
  drag::toPixels(window, from.x, from.y, pixels);
  drag::toPixels(window, to.x, to.y, pixels + 2);
  drag::xorPolyline(window, pixels, 2, antsPattern(window), true);
}

void moveLasso(DWindow *window, LassoPath *lasso, const WinMsg *message) {
  VLM_SetMouse(window, kPointerArrow, message->x, message->y);
  firstMove(window);
  drag::toLayout(window, message->x, message->y, currentPoint(window));
  VLM_OnScreen(window, currentPoint(window)[0], currentPoint(window)[1]);
  // endLasso deletes the path, so nothing may touch it after this branch. The selection stays as
  // it was, since no command is issued.
  if (!appendLassoPoint(*lasso, currentPoint(window))) {
    endLasso(window, lasso);
    return;
  }
  // The start follows the newest point. releaseLasso uses it for a path of fewer than two points:
  // that is the press point if the mouse didn't move, or the one point recorded.
  startPoint(window)[0] = currentPoint(window)[0];
  startPoint(window)[1] = currentPoint(window)[1];
  damageNewSegment(window, *lasso);
}

// The command is put together first because endLasso deletes the elements it reads, and it runs
// last so that the drag is over before the document changes. Three points give MOVETO, LINETO,
// LINETO, each followed by its x and y.
void releaseLasso(DWindow *window, LassoPath *lasso, const WinMsg *message) {
  CommandLine command("SELECTOBJECT");
  command.word("EVERY").word(combination(message->qualifiers));
  if (lasso->elements.size() > 1) {
    command.word("LASSO");
    for (const LassoElement &element : lasso->elements)
      command.word(element.type == 1 ? "MOVETO" : "LINETO").across(element.x).down(element.y);
  } else {
    command.word("AT").across(startPoint(window)[0]).down(startPoint(window)[1]);
  }
  endLasso(window, lasso);
  command.run();
  refresh_interface();
}

}  // namespace

void drawdraglasso(DWindow *window, int16_t flag) {
  if (window) drawLassoPath(window, lassoOf(window), antsPattern(window), flag);
}

int32_t Rdrag_objectlasso(DWindow *window, WinMsg *message, void *data) {
  auto *lasso = static_cast<LassoPath *>(data);
  if (!window || !message || !lasso || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawLassoPath(window, lasso, antsPattern(window), 0);
      VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE: moveLasso(window, lasso, message); break;
    case WINMSG_TICK:
      // moveLasso may have ended the drag and freed the path, so the tick leaves right after it
      // and doesn't go on to the drawing below.
      if (!drag::inView(window, message)) {
        moveLasso(window, lasso, message);
        break;
      }
      drawLassoPath(window, lasso, drag::march(window), 1);
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      break;
    case WINMSG_BUTTONUP: releaseLasso(window, lasso, message); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endLasso(window, lasso); break;
    default: break;
  }
  return 0;
}

namespace {

void startSelectionDrag(DWindow *window) {
  drag::startAnts(window);
  // Making both points equal lets a release without movement stand for a click at the press point,
  // in the rectangle and in the lasso alike.
  currentPoint(window)[0] = startPoint(window)[0];
  currentPoint(window)[1] = startPoint(window)[1];
  window->dragstate = drag::kDragPressed;
  if (window->toolmode != TOOL_LASSO) {
    drag::begin(window, kModeSelectDrag, Rdrag_objectselect, nullptr);
    return;
  }
  // The path starts empty: the press point isn't recorded, and the first element comes from the
  // first move. If the memory can't be had, no drag begins.
  auto *lasso = new (std::nothrow) LassoPath;
  if (lasso) drag::begin(window, kModeSelectDrag, Rdrag_objectlasso, lasso);
}

// ------------------------------------------------------- multiple resize

// A resize of several objects by a handle of one of them: the grabbed
// object answers the anchor and the handle's old point in its own space.
struct ResizeDrag {
  // The points live in two spaces. click and current are layout points, while anchor, oldpoint and
  // newpoint are in the grabbed object's own space, where the scale is worked out. object is a
  // borrowed pointer and has to stay valid until endResize. countdown is this drag's own and
  // doesn't use the window's dash word. startResize creates the record and endResize deletes it.
  WindowHandle *window;
  DrawHandle *draw;
  int16_t state;
  TVD_Output *output;
  Object *object;
  uint16_t handle;
  uint16_t pointer;
  uint16_t countdown;
  COORD click[2];
  COORD current[2];
  COORD anchor[2];
  COORD oldpoint[2];
  COORD newpoint[2];
  CBBox box;
  int16_t constrain;
  int32_t clickpixel[2];
};

// A handle is a set of edges: 1 top, 2 right, 4 bottom and 8 left, as resizeMove applies them. The
// corners are the sums of two neighbours, such as 3 for top right and 12 for bottom left.
bool isCorner(uint16_t handle) { return handle == 3 || handle == 6 || handle == 9 || handle == 12; }

// The proportional point along one axis from the other's change; the point
// stays where the grabbed handle shares the anchor's line.
COORD proportional(COORD anchor, COORD old, COORD otherAnchor, COORD otherOld, COORD otherNew) {
  // With both anchors at 0, an old point at 100 and the other axis going from 50 to 75, the result
  // is 100 * 75 / 50 = 150. The product is taken before the division; dividing first would give 75
  // / 50 = 1 and lose the change.
  const int64_t span = int64_t{otherOld} - otherAnchor;
  if (span == 0) return old;
  return saturate(anchor + (int64_t{old} - anchor) * (int64_t{otherNew} - otherAnchor) / span);
}

void keepProportions(ResizeDrag &r) {
  const int64_t dx = std::llabs(int64_t{r.newpoint[0]} - r.anchor[0]);
  const int64_t dy = std::llabs(int64_t{r.newpoint[1]} - r.anchor[1]);
  // The axis on which the new point lies further from the anchor leads and the other is derived
  // from it. With the anchor at (0, 0), the old point (200, 100) and the new one (150, 120), x
  // leads and y becomes 100 * 150 / 200 = 75.
  if (dx < dy)
    r.newpoint[0] = proportional(r.anchor[0], r.oldpoint[0], r.anchor[1], r.oldpoint[1], r.newpoint[1]);
  else
    r.newpoint[1] = proportional(r.anchor[1], r.oldpoint[1], r.anchor[0], r.oldpoint[0], r.newpoint[0]);
}

// The factor in thousandths of one axis: 1,000 where the handle shares the
// anchor's line.
int32_t ratio(COORD anchor, COORD old, COORD now) {
  // An anchor at 100 with the handle going from 300 to 400 gives 300 * 1000 / 200 = 1500. A handle
  // pulled across the anchor gives a negative factor. The clamp at a million either way matters to
  // resizeShape, which multiplies by 1,000 again: the largest result, 1,000,000,000, still fits 32
  // bits.
  const int64_t span = int64_t{old} - anchor;
  if (span == 0) return 1000;
  return static_cast<int32_t>(std::clamp<int64_t>((int64_t{now} - anchor) * 1000 / span, -1000000, 1000000));
}

// The outlines are scaled about the anchor in the grabbed object's turned
// frame.
void resizeShape(TVD_Output *output, const void *data) {
  const auto &r = *static_cast<const ResizeDrag *>(data);
  const Object &object = *r.object;
  // The order of the five calls matters. The first and last turn into the object's frame and back
  // out of it about the object's centre, and the two translations keep the anchor in place while
  // the scale works. A factor of 1500 from ratio is passed to the scale as 1,500,000.
  TVD_RotateAbout(output, object.angle1, object.angle2, object.centerx, object.centery);
  TVD_Translate(output, r.anchor[0], r.anchor[1]);
  TVD_LScale(output, ratio(r.anchor[0], r.oldpoint[0], r.newpoint[0]) * 1000,
             ratio(r.anchor[1], r.oldpoint[1], r.newpoint[1]) * 1000);
  TVD_Translate(output, -r.anchor[0], -r.anchor[1]);
  TVD_RotateAbout(output, -object.angle1, -object.angle2, object.centerx, object.centery);
}

}  // namespace

// The outlines are scaled about the anchor: they stay inside the box of
// the selection and the resized box.
void resizemultiple(void *record, DWindow *window, int16_t flag) {
  auto *r = static_cast<ResizeDrag *>(record);
  if (!r || !window || window->dragstate != drag::kDragDragging) return;
  if (flag) {
    CBBox around = selectionBox(window->document);
    // The two corners are added as single points because the box can be inside out once a handle
    // has been pulled past the opposite edge; the surrounding box still covers it.
    VLM_AddCPointCBBox(&around, r->box.left, r->box.top);
    VLM_AddCPointCBBox(&around, r->box.right, r->box.bottom);
    return damageBox(window, around);
  }
  if (r->countdown) return drag::xorRectangle(window, r->box, kSolidLine, false);
  xorSelectionOutline(window, 0, 0, resizeShape, r, false);
}

namespace {

void resizeMove(DWindow *window, ResizeDrag &r, const WinMsg *message) {
  // The box damaged here is the one the last step left; the call at the end damages the new one.
  // The fields in between may be changed only between these two calls.
  resizemultiple(&r, window, 1);
  drag::toLayout(window, message->x, message->y, r.current);
  VLM_SnapPoint(window, r.current);
  if (drag::passThreshold(window, r.clickpixel, r.current)) VLM_SetMouse(window, r.pointer, message->x, message->y);
  r.state = static_cast<int16_t>(window->dragstate);
  VLM_OnScreen(window, r.current[0], r.current[1]);
  // The snapped mouse point is in layout space, and the inverse of the object's map takes it into
  // the space where the anchor and the handle's old point were given. Without a map newpoint keeps
  // its earlier value.
  if (TM2D *map = VLM_CreateObjectTM2D(r.object)) {
    TV_InverseApplyTM2D(map, &r.newpoint[0], &r.newpoint[1], r.current[0], r.current[1]);
    TV_FreeTM2D(map);
  }
  // Shift reverses the selection's setting: proportions are kept for a constrained selection
  // without shift and for an unconstrained one with it. Side handles change one axis and are left
  // out.
  if ((r.constrain != 0) != shift(message->qualifiers) && isCorner(r.handle)) keepProportions(r);
  // The handle's bits pick the edges that follow the mouse. Handle 6 is 2 + 4 and moves the right
  // and bottom edges, while the other two stay.
  if (r.handle & 1) r.box.top = r.newpoint[1];
  if (r.handle & 2) r.box.right = r.newpoint[0];
  if (r.handle & 4) r.box.bottom = r.newpoint[1];
  if (r.handle & 8) r.box.left = r.newpoint[0];
  resizemultiple(&r, window, 1);
}

void endResize(DWindow *window, ResizeDrag *r, const WinMsg *message) {
  resizemultiple(r, window, 1);
  // This is read before drag::end, which closes the drag. A release without a drag, a second press
  // and an abort all end up without a command.
  const bool dragged = window->dragstate == drag::kDragDragging;
  drag::end(window);
  if (message->type == WINMSG_BUTTONUP && dragged) {
    CommandLine("SCALEOBJECT")
        .word("ABOUT")
        .across(r->anchor[0])
        .down(r->anchor[1])
        .word("OLDPOINT")
        .across(r->oldpoint[0])
        .down(r->oldpoint[1])
        .word("NEWPOINT")
        .across(r->newpoint[0])
        .down(r->newpoint[1])
        .run();
    RefreshFlags |= REFRESH_EDITPALETTE;
    refresh_interface();
  }
  // This also runs when the drag was given up, so the edit palette is marked for redrawing on
  // either path. The record is freed last, after its points have gone into the command.
  RefreshFlags |= REFRESH_EDITPALETTE;
  delete r;
}

}  // namespace

int32_t Rresize_multiple(DWindow *window, WinMsg *message, void *data) {
  auto *r = static_cast<ResizeDrag *>(data);
  if (!window || !message || !r || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH: resizemultiple(r, window, 0); break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: resizeMove(window, *r, message); break;
    case WINMSG_TICK:
      // resizeMove doesn't free the record, so the countdown and pointer can still be handled
      // after it, unlike in the lasso's tick.
      if (!drag::inView(window, message)) resizeMove(window, *r, message);
      dragTick(window, message, r->countdown, r->pointer);
      break;
    case WINMSG_BUTTONUP:
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endResize(window, r, message); break;
    default: break;
  }
  return 0;
}

namespace {

// The handle's unturned pointer: across for the side handles, down for the
// top and bottom, the diagonals for the corners.
uint16_t basePointer(uint16_t handle) {
  // With the edge bits, 3 (top right) and 12 (bottom left) lie on the rising diagonal, and 6
  // (bottom right) and 9 (top left) on the falling one. Opposite handles share a pointer.
  switch (handle) {
    case 1:
    case 4: return kPointerResizeDown;
    case 3:
    case 12: return kPointerResizeRising;
    case 6:
    case 9: return kPointerResizeFalling;
    default: return kPointerResizeAcross;
  }
}

int32_t normalAngle(int32_t angle) {
  // The remainder of a negative number is negative or zero in C++, hence the added turn: -90,000
  // thousandths of a degree becomes 270,000. The result runs from 0 to just below a full turn.
  const int32_t wrapped = angle % ANGLE_TURN;
  return wrapped < 0 ? wrapped + ANGLE_TURN : wrapped;
}

bool startResize(DWindow *window, Object *object, uint16_t handle, const CBBox &answer, const WinMsg *message,
                 const COORD start[2], bool constrain) {
  // On failure nothing has been started, and grabHandle goes on to the next object.
  auto *r = new (std::nothrow) ResizeDrag{};
  if (!r) return false;
  r->window = window->window;
  r->draw = window->draw;
  r->output = window->output;
  r->object = object;
  r->handle = handle;
  r->pointer = VLM_GetRotatedResizePointer(object, basePointer(handle));
  r->countdown = gd->dragdelay;
  std::copy(start, start + 2, r->click);
  std::copy(start, start + 2, r->current);
  // The box that went to the object with the grab event comes back as two points: left and top are
  // the anchor, right and bottom the handle's old position. Starting newpoint at the old point
  // makes both factors 1,000 until the first move.
  r->anchor[0] = answer.left;
  r->anchor[1] = answer.top;
  r->oldpoint[0] = r->newpoint[0] = answer.right;
  r->oldpoint[1] = r->newpoint[1] = answer.bottom;
  r->box = selectionBox(window->document);
  r->constrain = constrain ? 1 : 0;
  r->clickpixel[0] = message->x;
  r->clickpixel[1] = message->y;
  // From here on the drag holds the record, and endResize frees it.
  drag::begin(window, kModeResizeDrag, Rresize_multiple, r);
  return true;
}

// A selected object on the window's page offered the click first: 1 when
// it ran its own resize, 0 when it did not, -1 when a multiple resize
// began.
enum class Grab { None, OwnResize, MultipleResize };

// The walk goes over a copy of the selection, so it doesn't depend on the document's list staying
// unchanged while objects handle events. The copy is freed after the loop, which is why the loop
// ends through grab and not by returning.
Grab grabHandle(DWindow *window, const WinMsg *message, const COORD start[2]) {
  List *copy = VLM_CloneSelection(window->document, 0);
  if (!copy) return Grab::None;
  const CBBox handleBox = boxAround(window, message->x, message->y, kHandleSlop);
  bool constrain = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(copy, &cursor); object; object = VLM_NextObject(&cursor))
    if (object->flags & OBFLAG_CONSTRAINED) {
      // One constrained object is enough to make the whole resize proportional.
      constrain = true;
      break;
    }
  Grab grab = Grab::None;
  const bool single = VLM_OBListCount(copy) == 1;
  cursor = nullptr;
  for (Object *object = VLM_FirstObject(copy, &cursor); object && grab == Grab::None;
       object = VLM_NextObject(&cursor)) {
    if (!VLM_ObjectOnSpread(window->currentpage, object)) continue;
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    // Each object gets its own copy, because the grab event overwrites the box with its answer and
    // the next object must see the original one.
    CBBox box = handleBox;
    // A single object is sent the resize event and may carry out the whole resize itself. With
    // several, an object is only asked which of its handles is under the box; zero means none, and
    // the shared resize starts from the first one that has a handle.
    if (single) {
      COORD point[2] = {start[0], start[1]};
      if (VLM_ObjectEvent(object, OBJEVENT_RESIZE, OBJTAG_TM2D, parent, OBJTAG_Box, &box, OBJTAG_Point, point,
                          OBJTAG_Data, message, OBJTAG_Output, window->output, OBJTAG_Mode, uintptr_t{constrain},
                          TAG_END))
        grab = Grab::OwnResize;
    } else if (const auto handle = static_cast<uint16_t>(
                   VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &box, TAG_END))) {
      if (startResize(window, object, handle, box, message, start, constrain)) grab = Grab::MultipleResize;
    }
    TV_FreeTM2D(parent);
  }
  VLM_FreeOBList(copy);
  return grab;
}

// The order of the tests decides what a press means: a handle of a selected object, then the body
// of a selected object, then an object not yet selected, then an empty place. The caller's answer
// stays at 1 unless an object ran its own resize.
void click(DWindow *window, WinMsg *message, int32_t &answer) {
  Document *document = window->document;
  COORD *start = startPoint(window);
  drag::toLayout(window, message->x, message->y, start);
  currentPoint(window)[0] = start[0];
  currentPoint(window)[1] = start[1];
  window->draganchor[0] = message->x;
  window->draganchor[1] = message->y;
  window->dragstate = drag::kDragPressed;
  const uint16_t qualifiers = message->qualifiers;
  const bool onPage = window->currentpage != nullptr;
  const CBBox hitBox = boxAround(window, message->x, message->y, kHitSlop);
  // Option skips the handles and the hit tests, so a selection rectangle or lasso can be started
  // on top of an object.
  if (onPage && !alt(qualifiers) && VLM_OBListCount(document->selection)) {
    const Grab grab = grabHandle(window, message, start);
    if (grab == Grab::OwnResize) {
      answer = 0;
      return;
    }
    if (grab == Grab::MultipleResize) return;
    if (!shift(qualifiers)) {
      Object *hit = objectUnder(window, hitBox, control(qualifiers));
      // A press on an object that is already selected starts the move without a selection command,
      // so the other selected objects stay selected and move along. With shift this is skipped,
      // and the command below can toggle the object off.
      if (hit && VLM_FindObjectInOBList(document->selection, hit)) {
        startMove(window);
        return;
      }
    }
  }
  if (onPage && !alt(qualifiers) && objectUnder(window, hitBox, control(qualifiers))) {
    CommandLine("SELECTOBJECT")
        .word("RANGE")
        .across(hitBox.left)
        .down(hitBox.top)
        .across(hitBox.right)
        .down(hitBox.bottom)
        .word(control(qualifiers) ? "BACKMOST" : "FRONTMOST")
        .word(shift(qualifiers) ? "TOGGLE" : "REPLACE")
        .run();
    // The command may have changed the current window or left nothing selected, so both are looked
    // at again before a move starts. A shift-click ends with the toggle.
    if (shift(qualifiers) || CurDWindow != window || !VLM_OBListCount(document->selection)) return;
    // Both points are made equal again, so the move starts with an offset of zero.
    startPoint(window)[0] = currentPoint(window)[0];
    startPoint(window)[1] = currentPoint(window)[1];
    startMove(window);
    return;
  }
  startSelectionDrag(window);
}

void doubleClick(const WinMsg *message) {
  // Mode 2 runs the script found under the stored name and beeps if there is none; mode 1 picks
  // the stored menu item with the qualifiers of the click. For other values the double click just
  // beeps.
  if (gd->dblclickmode == 2) {
    ScriptRecord *script = VLM_FindScript(reinterpret_cast<const VStr *>(&gd->dblclickscript));
    script ? static_cast<void>(VLM_ExecuteScript(script)) : TV_Beep();
    return;
  }
  if (gd->dblclickmode == 1) {
    menupick(gd->dblclickitem, message->qualifiers);
    return;
  }
  TV_Beep();
}

}  // namespace

int32_t Rselect_object(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message || !window->document) return 0;
  switch (message->type) {
    case WINMSG_MOUSEMOVE:
      default_editpaletteupdate();
      VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      return 1;
    case WINMSG_REFRESH: VLM_SetMouse(window, kPointerArrow, message->x, message->y); return 1;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      return 1;
    case WINMSG_BUTTON2DOWN:
      if (gd->objectcontextmenu) TV_StartContextMenu(gd->objectcontextmenu, message);
      return 1;
    case WINMSG_BUTTONDOWN: {
      // A button press with nonzero data is taken as a double click and goes to the configured
      // action, so it starts no drag.
      if (message->data) {
        doubleClick(message);
        return 1;
      }
      int32_t answer = 1;
      click(window, message, answer);
      return answer;
    }
    default: return 1;
  }
}

uint16_t VLM_GetRotatedResizePointer(Object *object, uint16_t pointer) {
  if (!object) return pointer;
  const int32_t first = normalAngle(object->angle1), second = normalAngle(object->angle2);
  // The smaller of the two angles is the turn both axes share, which is how showDragAngles splits
  // a rotation from a skew as well.
  int32_t angle = first < second ? first : second;
  if (pointer == kPointerResizeDown) angle += 90000;
  if (pointer == kPointerResizeRising) angle += 45000;
  if (pointer == kPointerResizeFalling) angle += 135000;
  // The angle is below one turn before at most 135 degrees are added, so taking off one turn is
  // enough. A pointer looks the same after half a turn, so the next line folds the angle into the
  // range up to 180 degrees.
  if (angle > ANGLE_TURN) angle -= ANGLE_TURN;
  if (angle > ANGLE_TURN / 2) angle -= ANGLE_TURN / 2;
  // Each pointer covers 45 degrees about its own direction. An across pointer on an object turned
  // by 30 degrees gives 30,000 and becomes the rising one; a rising pointer on an object turned by
  // 45 degrees gives 90,000 and becomes the down one.
  if (angle < 22501) return kPointerResizeAcross;
  if (angle < 67501) return kPointerResizeRising;
  if (angle < 112501) return kPointerResizeDown;
  if (angle < 157501) return kPointerResizeFalling;
  return kPointerResizeAcross;
}

// ------------------------------------------------------------ keys

int32_t VLM_ObjectSelected(Document *document, DWindow *window) {
  // A missing document or window beeps, whereas another tool or an empty selection is answered
  // with a silent 0.
  if (!document || !window) {
    TV_Beep();
    return 0;
  }
  return isObjectTool(window->toolmode) && VLM_OBListCount(document->selection) ? 1 : 0;
}

void Rdeselect_objects(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("SELECTOBJECT").word("NONE").run();
}

void Rselect_objectabove(void) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  CommandLine("SELECTOBJECT").word("ABOVE").run();
  refresh_interface();
}

void Rselect_objectbelow(void) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  CommandLine("SELECTOBJECT").word("BELOW").run();
  refresh_interface();
}

namespace {

// A row matches when the key and the masked qualifiers are both equal, so zero means that none of
// the three qualifier keys is down. The handlers take no arguments and work on the current
// document and window.
struct KeyRow {
  uint32_t key;
  uint16_t qualifiers;
  void (*handler)();
};

// These codes have the top bit set, which keeps them apart from the plain characters in
// kObjectKeys.
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu, kKeyTab = 0x8000003Fu;

// Shifted digits are listed by the character they produce together with the shift bit. An '@' that
// arrives without shift finds no row and goes on to the selected object and then the menus.
const KeyRow kObjectKeys[] = {
    {'1', 0, Ractual_size},
    {'2', 0, Rfull_page},
    {'@', QUAL_SHIFT, Rfull_pasteboard},
    {'3', 0, Rfull_pagewidth},
    {'#', QUAL_SHIFT, Rfull_pageheight},
    {'4', 0, Rfifty},
    {'$', QUAL_SHIFT, Rtwentyfive},
    {'5', 0, Rseventyfive},
    {'%', QUAL_SHIFT, Ronehundredfifty},
    {'6', 0, Rtwohundered},
    {'^', QUAL_SHIFT, Rfourhundered},
    {'7', 0, Ruser_scale},
    {'9', 0, Rsnap_to_grid},
    {'0', 0, Rsnap_to_guides},
    {' ', 0, Rdeselect_objects},
};

// A key can have a row for several qualifier sets: left alone nudges, shift-left taps,
// control-left rotates, and both together rotate by tapping. Combinations without a row, such as
// control-up, go to the one selected object.
const KeyRow kObjectSysKeys[] = {
    {kKeyUp, 0, Rnudge_up},
    {kKeyDown, 0, Rnudge_down},
    {kKeyLeft, 0, Rnudge_left},
    {kKeyRight, 0, Rnudge_right},
    {kKeyUp, QUAL_SHIFT, Rtap_up},
    {kKeyDown, QUAL_SHIFT, Rtap_down},
    {kKeyLeft, QUAL_SHIFT, Rtap_left},
    {kKeyRight, QUAL_SHIFT, Rtap_right},
    {kKeyLeft, QUAL_CONTROL, Rrotate_ccw},
    {kKeyRight, QUAL_CONTROL, Rrotate_cw},
    {kKeyLeft, QUAL_SHIFT | QUAL_CONTROL, Rrotate_tap_ccw},
    {kKeyRight, QUAL_SHIFT | QUAL_CONTROL, Rrotate_tap_cw},
    {kKeyDelete, 0, Rdelete},
    {kKeyBackspace, 0, Rdelete},
    {kKeyTab, 0, Rselect_objectabove},
    {kKeyTab, QUAL_SHIFT, Rselect_objectbelow},
};

template <size_t N>
const KeyRow *rowFor(const KeyRow (&rows)[N], const WinMsg *message) {
  const auto key = static_cast<uint32_t>(message->data);
  // The comparison is for equality, not for bits contained: control-left doesn't match the plain
  // left row, wherever that row stands in the table.
  const uint16_t qualifiers = message->qualifiers & kQualifierMask;
  for (const KeyRow &row : rows)
    if (row.key == key && row.qualifiers == qualifiers) return &row;
  return nullptr;
}

// The key handlers answer 1 in this case without looking up a row, so keys do nothing in proof
// mode.
bool keysIgnored() { return !CurDWindow || CurDWindow->proofmode; }

// The one selected object, when exactly one is selected.
Object *singleSelected() {
  Document *document = CurDocument;
  if (!document || VLM_OBListCount(document->selection) != 1) return nullptr;
  OBEntry *cursor = nullptr;
  return VLM_FirstObject(document->selection, &cursor);
}

// A key no row takes goes to the one selected object, if one alone is
// selected: true when it took it.
bool toSingleObject(WinMsg *message) {
  Object *object = singleSelected();
  // Only an answer of exactly 1 means the object took the key; other values let the caller go on.
  return object &&
         VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, message, OBJTAG_Window, CurDWindow, TAG_END) == 1;
}

}  // namespace

int32_t Rkey_object(WinMsg *message, void *) {
  if (!message || keysIgnored()) return 1;
  // The tool's rows come first, then the one selected object, and the menus get what neither took.
  // System keys, handled below, are not passed to the menus.
  if (const KeyRow *row = rowFor(kObjectKeys, message))
    row->handler();
  else if (!toSingleObject(message))
    TV_MenuKeyCheck(vlmApp, kMenuBar, static_cast<int32_t>(message->data), message->qualifiers);
  return 1;
}

int32_t Rsyskey_object(WinMsg *message, void *) {
  if (!message || keysIgnored()) return 1;
  if (const KeyRow *row = rowFor(kObjectSysKeys, message))
    row->handler();
  else
    toSingleObject(message);
  return 1;
}

// ------------------------------------------------------------ the tool

// Entering shows the selection's handles and leaving takes them off: both
// draw them in complement mode.
void *Rentertool_object(DWindow *window) {
  // In complement mode drawing the same handles a second time removes them, which is why leaving
  // the tool can simply call this again. The calls therefore have to come in pairs with an
  // unchanged selection in between.
  if (window && window->output && VLM_BeginPageDraw(window)) {
    VLM_DrawSelectionHandles(window);
    TV_SetDrawMode(window->draw, 1);
    VLM_EndDraw(window);
  }
  return nullptr;
}

void Rleavetool_object(DWindow *window, void *) { Rentertool_object(window); }

void Rdrawtool_object(DWindow *window, void *) {
  if (!window || !window->output) return;
  // The call returns the draw mode that was in force, and it is put back so that the rest of the
  // redraw isn't done in complement mode. No page draw is begun here, unlike on entering.
  const int16_t previous = VLM_DrawSelectionHandles(window);
  TV_SetDrawMode(window->draw, previous);
}

// ---------------------------------------------- reshape, crop and rotate

// Entering, leaving and redrawing these tools show the selection's handles
// as the object tool does, each kind drawing them for the tool at hand.
void *Rentertool_reshape(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_reshape(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_reshape(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }
void *Rentertool_crop(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_crop(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_crop(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }
void *Rentertool_rotate(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_rotate(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_rotate(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }

namespace {

constexpr uint16_t kPointerReshape = 20, kPointerCrop = 18, kPointerRotate = 21, kPointerTurning = 6;
constexpr uint16_t kRotateIcon = 179;
constexpr uint16_t kFieldX = 10, kFieldY = 12, kFieldRotation = 40, kFieldSlant = 42, kFieldTwist = 44;
constexpr int32_t kModeRotateDrag = 105;
// Room around the rotation point's handle when its pixels are damaged.
constexpr int32_t kHandleReach = 6;

// The reshape and crop tools differ in their pointer and the two events
// they send.
struct PartTool {
  // grab is offered to the selected objects in turn to see whether one takes the click; move is
  // sent to the object whose body was hit.
  uint16_t pointer;
  uint32_t grab, move;
};
constexpr PartTool kReshapeTool{kPointerReshape, OBJEVENT_RESHAPE, OBJEVENT_RESHAPEMOVE};
constexpr PartTool kCropTool{kPointerCrop, OBJEVENT_CROP, OBJEVENT_CROPMOVE};

// Where a click starts: the start and current points, the press pixel.
void pressAt(DWindow *window, const WinMsg *message) {
  drag::toLayout(window, message->x, message->y, startPoint(window));
  currentPoint(window)[0] = startPoint(window)[0];
  currentPoint(window)[1] = startPoint(window)[1];
  window->draganchor[0] = message->x;
  window->draganchor[1] = message->y;
  window->dragstate = drag::kDragPressed;
}

// Control here chooses the backmost object and does not add to the selection, in contrast to
// combination, which serves the rectangle and the lasso.
void selectUnder(const CBBox &box, uint16_t qualifiers) {
  CommandLine("SELECTOBJECT")
      .word("RANGE")
      .across(box.left)
      .down(box.top)
      .across(box.right)
      .down(box.bottom)
      .word(control(qualifiers) ? "BACKMOST" : "FRONTMOST")
      .word(shift(qualifiers) ? "TOGGLE" : "REPLACE")
      .run();
}

uintptr_t sendMove(Object *object, const PartTool &tool, CBBox &box, COORD *start) {
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  const uintptr_t answer =
      VLM_ObjectEvent(object, tool.move, OBJTAG_TM2D, parent, OBJTAG_Box, &box, OBJTAG_Point, start, TAG_END);
  // The map may be missing, so it is freed only if there is one.
  if (parent) TV_FreeTM2D(parent);
  return answer;
}

// Offers the click to the selected objects on the window's page, in turn;
// true when one took it.
bool offerToSelection(DWindow *window, const PartTool &tool, WinMsg *message, CBBox &box) {
  List *copy = VLM_CloneSelection(window->document, 0);
  if (!copy) return false;
  bool taken = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(copy, &cursor); object && !taken; object = VLM_NextObject(&cursor)) {
    if (!VLM_ObjectOnSpread(window->currentpage, object)) continue;
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    taken = VLM_ObjectEvent(object, tool.grab, OBJTAG_TM2D, parent, OBJTAG_Box, &box, OBJTAG_Point, startPoint(window),
                            OBJTAG_Data, message, TAG_END) == 1;
    if (parent) TV_FreeTM2D(parent);
  }
  VLM_FreeOBList(copy);
  return taken;
}

int32_t partClick(DWindow *window, const PartTool &tool, WinMsg *message) {
  Document *document = window->document;
  const uint16_t qualifiers = message->qualifiers;
  pressAt(window, message);
  // Shift passes over the selected objects, so that the click reaches the toggle below.
  if (VLM_OBListCount(document->selection) && window->currentpage && !shift(qualifiers)) {
    CBBox box = boxAround(window, message->x, message->y, kHandleSlop);
    if (offerToSelection(window, tool, message, box)) return 1;
    // The body of a selected object is looked for with the same wide box as its handles, while the
    // second pass for other objects uses the narrower one.
    Object *hit = objectUnder(window, box, control(qualifiers));
    if (hit && VLM_FindObjectInOBList(document->selection, hit)) {
      sendMove(hit, tool, box, startPoint(window));
      return 1;
    }
  }
  if (window->currentpage) {
    CBBox box = boxAround(window, message->x, message->y, kHitSlop);
    // The object is found before the command runs, since the command changes the selection.
    // Without shift the newly selected object is sent the move event at once, so one press both
    // selects and drags.
    if (Object *hit = objectUnder(window, box, control(qualifiers))) {
      selectUnder(box, qualifiers);
      if (!shift(qualifiers)) sendMove(hit, tool, box, startPoint(window));
      refresh_interface();
      return 1;
    }
  }
  startSelectionDrag(window);
  return 1;
}

int32_t partTool(WinMsg *message, const PartTool &tool) {
  DWindow *window = CurDWindow;
  if (!window || !message || !window->document) return 0;
  switch (message->type) {
    case WINMSG_MOUSEMOVE:
      default_editpaletteupdate();
      VLM_SetMouse(window, tool.pointer, message->x, message->y);
      return 1;
    case WINMSG_REFRESH: VLM_SetMouse(window, tool.pointer, message->x, message->y); return 1;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, tool.pointer, message->x, message->y);
      return 1;
    case WINMSG_BUTTONDOWN:
      if (message->data) {
        TV_Beep();
        return 1;
      }
      return partClick(window, tool, message);
    default: return 1;
  }
}

// ------------------------------------------------------------ rotating

// The rotate drags keep, beside the move's start, current point and
// selection box: the rotation centre, the two drag angles and the
// selection's rotation and skews at the start, in the window's work
// points; the countdown is the move's.
COORD *rotationCentre(DWindow *window) { return window->workpoints[4]; }
// Both angles are equal in a plain rotation. When they differ, endRotateDrag sends a skew instead.
int32_t *dragAngles(DWindow *window) { return window->workpoints[5]; }
int32_t *startRotation(DWindow *window) { return window->workpoints[6]; }
int32_t &startTwist(DWindow *window) { return window->workpoints[7][0]; }

bool centreUnder(DWindow *window, const CBBox &box) {
  const COORD *c = rotationCentre(window);
  // The edges count as inside, so a centre exactly on the box's border is still grabbed.
  return c[0] >= box.left && c[0] <= box.right && c[1] >= box.top && c[1] <= box.bottom;
}

void startCentreDrag(DWindow *window) {
  // The countdown is never started, so the tick's pointer is always the
  // turning one.
  window->marqueepattern = 0;
  drag::begin(window, kModeRotateDrag, Rdrag_rotatepoint, nullptr);
}

// 0 when the selection gives no box.
int32_t startRotateDrag(DWindow *window) {
  List *selection = window->document->selection;
  const CBBox box = selectionBox(window->document);
  // A cleared box is inside out. The 0 goes back through rotateClick as the tool's answer, and no
  // drag begins.
  if (box.left > box.right || box.top > box.bottom) return 0;
  setWindowBox(window, box);
  // The centre is asked for again here because the click may have just selected another object,
  // which makes the one found in rotateClick out of date.
  VLM_OBListRotatePoint(selection, rotationCentre(window));
  int32_t *start = startRotation(window);
  VLM_OBListRotation(selection, &start[0], &start[1], &startTwist(window));
  dragAngles(window)[0] = dragAngles(window)[1] = 0;
  window->marqueepattern = gd->dragdelay;
  drag::begin(window, kModeRotateDrag, Rrotate_objectoutline, nullptr);
  return 1;
}

int32_t rotateClick(DWindow *window, WinMsg *message) {
  Document *document = window->document;
  const uint16_t qualifiers = message->qualifiers;
  pressAt(window, message);
  const CBBox hitBox = boxAround(window, message->x, message->y, kHitSlop);
  if (VLM_OBListCount(document->selection) && window->currentpage && !alt(qualifiers)) {
    const CBBox box = boxAround(window, message->x, message->y, kHandleSlop);
    // The centre is written to the work points before it is tested, and centreUnder reads it from
    // there. Its handle is tried before the shift test and before the objects, so it can be
    // grabbed where it lies over an object.
    VLM_OBListRotatePoint(document->selection, rotationCentre(window));
    if (centreUnder(window, box)) {
      startCentreDrag(window);
      return 1;
    }
    if (!shift(qualifiers)) {
      Object *hit = objectUnder(window, hitBox, control(qualifiers));
      if (hit && VLM_FindObjectInOBList(document->selection, hit)) return startRotateDrag(window);
    }
  }
  if (!window->currentpage || alt(qualifiers) || !objectUnder(window, hitBox, control(qualifiers))) {
    startSelectionDrag(window);
    return 1;
  }
  selectUnder(hitBox, qualifiers);
  // As after the object tool's click, the window and the selection are looked at again once the
  // command has run; a shift-click only toggles.
  if (shift(qualifiers) || CurDWindow != window || !VLM_OBListCount(document->selection)) {
    refresh_interface();
    return 1;
  }
  return startRotateDrag(window);
}

void showField(uint16_t id, const char *text) {
  if (WindowHandle *palette = windows::editpaletteWindow())
    TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

// The writers answer the end of their text; the field gets the buffer.
void showAngle(uint16_t id, int64_t angle) {
  char text[TV_CTOA_SIZE + 16];
  // The sum of the starting rotation and the drag can leave the range of one turn, so it is taken
  // in 64 bits and wrapped before it becomes text.
  VLM_AngleToA(wrapAngle(angle), text);
  showField(id, text);
}

// A mixed value (-1) of the selection counts as none.
int64_t unmixed(int32_t value) { return value == -1 ? 0 : value; }

void showDragAngles(DWindow *window) {
  if (!windows::editpaletteWindow()) return;
  const int64_t first = dragAngles(window)[0], second = dragAngles(window)[1];
  // The shared part of the two angles is shown as rotation and the rest as slant or twist. Drag
  // angles of 30,000 and 45,000 give 30 degrees of rotation, no slant and 15 of twist; swapped,
  // the 15 degrees go to the slant. The values at the start of the drag are added to each.
  showAngle(kFieldRotation, std::min(first, second) + unmixed(startRotation(window)[0]));
  showAngle(kFieldSlant, std::max<int64_t>(first - second, 0) + unmixed(startRotation(window)[1]));
  showAngle(kFieldTwist, std::max<int64_t>(second - first, 0) + unmixed(startTwist(window)));
}

// The output turned by the drag's two angles about the rotation centre.
void turnShape(TVD_Output *output, const void *data) {
  auto *window = static_cast<const DWindow *>(data);
  // The window is const here, so the accessors can't be used. Points 5 and 4 must stay the ones
  // that dragAngles and rotationCentre name.
  TVD_RotateAbout(output, window->workpoints[5][0], window->workpoints[5][1], window->workpoints[4][0],
                  window->workpoints[4][1]);
}

// The pixels the turned selection box covers.
void damageTurned(DWindow *window) {
  const CBBox box = windowBox(window);
  TM2D *turn = TV_CreateTM2D(vlmApp);
  if (!turn) return;
  TV_RotateTM2D(turn, dragAngles(window)[0], 1000, dragAngles(window)[1], 1000, rotationCentre(window)[0],
                rotationCentre(window)[1]);
  CBBox around{};
  VLM_ClearCBBox(&around);
  // After a turn the outermost points can come from any of the corners, so all four are mapped. A
  // square 100 wide turned by 45 degrees needs a box about 141 wide.
  const COORD corners[4][2] = {
      {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  for (const auto &corner : corners) {
    COORD x = corner[0], y = corner[1];
    TV_ApplyTM2D(turn, &x, &y, corner[0], corner[1]);
    VLM_AddCPointCBBox(&around, x, y);
  }
  TV_FreeTM2D(turn);
  damageBox(window, around);
}

void endRotateDrag(DWindow *window, const WinMsg *message) {
  drawrotateobject(window, 1);
  const int32_t first = dragAngles(window)[0], second = dragAngles(window)[1];
  const bool turned = window->dragstate == drag::kDragDragging && (first || second);
  drag::end(window);
  if (!turned) return;
  const bool copy = alt(message->qualifiers);
  // Equal angles make a ROTATE with one angle, different ones a SKEW with two. With option the
  // same words follow TRANSFORM and a 1. Angles of 30,000 and 30,000 send 30 degrees once, and
  // 30,000 and 0 send both values. The angles are in thousandths of a degree, hence the divisor of
  // 1,000.
  CommandLine command(copy ? "TRANSFORM" : first == second ? "ROTATE" : "SKEW");
  if (copy) command.word("1").word(first == second ? "ROTATE" : "SKEW");
  const char *degrees = programText(STR_DEGREES);
  command.decimal(first, 1000, degrees);
  if (first != second) command.decimal(second, 1000, degrees);
  command.word("ABOUT").across(rotationCentre(window)[0]).down(rotationCentre(window)[1]).run();
  refresh_interface();
}

void endCentreDrag(DWindow *window) {
  drawdragrotatepoint(window, 1);
  const COORD *start = startPoint(window), *current = currentPoint(window);
  // The drag has to have passed the threshold and ended somewhere other than its start; otherwise
  // the rotation point stays and no command is sent.
  const bool moved = window->dragstate == drag::kDragDragging && (start[0] != current[0] || start[1] != current[1]);
  drag::end(window);
  if (!moved) return;
  CommandLine("EDITOBJECT").word("ABOUT").across(current[0]).down(current[1]).run();
  refresh_interface();
}

}  // namespace

int32_t Rreshape_object(WinMsg *message, void *) { return partTool(message, kReshapeTool); }

int32_t Rcrop_object(WinMsg *message, void *) { return partTool(message, kCropTool); }

int32_t Rrotate_object(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message || !window->document) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_MOUSEMOVE: VLM_SetMouse(window, kPointerRotate, message->x, message->y); return 1;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerRotate, message->x, message->y);
      return 1;
    case WINMSG_BUTTONDOWN:
      if (message->data) {
        doubleClick(message);
        return 1;
      }
      return rotateClick(window, message);
    default: return 1;
  }
}

void drawdragrotatepoint(DWindow *window, int16_t flag) {
  if (!window || window->dragstate != drag::kDragDragging) return;
  const COORD *point = currentPoint(window);
  if (!flag) return drawRotationHandle(window, point[0], point[1]);
  int32_t pixel[2] = {};
  drag::toPixels(window, point[0], point[1], pixel);
  // The damaged square reaches 6 pixels each way from the point: a handle at pixel (100, 80)
  // damages 94 to 106 across and 74 to 86 down.
  drag::damagePixels(window, pixel[0] - kHandleReach, pixel[1] - kHandleReach, pixel[0] + kHandleReach,
                     pixel[1] + kHandleReach);
}

void dragrotatepoint_mm(DWindow *window, int16_t x, int16_t y, uint16_t qualifiers) {
  drawdragrotatepoint(window, 1);
  drag::toLayout(window, x, y, currentPoint(window));
  if (drag::passThreshold(window, window->draganchor, currentPoint(window))) setEditPalette(kRotateIcon);
  // The snap comes before the constraint here, the other way round than in dragobject_mm, so with
  // shift the point ends up exactly on the axis or the diagonal through its start.
  VLM_SnapPoint(window, currentPoint(window));
  VLM_OnScreen(window, currentPoint(window)[0], currentPoint(window)[1]);
  VLM_SetMouse(window, kPointerTurning, x, y);
  if (shift(qualifiers)) constrainMove(window);
  drawdragrotatepoint(window, 1);
  // The position fields follow the point once the drag is under way, and they need the edit
  // palette to be open. The text is worked out against the current page.
  if (!windows::editpaletteWindow() || window->dragstate != drag::kDragDragging) return;
  char text[TV_CTOA_SIZE + 16];
  VLM_DWPageHCtoA(window->currentpage, currentPoint(window)[0], text);
  showField(kFieldX, text);
  VLM_DWPageVCtoA(window->currentpage, currentPoint(window)[1], text);
  showField(kFieldY, text);
}

int32_t Rdrag_rotatepoint(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawdragrotatepoint(window, 0);
      VLM_SetMouse(window, kPointerTurning, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: dragrotatepoint_mm(window, message->x, message->y, message->qualifiers); break;
    case WINMSG_TICK:
      if (!drag::inView(window, message))
        dragrotatepoint_mm(window, message->x, message->y, message->qualifiers);
      else if (window->flags & DWFLAG_POINTER)
        VLM_SetMouse(window, kPointerTurning, message->x, message->y);
      break;
    case WINMSG_BUTTONUP: endCentreDrag(window); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      drawdragrotatepoint(window, 1);
      drag::end(window);
      break;
    default: break;
  }
  return 0;
}

void drawrotateobject(DWindow *window, int16_t flag) {
  if (!window || window->dragstate != drag::kDragDragging) return;
  // Unlike a move, a rotation has no rectangle stage: the outlines are drawn even while the
  // countdown runs, which here affects only the pointer.
  if (flag) return damageTurned(window);
  xorSelectionOutline(window, 0, 0, turnShape, window, false);
}

void rotateobject_mm(DWindow *window, int16_t x, int16_t y, uint16_t qualifiers) {
  drawrotateobject(window, 1);
  drag::toLayout(window, x, y, currentPoint(window));
  drag::passThreshold(window, window->draganchor, currentPoint(window));
  VLM_SetMouse(window, alt(qualifiers) ? kPointerCopy : kPointerTurning, x, y);
  VLM_OnScreen(window, currentPoint(window)[0], currentPoint(window)[1]);
  const COORD *centre = rotationCentre(window), *start = startPoint(window), *current = currentPoint(window);
  const int32_t from = TV_CalcAngleCOORD(centre[0], centre[1], start[0], start[1]);
  const int32_t to = TV_CalcAngleCOORD(centre[0], centre[1], current[0], current[1]);
  // The turn is the difference between the directions from the centre to the press point and to
  // the mouse. It isn't wrapped here: the command gets it as it is, and showAngle wraps it for the
  // fields.
  const int32_t turn = to - from;
  // A key holds its angle at the last value and doesn't reset it. After a turn to 20,000, pressing
  // shift and going on to 30,000 leaves 20,000 and 30,000, a rotation of 20 degrees with 10 of
  // twist. With both keys down neither angle changes.
  if (!shift(qualifiers)) dragAngles(window)[0] = turn;
  if (!control(qualifiers)) dragAngles(window)[1] = turn;
  drawrotateobject(window, 1);
  showDragAngles(window);
}

int32_t Rrotate_objectoutline(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawrotateobject(window, 0);
      VLM_SetMouse(window, kPointerRotate, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: rotateobject_mm(window, message->x, message->y, message->qualifiers); break;
    case WINMSG_TICK: {
      if (!drag::inView(window, message)) rotateobject_mm(window, message->x, message->y, message->qualifiers);
      // This is the work of dragTick with one difference: while the delay runs, the rotate tool's
      // own pointer is shown and not the arrow.
      uint16_t countdown = moveCountdown(window);
      if (drag::countDown(window, countdown)) VLM_SetMouse(window, kPointerTurning, message->x, message->y);
      window->marqueepattern = countdown;
      if (drag::inView(window, message) && (window->flags & DWFLAG_POINTER)) {
        const bool waiting = window->dragstate == drag::kDragPressed && countdown;
        VLM_SetMouse(window, waiting ? kPointerRotate : kPointerTurning, message->x, message->y);
      }
      break;
    }
    case WINMSG_BUTTONUP: endRotateDrag(window, message); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      drawrotateobject(window, 1);
      drag::end(window);
      break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------- their keys

namespace {

// Nudging and deleting have no rows here, so plain arrows and the delete keys go to the one
// selected object, if there is just one.
const KeyRow kRotateSysKeys[] = {
    {kKeyLeft, QUAL_CONTROL, Rrotate_ccw},
    {kKeyRight, QUAL_CONTROL, Rrotate_cw},
    {kKeyLeft, QUAL_SHIFT | QUAL_CONTROL, Rrotate_tap_ccw},
    {kKeyRight, QUAL_SHIFT | QUAL_CONTROL, Rrotate_tap_cw},
    {kKeyTab, 0, Rselect_objectabove},
    {kKeyTab, QUAL_SHIFT, Rselect_objectbelow},
};

const KeyRow kPartSysKeys[] = {
    {kKeyTab, 0, Rselect_objectabove},
    {kKeyTab, QUAL_SHIFT, Rselect_objectbelow},
};

// With the reshape tool, a person who has picked cells or points inside
// the one selected object is working in it: that object sees the key before
// the tool's rows, so that tab walks a table's cells instead of leaving the
// table for the next object.
bool workingInside() {
  Object *object = singleSelected();
  // singleSelected has already checked CurDocument whenever it returns an object, so the pointer
  // can be used here without another test.
  OBEntry *entry = object ? VLM_FindObjectInOBList(CurDocument->selection, object) : nullptr;
  return entry && TV_FirstNode(entry->parts);
}

int32_t toolKey(WinMsg *message, bool partsFirst = false) {
  if (!message || keysIgnored()) return 1;
  // The answer is kept because the object may be asked at two places. If it has declined the key
  // before the rows, it isn't asked again after them.
  const bool offered = partsFirst && workingInside();
  if (offered && toSingleObject(message)) return 1;
  if (const KeyRow *row = rowFor(kObjectKeys, message))
    row->handler();
  else if (offered || !toSingleObject(message))
    TV_MenuKeyCheck(vlmApp, kMenuBar, static_cast<int32_t>(message->data), message->qualifiers);
  return 1;
}

template <size_t N>
int32_t toolSysKey(const KeyRow (&rows)[N], WinMsg *message, bool partsFirst = false) {
  if (!message || keysIgnored()) return 1;
  // With parts picked, the object sees tab first; if it doesn't take it, the row still selects the
  // next object. System keys that nobody takes end here, without a menu check.
  const bool offered = partsFirst && workingInside();
  if (offered && toSingleObject(message)) return 1;
  if (const KeyRow *row = rowFor(rows, message))
    row->handler();
  else if (!offered)
    toSingleObject(message);
  return 1;
}

}  // namespace

int32_t Rkey_reshape(WinMsg *message, void *) { return toolKey(message, true); }
int32_t Rkey_crop(WinMsg *message, void *) { return toolKey(message); }
int32_t Rkey_rotate(WinMsg *message, void *) { return toolKey(message); }
int32_t Rsyskey_reshape(WinMsg *message, void *) { return toolSysKey(kPartSysKeys, message, true); }
int32_t Rsyskey_crop(WinMsg *message, void *) { return toolSysKey(kPartSysKeys, message); }
int32_t Rsyskey_rotate(WinMsg *message, void *) { return toolSysKey(kRotateSysKeys, message); }
