// The pen and freehand tools: the pen builds a path anchor by anchor
// (clicks make corners, drags make curves, a click on the first point
// closes) and continues an open end of a path object; the freehand tool
// records the pointer while the button is held and smooths what it got
// into curves. Both collect their points in window-page coordinates, show
// them in complement mode and change the document only when the drawing
// ends, by command lines run as one undo step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Both tools run as message handlers on the current window: Rdraw_pen passes presses, releases and
// moves to a state machine held in window->dragstate, and Rdraw_freehand gathers points from press
// to release. The fixed places are kept in window->workpoints and the collected elements in a
// PenWork hung on window->freehandpath, so they last from one message to the next. Since feedback
// is drawn by inversion, a pen step calls penFeedback once with the old state to erase it, changes
// state and points, then calls it again. When a drawing ends, its bytes are moved out, the work is
// freed, and commitPath turns each element into an ADDPOINT command.
constexpr int32_t kPenThreshold = 3;  // window pixels a point must move to count as moved
constexpr int32_t kHoverReach = 4;    // window pixels around the pointer an open end is looked for in
constexpr COORD kInch = 1828800;
constexpr uint16_t kPenPage = 3021, kPenIcon = 93, kFreehandPage = 3016, kFreehandIcon = 94;
constexpr uint16_t kPenPointer = 6;
constexpr uint16_t kSolidLine = 0xFFFF, kDottedLine = 0x5555;
constexpr uint32_t kKeySpace = 32, kKeyEscape = 0x8000001Bu;
constexpr int32_t kMenuBar = 2000;
constexpr uint16_t kAngleTable = 101, kAngleSuffix = 259;
// kClosing is worked out anew on the moves of a line or curve band and is acted on only when the
// point is placed. kPrevValid is set with the first segment added and stays set until the work is
// replaced.
constexpr uint16_t kClosing = 1, kPrevValid = 2;  // pen flags

// Pen states (the window's drag state).
enum : int32_t {
  // Two clicks run 0, 2 (press), 3 (release), 10 (move away), 2 (press, which adds the line). A
  // drag followed by a second drag runs 0, 2, 5 (move), 6 (release), 45 (press), 7 (move), 6
  // (release, which adds the curve).
  kIdle = 0,
  kOverEnd = 1,
  kHeldOnP = 2,
  kLineMode = 3,
  // Reached from kCurveBand when the pointer comes back to P. A press here goes to kHeldOnP, so
  // the handle pulled out of P is given up and the next segment can be a line.
  kHandleBack = 4,
  kDraggingOut = 5,
  kCurveBand = 6,
  kDraggingNew = 7,
  kLineBand = 10,
  kHeldOnA = 45,
};

// The points of the work area, by index into the window's work points.
enum : size_t { kP = 0, kM = 1, kH1 = 2, kA = 3, kH2 = 4, kPrev = 7, kE = 8, kS = 9 };

// The tool data: the path object being continued, or 0.
struct PenData {
  uint32_t id;
  // Compared while hovering and read once at the press to find S. The commit names the object by
  // id alone.
  Object *object;
};

// What a drawing collects, kept with the window while it lasts.
struct PenWork {
  std::vector<uint8_t> path;  // the elements drawn so far, as an object path holds them
  // UINT32_MAX marks a path begun on no end; flushtool_pen tells a new path from a continuation by
  // it.
  uint32_t endOffset = 0;     // of the existing path's end element being continued
  // Counted in elements from 0, not in bytes; this is the number ADDPOINT is given, while
  // endOffset serves to find the element in memory.
  int32_t endIndex = 0;
  // True when the end is a line's or curve's end point, so new elements go behind it; false when
  // it is the subpath's move, so they go in front.
  bool after = false;
  // It is 0 for the first element too, and the Alt step in drawpen_md takes 0 to mean that there
  // is no earlier segment to mark as smooth.
  uint32_t lastOffset = 0;  // of the last element appended
  uint16_t flags = 0;
  std::vector<COORD> freehand;  // the freehand points, x and y
};

// Null means that nothing is being drawn or hovered over, and callers test for that.
PenWork *workOf(DWindow *window) { return static_cast<PenWork *>(window->freehandpath); }

// Work that exists is handed back with its contents, so a caller that wants a fresh start must
// reset it. Null comes back when memory runs out.
PenWork *makeWork(DWindow *window) {
  if (!window->freehandpath) window->freehandpath = new (std::nothrow) PenWork{};
  return workOf(window);
}

// The pointer has to be cleared with the delete, because a null freehandpath is how the other
// functions see that no drawing is left. Calling it with no work is harmless.
void dropWork(DWindow *window) {
  delete workOf(window);
  window->freehandpath = nullptr;
}

// The result points into the window's own array, so writing through it changes the shared state
// that feedback reads.
COORD *pt(DWindow *window, size_t index) { return window->workpoints[index]; }

void setPoint(COORD *to, const COORD *from) { to[0] = from[0], to[1] = from[1]; }

// Measured in pixels, so the tolerance on screen is the same at whatever scale the page is shown.
// From (100, 100), the point (103, 97) is the same place and (104, 100) is not.
bool samePlace(DWindow *window, const COORD *a, const COORD *b) {
  int32_t pa[2] = {}, pb[2] = {};
  drag::toPixels(window, a[0], a[1], pa);
  drag::toPixels(window, b[0], b[1], pb);
  return std::llabs(int64_t{pa[0]} - pb[0]) <= kPenThreshold && std::llabs(int64_t{pa[1]} - pb[1]) <= kPenThreshold;
}

// The pen passes snap as true; freehand points pass false and stay where the pointer was.
void pointerAt(DWindow *window, const WinMsg *message, COORD *point, bool snap) {
  drag::toLayout(window, message->x, message->y, point);
  if (snap) VLM_SnapPoint(window, point);
}

// Shift keeps the point across, down or on a diagonal from the reference.
void hvSnap(COORD *q, const COORD *r) {
  // The differences are taken in 64 bits, as two 32-bit coordinates can lie further apart than 32
  // bits hold.
  const int64_t dx = std::llabs(int64_t{q[0]} - r[0]), dy = std::llabs(int64_t{q[1]} - r[1]);
  // With r at (0, 0), q at (10, 30) has dx 10 below 15 and becomes (0, 30); q at (30, 10) becomes
  // (30, 0) in the next case.
  if (dx < dy / 2) {
    q[0] = r[0];
  } else if (dy < dx / 2) {
    q[1] = r[1];
  } else if (dx < dy) {
    // On a diagonal the longer distance is kept and the shorter one stretched to it, on the side
    // where q already lies: (20, 30) becomes (30, 30), and (-20, 30) becomes (-30, 30).
    q[0] = saturate(int64_t{r[0]} + (q[0] < r[0] ? -dy : dy));
  } else {
    q[1] = saturate(int64_t{r[1]} + (q[1] < r[1] ? -dx : dx));
  }
}

// Alt (with a reference before P) continues the line Prev-P at the
// pointer's height; else Shift.
void constrain(DWindow *window, COORD *q, const COORD *r, uint16_t qualifiers) {
  const PenWork *work = workOf(window);
  if ((qualifiers & QUAL_OPTION) && work && (work->flags & kPrevValid)) {
    const COORD *p = pt(window, kP), *prev = pt(window, kPrev);
    // A level line Prev-P has no single x for a given height, so the point is then left as it is.
    if (p[1] != prev[1]) {
      // With Prev at (0, 0), P at (10, 10) and the pointer at height 30, x is 10 - (10 - 30) * 10
      // / 10 = 30.
      const float x =
          float(p[0]) - (float(p[1]) - float(q[1])) * (float(p[0]) - float(prev[0])) / (float(p[1]) - float(prev[1]));
      // A nearly level line can give a huge x; the clamp brings it into the 32-bit range before it
      // is made an integer.
      q[0] = saturate(static_cast<int64_t>(std::trunc(std::clamp(x, -2.1e9f, 2.1e9f))));
    }
    // Alt wins over Shift, even where the level line left the point unchanged.
    return;
  }
  if (qualifiers & QUAL_SHIFT) hvSnap(q, r);
}

// Used for A and its handles. There Alt does not mean continuing a line: while handles are dragged
// it frees them from each other.
void shiftOnly(COORD *q, const COORD *r, uint16_t qualifiers) {
  if (qualifiers & QUAL_SHIFT) hvSnap(q, r);
}

// ------------------------------------------------------------ the path

void append(PenWork &work, uint16_t type, std::initializer_list<COORD> coords) {
  // Must be read before the insert below, while the size is still the place where the new element
  // will begin.
  work.lastOffset = static_cast<uint32_t>(work.path.size());
  PathBuilder builder;
  builder.add(type, coords);
  work.path.insert(work.path.end(), builder.bytes.begin(), builder.bytes.end());
}

// The elements of a path as bytes, each whole; an element cut short ends
// the walk.
template <typename Each>
void forElements(const uint8_t *begin, const uint8_t *end, Each each) {
  // The callback gets pointers into the buffer itself, so it must not add to or resize that buffer
  // during the walk.
  for (const uint8_t *at = begin; at < end && wholePathElement(at, end); at = nextPathElement(at, end)) each(at);
}

// ------------------------------------------------------------ feedback

void mark(DWindow *window, const COORD *at, int32_t half, bool bracket) {
  int32_t p[2] = {};
  drag::toPixels(window, at[0], at[1], p);
  const int32_t l = p[0] - half, t = p[1] - half, r = p[0] + half, b = p[1] + half;
  // Each side stops one pixel short of the corner where the next begins. A corner given to two
  // sides would be inverted twice and vanish.
  const int32_t sides[] = {l, t, r - 1, t, r, t, r, b - 1, r, b, l + 1, b, l, b, l, t + 1};
  for (size_t side = 0; side < 4; ++side) drag::xorPolyline(window, sides + 4 * side, 2, kSolidLine, bracket);
}

// The shapes of the handle kinds: a small square for points and handles
// (0 and 3), a larger one for a point with nothing leaving it (5), a cross
// for an open end under the pointer (1) and a large square for the start
// that a click closes on (7).
void handle(DWindow *window, int kind, const COORD *at, bool bracket) {
  switch (kind) {
    case 1: {
      int32_t p[2] = {};
      drag::toPixels(window, at[0], at[1], p);
      const int32_t a[] = {p[0] - 4, p[1] - 4, p[0] + 4, p[1] + 4}, b[] = {p[0] - 4, p[1] + 4, p[0] + 4, p[1] - 4};
      drag::xorPolyline(window, a, 2, kSolidLine, bracket);
      drag::xorPolyline(window, b, 2, kSolidLine, bracket);
      break;
    }
    case 5: mark(window, at, 4, bracket); break;
    case 7: mark(window, at, 6, bracket); break;
    default: mark(window, at, 2, bracket); break;
  }
}

void segment(DWindow *window, const COORD *a, const COORD *b, uint16_t pattern, bool bracket) {
  int32_t p[4] = {};
  drag::toPixels(window, a[0], a[1], p);
  drag::toPixels(window, b[0], b[1], p + 2);
  drag::xorPolyline(window, p, 2, pattern, bracket);
}

void curve(DWindow *window, const COORD *a, const COORD *c1, const COORD *c2, const COORD *b, bool bracket) {
  int32_t p[4][2] = {};
  drag::toPixels(window, a[0], a[1], p[0]);
  drag::toPixels(window, c1[0], c1[1], p[1]);
  drag::toPixels(window, c2[0], c2[1], p[2]);
  drag::toPixels(window, b[0], b[1], p[3]);
  // The list starts with the curve's first pixel and appendCurvePixels adds the rest; each point
  // takes two numbers, hence size() / 2 below.
  std::vector<int32_t> line(p[0], p[0] + 2);
  appendCurvePixels(line, p[0], p[1], p[2], p[3]);
  drag::xorPolyline(window, line.data(), line.size() / 2, kSolidLine, bracket);
}

// The drawn path as lines and curves; closings go back to the subpath's
// start. A continued path's first segment starts at P's first place, S.
void drawPenPath(DWindow *window, const PenWork &work, bool bracket) {
  COORD start[2] = {}, last[2] = {};
  setPoint(start, pt(window, kS));
  setPoint(last, pt(window, kS));
  forElements(work.path.data(), work.path.data() + work.path.size(), [&](const uint8_t *at) {
    const uint16_t kind = pathElementType(at) & PATH_TYPEMASK;
    COORD c[6] = {};
    const uint32_t size = pathElementSize(kind);
    // Coordinates are 4 bytes each behind a 4-byte head, so an element of 28 bytes has (28 - 4) /
    // 4 = 6. The test for more than 4 keeps the unsigned subtraction from wrapping.
    for (uint32_t i = 0; size > 4 && i < 6 && i < (size - 4) / 4; ++i) c[i] = pathCoord(at, i);
    switch (kind) {
      case PATH_MOVETO: setPoint(start, c), setPoint(last, c); break;
      case PATH_LINETO: segment(window, last, c, kSolidLine, bracket), setPoint(last, c); break;
      case PATH_CURVETO: curve(window, last, c, c + 2, c + 4, bracket), setPoint(last, c + 4); break;
      // The element holds only the two control points; its end is the subpath's start.
      case PATH_CLOSECURVE: curve(window, last, c, c + 2, start, bracket), setPoint(last, start); break;
      case PATH_CLOSEPATH: segment(window, last, start, kSolidLine, bracket), setPoint(last, start); break;
      default: break;
    }
  });
}

// What is drawn depends on dragstate, the work points, the path and the flags. Erasing works only
// if none of these changed since the last call, so a step must call this before it touches them.
// The refresh handler passes bracket as false, the mouse steps pass true.
void penFeedback(DWindow *window, bool bracket) {
  const PenWork *work = workOf(window);
  const int32_t state = window->dragstate;
  // The cross needs only the point E, so it is drawn before the test for work.
  if (state == kOverEnd) handle(window, 1, pt(window, kE), bracket);
  if (!work || state == kIdle || state == kOverEnd) return;
  drawPenPath(window, *work, bracket);
  const COORD *p = pt(window, kP), *m = pt(window, kM), *h1 = pt(window, kH1), *a = pt(window, kA),
              *h2 = pt(window, kH2);
  const bool nothingLeaves = state == kHeldOnP || state == kLineMode || state == kHandleBack;
  handle(window, nothingLeaves ? 5 : 0, p, bracket);
  switch (state) {
    case kDraggingOut:
      segment(window, p, m, kDottedLine, bracket);
      handle(window, 3, m, bracket);
      break;
    case kCurveBand:
    case kHeldOnA:
      // While the band follows the pointer, drawpen_mm keeps H1 on A, so the curve has a handle
      // only at P's end.
      segment(window, p, m, kDottedLine, bracket);
      handle(window, 3, m, bracket);
      curve(window, p, m, h1, a, bracket);
      break;
    case kDraggingNew:
      segment(window, p, m, kDottedLine, bracket);
      handle(window, 3, m, bracket);
      curve(window, p, m, h1, a, bracket);
      segment(window, a, h1, kDottedLine, bracket);
      segment(window, a, h2, kDottedLine, bracket);
      handle(window, 3, h1, bracket);
      handle(window, 3, h2, bracket);
      break;
    case kLineBand: segment(window, p, m, kSolidLine, bracket); break;
    default: break;
  }
  if (work->flags & kClosing) handle(window, 7, pt(window, kS), bracket);
}

// ------------------------------------------------------------- palette

void paletteText(uint16_t id, const char *text) {
  if (WindowHandle *palette = windows::editpaletteWindow())
    TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

// The two points, their distance and the angle from the first to the
// second.
void update_peneditpal(DWindow *window, const COORD *first, const COORD *second) {
  if (!windows::editpaletteWindow()) return;
  char text[TV_CTOA_SIZE + 32];
  // The comma expression fills text and then yields it as the argument, which lets one buffer
  // serve the fields in turn.
  paletteText(10, (VLM_DWPageHCtoA(window->currentpage, first[0], text), text));
  paletteText(12, (VLM_DWPageVCtoA(window->currentpage, first[1], text), text));
  paletteText(14, (VLM_DWPageHCtoA(window->currentpage, second[0], text), text));
  paletteText(16, (VLM_DWPageVCtoA(window->currentpage, second[1], text), text));
  paletteText(18, (VLM_RCtoA(TV_CalcDistanceCOORD(first[0], first[1], second[0], second[1]), text), text));
  const char *suffix = TV_GetString(vlmApp, kAngleTable, kAngleSuffix);
  TV_DtoA(TV_CalcAngleCOORD(first[0], first[1], second[0], second[1]), 1000, suffix ? suffix : "", text);
  paletteText(20, text);
}

// ------------------------------------------------------ the hover test

struct EndHit {
  Object *object = nullptr;
  uint32_t offset = 0;
  int32_t index = 0;
  bool after = false;
  // In page coordinates, after the object's map, so it can be used directly as a work point.
  COORD point[2] = {};
};

// The first subpath of a path object with an open end in the box; its last
// point wins over its start.
bool openEnd(Object *object, const CBBox &box, EndHit &hit) {
  TM2D *map = pathReshapeMap(object);
  if (!map) return false;
  const PathSpan span = pathSpan(reinterpret_cast<PathObj *>(object)->path);
  // 0 means no open end found, 1 that the latest point of the subpath is in the box, 2 that its
  // start is. A start in the box, a point outside and a last point in the box give 2, 2, 1, and
  // the last point is the hit.
  int m = 0;
  int32_t index = 0;
  EndHit found;
  for (const uint8_t *at = span.begin; at && at < span.end && wholePathElement(at, span.end);
       at = nextPathElement(at, span.end), ++index) {
    const uint16_t kind = pathElementType(at) & PATH_TYPEMASK;
    if (kind == PATH_CLOSEPATH || kind == PATH_CLOSECURVE) {
      // A closed subpath has no open end, so what was found in it is dropped.
      m = 0;
      continue;
    }
    if (kind != PATH_MOVETO && kind != PATH_LINETO && kind != PATH_CURVETO) continue;
    // The next subpath begins while the last one still has a hit, so that hit is final. Leaving by
    // break rather than return lets the map be freed below.
    if (kind == PATH_MOVETO && m != 0) break;
    // A curve's end point follows its two control points, at coordinates 4 and 5; a move or line
    // has only the one point.
    const uint32_t a = kind == PATH_CURVETO ? 4 : 0;
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, pathCoord(at, a), pathCoord(at, a + 1));
    const bool inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
    if (inside) {
      found = {object, static_cast<uint32_t>(at - span.begin), index, kind != PATH_MOVETO, {x, y}};
      m = kind == PATH_MOVETO ? 2 : 1;
    } else if (m == 1) {
      // Another point follows the one that was hit, so that one was inside the subpath and not its
      // end. A hit on the start (2) is kept, since later points do not take that end away.
      m = 0;
    }
  }
  TV_FreeTM2D(map);
  if (m == 0) return false;
  hit = found;
  return true;
}

bool pointatend_path(DWindow *window, const WinMsg *message, EndHit &hit) {
  if (!window->currentpage) return false;
  COORD a[2] = {}, b[2] = {};
  drag::toLayout(window, message->x - kHoverReach, message->y - kHoverReach, a);
  drag::toLayout(window, message->x + kHoverReach, message->y + kHoverReach, b);
  // The corners are converted separately, so they are put in order here for the inclusive test in
  // openEnd. A pointer at (100, 50) covers pixels 96 to 104 across and 46 to 54 down.
  const CBBox box{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
  for (void *node = TV_FirstNode(get_obhlisthandle(window->currentpage)); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    // The kind is tested first because openEnd reads the object as a PathObj. The first hit in
    // list order wins, even if a later object has a nearer end.
    if (object->kind == KIND_PATH && openEnd(object, box, hit)) return true;
  }
  return false;
}

// ------------------------------------------------------------- commit

bool addCoords(CommandLine &line, const uint8_t *at, uint32_t count) {
  // count is in coordinates, not points, and must be even: 6 for a curve gives three pairs.
  for (uint32_t i = 0; i < count; i += 2) line.across(pathCoord(at, i)).down(pathCoord(at, i + 1));
  return true;
}

// One ADDPOINT for an element; AFTER or BEFORE when continuing.
int32_t addPoint(const uint8_t *at, bool continuing, bool after, int32_t n) {
  const uint16_t type = pathElementType(at);
  CommandLine line("ADDPOINT");
  switch (type & PATH_TYPEMASK) {
    case PATH_MOVETO: line.word("MOVETO"), addCoords(line, at, 2); break;
    case PATH_LINETO: line.word("LINETO"), addCoords(line, at, 2); break;
    case PATH_CURVETO: line.word("CURVETO"), addCoords(line, at, 6); break;
    case PATH_CLOSEPATH: line.word("CLOSEPATH"); break;
    case PATH_CLOSECURVE: line.word("CLOSECURVE"), addCoords(line, at, 4); break;
    // An element that has no command counts as done, so it does not stop the rest of the list.
    default: return 1;
  }
  const uint16_t kind = type & PATH_TYPEMASK;
  if ((type & PATH_SMOOTHJOIN) && (kind == PATH_MOVETO || kind == PATH_LINETO || kind == PATH_CURVETO))
    line.word("SMOOTHJOIN");
  if (continuing) line.word(after ? "AFTER" : "BEFORE").decimal(n, 1, "");
  return line.run();
}

// The drawing's commands, in one undo step. A failed command ends the
// list, but the window's refresh is always given back.
void commitPath(const std::vector<uint8_t> &path, uint32_t continuedId, int32_t index, bool after) {
  CommandLine("REFRESH").word("OFF").run();
  CommandLine("BEGINUNDOGROUP").run();
  const bool continuing = continuedId != 0;
  // ADDPOINT carries no object id, so the object it works on has to be settled here, by selecting
  // the continued path or creating a new one.
  bool ok = continuing ? CommandLine("SELECTOBJECT")
                                 .word("OBJECTID")
                                 .decimal(static_cast<int32_t>(continuedId), 1, "")
                                 .word("REPLACE")
                                 .run() != 0
                       : CommandLine("CREATEPATH").across(kInch).down(kInch).across(kInch).down(kInch).run() != 0;
  int32_t n = index;
  forElements(path.data(), path.data() + path.size(), [&](const uint8_t *at) {
    // forElements cannot be stopped from inside, so after a failure the remaining elements are
    // passed over.
    if (!ok) return;
    ok = addPoint(at, continuing, after, n) != 0;
    // Going on from the end at element 4 gives AFTER 4, AFTER 5, AFTER 6, each behind the one just
    // added. With BEFORE the number stays, so each new element goes in front of the previous one
    // and the path grows outward from its start.
    if (after) ++n;
  });
  CommandLine("REFRESH").word("CONTINUE").run();
  if (ok) CommandLine("EDITOBJECT").run();
  // Run after a failure too, so the group begun above is closed in either case.
  CommandLine("ENDUNDOGROUP").run();
}

void releaseCapture(DWindow *window) { TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END); }

// The pen takes the capture at the first press and keeps it through the releases between clicks,
// until flushtool_pen gives it back.
void captureMouse(DWindow *window) { TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END); }

// A path begun on no end is always a new path object.
void flushtool_pen(DWindow *window, void *tooldata) {
  // Done before the early returns, so the capture is given back even when there is nothing to
  // commit.
  releaseCapture(window);
  PenWork *work = workOf(window);
  if (!work) return;
  std::vector<uint8_t> path;
  // The path and the values copied below must be taken out before dropWork deletes their owner.
  // The commands then run with no work on the window, so a redraw during them draws no feedback.
  path.swap(work->path);
  const int32_t index = work->endIndex;
  const bool after = work->after;
  const bool continuing = work->endOffset != UINT32_MAX;
  dropWork(window);
  const auto *data = static_cast<const PenData *>(tooldata);
  // 0 makes commitPath create an object. A single click on empty page leaves just the move, whose
  // size equals the limit below, and nothing is created.
  const uint32_t id = continuing && data ? data->id : 0;
  // A lone move makes no path, and a continuation that added nothing
  // changes none.
  if (id ? path.empty() : path.size() <= pathElementSize(PATH_MOVETO)) return;
  // An end was being continued but no object is known for it, so there is nothing the elements
  // could be added to.
  if (continuing && !id) return;
  commitPath(path, id, index, after);
}

void pen_finish(DWindow *window, void *tooldata) {
  PenWork *work = workOf(window);
  if (work && (work->flags & kClosing)) {
    penFeedback(window, true);
    append(*work, PATH_CLOSEPATH, {});
    work->flags &= static_cast<uint16_t>(~kClosing);
  }
  penFeedback(window, true);
  window->dragstate = kIdle;
  // This frees the work, so the local pointer must not be used after it.
  flushtool_pen(window, tooldata);
  RefreshFlags |= REFRESH_EDITPALETTE;
}

void pen_cancel(DWindow *window, void *tooldata) {
  if (window->dragstate == kOverEnd) {
    // The cross has to be erased while the state is still kOverEnd, as penFeedback would not draw
    // it in kIdle.
    penFeedback(window, true);
    window->dragstate = kIdle;
  }
  if (!workOf(window)) return;
  // Despite the name, what was drawn so far is kept: it goes to the document as with a normal
  // finish. Work that came only from hovering has an empty path and is just dropped.
  pen_finish(window, tooldata);
}

void check_closedpath(DWindow *window, const COORD *point) {
  PenWork *work = workOf(window);
  if (!work) return;
  // Tested afresh on each call, so moving away from S takes the mark back.
  if (samePlace(window, point, pt(window, kS)))
    work->flags |= kClosing;
  else
    work->flags &= static_cast<uint16_t>(~kClosing);
}

// ---------------------------------------------------------- mouse steps

void mirrorThrough(COORD *to, const COORD *from, const COORD *a) {
  // With A at 100 and the dragged handle at 130, the other goes to 70. The sum is made in 64 bits
  // because doubling a coordinate can overflow 32.
  to[0] = saturate(2 * int64_t{a[0]} - from[0]);
  to[1] = saturate(2 * int64_t{a[1]} - from[1]);
}

// States 7 and 45: H2 (or H1 with Control) follows the pointer, the other
// mirrored through A unless Alt.
void dragNewHandles(DWindow *window, const WinMsg *message) {
  const uint16_t q = message->qualifiers;
  COORD *a = pt(window, kA);
  COORD *dragged = pt(window, (q & QUAL_CONTROL) ? kH1 : kH2);
  COORD *other = pt(window, (q & QUAL_CONTROL) ? kH2 : kH1);
  pointerAt(window, message, dragged, true);
  shiftOnly(dragged, a, q);
  // Comes after the snap and the Shift rule, so the mirrored handle stays in line with the one
  // that is shown.
  if (!(q & QUAL_OPTION)) mirrorThrough(other, dragged, a);
}

void drawpen_mm(DWindow *window, const WinMsg *message, void *tooldata) {
  const uint16_t q = message->qualifiers;
  COORD *p = pt(window, kP), *m = pt(window, kM), *a = pt(window, kA), *h1 = pt(window, kH1);
  penFeedback(window, true);
  switch (window->dragstate) {
    case kIdle:
    case kOverEnd: {
      default_editpaletteupdate();
      EndHit hit;
      auto *data = static_cast<PenData *>(tooldata);
      PenWork *work = workOf(window);
      if (pointatend_path(window, message, hit)) {
        // The pointer is still on the end already marked, so the stored data is left alone. A
        // different end on the same object differs in offset or side and is taken up.
        const bool same = window->dragstate == kOverEnd && data && data->object == hit.object && work &&
                          work->endOffset == hit.offset && work->after == hit.after;
        if (!same && (work = makeWork(window)) != nullptr) {
          if (data) data->id = hit.object->id, data->object = hit.object;
          work->endOffset = hit.offset;
          work->endIndex = hit.index;
          work->after = hit.after;
          setPoint(pt(window, kE), hit.point);
          window->dragstate = kOverEnd;
        }
      } else if (window->dragstate == kOverEnd) {
        window->dragstate = kIdle;
        // The object is forgotten along with the work, so a later press begins a new path.
        if (data) data->id = 0, data->object = nullptr;
        dropWork(window);
      }
      break;
    }
    case kHeldOnP:
    case kLineMode:
      pointerAt(window, message, m, true);
      constrain(window, m, p, q);
      // The difference is the button: held, the movement pulls a handle out of P; released, it
      // stretches a line from P.
      if (!samePlace(window, m, p)) window->dragstate = window->dragstate == kHeldOnP ? kDraggingOut : kLineBand;
      break;
    case kHandleBack:
      pointerAt(window, message, a, true);
      shiftOnly(a, p, q);
      if (!samePlace(window, a, p)) window->dragstate = kCurveBand;
      break;
    case kDraggingOut:
      pointerAt(window, message, m, true);
      constrain(window, m, p, q);
      if (samePlace(window, m, p))
        window->dragstate = kHeldOnP;
      else
        update_peneditpal(window, p, m);
      break;
    case kCurveBand:
      pointerAt(window, message, a, true);
      shiftOnly(a, p, q);
      // Until a handle is dragged at A, the second control point lies on the end point itself.
      setPoint(h1, a);
      if (samePlace(window, a, p)) {
        window->dragstate = kHandleBack;
      } else {
        check_closedpath(window, a);
        update_peneditpal(window, m, a);
      }
      break;
    case kDraggingNew:
    case kHeldOnA: {
      dragNewHandles(window, message);
      const COORD *dragged = pt(window, (q & QUAL_CONTROL) ? kH1 : kH2);
      if (window->dragstate == kHeldOnA) {
        if (!samePlace(window, dragged, a)) window->dragstate = kDraggingNew;
      } else if (samePlace(window, dragged, a)) {
        window->dragstate = kHeldOnA;
        // The mirrored handle is put exactly on A, so no short handle remains while the pointer
        // rests there. With Alt the other handle is independent and keeps its place.
        if (!(q & QUAL_OPTION)) setPoint(pt(window, (q & QUAL_CONTROL) ? kH2 : kH1), a);
      } else {
        update_peneditpal(window, a, pt(window, kH2));
      }
      break;
    }
    case kLineBand:
      pointerAt(window, message, m, true);
      constrain(window, m, p, q);
      if (samePlace(window, m, p)) {
        window->dragstate = kLineMode;
      } else {
        check_closedpath(window, m);
        update_peneditpal(window, p, m);
      }
      break;
    default: break;
  }
  penFeedback(window, true);
  VLM_SetMouse(window, kPenPointer, message->x, message->y);
}

// The start S of a continued path: after its end, the subpath's move;
// before its start, the subpath's last end point.
void continuedStart(DWindow *window, const PenData *data, const PenWork &work) {
  COORD *s = pt(window, kS);
  // The fallback when no other end is found; P must therefore be set before this function is
  // called.
  setPoint(s, pt(window, kP));
  if (!data || !data->object || data->object->kind != KIND_PATH) return;
  const PathSpan span = pathSpan(reinterpret_cast<PathObj *>(data->object)->path);
  // The offset was stored while hovering, so it is checked against the path's present length
  // before it is used.
  if (!span.begin || work.endOffset >= static_cast<uint32_t>(span.end - span.begin)) return;
  const uint8_t *end = span.begin + work.endOffset;
  const uint8_t *found = nullptr;
  // For a subpath of a move to a and lines to b and c, going on from c makes S the point a, and
  // going on from a makes S the point c. Reaching S then closes the path.
  if (work.after) {
    // The walk stops before the continued end, so the last move met is the one that began its
    // subpath.
    forElements(span.begin, end, [&](const uint8_t *at) {
      if ((pathElementType(at) & PATH_TYPEMASK) == PATH_MOVETO) found = at;
    });
  } else {
    for (const uint8_t *at = nextPathElement(end, span.end); at < span.end && wholePathElement(at, span.end);
         at = nextPathElement(at, span.end)) {
      const uint16_t kind = pathElementType(at) & PATH_TYPEMASK;
      if (kind == PATH_MOVETO || kind == PATH_CLOSEPATH || kind == PATH_CLOSECURVE) break;
      if (kind == PATH_LINETO || kind == PATH_CURVETO) found = at;
    }
  }
  if (!found) return;
  TM2D *map = pathReshapeMap(data->object);
  if (!map) return;
  const uint32_t a = (pathElementType(found) & PATH_TYPEMASK) == PATH_CURVETO ? 4 : 0;
  // Mapped to page coordinates, as samePlace compares S with points taken from the pointer.
  TV_ApplyTM2D(map, &s[0], &s[1], pathCoord(found, a), pathCoord(found, a + 1));
  TV_FreeTM2D(map);
}

void drawpen_md(DWindow *window, const WinMsg *message, void *tooldata) {
  const uint16_t q = message->qualifiers;
  // Kept because the steps below change dragstate, while the test near the end asks how the press
  // began.
  const int32_t state = window->dragstate;
  COORD *p = pt(window, kP), *m = pt(window, kM);
  penFeedback(window, true);
  switch (state) {
    case kIdle: {
      PenWork *work = makeWork(window);
      if (!work) return;
      *work = PenWork{};
      // Set after the reset, which would put back 0, a valid offset.
      work->endOffset = UINT32_MAX;
      pointerAt(window, message, p, true);
      setPoint(pt(window, kS), p);
      append(*work, PATH_MOVETO, {p[0], p[1]});
      work->lastOffset = 0;
      window->dragstate = kHeldOnP;
      break;
    }
    case kOverEnd: {
      PenWork *work = workOf(window);
      if (!work) return;
      // The end's own position is used, not the pointer's, which may be up to 4 pixels off; the
      // new segment so joins without a gap.
      setPoint(p, pt(window, kE));
      continuedStart(window, static_cast<PenData *>(tooldata), *work);
      window->dragstate = kHeldOnP;
      break;
    }
    case kLineMode: window->dragstate = kHeldOnP; break;
    case kHandleBack: window->dragstate = kHeldOnP; break;
    case kCurveBand: {
      COORD *a = pt(window, kA);
      pointerAt(window, message, a, true);
      shiftOnly(a, p, q);
      window->dragstate = kHeldOnA;
      break;
    }
    case kLineBand: {
      PenWork *work = workOf(window);
      if (!work) break;
      if (work->flags & kClosing) {
        // No line is added for this click: the CLOSEPATH appended by pen_finish draws the last
        // side. The work is gone afterwards, so the step returns at once.
        pen_finish(window, tooldata);
        return;
      }
      pointerAt(window, message, m, true);
      constrain(window, m, p, q);
      // With Alt the new line runs on from Prev through P, so the element ending at P is marked as
      // a smooth join. The bounds test keeps the two type bytes inside the path.
      if ((q & QUAL_OPTION) && work->lastOffset != 0 && work->lastOffset + 2 <= work->path.size()) {
        uint16_t type = 0;
        // The type is copied out and back because elements lie in a plain byte buffer with no
        // promise of alignment.
        std::memcpy(&type, work->path.data() + work->lastOffset, sizeof type);
        type |= PATH_SMOOTHJOIN;
        std::memcpy(work->path.data() + work->lastOffset, &type, sizeof type);
      }
      append(*work, PATH_LINETO, {m[0], m[1]});
      // Prev must take the old P before P moves on to the new anchor.
      setPoint(pt(window, kPrev), p);
      work->flags |= kPrevValid;
      setPoint(p, m);
      // The button is still down on the new anchor, so dragging now pulls a handle out of it, as
      // at the first point.
      window->dragstate = kHeldOnP;
      break;
    }
    default: break;
  }
  // Only the press that starts a drawing takes the capture and sets the palette; later clicks find
  // both in place.
  if (state == kIdle || state == kOverEnd) {
    captureMouse(window);
    set_editpalette(kPenPage, kPenIcon, nullptr, nullptr);
  }
  penFeedback(window, true);
}

void drawpen_mu(DWindow *window, const WinMsg *message, void *tooldata) {
  const uint16_t q = message->qualifiers;
  PenWork *work = workOf(window);
  if (!work) return;
  COORD *p = pt(window, kP), *m = pt(window, kM), *h1 = pt(window, kH1), *a = pt(window, kA), *h2 = pt(window, kH2);
  penFeedback(window, true);
  switch (window->dragstate) {
    case kHeldOnP: window->dragstate = kLineMode; break;
    case kDraggingOut:
      pointerAt(window, message, m, true);
      constrain(window, m, p, q);
      // H1 and A start on M, so the band has defined points to draw before the first move arrives.
      setPoint(h1, m);
      setPoint(a, m);
      window->dragstate = kCurveBand;
      break;
    case kDraggingNew:
      dragNewHandles(window, message);
      // Without Alt the two handles at A mirror each other, so the join is smooth; with Alt they
      // may form a corner.
      append(*work, static_cast<uint16_t>(PATH_CURVETO | ((q & QUAL_OPTION) ? 0 : PATH_SMOOTHJOIN)),
             {m[0], m[1], h1[0], h1[1], a[0], a[1]});
      if (work->flags & kClosing) return pen_finish(window, tooldata);
      // The arriving handle becomes Prev, so Alt continues the curve's direction at its end. It
      // must be saved before H1 is overwritten below.
      setPoint(pt(window, kPrev), h1);
      work->flags |= kPrevValid;
      setPoint(p, a);
      // The handle leaving A becomes the first control point of the next curve.
      setPoint(m, h2);
      setPoint(h1, h2);
      window->dragstate = kCurveBand;
      break;
    case kHeldOnA:
      append(*work, PATH_CURVETO, {m[0], m[1], h1[0], h1[1], a[0], a[1]});
      if (work->flags & kClosing) return pen_finish(window, tooldata);
      setPoint(pt(window, kPrev), h1);
      work->flags |= kPrevValid;
      setPoint(p, a);
      // A plain click ended the curve with no handle leaving A, so the next segment starts as a
      // line.
      window->dragstate = kLineMode;
      break;
    default: break;
  }
  penFeedback(window, true);
}

// -------------------------------------------------------------- freehand

void freehandLine(DWindow *window, const PenWork &work, size_t from, bool bracket) {
  // from counts coordinates, not points, and a segment needs four of them from there on.
  if (from + 4 > work.freehand.size()) return;
  segment(window, &work.freehand[from], &work.freehand[from + 2], kSolidLine, bracket);
}

void takePoint(DWindow *window, const WinMsg *message) {
  COORD q[2] = {};
  pointerAt(window, message, q, false);
  PenWork *work = workOf(window);
  // The first point of a stroke creates the work, and the capture and palette are set only then.
  // If memory runs out, the next point tries again.
  if (!work) {
    if (!(work = makeWork(window))) return;
    captureMouse(window);
    set_editpalette(kFreehandPage, kFreehandIcon, nullptr, nullptr);
  }
  work->freehand.push_back(q[0]);
  work->freehand.push_back(q[1]);
  // Just the newest segment is drawn, as the earlier ones are still on screen. With three points
  // there are 6 coordinates, so it starts at index 2.
  if (work->freehand.size() >= 4) freehandLine(window, *work, work->freehand.size() - 4, true);
  window->dragstate = 2;
}

}  // namespace

// ======================================================== the interface

void *Rentertool_pen(DWindow *) { return new (std::nothrow) PenData{0, nullptr}; }

void Rleavetool_pen(DWindow *window, void *tooldata) {
  if (window) {
    // Here the work only remembers a hovered end, so it is dropped without a commit; a drawing
    // under way is finished on the next line.
    if (window->dragstate == kOverEnd) dropWork(window);
    if (workOf(window)) pen_finish(window, tooldata);
    window->dragstate = kIdle;
  }
  // Deleted last, because pen_finish still reads the object's id from it.
  delete static_cast<PenData *>(tooldata);
}

int32_t Rdraw_pen(WinMsg *message, void *tooldata) {
  DWindow *window = CurDWindow;
  if (!window || !message || message->type <= WINMSG_SIZE || message->type >= 32) return 0;
  switch (message->type) {
    // Drawn once only: after a repaint there is no old feedback to erase.
    case WINMSG_REFRESH: penFeedback(window, false); break;
    case WINMSG_BUTTONDOWN: drawpen_md(window, message, tooldata); break;
    case WINMSG_BUTTONUP: drawpen_mu(window, message, tooldata); break;
    case WINMSG_KEY:
      // Space ends the drawing; other keys are offered to the menu as shortcuts.
      if (static_cast<uint32_t>(message->data) == kKeySpace)
        pen_cancel(window, tooldata);
      else
        TV_MenuKeyCheck(vlmApp, kMenuBar, static_cast<int32_t>(message->data), message->qualifiers);
      break;
    case WINMSG_SYSKEY:
      if (static_cast<uint32_t>(message->data) == kKeyEscape) pen_cancel(window, tooldata);
      break;
    case WINMSG_DRAGABORT: pen_cancel(window, tooldata); break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    // A qualifier pressed or released is handled as a move, so Shift, Alt and Control take effect
    // without the pointer moving.
    case WINMSG_QUALDOWN: drawpen_mm(window, message, tooldata); break;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPenPointer, message->x, message->y);
      break;
    default: break;
  }
  return 1;
}

int32_t Rdraw_freehand(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      // The whole line is drawn again here, whereas takePoint adds one segment at a time.
      if (const PenWork *work = workOf(window))
        for (size_t i = 0; i + 4 <= work->freehand.size(); i += 2) freehandLine(window, *work, i, false);
      break;
    case WINMSG_BUTTONDOWN:
      if (window->dragstate == 0) window->dragstate = 1;
      takePoint(window, message);
      VLM_SetMouse(window, kPenPointer, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
      // Nonzero means that the button is held and points are being recorded.
      if (window->dragstate != 0)
        takePoint(window, message);
      else
        default_editpaletteupdate();
      VLM_SetMouse(window, kPenPointer, message->x, message->y);
      break;
    case WINMSG_BUTTONUP:
      window->dragstate = 0;
      Rleavetool_freehand(window, nullptr);
      break;
    case WINMSG_DRAGABORT:
      // Drawing the same segments a second time removes them. Unlike the pen, an aborted stroke is
      // thrown away and nothing is committed.
      if (const PenWork *work = workOf(window))
        for (size_t i = 0; i + 4 <= work->freehand.size(); i += 2) freehandLine(window, *work, i, true);
      dropWork(window);
      window->dragstate = 0;
      releaseCapture(window);
      RefreshFlags |= REFRESH_EDITPALETTE;
      break;
    default: break;
  }
  return 1;
}

// The polyline is smoothed into curves and made a path object; when the
// smoothing fails no points are added.
void Rleavetool_freehand(DWindow *window, void *) {
  if (!window) return;
  releaseCapture(window);
  PenWork *work = workOf(window);
  if (!work) return;
  for (size_t i = 0; i + 4 <= work->freehand.size(); i += 2) freehandLine(window, *work, i, true);
  std::vector<COORD> points;
  // Taken out before dropWork deletes the vector's owner.
  points.swap(work->freehand);
  dropWork(window);
  window->dragstate = 0;
  if (points.size() < 2) return;
  // The polyline as an object path, smoothed where it has segments.
  PathBuilder line;
  line.add(PATH_MOVETO, {points[0], points[1]});
  for (size_t i = 2; i + 1 < points.size(); i += 2) line.add(PATH_LINETO, {points[i], points[i + 1]});
  MHandle path = VLM_CreatePath();
  if (!path) return;
  bool ok = line.replace(path, nullptr) != 0;
  // A single point gives a lone move with nothing to smooth, and is committed as it is.
  if (ok && points.size() > 2) ok = VLM_SmoothPath(path, nullptr) != 0;
  std::vector<uint8_t> smoothed;
  const PathSpan span = pathSpan(path);
  // The span points into the path's own memory, so the bytes are copied before VLM_FreePath.
  if (ok && span.begin) smoothed.assign(span.begin, span.end);
  VLM_FreePath(path);
  if (smoothed.empty()) return;
  // An id of 0 creates a new object, for which the index and the side are not used.
  commitPath(smoothed, 0, 0, false);
}
