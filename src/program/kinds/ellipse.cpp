// Ellipses, arcs and pies: an axis-aligned ellipse by its centre and two
// radii; an arc runs counter-clockwise from its begin angle to its end
// angle, a pie closes the arc through the centre. The stroke follows the
// open arc of an ARC while its fill paints the wedge, so every drawing, hit
// test and path is built from one of two outlines, strokepath_ellipse and
// fillpath_ellipse.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

// Tool modes with the eight handles of the ellipse's rectangle; the
// reshape mode shows the two ends of the arc instead.
constexpr uint32_t kRectHandleModes = 0x18A;
constexpr uint16_t kReshapeMode = 2;
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
// The bounds walk the outline in steps of 5 degrees.
constexpr int32_t kBoundStep = 5000;
constexpr double kOne14 = 16384.0;

// The type words, in the order of their tag values.
constexpr uint32_t kTypes[] = {ELLIPSE_WHOLE, ELLIPSE_ARC, ELLIPSE_PIE};
const char *const kTypeWords[] = {"ELLIPSE", "ARC", "PIE"};
constexpr uint32_t kTypeCount = 3;

Ellipse &ellipseOf(Object *object) { return *reinterpret_cast<Ellipse *>(object); }
uint32_t typeOf(const Object *object) { return object->flags & ELLIPSE_TYPEMASK; }
void setType(Object *object, uint32_t type) { object->flags = (object->flags & ~ELLIPSE_TYPEMASK) | type; }

struct Point {
  COORD x, y;
};

// A point of the outline at an angle, placed with 14-bit sines as the
// display library places the arcs it draws, so that a path starting here
// meets the arc exactly.
Point pointAt(const Ellipse &e, int32_t angle) {
  int16_t sine = 0, cosine = 0;
  getanglesincos(angle, &sine, &cosine, 14);
  return {TV_DoubleToCoord(double(e.cx) + double(TV_DoubleToCoord(double(e.rx) * cosine / kOne14))),
          TV_DoubleToCoord(double(e.cy) + double(TV_DoubleToCoord(-double(e.ry) * sine / kOne14)))};
}

// ------------------------------------------------------------- undo

// The angles are kept with the geometry, so that undo of an edit that
// changed them restores them too.
struct EllipseRecord {
  Object *object;
  COORD cx, cy, rx, ry;
  int32_t begin, end;
  CBBox displaybox;
  COORD centerx, centery;
  uint32_t type;
};

}  // namespace

int32_t captureundo_ellipse(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  const Ellipse &e = ellipseOf(object);
  return captureRecord(capture, undo_ellipse,
                       EllipseRecord{object, e.cx, e.cy, e.rx, e.ry, e.begin, e.end, object->displaybox,
                                     object->centerx, object->centery, typeOf(object)});
}

namespace {

void keepCoordBox(Object *object);

}  // namespace

int32_t undo_ellipse(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<EllipseRecord>(data, mode, redo, captureundo_ellipse, [](const EllipseRecord &r) {
    Ellipse &e = ellipseOf(r.object);
    e.cx = r.cx, e.cy = r.cy, e.rx = r.rx, e.ry = r.ry, e.begin = r.begin, e.end = r.end;
    r.object->displaybox = r.displaybox;
    r.object->centerx = r.centerx, r.object->centery = r.centery;
    setType(r.object, r.type);
    keepCoordBox(r.object);
    VLM_SetContainerFlags(r.object, kRecompose);
    VLM_DamageContainers(r.object, kOnlyWhenWrapping);
  });
}

// ----------------------------------------------------------- outlines

namespace {

bool moveTo(TVD_Output *output, Point p) { return TVD_Moveto(output, p.x, p.y) != 0; }

bool wholeEllipse(TVD_Output *output, const Ellipse &e) {
  return moveTo(output, pointAt(e, 0)) && TVD_Arcto(output, e.cx, e.cy, e.rx, e.ry, 0, ANGLE_TURN) &&
         TVD_Closepath(output);
}

bool wedge(TVD_Output *output, const Ellipse &e) {
  return TVD_Moveto(output, e.cx, e.cy) && TVD_Arcto(output, e.cx, e.cy, e.rx, e.ry, e.begin, e.end) &&
         TVD_Closepath(output);
}

int32_t inSubPath(Object *object, TVD_Output *output, bool (*build)(TVD_Output *, const Ellipse &)) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const bool built = build(output, ellipseOf(object));
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

}  // namespace

int32_t strokepath_ellipse(Object *object, TVD_Output *output) {
  if (!object) return 0;
  switch (typeOf(object)) {
    case ELLIPSE_WHOLE: return inSubPath(object, output, wholeEllipse);
    case ELLIPSE_ARC:
      return inSubPath(object, output, [](TVD_Output *out, const Ellipse &e) {
        return moveTo(out, pointAt(e, e.begin)) && TVD_Arcto(out, e.cx, e.cy, e.rx, e.ry, e.begin, e.end) != 0;
      });
    case ELLIPSE_PIE: return inSubPath(object, output, wedge);
    default: return inSubPath(object, output, [](TVD_Output *, const Ellipse &) { return true; });
  }
}

int32_t fillpath_ellipse(Object *object, TVD_Output *output) {
  if (!object) return 0;
  return inSubPath(object, output, typeOf(object) == ELLIPSE_WHOLE ? wholeEllipse : wedge);
}

// ------------------------------------------------------------ the events

namespace {

// The geometry's points through the map (NULL: unturned): the four corners
// of a plain turned ellipse; otherwise points of the outline every 5
// degrees with the last at the end angle, and the centre of a pie or of a
// filled arc.
void addGeometry(Object *object, const TM2D *map, CBBox *box) {
  const Ellipse &e = ellipseOf(object);
  const uint32_t type = typeOf(object);
  if (type == ELLIPSE_WHOLE && object->angle1 == object->angle2) {
    const COORD left = saturate(int64_t{e.cx} - e.rx), right = saturate(int64_t{e.cx} + e.rx);
    const COORD top = saturate(int64_t{e.cy} - e.ry), bottom = saturate(int64_t{e.cy} + e.ry);
    for (const Point p : {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}})
      boundPoint(map, box, p.x, p.y);
    return;
  }
  if (type == ELLIPSE_PIE || (object->flags & OBFLAG_FILLED)) boundPoint(map, box, e.cx, e.cy);
  const int32_t begin = type == ELLIPSE_WHOLE ? 0 : e.begin;
  int64_t sweep = type == ELLIPSE_WHOLE ? ANGLE_TURN : int64_t{e.end} - e.begin;
  if (sweep < 0) sweep += (-sweep + ANGLE_TURN - 1) / ANGLE_TURN * ANGLE_TURN;
  sweep = std::min<int64_t>(sweep, ANGLE_TURN);  // more than a turn draws the same points
  for (int64_t a = 0; a < sweep; a += kBoundStep) {
    const Point p = pointAt(e, static_cast<int32_t>((begin + a) % ANGLE_TURN));
    boundPoint(map, box, p.x, p.y);
  }
  const Point last = pointAt(e, static_cast<int32_t>((begin + sweep) % ANGLE_TURN));
  boundPoint(map, box, last.x, last.y);
}

void keepCoordBox(Object *object) {
  VLM_ClearCBBox(&object->coordbox);
  addGeometry(object, nullptr, &object->coordbox);
}

void centreOnEllipse(Object *object) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  object->centerx = ellipseOf(object).cx;
  object->centery = ellipseOf(object).cy;
}

int32_t bound_ELLIPSE(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  centreOnEllipse(object);
  keepCoordBox(object);
  return boundShape(object, map, addGeometry);
}

// The outline alone is tested in mode 2, and in mode 0 (ranges) for an
// ellipse stroked and not filled: an open arc is then taken near its arc
// only, while a click takes it inside its wedge too.
int32_t inrange_ELLIPSE(Object *object, const TagItem *tags) {
  return shapeInRange(object, tags, fillpath_ellipse, strokepath_ellipse);
}

// The centre, display box and rotation centre move; the radii stay.
int32_t nudge_ELLIPSE(Object *object, const TagItem *tags) {
  return nudgeShape(object, tags, captureundo_ellipse, [](Object *moved, int64_t dx, int64_t dy) {
    Ellipse &e = ellipseOf(moved);
    e.cx = saturate(e.cx + dx), e.cy = saturate(e.cy + dy);
    keepCoordBox(moved);
  });
}

// The two corners of the radii's rectangle go through the turned frame and
// the scale and back through the frame turned about the scaled centre;
// radii are never negative after it and the angles stay, so a mirrored
// arc keeps its sweep.
int32_t scale_ELLIPSE(Object *object, const TagItem *tags) {
  const auto *scale = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  if (!captureundo_ellipse(object, captureOf(tags))) return 0;
  Ellipse &e = ellipseOf(object);
  TM2D *before = turnedMap(map, *object);
  if (!before) return 0;
  COORD a[2] = {}, b[2] = {}, centre[2] = {};
  TV_ApplyTM2D(before, &a[0], &a[1], saturate(int64_t{e.cx} - e.rx), saturate(int64_t{e.cy} - e.ry));
  TV_ApplyTM2D(before, &b[0], &b[1], saturate(int64_t{e.cx} + e.rx), saturate(int64_t{e.cy} + e.ry));
  TV_FreeTM2D(before);
  TV_ApplyTM2D(scale, &a[0], &a[1], a[0], a[1]);
  TV_ApplyTM2D(scale, &b[0], &b[1], b[0], b[1]);
  TV_ApplyTM2D(scale, &centre[0], &centre[1], object->centerx, object->centery);
  TM2D *after = turnedMap(map, *object, centre[0], centre[1]);
  if (!after) return 0;
  object->centerx = centre[0], object->centery = centre[1];
  TV_InverseApplyTM2D(after, &a[0], &a[1], a[0], a[1]);
  TV_InverseApplyTM2D(after, &b[0], &b[1], b[0], b[1]);
  TV_FreeTM2D(after);
  e.cx = static_cast<COORD>((int64_t{a[0]} + b[0]) >> 1), e.cy = static_cast<COORD>((int64_t{a[1]} + b[1]) >> 1);
  e.rx = static_cast<COORD>(std::llabs(int64_t{a[0]} - b[0]) >> 1);
  e.ry = static_cast<COORD>(std::llabs(int64_t{a[1]} - b[1]) >> 1);
  return bound_ELLIPSE(object, tags);
}

int32_t outline_ELLIPSE(Object *object, const TagItem *tags) {
  return outlineFeedback(object, tags, strokepath_ellipse);
}

int32_t drawhandles_ELLIPSE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  const Ellipse &e = ellipseOf(object);
  bool done = true;
  if (mode == kReshapeMode) {
    const Point begin = pointAt(e, e.begin), end = pointAt(e, e.end);
    done = TVD_DrawHandle(output, TVD_HANDLE_SQUARE, begin.x, begin.y) &&
           TVD_DrawHandle(output, TVD_HANDLE_SQUARE, end.x, end.y);
  } else if (mode <= kLastToolMode && ((kRectHandleModes >> mode) & 1)) {
    const CBBox handles{saturate(int64_t{e.cx} - e.rx), saturate(int64_t{e.cy} - e.ry), saturate(int64_t{e.cx} + e.rx),
                        saturate(int64_t{e.cy} + e.ry)};
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

// Mode 2 asks for the stroke outline; mode 1 for the fill outline, but an
// unfilled arc answers its open arc.
Outline askedOutline(Object *object, const TagItem *tags) {
  switch (tagData(tags, OBJTAG_Mode)) {
    case 2: return strokepath_ellipse;
    case 1:
      return typeOf(object) == ELLIPSE_ARC && !(object->flags & OBFLAG_FILLED) ? strokepath_ellipse : fillpath_ellipse;
    default: return nullptr;
  }
}

}  // namespace

uintptr_t objectevent_ellipse(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Ellipse));
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_ELLIPSE(object, tags);
    case OBJEVENT_COORDBBOX: return addShapeGeometry(object, tags, addGeometry);
    case OBJEVENT_INRANGE: return inrange_ELLIPSE(object, tags);
    case OBJEVENT_GETSELECTION: return selectInRange(object, tags, inrange_ELLIPSE);
    case OBJEVENT_NUDGE: return nudge_ELLIPSE(object, tags);
    case OBJEVENT_ROTATE: return nudge_ELLIPSE(object, tags) ? boundAfter(object, tags, bound_ELLIPSE) : 0;
    case OBJEVENT_SCALE: return scale_ELLIPSE(object, tags);
    case OBJEVENT_REFRESH: return refreshShape(object, tags, fillpath_ellipse, strokepath_ellipse);
    case OBJEVENT_OUTLINE: return outline_ELLIPSE(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_ELLIPSE(object, tags);
    case OBJEVENT_TOPATH: return outlineOnOutput(object, tags, askedOutline(object, tags));
    case OBJEVENT_FILLPATH: return outlineOnOutput(object, tags, fillpath_ellipse);
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, strokepath_ellipse);
    case OBJEVENT_INFO: return infoNote();
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_ELLIPSE);
    case OBJEVENT_EDITPALETTE: return editpalette_ELLIPSE(object, tags);
    case OBJEVENT_RESIZE: return resize_ELLIPSE(object, tags);
    case OBJEVENT_RESHAPE: return reshape_ELLIPSE(object, tags);
    case OBJEVENT_WINMSG: return winmsg_ELLIPSE(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_ELLIPSE(object, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

bool isEllipse(const Object *object) { return object && object->kind == KIND_ELLIPSE; }

void setEllipseTag(Object *object, uint32_t tag, uintptr_t data) {
  Ellipse &e = ellipseOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      if (!data) break;
      COORD values[4];
      std::memcpy(values, reinterpret_cast<const void *>(data), sizeof values);
      e.cx = values[0], e.cy = values[1], e.rx = values[2], e.ry = values[3];
      centreOnEllipse(object);
      keepCoordBox(object);
      break;
    }
    case OBJATTR_ArcType:
      if (data < kTypeCount) setType(object, kTypes[data]);
      break;
    case OBJATTR_ArcAngles: {
      if (!data) break;
      int32_t angles[2];
      std::memcpy(angles, reinterpret_cast<const void *>(data), sizeof angles);
      e.begin = angles[0], e.end = angles[1];
      break;
    }
    default: break;
  }
}

void setEllipseTags(Object *object, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setEllipseTag(object, item->ti_Tag, item->ti_Data);
}

uint16_t typeNumber(const Object *object) {
  switch (typeOf(object)) {
    case ELLIPSE_ARC: return 1;
    case ELLIPSE_PIE: return 2;
    default: return 0;
  }
}

Object *newEllipse(void *parent, COORD cx, COORD cy, COORD rx, COORD ry, uint32_t type, int32_t begin, int32_t end,
                   const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Ellipse), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_ELLIPSE;
  object->flags |= OBFLAG_STROKED;
  setType(object, type);
  Ellipse &e = ellipseOf(object);
  e.cx = cx, e.cy = cy, e.rx = rx, e.ry = ry, e.begin = begin, e.end = end;
  centreOnEllipse(object);
  keepCoordBox(object);
  if (!tags) return object;
  setEllipseTags(object, tags);
  return keptIf(object, Mset_objectattr(object, tags) != 0);
}

}  // namespace

Object *Mnew_ellipse(void *parent, COORD cx, COORD cy, COORD rx, COORD ry, const TagItem *tags) {
  return newEllipse(parent, cx, cy, rx, ry, ELLIPSE_WHOLE, 0, ANGLE_TURN, tags);
}

Object *Mnew_arc(void *parent, COORD cx, COORD cy, COORD rx, COORD ry, int32_t begin, int32_t end,
                 const TagItem *tags) {
  return newEllipse(parent, cx, cy, rx, ry, ELLIPSE_ARC, begin, end, tags);
}

int32_t Mset_ellipseattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isEllipse(object)) return 0;
  setEllipseTags(object, tags);
  return Mset_objectattr(object, tags);
}

int32_t Mget_ellipseattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isEllipse(object)) return 0;
  const Ellipse &e = ellipseOf(object);
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    auto *where = reinterpret_cast<void *>(item->ti_Data);
    if (!where) continue;
    if (item->ti_Tag == OBJATTR_CoordBox) {
      const COORD values[4] = {e.cx, e.cy, e.rx, e.ry};
      std::memcpy(where, values, sizeof values);
    } else if (item->ti_Tag == OBJATTR_ArcType) {
      const uint16_t type = typeNumber(object);
      std::memcpy(where, &type, sizeof type);
    } else if (item->ti_Tag == OBJATTR_ArcAngles) {
      const int32_t angles[2] = {e.begin, e.end};
      std::memcpy(where, angles, sizeof angles);
    }
  }
  return Mget_objectattr(node, tags);
}

// ============================================================== commands

namespace {

int32_t abandonEdit(Object *object, UndoCapture *capture) {
  VLM_AbortObjectEdit(object, capture);
  return 0;
}

// The type word of the line: ELLIPSE, else PIE, else ARC; NULL for none.
const uint32_t *typeWord(int32_t count, char **words) {
  for (uint32_t i : {0u, 2u, 1u})
    if (hasKeyword(count, words, kTypeWords[i])) return &kTypes[i];
  return nullptr;
}

// ANGLES begin end in degrees; false when not on the line.
bool readAngles(int32_t count, char **words, Ellipse &e) {
  if (!hasKeyword(count, words, "ANGLES", 2)) return false;
  const int32_t at = TV_FindArg(count, words, "ANGLES");
  e.begin = TV_AtoD(words[at + 1], 1000, nullptr, nullptr);
  e.end = TV_AtoD(words[at + 2], 1000, nullptr, nullptr);
  return true;
}

CentreRadii centreRadiiOf(Object *object) {
  Ellipse &e = ellipseOf(object);
  return {e.cx, e.cy, e.rx, e.ry};
}

COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  addGeometry(object, nullptr, &box);
  return TV_DiffCOORD(box.right, box.left);
}

bool fillPosition(MacroArray *array, Object *object) { return addCentreRadii(array, object, centreRadiiOf(object)); }

bool fillAngles(MacroArray *array, Object *object) {
  const Ellipse &e = ellipseOf(object);
  const char *degrees = programText(STR_DEGREES);
  return TV_AddMacroArrayStr(array, "TYPE", kTypeWords[typeNumber(object)]) &&
         addDecimal(array, "BEGIN", e.begin, 1000, degrees) && addDecimal(array, "END", e.end, 1000, degrees);
}

}  // namespace

// DrawEllipse cx cy rx ry [ELLIPSE | PIE | ARC] [ANGLES begin end] and the
// common creation keywords: PIE wins over ARC, ELLIPSE over both; the
// angles default to the arc preference.
int32_t draw_ellipse(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_ELLIPSE, sizeof(Ellipse), STR_UNDO_DRAWELLIPSE, capture);
  if (!object) return 0;
  readCentreRadii(object, centreRadiiOf(object), words + 1);
  Ellipse &e = ellipseOf(object);
  e.begin = gd->arcstart, e.end = gd->arcend;
  if (const uint32_t *type = typeWord(count, words)) setType(object, *type);
  readAngles(count, words, e);
  return endDraw(object, capture);
}

// EditEllipse [POSITION cx cy rx ry [ADJUST]] [ELLIPSE | PIE | ARC]
// [ANGLES begin end] and the common keywords, which come first; their
// header, and the geometry, type and angles, are recorded for undo.
int32_t edit_ellipse(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_ELLIPSE);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture)) return abandonEdit(object, capture);
  VLM_SetObjectAttrCV(object, count, words);
  if (!captureundo_ellipse(object, capture)) return abandonEdit(object, capture);
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeCentreRadii(object, centreRadiiOf(object), words + at + 1, hasKeyword(count, words, "ADJUST"), capture,
                     centreOnEllipse, geometryWidth);
  }
  if (const uint32_t *type = typeWord(count, words)) setType(object, *type);
  readAngles(count, words, ellipseOf(object));
  return VLM_EndObjectEdit(object, capture);
}

// GetEllipse [POSITION variable] [ANGLES variable] and the words of every
// Get command; the ellipse's id is the result.
int32_t get_ellipse(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_ELLIPSE) return SetError(vlmApp, ERR_NOELLIPSE, 0, ERRSTR_NOELLIPSE);
  if (const char *name = keywordValue(count, words, "POSITION"))
    if (!setArray(name, [&](MacroArray *array) { return fillPosition(array, object); })) return 0;
  if (const char *name = keywordValue(count, words, "ANGLES"))
    if (!setArray(name, [&](MacroArray *array) { return fillAngles(array, object); })) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
