// Lines: one straight segment from a start point to an end point, kept in
// the order drawn and painted by the strokes alone, so that line ends sit at
// the two points. Every drawing, hit test and path of a line is built from
// one segment, strokepath_line.
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

// Tool modes whose handles a line draws: object, reshape, crop, rotate, lasso.
constexpr uint32_t kHandleModes = 0x18E;
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;

Line &lineOf(Object *object) { return *reinterpret_cast<Line *>(object); }
CornerRect rectOf(Line &line) { return {line.x1, line.y1, line.x2, line.y2}; }

struct LineRecord {
  Object *object;
  RectState rect;
};

}  // namespace

int32_t captureundo_line(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  return captureRecord(capture, undo_line, LineRecord{object, rectState(*object, rectOf(lineOf(object)))});
}

int32_t undo_line(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<LineRecord>(data, mode, redo, captureundo_line, [](const LineRecord &record) {
    restoreRect(*record.object, rectOf(lineOf(record.object)), record.rect);
    VLM_SetContainerFlags(record.object, kRecompose);
    VLM_DamageContainers(record.object, kOnlyWhenWrapping);
  });
}

int32_t strokepath_line(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const Line &line = lineOf(object);
  const bool built = TVD_Moveto(output, line.x1, line.y1) && TVD_Lineto(output, line.x2, line.y2);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// ------------------------------------------------------------ the events

namespace {

// The two points alone, turned, grown by the whole weight: a turned line
// has a display box no wider than its own ends.
int32_t bound_LINE(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  Line &line = lineOf(object);
  placeRect(*object, rectOf(line));
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  CBBox &d = object->displaybox;
  VLM_ClearCBBox(&d);
  boundPoint(turned, &d, line.x1, line.y1);
  boundPoint(turned, &d, line.x2, line.y2);
  TV_FreeTM2D(turned);
  const int64_t reach = VLM_GetStrokeWeight(object, 0);
  d = {saturate(d.left - reach), saturate(d.top - reach), saturate(d.right + reach), saturate(d.bottom + reach)};
  return 1;
}

// A line is hit only near its segment, whatever the mode asks.
int32_t inrange_LINE(Object *object, const TagItem *tags) { return rectInRange(object, tags, strokepath_line, true); }

constexpr RectKind kLineKind{captureundo_line, bound_LINE};

int32_t refresh_LINE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags) || !beginTurned(output, *object)) return 0;
  const auto view = static_cast<int16_t>(TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags));
  bool done = true;
  if (view < 0)
    done = VLM_SetWireFrameStroke(output) && traceOutline(output, object, strokepath_line);
  else if (object->flags & OBFLAG_STROKED)
    done = strokeOutline(output, object, strokepath_line);
  return endTurned(output, done);
}

int32_t outline_LINE(Object *object, const TagItem *tags) { return outlineFeedback(object, tags, strokepath_line); }

int32_t drawhandles_LINE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  bool done = true;
  if (mode <= kLastToolMode && ((kHandleModes >> mode) & 1)) {
    const Line &line = lineOf(object);
    done = TVD_DrawHandle(output, TVD_HANDLE_SQUARE, line.x1, line.y1) &&
           TVD_DrawHandle(output, TVD_HANDLE_SQUARE, line.x2, line.y2);
  }
  return endTurned(output, done);
}

// The segment on the output's current path, which the sender started.
int32_t topath_LINE(Object *object, const TagItem *tags, bool needsMode) {
  TVD_Output *output = outputOf(tags);
  if (!output || (needsMode && !TV_FindTagItem(OBJTAG_Mode, tags)) || !beginTurned(output, *object)) return 0;
  return endTurned(output, strokepath_line(object, output) != 0);
}

}  // namespace

uintptr_t objectevent_line(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_COLORLIST: return VLM_BuildColorListFS(object, tags, OBFLAG_STROKED);
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Line));
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_LINE(object, tags);
    case OBJEVENT_COORDBBOX: return addRectCorners(object, rectOf(lineOf(object)), tags);
    case OBJEVENT_INRANGE: return inrange_LINE(object, tags);
    case OBJEVENT_GETSELECTION: return selectInRange(object, tags, inrange_LINE);
    case OBJEVENT_ROTATE: return rotateRect(object, rectOf(lineOf(object)), tags, kLineKind, false);
    case OBJEVENT_NUDGE: return nudgeRect(object, rectOf(lineOf(object)), tags, kLineKind, true);
    case OBJEVENT_SCALE: return scaleRect(object, rectOf(lineOf(object)), tags, kLineKind);
    case OBJEVENT_ALLOCPENS: return VLM_AllocPensS(outputOf(tags), object);
    case OBJEVENT_REFRESHQ: return 1;
    case OBJEVENT_REFRESH: return refresh_LINE(object, tags);
    case OBJEVENT_OUTLINE: return outline_LINE(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_LINE(object, tags);
    case OBJEVENT_TOPATH: return topath_LINE(object, tags, true);
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return topath_LINE(object, tags, false);
    case OBJEVENT_INFO: return infoNote();
    case OBJEVENT_EDITPALETTE: return editpalette_LINE(object, tags);
    case OBJEVENT_RESIZE: return resize_LINE(object, tags);
    case OBJEVENT_WINMSG: return winmsg_LINE(object, tags);
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_LINE);
    case OBJEVENT_POINTGRAB: return pointgrab_LINE(object, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

bool isLine(const Object *object) { return object && object->kind == KIND_LINE; }

// The points as a plug-in hands them: x1, y1, x2, y2.
void setPoints(Object *object, uintptr_t data) {
  if (!data) return;
  COORD points[4];
  std::memcpy(points, reinterpret_cast<const void *>(data), sizeof points);
  Line &line = lineOf(object);
  line.x1 = points[0], line.y1 = points[1], line.x2 = points[2], line.y2 = points[3];
  placeRect(*object, rectOf(line));
}

void setLineTags(Object *object, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Tag == OBJATTR_CoordBox) setPoints(object, item->ti_Data);
}

}  // namespace

Object *Mnew_line(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Line), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_LINE;
  object->flags |= OBFLAG_STROKED;
  Line &line = lineOf(object);
  line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
  placeRect(*object, rectOf(line));
  if (!tags) return object;
  setLineTags(object, tags);
  return keptIf(object, Mset_objectattr(object, tags) != 0);
}

int32_t Mset_lineattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isLine(object)) return 0;
  setLineTags(object, tags);
  return Mset_objectattr(object, tags);
}

int32_t Mget_lineattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isLine(object)) return 0;
  const Line &line = lineOf(object);
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Tag == OBJATTR_CoordBox && item->ti_Data) {
      const COORD points[4] = {line.x1, line.y1, line.x2, line.y2};
      std::memcpy(reinterpret_cast<void *>(item->ti_Data), points, sizeof points);
    }
  return Mget_objectattr(node, tags);
}

// ============================================================== commands

namespace {

int32_t abandonEdit(Object *object, UndoCapture *capture) {
  VLM_AbortObjectEdit(object, capture);
  return 0;
}

bool fillPosition(MacroArray *array, Object *object) {
  const Line &line = lineOf(object);
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, line.x1) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, line.y1) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, line.x2) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, line.y2);
}

}  // namespace

// DrawLine x1 y1 x2 y2 and the common creation keywords: a stroked line
// with the default paint, alone selected; its id is the result.
int32_t draw_line(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_LINE, sizeof(Line), STR_UNDO_DRAWLINE, capture);
  if (!object) return 0;
  Line &line = lineOf(object);
  line.x1 = VLM_AtoObjectHC(object, words[1], nullptr, nullptr);
  line.y1 = VLM_AtoObjectVC(object, words[2], nullptr, nullptr);
  line.x2 = VLM_AtoObjectHC(object, words[3], nullptr, nullptr);
  line.y2 = VLM_AtoObjectVC(object, words[4], nullptr, nullptr);
  return endDraw(object, capture);
}

// EditLine [POSITION x1 y1 x2 y2 [ADJUST]] and the common keywords, which
// come first; the header they change is recorded before them, so that undo
// restores the angles and flags as well as the points.
int32_t edit_line(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_LINE);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture)) return abandonEdit(object, capture);
  VLM_SetObjectAttrCV(object, count, words);
  if (!captureundo_line(object, capture)) return abandonEdit(object, capture);
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeCorners(object, rectOf(lineOf(object)), words + at + 1, hasKeyword(count, words, "ADJUST"), capture);
  }
  return VLM_EndObjectEdit(object, capture);
}

// GetLine [POSITION variable] and the words of every Get command: start
// and end as drawn, not ordered; the line's id is the result.
int32_t get_line(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_LINE) return SetError(vlmApp, ERR_NOLINE, 0, ERRSTR_NOLINE);
  if (const char *name = keywordValue(count, words, "POSITION"))
    if (!setArray(name, [&](MacroArray *array) { return fillPosition(array, object); })) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
