// Points of object paths as selectable parts: the hit test that collects
// them, stepping a selected point, moving selected points with their
// controls and deleting them so that the shape beside them stays; making a
// point on the outline, editing a point's anchor, controls and join, and
// splitting a path at a point; the path on an output and the handles of
// its points. Every kind that carries a path answers its point events
// through these, with the map from its path to the page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kPointSize = 12, kCurveSize = 28, kCloseCurveSize = 20, kShortSize = 2;
constexpr uintptr_t kByIndex = 0, kPrevious = 1, kNext = 2;

uint16_t typeAt(const uint8_t *at) { return pathElementType(at) & PATH_TYPEMASK; }
bool isPoint(uint16_t type) { return type == PATH_MOVETO || type == PATH_LINETO || type == PATH_CURVETO; }

// The element at an offset when a whole one starts there; NULL otherwise
// (a stale offset, or one past the end).
uint8_t *elementAt(MHandle path, intptr_t offset) {
  const PathSpan span = pathSpan(path);
  if (offset < 0 || offset >= span.end - span.begin) return nullptr;
  uint8_t *at = span.begin + offset;
  return wholePathElement(at, span.end) ? at : nullptr;
}

uint32_t offsetOf(MHandle path, const uint8_t *at) { return static_cast<uint32_t>(at - pathSpan(path).begin); }

// The offsets of the path's points, in order.
std::vector<uint32_t> pointOffsets(MHandle path) {
  std::vector<uint32_t> offsets;
  const PathSpan span = pathSpan(path);
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end))
    if (isPoint(typeAt(at))) offsets.push_back(static_cast<uint32_t>(at - span.begin));
  return offsets;
}

// Calls `visit` with every point part of the entry, the next one taken
// first, since a deletion turns the visited part into no point.
template <typename Visit>
void forPointParts(OBEntry *entry, Visit visit) {
  for (void *node = entry ? TV_FirstNode(entry->parts) : nullptr; node;) {
    void *next = TV_NextNode(node);
    auto *part = static_cast<OBPart *>(node);
    if (part->kind == OBPART_POINT) visit(*part);
    node = next;
  }
}

void renameParts(OBEntry *entry, intptr_t from, intptr_t to) {
  forPointParts(entry, [&](OBPart &part) {
    if (part.value == from) part.value = to;
  });
}

// A coordinate pair of an element moved, its bytes recorded first.
void movePair(Object *object, MHandle path, uint8_t *at, uint32_t pair, COORD dx, COORD dy, UndoCapture *undo) {
  captureundo_pathreplace(object, path, offsetOf(path, at), pathElementSize(pathElementType(at)), undo);
  setPathCoord(at, 2 * pair, saturate(int64_t{pathCoord(at, 2 * pair)} + dx));
  setPathCoord(at, 2 * pair + 1, saturate(int64_t{pathCoord(at, 2 * pair + 1)} + dy));
}

// One selected anchor moved with the controls beside it: a curve's second
// control, the next segment's first, and for a moveto the second control
// of the closecurve that ends its subpath.
void nudgeAt(Object *object, MHandle path, uint8_t *at, COORD dx, COORD dy, UndoCapture *undo) {
  const PathSpan span = pathSpan(path);
  switch (typeAt(at)) {
    case PATH_CURVETO:
      movePair(object, path, at, 1, dx, dy, undo);
      movePair(object, path, at, 2, dx, dy, undo);
      break;
    case PATH_LINETO: movePair(object, path, at, 0, dx, dy, undo); break;
    case PATH_MOVETO: {
      uint8_t *last = getsubpathlastseg(at, span.end);
      if (last && last != at && typeAt(last) == PATH_CLOSECURVE) movePair(object, path, last, 1, dx, dy, undo);
      movePair(object, path, at, 0, dx, dy, undo);
      break;
    }
    default: return;
  }
  auto *next = const_cast<uint8_t *>(nextPathElement(at, span.end));
  if (wholePathElement(next, span.end) && (typeAt(next) == PATH_CURVETO || typeAt(next) == PATH_CLOSECURVE))
    movePair(object, path, next, 0, dx, dy, undo);
}

// The bytes one deleted point takes with it at offset o, after the
// elements beside it were rewritten to keep the shape.
uint32_t deletedSize(Object *object, MHandle path, uint32_t o, OBEntry *entry, UndoCapture *undo) {
  uint8_t *at = elementAt(path, o);
  const uint16_t type = at ? typeAt(at) : 0;
  const uint16_t word = at ? pathElementType(at) : 0;
  uint8_t *next = at ? elementAt(path, o + pathElementSize(type)) : nullptr;
  const uint16_t nextType = next ? typeAt(next) : 0;
  switch (type) {
    case PATH_CURVETO:
      if (nextType == PATH_CURVETO) {
        // The next curve runs from the anchor before the deleted one.
        captureundo_pathreplace(object, path, o + kCurveSize, kCurveSize, undo);
        setPathCoord(next, 0, pathCoord(at, 0));
        setPathCoord(next, 1, pathCoord(at, 1));
        return kCurveSize;
      }
      if (nextType == PATH_LINETO) {
        // One curve to the lineto's point remains, its second control on
        // its end.
        const COORD c1x = pathCoord(at, 0), c1y = pathCoord(at, 1);
        const COORD x = pathCoord(next, 0), y = pathCoord(next, 1);
        fixuppointselection(object, o + kCurveSize, o + kPointSize, entry);
        captureundo_pathreplace(object, path, o + kPointSize, kCurveSize, undo);
        uint8_t *kept = at + kPointSize;
        const uint16_t spare = 0;
        std::memcpy(kept, &word, sizeof word);
        std::memcpy(kept + sizeof word, &spare, sizeof spare);
        for (const auto &[index, value] : {std::pair{0u, c1x}, {1u, c1y}, {2u, x}, {3u, y}, {4u, x}, {5u, y}})
          setPathCoord(kept, index, value);
        return kPointSize;
      }
      return kCurveSize;
    case PATH_LINETO: return kPointSize;
    case PATH_MOVETO:
      switch (nextType) {
        case PATH_LINETO:
          captureundo_pathreplace(object, path, o + kPointSize, kPointSize, undo);
          std::memcpy(next, &word, sizeof word);
          return kPointSize;
        case PATH_CURVETO: {
          // The curve's last 12 bytes become a moveto to its end.
          fixuppointselection(object, o + kPointSize, o + kCurveSize, entry);
          captureundo_pathreplace(object, path, o + kCurveSize, kPointSize, undo);
          uint8_t *start = at + kCurveSize;
          const uint16_t spare = 0;
          const COORD x = pathCoord(next, 4), y = pathCoord(next, 5);
          std::memcpy(start, &word, sizeof word);
          std::memcpy(start + sizeof word, &spare, sizeof spare);
          setPathCoord(start, 0, x);
          setPathCoord(start, 1, y);
          return kCurveSize;
        }
        case PATH_CLOSEPATH: return kPointSize + kShortSize;
        case PATH_CLOSECURVE: return kPointSize + kCloseCurveSize;
        default: return kPointSize;
      }
    default: return 0;
  }
}

bool holdsSegment(MHandle path) {
  const PathSpan span = pathSpan(path);
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end))
    if (typeAt(at) == PATH_LINETO || typeAt(at) == PATH_CURVETO) return true;
  return false;
}

}  // namespace

int32_t VLM_GetSelectionPathPoint(List *list, Object *object, MHandle path, const TM2D *tm, const CBBox *rect) {
  if (!list || !rect) return 0;
  const PathSpan span = pathSpan(path);
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end)) {
    const uint16_t type = typeAt(at);
    if (!isPoint(type)) continue;
    const uint32_t pair = type == PATH_CURVETO ? 2 : 0;
    if (!VLM_HandleInRange(tm, rect, pathCoord(at, 2 * pair), pathCoord(at, 2 * pair + 1))) continue;
    const OBPart part{OBPART_POINT, {}, static_cast<intptr_t>(at - span.begin)};
    if (!VLM_AddPartToOBList(list, object, &part)) return 0;
  }
  return 1;
}

int32_t VLM_SelectPathPoint(Object *, MHandle path, const TagItem *tags) {
  if (!TV_FindTagItem(OBJTAG_Data, tags) || !TV_FindTagItem(OBJTAG_Mode, tags)) return 0;
  auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data);
  const uintptr_t mode = tagData(tags, OBJTAG_Mode);
  const std::vector<uint32_t> points = pointOffsets(path);
  if (points.empty() || mode > kNext) return 1;
  forPointParts(entry, [&](OBPart &part) {
    if (mode == kByIndex) {
      const intptr_t n = std::clamp<intptr_t>(part.value, 0, static_cast<intptr_t>(points.size()) - 1);
      part.value = points[static_cast<size_t>(n)];
    } else if (mode == kNext) {
      const auto after =
          std::upper_bound(points.begin(), points.end(), static_cast<uint32_t>(std::max<intptr_t>(part.value, 0)));
      part.value = part.value < 0 || after == points.end() ? points.front() : *after;
    } else {
      const auto before =
          std::lower_bound(points.begin(), points.end(), static_cast<uint32_t>(std::max<intptr_t>(part.value, 0)));
      part.value = part.value <= 0 || before == points.begin() ? points.back() : *(before - 1);
    }
  });
  return 1;
}

OBPart *VLM_FindPartPNTInSelection(Object *object, uint32_t offset) {
  Document *document = object ? VLM_ParentDOC(object) : nullptr;
  OBEntry *entry = document ? VLM_FindObjectInOBList(document->selection, object) : nullptr;
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_POINT) : nullptr; part; part = VLM_NextPart(part))
    if (part->value == static_cast<intptr_t>(offset)) return part;
  return nullptr;
}

int32_t fixuppointselection(Object *object, uint32_t from, uint32_t to, OBEntry *entry) {
  renameParts(entry, from, to);
  Document *document = object ? VLM_ParentDOC(object) : nullptr;
  OBEntry *selected = document ? VLM_FindObjectInOBList(document->selection, object) : nullptr;
  if (selected && selected != entry) renameParts(selected, from, to);
  return 1;
}

int32_t VLM_NudgePathPoint(Object *object, MHandle path, const TM2D *tm, const TagItem *tags) {
  auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data);
  const auto *distance = tagValue<const COORD *>(tags, OBJTAG_Point);
  if (!entry || !distance) return 0;
  COORD dx = distance[0], dy = distance[1];
  if (tm) TV_InverseDeltaApplyTM2D(tm, &dx, &dy, distance[0], distance[1]);
  UndoCapture *undo = captureOf(tags);
  forPointParts(entry, [&](OBPart &part) {
    if (uint8_t *at = elementAt(path, part.value)) nudgeAt(object, path, at, dx, dy, undo);
  });
  return 1;
}

int32_t VLM_DeletePathPoint(Object *object, MHandle path, const TagItem *tags, int32_t *empty) {
  auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data);
  if (!entry) return 0;
  UndoCapture *undo = captureOf(tags);
  if (object) VLM_DamageContainers(object, 0);
  forPointParts(entry, [&](OBPart &part) {
    const OBPart selected = part;
    if (object) VLM_RemovePartFromSelection(object, &selected);
    if (selected.value < 0) return;
    const auto o = static_cast<uint32_t>(selected.value);
    if (const uint32_t size = deletedSize(object, path, o, entry, undo))
      rawdeletepoint(object, path, o, size, entry, undo);
  });
  if (empty) *empty = holdsSegment(path) ? 0 : 1;
  return 1;
}

// ============================================== creating, editing, splitting

namespace {

constexpr int32_t kFarthest = 2147483647;
constexpr int64_t kReach = 114300;                                 // a sixteenth of an inch round a piece
constexpr double kSampleStep = 3175.0;                             // one curve sample a 576th of an inch
constexpr uint32_t kCurveGap = kCurveSize - kPointSize;            // a lineto grown to a curve
constexpr uint32_t kCloseCurveGap = kCloseCurveSize - kShortSize;  // a closepath grown to a closecurve
constexpr uint16_t kCurveFirstRetracted = PATH_CURVETO | PATH_RETRACTED1;
constexpr uint16_t kCurveSecondRetracted = PATH_CURVETO | PATH_RETRACTED2;
constexpr uint16_t kCloseCurveFirstRetracted = PATH_CLOSECURVE | PATH_RETRACTED1;
constexpr uint16_t kCloseCurveSecondRetracted = PATH_CLOSECURVE | PATH_RETRACTED2;

struct XY {
  COORD x = 0, y = 0;
};

void setTypeWord(uint8_t *at, uint16_t word) {
  const uint16_t spare = 0;
  std::memcpy(at, &word, sizeof word);
  if (pathElementSize(word & PATH_TYPEMASK) > kShortSize) std::memcpy(at + sizeof word, &spare, sizeof spare);
}

XY pairAt(const uint8_t *at, uint32_t pair) { return {pathCoord(at, 2 * pair), pathCoord(at, 2 * pair + 1)}; }

void setPair(uint8_t *at, uint32_t pair, XY p) {
  setPathCoord(at, 2 * pair, p.x);
  setPathCoord(at, 2 * pair + 1, p.y);
}

// The end point of a moveto, lineto or curveto.
XY anchorOf(const uint8_t *at) { return pairAt(at, typeAt(at) == PATH_CURVETO ? 2 : 0); }

// The anchor before the element at `offset`: the end of the last point
// element that begins before it; false when there is none.
bool anchorBefore(MHandle path, uint32_t offset, XY &anchor) {
  const PathSpan span = pathSpan(path);
  bool found = false;
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end) && at < span.begin + offset;
       at = nextPathElement(at, span.end))
    if (isPoint(typeAt(at))) anchor = anchorOf(at), found = true;
  return found;
}

// The start of the subpath the element at `offset` belongs to.
bool subpathStart(MHandle path, uint32_t offset, XY &start);

// Where the segment of the element at `offset` starts: the anchor of the
// point element before it (markers passed over), else, after a closing
// element or at the path's start, its subpath's start (0, 0 for none).
XY segmentStart(MHandle path, uint32_t offset) {
  const PathSpan span = pathSpan(path);
  const uint8_t *previous = nullptr;
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end) && at < span.begin + offset;
       at = nextPathElement(at, span.end))
    if (isPoint(typeAt(at)) || typeAt(at) == PATH_CLOSEPATH || typeAt(at) == PATH_CLOSECURVE) previous = at;
  if (previous && isPoint(typeAt(previous))) return anchorOf(previous);
  XY start;
  subpathStart(path, offset, start);
  return start;
}

// The start of the subpath the element at `offset` belongs to.
bool subpathStart(MHandle path, uint32_t offset, XY &start) {
  const PathSpan span = pathSpan(path);
  bool found = false;
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end) && at <= span.begin + offset;
       at = nextPathElement(at, span.end))
    if (typeAt(at) == PATH_MOVETO) start = pairAt(at, 0), found = true;
  return found;
}

XY toPath(const TM2D *tm, const COORD *page) {
  XY p{page[0], page[1]};
  if (tm) TV_InverseApplyTM2D(tm, &p.x, &p.y, page[0], page[1]);
  return p;
}

// The record of the search for the piece nearest to a position; the walk
// reports a closecurve as a curve back to its start, so `sources` gives,
// for each element of the walked copy, the offset of the element it came
// from.
struct PointSearch {
  COORD qx = 0, qy = 0;
  float best = float(kFarthest);
  int64_t offset = -1;
  XY candidate;
  std::vector<std::pair<uint32_t, uint32_t>> sources;  // walked offset, path offset
};

uint32_t sourceOf(const PointSearch &search, uint32_t walked) {
  const auto at = std::upper_bound(search.sources.begin(), search.sources.end(), std::pair{walked, UINT32_MAX});
  return at == search.sources.begin() ? walked : (at - 1)->second;
}

// The path's elements as the display library's walk reads them.
std::vector<uint8_t> walkableCopy(MHandle path, PointSearch &search) {
  const PathSpan span = pathSpan(path);
  return walkablePath(span.begin, span.end, &search.sources);
}

// Splits the curve at `at` near q (path coordinates): the samples of the
// curve from the anchor before it, the inner one nearest to q, and one
// curve fitted to the samples on each side, the first inserted before it.
void splitCurveNear(Object *object, MHandle path, uint32_t o, XY q, UndoCapture *undo) {
  XY s;
  anchorBefore(path, o, s);
  const uint8_t *at = elementAt(path, o);
  const XY c1 = pairAt(at, 0), c2 = pairAt(at, 1), p3 = pairAt(at, 2);
  auto length = [](XY a, XY b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); };
  const auto n = static_cast<int32_t>(std::trunc((length(s, c1) + length(c1, c2) + length(c2, p3)) / kSampleStep));
  const double ax = 3.0 * (double(c1.x) - s.x), ay = 3.0 * (double(c1.y) - s.y);
  const double bx = 3.0 * (double(c2.x) - c1.x) - ax, by = 3.0 * (double(c2.y) - c1.y) - ay;
  const double cx = (double(p3.x) - s.x) - ax - bx, cy = (double(p3.y) - s.y) - ay - by;
  std::vector<COORD> samples{s.x, s.y};
  for (int32_t i = 1; i < n; ++i) {
    const double t = double(i) / n;
    samples.push_back(saturate(int64_t{s.x} + int64_t(std::trunc(((cx * t + bx) * t + ax) * t))));
    samples.push_back(saturate(int64_t{s.y} + int64_t(std::trunc(((cy * t + by) * t + ay) * t))));
  }
  samples.push_back(p3.x);
  samples.push_back(p3.y);
  const auto count = static_cast<int32_t>(samples.size() / 2);
  int32_t z = n / 2;
  double best = kFarthest;
  for (int32_t i = 1; i + 1 < count; ++i) {
    const double d = std::hypot(double(samples[2 * i]) - q.x, double(samples[2 * i + 1]) - q.y);
    if (d < best) best = d, z = i;
  }
  z = std::clamp(z, 0, count - 1);
  COORD sx, sy, f1x, f1y, f2x, f2y, ex, ey;
  curvefit(samples.data() + 2 * z, count - z, &sx, &sy, &f1x, &f1y, &f2x, &f2y, &ex, &ey);
  captureundo_pathreplace(object, path, o, kCurveSize, undo);
  uint8_t *curve = elementAt(path, o);
  setPair(curve, 0, {f1x, f1y});
  setPair(curve, 1, {f2x, f2y});
  curvefit(samples.data(), z + 1, &sx, &sy, &f1x, &f1y, &f2x, &f2y, &ex, &ey);
  AddCurveTo(object, path, o, f1x, f1y, f2x, f2y, samples[2 * z], samples[2 * z + 1], 0, nullptr, undo);
}

// Replaces the offsets of the point parts of the entry and of the object's
// entry in the document selection through `map`.
template <typename Map>
void remapParts(Object *object, OBEntry *entry, Map map) {
  forPointParts(entry, [&](OBPart &part) { part.value = map(part.value); });
  Document *document = object ? VLM_ParentDOC(object) : nullptr;
  OBEntry *selected = document ? VLM_FindObjectInOBList(document->selection, object) : nullptr;
  if (selected && selected != entry)
    for (OBPart *part = VLM_FirstPart(selected, OBPART_POINT); part; part = VLM_NextPart(part))
      part->value = map(part->value);
}

}  // namespace

int16_t createpointfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  auto &search = *reinterpret_cast<PointSearch *>(info->userdata);
  const int64_t qx = search.qx, qy = search.qy;
  if (qx < int64_t{std::min(x1, x2)} - kReach || qx > int64_t{std::max(x1, x2)} + kReach ||
      qy < int64_t{std::min(y1, y2)} - kReach || qy > int64_t{std::max(y1, y2)} + kReach)
    return 1;
  const float dx = float(x2) - float(x1), dy = float(y2) - float(y1);
  // A piece without length has no crossing to find.
  if (dx == 0 && dy == 0) return 1;
  XY candidate;
  float distance = 0;
  if (std::fabs(dx) < std::fabs(dy)) {
    candidate = {TV_DoubleToCoord(std::trunc(float(x1) + dx * (float(qy) - float(y1)) / dy)), search.qy};
    distance = std::fabs(float(candidate.x) - float(qx));
  } else {
    candidate = {search.qx, TV_DoubleToCoord(std::trunc(float(y1) + dy * (float(qx) - float(x1)) / dx))};
    distance = std::fabs(float(candidate.y) - float(qy));
  }
  if (distance < search.best) {
    search.best = distance;
    search.offset = sourceOf(search, info->offset);
    search.candidate = candidate;
  }
  return 1;
}

int32_t VLM_CreatePathPoint(Object *object, MHandle path, const TM2D *tm, const TagItem *tags) {
  const auto *near = tagValue<const COORD *>(tags, OBJTAG_Point);
  if (!near || !path) return 0;
  PointSearch search;
  search.qx = near[0], search.qy = near[1];
  const std::vector<uint8_t> walked = walkableCopy(path, search);
  TVD_ProcessPathF(walked.data(), static_cast<int32_t>(walked.size()), tm, createpointfunc,
                   reinterpret_cast<uintptr_t>(&search));
  if (search.offset < 0) return 0;
  const auto o = static_cast<uint32_t>(search.offset);
  const uint8_t *at = elementAt(path, o);
  const uint16_t type = at ? typeAt(at) : 0;
  UndoCapture *undo = captureOf(tags);
  if (type == PATH_LINETO || type == PATH_CLOSEPATH || type == PATH_CLOSECURVE) {
    const COORD page[2] = {search.candidate.x, search.candidate.y};
    const XY p = toPath(tm, page);
    if (!AddLineTo(object, path, o, p.x, p.y, 0, nullptr, undo)) return 0;
    drawhandle(object, p.x, p.y);
    const OBPart part{OBPART_POINT, {}, static_cast<intptr_t>(o)};
    VLM_SelectPart(object, &part);
  } else if (type == PATH_CURVETO) {
    splitCurveNear(object, path, o, toPath(tm, near), undo);
  }
  return 1;
}

namespace {

// The tags of EditPoint: a position mapped into the path, or its removal.
struct EditControl {
  bool given = false;
  bool remove = false;
  XY at;
};

EditControl controlOf(const TagItem *tags, uint32_t tag, const TM2D *tm) {
  EditControl control;
  const TagItem *item = TV_FindTagItem(tag, tags);
  if (!item) return control;
  control.given = true;
  if (!item->ti_Data) {
    control.remove = true;
    return control;
  }
  control.at = toPath(tm, reinterpret_cast<const COORD *>(item->ti_Data));
  return control;
}

struct PointEdit {
  EditControl anchor, before, after;
  const TagItem *join = nullptr;
};

// Grows the element at `o` by `gap` bytes opened at `o + at` and gives it
// its new type word; the former bytes are recorded first.
uint8_t *growElement(Object *object, MHandle path, uint32_t o, uint32_t former, uint32_t at, uint32_t gap,
                     uint16_t word, OBEntry *entry, UndoCapture *undo) {
  captureundo_pathreplace(object, path, o, former, undo);
  if (!rawaddpoint(object, path, o + at, gap, entry, undo)) return nullptr;
  uint8_t *element = elementAt(path, o);
  if (element) setTypeWord(element, word);
  return element;
}

void setFlag(uint8_t *at, uint16_t flag, bool on) {
  const uint16_t word = on ? pathElementType(at) | flag : pathElementType(at) & static_cast<uint16_t>(~flag);
  std::memcpy(at, &word, sizeof word);
}

// Steps 1 to 4 of one point's edit: its own element; answers the offset of
// the element after it (-1 for none).
int64_t editAnchor(Object *object, MHandle path, uint32_t o, const PointEdit &e, OBEntry *entry, UndoCapture *undo) {
  uint8_t *at = elementAt(path, o);
  switch (at ? typeAt(at) : 0) {
    case PATH_CURVETO:
      captureundo_pathreplace(object, path, o, kCurveSize, undo);
      if (e.before.given) setFlag(at, PATH_RETRACTED2, e.before.remove);
      if (e.before.given && !e.before.remove) setPair(at, 1, e.before.at);
      if (e.anchor.given) setPair(at, 2, e.anchor.at);
      if (pathElementType(at) & PATH_RETRACTED2) setPair(at, 1, pairAt(at, 2));
      return o + kCurveSize;
    case PATH_LINETO:
      if (e.before.given && !e.before.remove) {
        const XY start = segmentStart(path, o);
        const XY end = e.anchor.given ? e.anchor.at : pairAt(at, 0);
        at = growElement(object, path, o, kPointSize, kPointSize, kCurveGap, kCurveFirstRetracted, entry, undo);
        if (!at) return -1;
        setPair(at, 0, start);
        setPair(at, 1, e.before.at);
        setPair(at, 2, end);
        return o + kCurveSize;
      }
      if (e.anchor.given) {
        captureundo_pathreplace(object, path, o, kPointSize, undo);
        setPair(at, 0, e.anchor.at);
      }
      return o + kPointSize;
    case PATH_MOVETO: {
      if (e.anchor.given) {
        captureundo_pathreplace(object, path, o, kPointSize, undo);
        setPair(at, 0, e.anchor.at);
      }
      const PathSpan span = pathSpan(path);
      uint8_t *last = getsubpathlastseg(at, span.end);
      const auto c = static_cast<uint32_t>(last - span.begin);
      const uint16_t lastType = last != at ? typeAt(last) : 0;
      if (lastType == PATH_CLOSECURVE && e.before.given) {
        captureundo_pathreplace(object, path, c, kCloseCurveSize, undo);
        setFlag(last, PATH_RETRACTED2, e.before.remove);
        setPair(last, 1, e.before.remove ? pairAt(elementAt(path, o), 0) : e.before.at);
      } else if (lastType == PATH_CLOSEPATH && e.before.given && !e.before.remove) {
        const XY before = segmentStart(path, c);
        uint8_t *closing = growElement(object, path, c, kShortSize, kShortSize, kCloseCurveGap,
                                       kCloseCurveFirstRetracted, entry, undo);
        if (closing) {
          setPair(closing, 0, before);
          setPair(closing, 1, e.before.at);
        }
      }
      return o + kPointSize;
    }
    default: return -1;
  }
}

// Step 6: the outgoing control of the edited point, on the element after it.
void editNext(Object *object, MHandle path, uint32_t o, uint32_t next, const EditControl &after, OBEntry *entry,
              UndoCapture *undo) {
  uint8_t *n = elementAt(path, next);
  if (!n || !after.given) return;
  switch (typeAt(n)) {
    case PATH_LINETO: {
      if (after.remove) return;
      const XY end = pairAt(n, 0);
      n = growElement(object, path, next, kPointSize, kPointSize, kCurveGap, kCurveSecondRetracted, entry, undo);
      if (!n) return;
      setPair(n, 0, after.at);
      setPair(n, 1, end);
      setPair(n, 2, end);
      return;
    }
    case PATH_CLOSEPATH: {
      XY start;
      if (after.remove || !subpathStart(path, next, start)) return;
      n = growElement(object, path, next, kShortSize, kShortSize, kCloseCurveGap, kCloseCurveSecondRetracted, entry,
                      undo);
      if (!n) return;
      setPair(n, 0, after.at);
      setPair(n, 1, start);
      return;
    }
    case PATH_CURVETO:
    case PATH_CLOSECURVE: {
      captureundo_pathreplace(object, path, next, pathElementSize(typeAt(n)), undo);
      setFlag(n, PATH_RETRACTED1, after.remove);
      const uint8_t *p = elementAt(path, o);
      setPair(n, 0, after.remove ? (p ? anchorOf(p) : XY{}) : after.at);
      return;
    }
    default: return;
  }
}

}  // namespace

int32_t VLM_EditPathPoint(Object *object, MHandle path, const TM2D *tm, const TagItem *tags) {
  auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data);
  if (!entry) return 0;
  UndoCapture *undo = captureOf(tags);
  PointEdit e;
  e.anchor = controlOf(tags, OBJTAG_Anchor, tm);
  e.anchor.given = e.anchor.given && !e.anchor.remove;
  e.before = controlOf(tags, OBJTAG_ControlBefore, tm);
  e.after = controlOf(tags, OBJTAG_ControlAfter, tm);
  e.join = TV_FindTagItem(OBJTAG_SmoothJoin, tags);
  intptr_t last = -1;
  forPointParts(entry, [&](OBPart &part) {
    if (part.value < 0 || !elementAt(path, part.value)) return;
    const auto o = static_cast<uint32_t>(part.value);
    const int64_t next = editAnchor(object, path, o, e, entry, undo);
    if (e.join) {
      captureundo_pathreplace(object, path, o, kShortSize, undo);
      setFlag(elementAt(path, o), PATH_SMOOTHJOIN, e.join->ti_Data != 0);
    }
    if (next >= 0) editNext(object, path, o, static_cast<uint32_t>(next), e.after, entry, undo);
    last = o;
  });
  if (last >= 0) {
    const OBPart part{OBPART_POINT, {}, last};
    VLM_SelectPart(object, &part);
  }
  return 1;
}

// The subpath split at the moveto inserted at b: when it was closed by a
// closepath it becomes one open subpath from b round to b, its former
// moveto the lineto of the closing segment. A subpath closed by a
// closecurve turns the same way, its former moveto becoming the curve of
// the closing segment.
int32_t posiblerotatepath(Object *object, MHandle path, uint32_t b, OBEntry *entry, UndoCapture *undo) {
  const PathSpan span = pathSpan(path);
  if (!span.begin || b >= span.end - span.begin) return 1;
  uint8_t *moveto = getprevmvto(span.begin, span.begin + b);
  if (!moveto) return 1;
  const auto s = static_cast<uint32_t>(moveto - span.begin);
  const uint8_t *at = nextPathElement(span.begin + b, span.end);
  for (; wholePathElement(at, span.end); at = nextPathElement(at, span.end)) {
    const uint16_t type = typeAt(at);
    if (type == PATH_MOVETO) return 1;
    if (type == PATH_CLOSEPATH || type == PATH_CLOSECURVE) break;
  }
  if (!wholePathElement(at, span.end)) return 1;
  const auto c = static_cast<uint32_t>(at - span.begin);
  const bool curve = typeAt(at) == PATH_CLOSECURVE;
  const uint32_t closing = curve ? kCloseCurveSize : kShortSize;
  // The former moveto grows into the closing segment's element.
  const uint32_t grown = curve ? kCurveGap : 0;
  std::vector<uint8_t> bytes(span.begin, span.begin + s);
  bytes.insert(bytes.end(), span.begin + b, span.begin + c);
  uint8_t segment[kCurveSize] = {};
  setTypeWord(segment, curve ? PATH_CURVETO : PATH_LINETO);
  if (curve) {
    setPair(segment, 0, pairAt(at, 0));
    setPair(segment, 1, pairAt(at, 1));
    setPair(segment, 2, pairAt(moveto, 0));
  } else {
    setPair(segment, 0, pairAt(moveto, 0));
  }
  bytes.insert(bytes.end(), segment, segment + kPointSize + grown);
  bytes.insert(bytes.end(), span.begin + s + kPointSize, span.begin + b);
  bytes.insert(bytes.end(), span.begin + c + closing, span.end);
  PathBuilder rebuilt{std::move(bytes)};
  if (!rebuilt.replace(path, undo)) return 0;
  const intptr_t is = s, ib = b, ic = c, cut = closing - grown;
  remapParts(object, entry, [&](intptr_t v) -> intptr_t {
    if (v < is) return v;
    if (v == is) return v + (ic - ib);
    if (v < ib) return v + (ic - ib) + static_cast<intptr_t>(grown);
    if (v < ic) return v - (ib - is);
    return v - cut;
  });
  return 1;
}

int32_t VLM_SplitPathPoint(Object *object, MHandle path, const TagItem *tags) {
  auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data);
  if (!entry) return 0;
  UndoCapture *undo = captureOf(tags);
  forPointParts(entry, [&](OBPart &part) {
    const uint8_t *at = part.value >= 0 ? elementAt(path, part.value) : nullptr;
    if (!at) return;
    const auto o = static_cast<uint32_t>(part.value);
    const uint16_t type = typeAt(at);
    if (type == PATH_LINETO || type == PATH_CURVETO) {
      const uint32_t b = o + pathElementSize(type);
      const uint8_t *next = elementAt(path, b);
      const uint16_t nextType = next ? typeAt(next) : 0;
      if (nextType != PATH_LINETO && nextType != PATH_CURVETO && nextType != PATH_CLOSEPATH &&
          nextType != PATH_CLOSECURVE)
        return;
      const XY p = anchorOf(at);
      if (!AddMoveTo(object, path, b, p.x, p.y, 0, entry, undo)) return;
      drawhandle(object, p.x, p.y);
      posiblerotatepath(object, path, b, entry, undo);
    } else if (type == PATH_MOVETO) {
      const PathSpan span = pathSpan(path);
      uint8_t *last = getsubpathlastseg(span.begin + o, span.end);
      const uint16_t lastType = last != span.begin + o ? typeAt(last) : 0;
      if (lastType != PATH_CLOSEPATH && lastType != PATH_CLOSECURVE) return;
      const XY start = pairAt(at, 0);
      const auto c = static_cast<uint32_t>(last - span.begin);
      const XY c1 = lastType == PATH_CLOSECURVE ? pairAt(last, 0) : XY{};
      const XY c2 = lastType == PATH_CLOSECURVE ? pairAt(last, 1) : XY{};
      if (!rawdeletepoint(object, path, c, pathElementSize(lastType), entry, undo)) return;
      if (lastType == PATH_CLOSEPATH)
        AddLineTo(object, path, c, start.x, start.y, 0, entry, undo);
      else
        AddCurveTo(object, path, c, c1.x, c1.y, c2.x, c2.y, start.x, start.y, 0, entry, undo);
      drawhandle(object, start.x, start.y);
    }
  });
  return 1;
}

namespace {

// The map from a kind's path into the object's own coordinates, before its
// rotation: the content map of path objects; the kinds whose paths are
// their own coordinates take the identity.
TM2D *pathToObject(Object *object) {
  if (object->kind == KIND_PATH) return pathContentMap(object, nullptr);
  return TV_CreateTM2D(vlmApp);
}

}  // namespace

// The handle goes where the object shows: through its path's map, its
// rotation and its page's place in the spread the window shows.
void drawhandle(Object *object, COORD x, COORD y) {
  TM2D *map = object ? pathToObject(object) : nullptr;
  if (!map) return;
  xorPointHandle(CurDWindow, object, map, x, y);
  TV_FreeTM2D(map);
}

// ====================================================== output and handles

namespace {

constexpr uint32_t kCheckEvery = 101;
constexpr uint16_t kPointHandle = 0, kSelectedHandle = 9, kControlHandle = 3;
constexpr uint32_t kDarkPen = 0x2000000;
constexpr uint16_t kDottedLine = 0x5555, kSolidLine = 0xFFFF;

// A dotted one-pixel line from an anchor to its control point, then the
// control point's handle; a screen output only.
void controlHandle(TVD_Output *output, XY anchor, XY control) {
  if (auto *draw = reinterpret_cast<DrawHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Target)))
    TV_SetForePen(draw, kDarkPen);
  VLM_SetSimpleStroke(output, kDottedLine);
  TVD_Newpath(output);
  TVD_Moveto(output, anchor.x, anchor.y);
  TVD_Lineto(output, control.x, control.y);
  TVD_SimpleStroke(output);
  TVD_DrawHandle(output, kControlHandle, control.x, control.y);
}

// The marks of one selected point: its handle, its incoming control (a
// moveto's is on the closecurve that ends its subpath) and the outgoing
// control on the curve after it, each unless retracted.
void markPoint(TVD_Output *output, MHandle path, intptr_t offset) {
  const uint8_t *at = elementAt(path, offset);
  if (!at || !isPoint(typeAt(at))) return;
  const PathSpan span = pathSpan(path);
  const XY anchor = anchorOf(at);
  TVD_DrawHandle(output, kSelectedHandle, anchor.x, anchor.y);
  if (typeAt(at) == PATH_CURVETO && !(pathElementType(at) & PATH_RETRACTED2)) {
    controlHandle(output, anchor, pairAt(at, 1));
  } else if (typeAt(at) == PATH_MOVETO) {
    const uint8_t *last = getsubpathlastseg(const_cast<uint8_t *>(at), span.end);
    if (last != at && typeAt(last) == PATH_CLOSECURVE && !(pathElementType(last) & PATH_RETRACTED2))
      controlHandle(output, anchor, pairAt(last, 1));
  }
  const uint8_t *next = nextPathElement(at, span.end);
  if (wholePathElement(next, span.end) && (typeAt(next) == PATH_CURVETO || typeAt(next) == PATH_CLOSECURVE) &&
      !(pathElementType(next) & PATH_RETRACTED1))
    controlHandle(output, anchor, pairAt(next, 0));
}

}  // namespace

int32_t VLM_OutputPath(TVD_Output *output, const TM2D *tm, MHandle path, int32_t check) {
  const PathSpan span = pathSpan(path);
  uint32_t counted = 0;
  XY start;
  bool open = false;  // segments before the first moveto have no start: passed over
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end)) {
    const uint16_t type = typeAt(at);
    const uint32_t size = pathElementSize(type);
    XY p[3];
    for (uint32_t i = 0; size > 4 && i < (size - 4) / 8 && i < 3; ++i) {
      p[i] = pairAt(at, i);
      if (tm) TV_ApplyTM2D(tm, &p[i].x, &p[i].y, p[i].x, p[i].y);
    }
    int32_t done = 1;
    switch (type) {
      case PATH_MOVETO:
        start = p[0], open = true;
        done = TVD_Moveto(output, p[0].x, p[0].y);
        break;
      case PATH_LINETO: done = !open || TVD_Lineto(output, p[0].x, p[0].y); break;
      case PATH_CURVETO: done = !open || TVD_Curveto(output, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
      case PATH_CLOSEPATH: done = !open || TVD_Closepath(output); break;
      case PATH_CLOSECURVE:
        done =
            !open || (TVD_Curveto(output, p[0].x, p[0].y, p[1].x, p[1].y, start.x, start.y) && TVD_Closepath(output));
        break;
      default: break;
    }
    if (!done) return 0;
    if (check && ++counted == kCheckEvery) {
      counted = 0;
      if (TVD_GetOutputAttrTag(output, OUTATTR_Cancelled) == 1) return 0;
    }
  }
  return 1;
}

int32_t VLM_DrawPathOutlineAndHandles(TVD_Output *output, MHandle path, int32_t outline, const TagItem *tags) {
  if (outline) TVD_Newpath(output);
  const PathSpan span = pathSpan(path);
  XY start;
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end)) {
    switch (typeAt(at)) {
      case PATH_MOVETO:
        start = pairAt(at, 0);
        TVD_DrawHandle(output, kPointHandle, start.x, start.y);
        if (outline) TVD_Moveto(output, start.x, start.y);
        break;
      case PATH_LINETO:
      case PATH_CURVETO: {
        const XY anchor = anchorOf(at);
        TVD_DrawHandle(output, kPointHandle, anchor.x, anchor.y);
        if (outline && typeAt(at) == PATH_LINETO) TVD_Lineto(output, anchor.x, anchor.y);
        if (outline && typeAt(at) == PATH_CURVETO) {
          const XY c1 = pairAt(at, 0), c2 = pairAt(at, 1);
          TVD_Curveto(output, c1.x, c1.y, c2.x, c2.y, anchor.x, anchor.y);
        }
        break;
      }
      case PATH_CLOSEPATH:
        if (outline) TVD_Lineto(output, start.x, start.y);
        break;
      case PATH_CLOSECURVE:
        if (outline) {
          const XY c1 = pairAt(at, 0), c2 = pairAt(at, 1);
          TVD_Curveto(output, c1.x, c1.y, c2.x, c2.y, start.x, start.y);
        }
        break;
      default: break;
    }
  }
  // The outline in a line of its own: the stroke the output was left with
  // may be a control line's dots, and a redraw in another dash would not
  // take off what the last drawing put on.
  if (outline) {
    VLM_SetSimpleStroke(output, kSolidLine);
    TVD_SimpleStroke(output);
  }
  forPointParts(tagValue<OBEntry *>(tags, OBJTAG_Data), [&](OBPart &part) { markPoint(output, path, part.value); });
  return 1;
}

int32_t VLM_DrawPointHandles(TVD_Output *output, MHandle path, const TagItem *tags) {
  const auto *part = tagValue<const OBPart *>(tags, OBJTAG_Data);
  if (!part) return 0;
  if (tagData(tags, OBJTAG_Mode, 1) != TOOL_RESHAPE || !TVD_GetOutputAttrTag(output, OUTATTR_Target)) return 1;
  if (part->kind == OBPART_POINT) markPoint(output, path, part->value);
  return 1;
}

std::vector<uint8_t> talvenor::vlm::walkablePath(const uint8_t *begin, const uint8_t *end,
                                                 std::vector<std::pair<uint32_t, uint32_t>> *sources) {
  std::vector<uint8_t> out;
  XY start;
  for (const uint8_t *at = begin; begin && wholePathElement(at, end); at = nextPathElement(at, end)) {
    if (sources) sources->emplace_back(static_cast<uint32_t>(out.size()), static_cast<uint32_t>(at - begin));
    const uint16_t type = typeAt(at);
    if (type == PATH_MOVETO) start = pairAt(at, 0);
    if (type != PATH_CLOSECURVE) {
      out.insert(out.end(), at, at + pathElementSize(type));
      continue;
    }
    uint8_t curve[kCurveSize] = {};
    setTypeWord(curve, PATH_CURVETO);
    setPair(curve, 0, pairAt(at, 0));
    setPair(curve, 1, pairAt(at, 1));
    setPair(curve, 2, start);
    out.insert(out.end(), curve, curve + kCurveSize);
    // A closepath is its type word alone.
    const uint16_t closeWord = PATH_CLOSEPATH;
    uint8_t close[kShortSize] = {};
    static_assert(sizeof closeWord == kShortSize);
    std::memcpy(close, &closeWord, sizeof closeWord);
    out.insert(out.end(), close, close + kShortSize);
  }
  return out;
}
