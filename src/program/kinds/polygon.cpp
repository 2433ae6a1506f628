// Polygons: a regular shape of 3 to 99 sides inscribed in an ellipse, or a
// star, scalloped, puffy, wavy or gear shape built on the same vertices.
// The vertices run counter-clockwise on the page from the top, turned by
// the offset angle; the deflections shape the variants. Stroke, fill, hit
// tests and paths all use one outline, fillpath_polygon.
#include <algorithm>
#include <cmath>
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

constexpr uint32_t kRectHandleModes = 0x18E;  // tool modes 1, 2, 3, 7 and 8
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr uint16_t kFewestSides = 3, kMostSides = 99;
constexpr int64_t kHalfTurn = ANGLE_TURN / 2, kQuarterTurn = ANGLE_TURN / 4;
constexpr int32_t kWhole = 10000;       // 100 % in hundredths of a per cent
constexpr uint16_t kMostBulge = 12000;  // bulges stop growing at 120 %
constexpr uint16_t kLastArc = 24;

// Handle angles (units of 0.9 degree) and lengths (% of the chord) of a
// bulge, by its height in twentieths of the chord.
constexpr int16_t kHandleAngle[kLastArc + 1] = {0,   18,  26,  34,  48,  55,  60,  76,  83,  92,  100, 105, 116,
                                                116, 122, 128, 130, 132, 135, 135, 135, 135, 135, 135, 135};
constexpr int16_t kHandleLength[kLastArc + 1] = {18, 18, 18, 18, 21, 21, 23, 25, 25, 26, 26, 31, 31,
                                                 34, 35, 38, 39, 41, 41, 41, 41, 41, 41, 41, 41};

// The shapes in the flags word, and the words and host numbers that name
// them (the host numbering follows the command keywords).
constexpr uint32_t kShapes[] = {POLYGON_NORMAL,  POLYGON_STAR, POLYGON_PUFFY,
                                POLYGON_SCALLOP, POLYGON_WAVY, POLYGON_GEAR};
const char *const kShapeWords[] = {"NORMAL", "STAR", "PUFFY", "SCALLOP", "WAVY", "GEAR"};
constexpr uint32_t kShapeCount = 6;

Polygon &polygonOf(Object *object) { return *reinterpret_cast<Polygon *>(object); }
uint32_t shapeOf(const Object *object) { return object->flags & POLYGON_SHAPEMASK; }
void setShape(Object *object, uint32_t shape) { object->flags = (object->flags & ~POLYGON_SHAPEMASK) | shape; }

// The host number of the shape; kShapeCount for a shape value it has none
// for.
uint32_t shapeNumber(const Object *object) {
  for (uint32_t i = 0; i < kShapeCount; ++i)
    if (kShapes[i] == shapeOf(object)) return i;
  return kShapeCount;
}

struct Point {
  COORD x, y;
};

Point offsetBy(Point p, int64_t dx, int64_t dy) { return {saturate(p.x + dx), saturate(p.y + dy)}; }

// The vertex geometry every outline shares: the side count in force, the
// step between vertices and the angle of each.
struct Vertices {
  const Polygon &polygon;
  uint32_t n, step;

  explicit Vertices(const Polygon &p)
      : polygon(p), n(std::clamp<uint32_t>(p.sides, kFewestSides, kMostSides)), step(ANGLE_TURN / n) {}

  // The angle of vertex i, from the +x axis with the top at 90 degrees.
  int64_t angle(uint32_t i) const { return int64_t{polygon.offset} + kQuarterTurn + i * uint32_t{ANGLE_TURN} / n; }

  // The point of the ellipse at an angle, with the sine table's precision.
  Point at(int64_t angle, COORD rx, COORD ry) const {
    int16_t sine = 0, cosine = 0;
    TV_GetSinCos(static_cast<int32_t>(angle % ANGLE_TURN), &sine, &cosine);
    return {saturate(int64_t{polygon.cx} + TV_RotateCOORD(rx, cosine)),
            saturate(int64_t{polygon.cy} - TV_RotateCOORD(ry, sine))};
  }
  Point at(int64_t angle) const { return at(angle, polygon.rx, polygon.ry); }
  Point vertex(uint32_t i) const { return at(angle(i)); }
};

// L·dir(angle): a length along a direction, y growing down the page.
Point along(Point from, COORD length, int64_t angle) {
  int16_t sine = 0, cosine = 0;
  TV_GetSinCos(static_cast<int32_t>(angle % ANGLE_TURN), &sine, &cosine);
  return offsetBy(from, TV_RotateCOORD(length, cosine), -int64_t{TV_RotateCOORD(length, sine)});
}

// The two cubic segments of a bulge from A to B through Q, the point the
// bulge reaches: controls c1, c2 of the half to Q, c3, c4 of the half to B.
struct Bulge {
  Point c1, c2, q, c3, c4, b;
};

// A bulge of the side from a to b, whose middle lies in the direction
// `middle` from the centre, outward or inward; its height is the middle's
// distance from the centre times the deflection (at most 120 %).
Bulge bulgeOf(const Polygon &polygon, Point a, Point b, int64_t middle, bool outward) {
  const Point m{static_cast<COORD>((int64_t{a.x} + b.x) >> 1), static_cast<COORD>((int64_t{a.y} + b.y) >> 1)};
  const COORD reach = TV_CalcDistanceCOORD(m.x, m.y, polygon.cx, polygon.cy);
  const COORD height = TV_MuluDivuCOORD(reach, std::min(polygon.deflection, kMostBulge), kWhole);
  const Point q = along(m, height, outward ? middle : middle - kHalfTurn);
  const COORD chord = TV_CalcDistanceCOORD(a.x, a.y, b.x, b.y);
  const auto k = std::min<uint16_t>(static_cast<uint16_t>(TV_RatioCOORD(20, height, chord)), kLastArc);
  const auto length = static_cast<COORD>(int64_t{chord} * kHandleLength[k] / 100);
  const int64_t turn = int64_t{kHandleAngle[k]} * 900;
  const int64_t forward = middle + kQuarterTurn;  // from a toward b
  const int64_t leave = outward ? forward - turn : forward + turn;
  const int64_t arrive = outward ? forward - kHalfTurn + turn : forward - kHalfTurn - turn;
  return {along(a, length, leave),
          along(q, length, forward - kHalfTurn),
          q,
          along(q, length, forward),
          along(b, length, arrive),
          b};
}

// The points of a side's curves, for the bounds.
void addBulge(const Bulge &bulge, const TM2D *map, CBBox *box) {
  for (const Point p : {bulge.c1, bulge.c2, bulge.q, bulge.c3, bulge.c4, bulge.b}) boundPoint(map, box, p.x, p.y);
}

bool curveBulge(TVD_Output *output, const Bulge &bulge) {
  return TVD_Curveto(output, bulge.c1.x, bulge.c1.y, bulge.c2.x, bulge.c2.y, bulge.q.x, bulge.q.y) &&
         TVD_Curveto(output, bulge.c3.x, bulge.c3.y, bulge.c4.x, bulge.c4.y, bulge.b.x, bulge.b.y);
}

// The inner point of a star after vertex i: turned by the angle deflection
// of a step, at the deflection (signed) of the radii.
Point starPoint(const Vertices &v, uint32_t i) {
  const Polygon &p = v.polygon;
  const int64_t angle = v.angle(i) + int64_t{v.step} * p.angledeflection / kWhole;
  int16_t sine = 0, cosine = 0;
  TV_GetSinCos(static_cast<int32_t>(angle % ANGLE_TURN), &sine, &cosine);
  const auto deflection = static_cast<int16_t>(p.deflection);
  return {saturate(int64_t{p.cx} + TV_MulsDivuCOORD(TV_RotateCOORD(p.rx, cosine), deflection, kWhole)),
          saturate(int64_t{p.cy} - TV_MulsDivuCOORD(TV_RotateCOORD(p.ry, sine), deflection, kWhole))};
}

// The quarter step of a gear and its flank turn.
struct GearAngles {
  int64_t quarter, turn;
};

GearAngles gearAngles(const Vertices &v) {
  const int64_t quarter = kQuarterTurn / v.n;
  return {quarter, quarter * v.polygon.angledeflection / kWhole};
}

bool moveTo(TVD_Output *output, Point p) { return TVD_Moveto(output, p.x, p.y) != 0; }
bool lineTo(TVD_Output *output, Point p) { return TVD_Lineto(output, p.x, p.y) != 0; }

bool normalOutline(TVD_Output *output, const Vertices &v) {
  bool done = moveTo(output, v.vertex(0));
  for (uint32_t i = 1; done && i < v.n; ++i) done = lineTo(output, v.vertex(i));
  return done;
}

bool starOutline(TVD_Output *output, const Vertices &v) {
  bool done = true;
  for (uint32_t i = 0; done && i < v.n; ++i)
    done = (i == 0 ? moveTo(output, v.vertex(i)) : lineTo(output, v.vertex(i))) && lineTo(output, starPoint(v, i));
  return done;
}

// Scallop (inward) and puffy (outward): one bulge per side, each side
// ending at the angle a(i) + s and the next starting from there.
bool bulgedOutline(TVD_Output *output, const Vertices &v, bool outward) {
  Point from = v.vertex(0);
  bool done = moveTo(output, from);
  for (uint32_t i = 0; done && i < v.n; ++i) {
    const int64_t start = v.angle(i);
    const Bulge bulge = bulgeOf(v.polygon, from, v.at(start + v.step), start + v.step / 2, outward);
    done = curveBulge(output, bulge);
    from = bulge.b;
  }
  return done;
}

// A wave per side: out to the ellipse at the middle angle, in to the next
// vertex.
bool wavyOutline(TVD_Output *output, const Vertices &v) {
  Point from = v.vertex(0);
  bool done = moveTo(output, from);
  for (uint32_t i = 0; done && i < v.n; ++i) {
    const int64_t start = v.angle(i);
    const Bulge out = bulgeOf(v.polygon, from, v.at(start + v.step / 2), start + v.step / 4, true);
    const Bulge in = bulgeOf(v.polygon, out.b, v.at(start + v.step), start + 3 * int64_t{v.step} / 4, false);
    done = curveBulge(output, out) && curveBulge(output, in);
    from = in.b;
  }
  return done;
}

// Teeth on the outer ellipse centred on the vertices, gaps on the inner
// one at the deflection of the radii; the arcs' joins are the flanks.
bool gearOutline(TVD_Output *output, const Vertices &v) {
  const Polygon &p = v.polygon;
  const auto [q, t] = gearAngles(v);
  const COORD innerx = TV_MuluDivuCOORD(p.rx, p.deflection, kWhole);
  const COORD innery = TV_MuluDivuCOORD(p.ry, p.deflection, kWhole);
  bool done = moveTo(output, v.at(v.angle(0) - q + t));
  for (uint32_t i = 0; done && i < v.n; ++i) {
    const int64_t b = v.angle(i);
    done =
        TVD_Arcto(output, p.cx, p.cy, p.rx, p.ry, static_cast<int32_t>(b - q + t), static_cast<int32_t>(b + q - t)) &&
        TVD_Arcto(output, p.cx, p.cy, innerx, innery, static_cast<int32_t>(b + q + t),
                  static_cast<int32_t>(b + 3 * q - t));
  }
  return done;
}

bool buildOutline(TVD_Output *output, const Polygon &polygon) {
  const Vertices v(polygon);
  switch (shapeOf(&polygon.object)) {
    case POLYGON_STAR: return starOutline(output, v);
    case POLYGON_SCALLOP: return bulgedOutline(output, v, false);
    case POLYGON_PUFFY: return bulgedOutline(output, v, true);
    case POLYGON_WAVY: return wavyOutline(output, v);
    case POLYGON_GEAR: return gearOutline(output, v);
    default: return normalOutline(output, v);
  }
}

// The points the bounds cover: the vertices, the bulges of a puffy shape
// and the outer halves of a wavy one (their inner halves lie inside), and
// what reaches past the vertices: the inner points of a star and, for a
// gear, the ends of its teeth and gaps.
void addBoundPoints(const Polygon &polygon, const TM2D *map, CBBox *box) {
  const Vertices v(polygon);
  auto add = [&](Point p) { boundPoint(map, box, p.x, p.y); };
  const uint32_t shape = shapeOf(&polygon.object);
  if (shape == POLYGON_PUFFY) {
    Point from = v.vertex(0);
    add(from);
    for (uint32_t i = 0; i < v.n; ++i) {
      const int64_t start = v.angle(i);
      const Bulge bulge = bulgeOf(polygon, from, v.at(start + v.step), start + v.step / 2, true);
      addBulge(bulge, map, box);
      from = bulge.b;
    }
    return;
  }
  if (shape == POLYGON_WAVY) {
    Point from = v.vertex(0);
    for (uint32_t i = 0; i < v.n; ++i) {
      const int64_t start = v.angle(i);
      add(v.vertex(i));
      const Bulge out = bulgeOf(polygon, from, v.at(start + v.step / 2), start + v.step / 4, true);
      addBulge(out, map, box);
      from = v.at(start + v.step);
    }
    return;
  }
  for (uint32_t i = 0; i < v.n; ++i) add(v.vertex(i));
  if (shape == POLYGON_STAR)
    for (uint32_t i = 0; i < v.n; ++i) add(starPoint(v, i));
  if (shape == POLYGON_GEAR) {
    const auto [q, t] = gearAngles(v);
    const COORD innerx = TV_MuluDivuCOORD(polygon.rx, polygon.deflection, kWhole);
    const COORD innery = TV_MuluDivuCOORD(polygon.ry, polygon.deflection, kWhole);
    for (uint32_t i = 0; i < v.n; ++i) {
      const int64_t b = v.angle(i);
      for (const int64_t a : {b - q + t, b + q - t}) add(v.at(a));
      for (const int64_t a : {b + q + t, b + 2 * q, b + 3 * q - t}) add(v.at(a, innerx, innery));
    }
  }
}

void keepCoordBox(Object *object) {
  VLM_ClearCBBox(&object->coordbox);
  addBoundPoints(polygonOf(object), nullptr, &object->coordbox);
}

void centreOnPolygon(Object *object) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  object->centerx = polygonOf(object).cx;
  object->centery = polygonOf(object).cy;
}

// ------------------------------------------------------------- undo

// The side count, offset and deflections are kept with the geometry, so
// that undo of an edit that changed them restores them too.
struct PolygonRecord {
  Object *object;
  COORD cx, cy, rx, ry;
  uint16_t sides;
  int32_t offset;
  uint16_t deflection;
  int16_t angledeflection;
  CBBox displaybox;
  COORD centerx, centery;
  uint32_t shape;
};

}  // namespace

int32_t fillpath_polygon(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const bool built = buildOutline(output, polygonOf(object)) && TVD_Closepath(output);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

int32_t captureundo_polygon(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  const Polygon &p = polygonOf(object);
  return captureRecord(capture, undo_polygon,
                       PolygonRecord{object, p.cx, p.cy, p.rx, p.ry, p.sides, p.offset, p.deflection, p.angledeflection,
                                     object->displaybox, object->centerx, object->centery, shapeOf(object)});
}

int32_t undo_polygon(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<PolygonRecord>(data, mode, redo, captureundo_polygon, [](const PolygonRecord &r) {
    Polygon &p = polygonOf(r.object);
    p.cx = r.cx, p.cy = r.cy, p.rx = r.rx, p.ry = r.ry;
    p.sides = r.sides, p.offset = r.offset, p.deflection = r.deflection, p.angledeflection = r.angledeflection;
    r.object->displaybox = r.displaybox;
    r.object->centerx = r.centerx, r.object->centery = r.centery;
    setShape(r.object, r.shape);
    keepCoordBox(r.object);
    VLM_SetContainerFlags(r.object, kRecompose);
    VLM_DamageContainers(r.object, kOnlyWhenWrapping);
  });
}

// ------------------------------------------------------------ the events

namespace {

void addGeometry(Object *object, const TM2D *map, CBBox *box) { addBoundPoints(polygonOf(object), map, box); }

int32_t bound_POLYGON(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  centreOnPolygon(object);
  keepCoordBox(object);
  return boundShape(object, map, addGeometry);
}

int32_t inrange_POLYGON(Object *object, const TagItem *tags) {
  return shapeInRange(object, tags, fillpath_polygon, fillpath_polygon);
}

// The centre, display box and rotation centre move; the radii stay.
int32_t nudge_POLYGON(Object *object, const TagItem *tags) {
  return nudgeShape(object, tags, captureundo_polygon, [](Object *moved, int64_t dx, int64_t dy) {
    Polygon &p = polygonOf(moved);
    p.cx = saturate(p.cx + dx), p.cy = saturate(p.cy + dy);
    keepCoordBox(moved);
  });
}

// The corners of the radii's rectangle go through the turned frame and the
// scale, unrounded, and back through the frame turned about the scaled
// rotation centre; the radii come out positive, so a mirrored polygon is
// drawn unmirrored again.
int32_t scale_POLYGON(Object *object, const TagItem *tags) {
  const auto *scale = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  if (!captureundo_polygon(object, captureOf(tags))) return 0;
  Polygon &p = polygonOf(object);
  TM2D *before = turnedMap(map, *object);
  if (!before) return 0;
  double a[2] = {double(p.cx) - p.rx, double(p.cy) - p.ry}, b[2] = {double(p.cx) + p.rx, double(p.cy) + p.ry};
  TV_ApplyTM2DF(before, &a[0], &a[1], &a[0], &a[1]);
  TV_ApplyTM2DF(before, &b[0], &b[1], &b[0], &b[1]);
  TV_FreeTM2D(before);
  TV_ApplyTM2DF(scale, &a[0], &a[1], &a[0], &a[1]);
  TV_ApplyTM2DF(scale, &b[0], &b[1], &b[0], &b[1]);
  COORD centre[2] = {};
  TV_ApplyTM2D(scale, &centre[0], &centre[1], object->centerx, object->centery);
  TM2D *after = turnedMap(map, *object, centre[0], centre[1]);
  if (!after) return 0;
  object->centerx = centre[0], object->centery = centre[1];
  TV_InverseApplyTM2DF(after, &a[0], &a[1], &a[0], &a[1]);
  TV_InverseApplyTM2DF(after, &b[0], &b[1], &b[0], &b[1]);
  TV_FreeTM2D(after);
  p.cx = TV_DoubleToCoord(std::trunc((a[0] + b[0]) * 0.5));
  p.cy = TV_DoubleToCoord(std::trunc((a[1] + b[1]) * 0.5));
  p.rx = TV_DoubleToCoord(std::trunc(std::fabs(b[0] - a[0]) * 0.5));
  p.ry = TV_DoubleToCoord(std::trunc(std::fabs(b[1] - a[1]) * 0.5));
  return bound_POLYGON(object, tags);
}

int32_t outline_POLYGON(Object *object, const TagItem *tags) { return outlineFeedback(object, tags, fillpath_polygon); }

int32_t drawhandles_POLYGON(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  const Polygon &p = polygonOf(object);
  bool done = true;
  if (mode <= kLastToolMode && ((kRectHandleModes >> mode) & 1)) {
    const CBBox handles{saturate(int64_t{p.cx} - p.rx), saturate(int64_t{p.cy} - p.ry), saturate(int64_t{p.cx} + p.rx),
                        saturate(int64_t{p.cy} + p.ry)};
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

}  // namespace

uintptr_t objectevent_polygon(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Polygon));
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_POLYGON(object, tags);
    case OBJEVENT_COORDBBOX: return addShapeGeometry(object, tags, addGeometry);
    case OBJEVENT_INRANGE: return inrange_POLYGON(object, tags);
    case OBJEVENT_GETSELECTION: return selectInRange(object, tags, inrange_POLYGON);
    case OBJEVENT_NUDGE: return nudge_POLYGON(object, tags);
    case OBJEVENT_ROTATE: return nudge_POLYGON(object, tags) ? boundAfter(object, tags, bound_POLYGON) : 0;
    case OBJEVENT_SCALE: return scale_POLYGON(object, tags);
    case OBJEVENT_REFRESH: return refreshShape(object, tags, fillpath_polygon, fillpath_polygon);
    case OBJEVENT_OUTLINE: return outline_POLYGON(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_POLYGON(object, tags);
    case OBJEVENT_TOPATH:
      return TV_FindTagItem(OBJTAG_Mode, tags) ? outlineOnOutput(object, tags, fillpath_polygon) : 0;
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, fillpath_polygon);
    case OBJEVENT_INFO: return info_POLYGON(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_POLYGON(object, tags);
    case OBJEVENT_RESIZE: return resize_POLYGON(object, tags);
    case OBJEVENT_WINMSG: return winmsg_POLYGON(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_POLYGON(object, tags);
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_POLYGON);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

bool isPolygon(const Object *object) { return object && object->kind == KIND_POLYGON; }

void setGeometry(Object *object, COORD cx, COORD cy, COORD rx, COORD ry) {
  Polygon &p = polygonOf(object);
  p.cx = cx, p.cy = cy, p.rx = rx, p.ry = ry;
  centreOnPolygon(object);
  keepCoordBox(object);
}

void setPolygonTag(Object *object, uint32_t tag, uintptr_t data) {
  Polygon &p = polygonOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      if (!data) break;
      COORD values[4];
      std::memcpy(values, reinterpret_cast<const void *>(data), sizeof values);
      setGeometry(object, values[0], values[1], values[2], values[3]);
      break;
    }
    case OBJATTR_PolygonShape:
      if (data < kShapeCount) setShape(object, kShapes[data]);
      break;
    case OBJATTR_PolygonSides: p.sides = static_cast<uint16_t>(data); break;
    case OBJATTR_PolygonOffset: p.offset = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
    case OBJATTR_PolygonDeflection: p.deflection = static_cast<uint16_t>(data); break;
    case OBJATTR_PolygonAngleDeflection: p.angledeflection = static_cast<int16_t>(static_cast<uint16_t>(data)); break;
    default: return;
  }
  keepCoordBox(object);
}

template <typename T>
void put(void *where, T value) {
  std::memcpy(where, &value, sizeof value);
}

void getPolygonTag(Object *object, uint32_t tag, void *where) {
  const Polygon &p = polygonOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      const COORD values[4] = {p.cx, p.cy, p.rx, p.ry};
      std::memcpy(where, values, sizeof values);
      break;
    }
    case OBJATTR_PolygonShape:
      if (shapeNumber(object) < kShapeCount) put(where, static_cast<uint16_t>(shapeNumber(object)));
      break;
    case OBJATTR_PolygonSides: put(where, p.sides); break;
    case OBJATTR_PolygonOffset: put(where, p.offset); break;
    case OBJATTR_PolygonDeflection: put(where, p.deflection); break;
    case OBJATTR_PolygonAngleDeflection: put(where, p.angledeflection); break;
    default: break;
  }
}

void takeDefaults(Polygon &p) {
  p.sides = gd->polygonsides, p.offset = gd->polygonoffsetangle;
  p.deflection = gd->polygondeflection, p.angledeflection = static_cast<int16_t>(gd->polygonangledeflection);
}

}  // namespace

Object *Mnew_polygon(void *parent, COORD cx, COORD cy, COORD rx, COORD ry, int32_t sides, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Polygon), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_POLYGON;
  object->flags |= OBFLAG_STROKED;
  Polygon &p = polygonOf(object);
  takeDefaults(p);
  p.sides = static_cast<uint16_t>(sides);
  setGeometry(object, cx, cy, rx, ry);
  if (!tags) return object;
  return keptIf(object, Mset_polygonattr(object, tags) != 0);
}

int32_t Mset_polygonattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isPolygon(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setPolygonTag(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_polygonattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isPolygon(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Data) getPolygonTag(object, item->ti_Tag, reinterpret_cast<void *>(item->ti_Data));
  return Mget_objectattr(node, tags);
}

// ============================================================== commands

namespace {

int32_t abandonEdit(Object *object, UndoCapture *capture) {
  VLM_AbortObjectEdit(object, capture);
  return 0;
}

// SIDES (3 to 99, otherwise ignored), OFFSETANGLE, DEFLECTION,
// ANGLEDEFLECTION and the first shape word in keyword order.
void readShape(Object *object, int32_t count, char **words) {
  Polygon &p = polygonOf(object);
  if (const char *word = keywordValue(count, words, "SIDES")) {
    const auto sides = static_cast<uint16_t>(VLM_AtoI(word, nullptr, nullptr));
    if (sides >= kFewestSides && sides <= kMostSides) p.sides = sides;
  }
  if (const char *word = keywordValue(count, words, "OFFSETANGLE")) p.offset = TV_AtoD(word, 1000, nullptr, nullptr);
  if (const char *word = keywordValue(count, words, "DEFLECTION"))
    p.deflection = static_cast<uint16_t>(TV_AtoD(word, 100, nullptr, nullptr));
  if (const char *word = keywordValue(count, words, "ANGLEDEFLECTION"))
    p.angledeflection = static_cast<int16_t>(TV_AtoD(word, 100, nullptr, nullptr));
  for (uint32_t i = 0; i < kShapeCount; ++i)
    if (hasKeyword(count, words, kShapeWords[i])) {
      setShape(object, kShapes[i]);
      break;
    }
}

CentreRadii centreRadiiOf(Object *object) {
  Polygon &p = polygonOf(object);
  return {p.cx, p.cy, p.rx, p.ry};
}

COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  addBoundPoints(polygonOf(object), nullptr, &box);
  return TV_DiffCOORD(box.right, box.left);
}

bool fillPosition(MacroArray *array, Object *object) { return addCentreRadii(array, object, centreRadiiOf(object)); }

// TYPE (the command's word for the shape, none for a shape value without
// one), SIDES as stored, the angle and the two percentages.
bool fillShape(MacroArray *array, Object *object) {
  const Polygon &p = polygonOf(object);
  const uint32_t number = shapeNumber(object);
  if (number < kShapeCount && !TV_AddMacroArrayStr(array, "TYPE", kShapeWords[number])) return false;
  return TV_AddMacroArrayInt(array, "SIDES", p.sides) &&
         addDecimal(array, "OFFSETANGLE", p.offset, 1000, programText(STR_DEGREES)) &&
         addDecimal(array, "DEFLECTION", p.deflection, 100, "%") &&
         addDecimal(array, "ANGLEDEFLECTION", p.angledeflection, 100, "%");
}

}  // namespace

// DrawPolygon cx cy rx ry [SIDES n] [OFFSETANGLE a] [DEFLECTION d]
// [ANGLEDEFLECTION e] [NORMAL | STAR | PUFFY | SCALLOP | WAVY | GEAR] and
// the common creation keywords; the rest comes from the polygon
// preference. Its id is the result.
int32_t draw_polygon(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_POLYGON, sizeof(Polygon), STR_UNDO_DRAWPOLYGON, capture);
  if (!object) return 0;
  takeDefaults(polygonOf(object));
  readCentreRadii(object, centreRadiiOf(object), words + 1);
  readShape(object, count, words);
  centreOnPolygon(object);
  keepCoordBox(object);
  return endDraw(object, capture);
}

// EditPolygon [POSITION cx cy rx ry [ADJUST]] and the words of
// DrawPolygon, after the common keywords; the header, the geometry and the
// shape's values are recorded for undo.
int32_t edit_polygon(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_POLYGON);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture)) return abandonEdit(object, capture);
  VLM_SetObjectAttrCV(object, count, words);
  if (!captureundo_polygon(object, capture)) return abandonEdit(object, capture);
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeCentreRadii(object, centreRadiiOf(object), words + at + 1, hasKeyword(count, words, "ADJUST"), capture,
                     centreOnPolygon, geometryWidth);
  }
  readShape(object, count, words);
  keepCoordBox(object);
  return VLM_EndObjectEdit(object, capture);
}

// GetPolygon [POSITION variable] [SHAPE variable] and the words of every
// Get command; the polygon's id is the result.
int32_t get_polygon(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_POLYGON) return SetError(vlmApp, ERR_NOPOLYGON, 0, ERRSTR_NOPOLYGON);
  using Fill = bool (*)(MacroArray *, Object *);
  const std::pair<const char *, Fill> arrays[] = {{"POSITION", fillPosition}, {"SHAPE", fillShape}};
  for (const auto &[keyword, fill] : arrays)
    if (const char *name = keywordValue(count, words, keyword))
      if (!setArray(name, [&, fill = fill](MacroArray *array) { return fill(array, object); })) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
