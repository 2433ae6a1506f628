// Points of object paths as selectable parts: the hit test that collects
// them, stepping a selected point, moving selected points with their
// controls and deleting them so that the shape beside them stays. Every
// kind that carries a path answers its point events through these, with
// the map from its path to the page.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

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
