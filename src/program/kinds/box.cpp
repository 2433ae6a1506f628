// Boxes: rectangles whose four corners each have a shape of their own
// (square, rounded, scalloped, bevelled or inset), each with a horizontal
// and a vertical radius. The corners stay axis-aligned in the box's own
// frame; the object's two angles carry every rotation. Every drawing, hit
// test and path of a box is built from one outline, fillpath_box.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

// Tool modes whose handles a box draws: object, reshape, crop, rotate, lasso.
constexpr uint32_t kHandleModes = 0x18E;
constexpr uint32_t kLastToolMode = 8;
// View flags of outputs, read as a signed 16-bit word: wire frame is its
// sign bit.
// The hit-test mode that takes the outline only.
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;

// Corner shapes, in the order of their command words.
constexpr uint8_t kNormal = 0, kRound = 1, kScallop = 2, kBevel = 3, kInset = 4, kCornerTypes = 5;
const char *const boxtypearray[kCornerTypes] = {"NORMAL", "ROUND", "SCALLOP", "BEVEL", "INSET"};

// The corner index that selects all four corners.
constexpr int32_t kAllCorners = -1;

// Arc angles, thousandths of a degree with 90,000 pointing up the page.
constexpr int32_t kEast = 0, kNorth = 90000, kWest = 180000, kSouth = 270000;

Box &boxOf(Object *object) { return *reinterpret_cast<Box *>(object); }

struct Point {
  COORD x, y;
};

// The corners in outline order: top-left, top-right, bottom-right, bottom-left.
void cornersOf(const Box &box, Point corners[BOX_CORNERS]) {
  corners[0] = {box.x1, box.y1};
  corners[1] = {box.x2, box.y1};
  corners[2] = {box.x2, box.y2};
  corners[3] = {box.x1, box.y2};
}

CornerRect rectOf(Box &box) { return {box.x1, box.y1, box.x2, box.y2}; }

// ------------------------------------------------------------- undo

struct BoxRecord {
  Object *object;
  RectState rect;
  uint8_t corners[BOX_CORNERS];
  COORD radii[BOX_CORNERS][2];
};

BoxRecord recordOf(Object *object) {
  Box &box = boxOf(object);
  BoxRecord record{object, rectState(*object, rectOf(box)), {}, {}};
  std::copy(std::begin(box.corners), std::end(box.corners), record.corners);
  std::memcpy(record.radii, box.radii, sizeof record.radii);
  return record;
}

}  // namespace

int32_t undo_box(void *data, int32_t mode, UndoCapture *redo);

int32_t captureundo_box(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  return captureRecord(capture, undo_box, recordOf(object));
}

int32_t undo_box(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<BoxRecord>(data, mode, redo, captureundo_box, [](const BoxRecord &record) {
    Box &box = boxOf(record.object);
    std::copy(std::begin(record.corners), std::end(record.corners), box.corners);
    std::memcpy(box.radii, record.radii, sizeof box.radii);
    restoreRect(*record.object, rectOf(box), record.rect);
    VLM_SetContainerFlags(record.object, kRecompose);
    VLM_DamageContainers(record.object, kOnlyWhenWrapping);
  });
}

// ----------------------------------------------------------- the outline

namespace {

struct Radii {
  COORD h, v;
};

// The neighbour across the horizontal edge and the one across the
// vertical edge of each corner, in outline order.
constexpr int kAlongTop[BOX_CORNERS] = {1, 0, 3, 2};
constexpr int kAlongSide[BOX_CORNERS] = {3, 2, 1, 0};

// A radius that would meet its neighbour's stored radius past the side is
// drawn as half the side, so two large neighbours both become half of it.
void clampedRadii(const Box &box, Radii radii[BOX_CORNERS]) {
  const COORD width = TV_DiffCOORD(box.x2, box.x1), height = TV_DiffCOORD(box.y2, box.y1);
  for (int i = 0; i < BOX_CORNERS; ++i) {
    const COORD h = box.radii[i][0], v = box.radii[i][1];
    radii[i].h = int64_t(h) + box.radii[kAlongTop[i]][0] > width ? width >> 1 : h;
    radii[i].v = int64_t(v) + box.radii[kAlongSide[i]][1] > height ? height >> 1 : v;
  }
}

// base + sign * distance, held within the COORD range.
COORD offsetBy(COORD base, int sign, COORD distance) {
  return TV_DoubleToCoord(double(base) + double(sign) * double(distance));
}

// How each corner is reached: its direction into the box, whether the
// outline comes to it along a side (top-left and bottom-right) or along the
// top or bottom edge, and the arcs of its rounded and scalloped shapes.
struct CornerWay {
  int sx, sy;
  bool fromSide;
  int32_t roundFrom, roundTo;
  int32_t scallopFrom, scallopTo;
};

// clang-format off
constexpr CornerWay kCornerWays[BOX_CORNERS] = {
    {+1, +1, true,  kWest,  kNorth, kSouth, kEast},
    {-1, +1, false, kNorth, kEast,  kWest,  kSouth},
    {-1, -1, true,  kEast,  kSouth, kNorth, kWest},
    {+1, -1, false, kSouth, kWest,  kEast,  kNorth},
};
// clang-format on

// One corner of the outline. The first corner starts the path at the point
// where its shape begins; the others join it by a line.
bool addCorner(TVD_Output *output, int index, Point corner, uint8_t type, Radii r, bool first) {
  const CornerWay &way = kCornerWays[index];
  const Point across{offsetBy(corner.x, way.sx, r.h), corner.y};  // on the top or bottom edge
  const Point down{corner.x, offsetBy(corner.y, way.sy, r.v)};    // on the side
  const Point inner{across.x, down.y};
  const Point in = way.fromSide ? down : across, out = way.fromSide ? across : down;
  auto to = [&](Point p, bool move) { return (move ? TVD_Moveto : TVD_Lineto)(output, p.x, p.y) != 0; };
  if (type >= kCornerTypes || type == kNormal) return to(corner, first);
  if (first && !to(in, true)) return false;
  switch (type) {
    case kRound: return TVD_Arcnto(output, inner.x, inner.y, r.h, r.v, way.roundFrom, way.roundTo) != 0;
    case kScallop: return TVD_Arcto(output, corner.x, corner.y, r.h, r.v, way.scallopFrom, way.scallopTo) != 0;
    case kBevel: return (first || to(in, false)) && to(out, false);
    default: return (first || to(in, false)) && to(inner, false) && to(out, false);
  }
}

}  // namespace

int32_t fillpath_box(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const Box &box = boxOf(object);
  Point corners[BOX_CORNERS];
  cornersOf(box, corners);
  Radii radii[BOX_CORNERS];
  clampedRadii(box, radii);
  bool built = true;
  for (int i = 0; i < BOX_CORNERS && built; ++i)
    built = addCorner(output, i, corners[i], box.corners[i], radii[i], i == 0);
  built = built && TVD_Closepath(output);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// ------------------------------------------------------------ the events

namespace {

// The whole weight on each side, not half of it: line ends reach further
// than the stroke, and the weight already counts them.
int32_t bound_BOX(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  return boundRect(*object, rectOf(boxOf(object)), map, VLM_GetStrokeWeight(object, 0));
}

CBBox grownByHalfStroke(Object *object, const CBBox &probe) {
  const COORD reach = VLM_GetStrokeWeight(object, 0) >> 1;
  return {offsetBy(probe.left, -1, reach), offsetBy(probe.top, -1, reach), offsetBy(probe.right, 1, reach),
          offsetBy(probe.bottom, 1, reach)};
}

// The select tool asks every object of a page, so a probe that misses the
// display box is answered before any path is built. An unfilled, stroked
// box is taken by a range only where the range touches its outline; a
// click (mode 1) takes it anywhere inside.
int32_t inrange_BOX(Object *object, const TagItem *tags) {
  return shapeInRange(object, tags, fillpath_box, fillpath_box);
}

// A marquee asks every box of a page. A box of four plain corners with one
// of its first three sides (which every walk of the outline reaches) wholly
// in the range is taken without its outline being built: the outline test
// would stop at that side. The sides are placed exactly as the output would
// place them, through the output's transform turned by the box's angles;
// outputs that hear of object brackets and turns (PDF, PostScript) still
// get them.
bool surelyInRange(Object *object, const TagItem *tags) {
  const auto *probe = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  TVD_Output *output = outputOf(tags);
  if (!probe || !output || !output->transform || !touchesDisplayBox(*object, *probe)) return false;
  if (output->enabled && (output->kind == TVD_OUTPUT_PDF || output->kind == TVD_OUTPUT_POSTSCRIPT)) return false;
  const Box &box = boxOf(object);
  for (uint8_t type : box.corners)
    if (type != kNormal && type < kCornerTypes) return false;
  const bool outline = testsOutline(*object, tags);
  const SurePathHit hit(output, outline ? grownByHalfStroke(object, *probe) : *probe, !outline);
  TM2D turned = *output->transform;
  if (object->angle1 || object->angle2)
    TV_RotateTM2D(&turned, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  Point corners[BOX_CORNERS];
  cornersOf(box, corners);
  double device[BOX_CORNERS][2];
  auto place = [&](int i) {
    const double x = corners[i].x, y = corners[i].y;
    device[i][0] = x, device[i][1] = y;
    TV_ApplyTM2DF(&turned, &device[i][0], &device[i][1], &x, &y);
  };
  place(0);
  bool settled = false;
  for (int i = 1; i < BOX_CORNERS && !settled; ++i) {
    place(i);
    settled = hit.settles(device[i - 1], device[i]);
  }
  return settled && SurePathHit::lassoUsable(reinterpret_cast<MHandle>(tagData(tags, OBJTAG_Lasso)));
}

int32_t getselection_BOX(Object *object, const TagItem *tags) {
  auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
  if (!list) return 0;
  if (surelyInRange(object, tags) || inrange_BOX(object, tags)) VLM_AddObjectToOBList(list, object);
  return 1;
}

constexpr RectKind kBoxKind{captureundo_box, bound_BOX};

// Feedback: the dashed interface stroke when the sender asks for it, else
// one-pixel lines in the stroke's dash.
int32_t outline_BOX(Object *object, const TagItem *tags) { return outlineFeedback(object, tags, fillpath_box); }

// The eight handles of the unturned box, placed through the turned output.
int32_t drawhandles_BOX(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  bool done = true;
  if (mode <= kLastToolMode && ((kHandleModes >> mode) & 1)) {
    const Box &box = boxOf(object);
    const CBBox handles{std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2),
                        std::max(box.y1, box.y2)};
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

// Appends the outline to the output's current path: the sender starts the
// path, so that several objects gather into one.
int32_t topath_BOX(Object *object, const TagItem *tags, bool needsMode) {
  TVD_Output *output = outputOf(tags);
  if (!output || (needsMode && !TV_FindTagItem(OBJTAG_Mode, tags)) || !beginTurned(output, *object)) return 0;
  return endTurned(output, fillpath_box(object, output) != 0);
}

}  // namespace

uintptr_t objectevent_box(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Box));
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_BOX(object, tags);
    case OBJEVENT_COORDBBOX: return addRectCorners(object, rectOf(boxOf(object)), tags);
    case OBJEVENT_INRANGE: return inrange_BOX(object, tags);
    case OBJEVENT_GETSELECTION: return getselection_BOX(object, tags);
    // A turn leaves the centre where the turn put it.
    case OBJEVENT_ROTATE: return rotateRect(object, rectOf(boxOf(object)), tags, kBoxKind, false);
    case OBJEVENT_NUDGE: return nudgeRect(object, rectOf(boxOf(object)), tags, kBoxKind, true);
    // Only the two stored corners are mapped: under a non-uniform scale of
    // a turned frame the box stays a rectangle in its own frame.
    case OBJEVENT_SCALE: return scaleRect(object, rectOf(boxOf(object)), tags, kBoxKind);
    case OBJEVENT_REFRESH: return refreshShape(object, tags, fillpath_box, fillpath_box);
    case OBJEVENT_OUTLINE: return outline_BOX(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_BOX(object, tags);
    case OBJEVENT_TOPATH: return topath_BOX(object, tags, true);
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return topath_BOX(object, tags, false);
    case OBJEVENT_INFO: return infoNote();
    case OBJEVENT_EDITPALETTE: return editpalette_BOX(object, tags);
    case OBJEVENT_RESIZE: return resize_BOX(object, tags);
    case OBJEVENT_WINMSG: return winmsg_BOX(object, tags);
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_BOX);
    case OBJEVENT_POINTGRAB: return pointgrab_BOX(object, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

bool isBox(const Object *object) { return object && object->kind == KIND_BOX; }

template <typename T>
T take(uintptr_t where) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

template <typename T>
void put(uintptr_t where, const T &value) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

// The corners a tag changes: one, or all four for any index but 0 to 3.
int32_t cornerIndex(uintptr_t value) {
  const auto index = static_cast<int32_t>(value);
  return index >= 0 && index < BOX_CORNERS ? index : kAllCorners;
}

template <typename Change>
void forCorners(int32_t index, Change change) {
  for (int32_t i = 0; i < BOX_CORNERS; ++i)
    if (index == kAllCorners || index == i) change(i);
}

void setBoxTag(Object *object, int32_t &corner, uint32_t tag, uintptr_t data) {
  Box &box = boxOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      if (!data) break;
      const CBBox at = take<CBBox>(data);
      box.x1 = at.left, box.y1 = at.top, box.x2 = at.right, box.y2 = at.bottom;
      placeRect(box.object, rectOf(box));
      break;
    }
    case OBJATTR_CornerIndex: corner = cornerIndex(data); break;
    case OBJATTR_CornerType: {
      const auto type = static_cast<uint8_t>(data < kCornerTypes ? data : kNormal);
      forCorners(corner, [&](int32_t i) { box.corners[i] = type; });
      break;
    }
    case OBJATTR_CornerRadii: {
      if (!data) break;
      const Radii r{take<COORD>(data), take<COORD>(data + sizeof(COORD))};
      forCorners(corner, [&](int32_t i) { box.radii[i][0] = r.h, box.radii[i][1] = r.v; });
      break;
    }
    default: break;
  }
}

void getBoxTag(Object *object, int32_t &corner, uint32_t tag, uintptr_t where) {
  const Box &box = boxOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: put(where, CBBox{box.x1, box.y1, box.x2, box.y2}); break;
    case OBJATTR_CornerIndex: corner = std::max<int32_t>(cornerIndex(where), 0); break;
    case OBJATTR_CornerType: put<uint16_t>(where, std::min<uint16_t>(box.corners[corner], kCornerTypes - 1)); break;
    case OBJATTR_CornerRadii: {
      const COORD pair[2] = {box.radii[corner][0], box.radii[corner][1]};
      put(where, pair);
      break;
    }
    default: break;
  }
}

}  // namespace

Object *Mnew_box(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Box), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_BOX;
  object->flags |= OBFLAG_STROKED;
  Box &box = boxOf(object);
  box.x1 = x1, box.y1 = y1, box.x2 = x2, box.y2 = y2;
  placeRect(*object, rectOf(box));
  return keptIf(object, Mset_boxattr(object, tags) != 0);
}

int32_t Mset_boxattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isBox(object)) return 0;
  int32_t corner = kAllCorners;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setBoxTag(object, corner, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_boxattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isBox(object)) return 0;
  int32_t corner = 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) getBoxTag(object, corner, item->ti_Tag, item->ti_Data);
  return Mget_objectattr(node, tags);
}

// ============================================================== commands

namespace {

Point readPoint(Object *object, char **words) {
  return {VLM_AtoObjectHC(object, words[0], nullptr, nullptr), VLM_AtoObjectVC(object, words[1], nullptr, nullptr)};
}

// The first corner word of the line, in the order they are tested; -1
// when there is none.
int32_t cornerWord(int32_t count, char **words) {
  for (int32_t type = 0; type < kCornerTypes; ++type)
    if (hasKeyword(count, words, boxtypearray[type])) return type;
  return -1;
}

// CORNER r (one radius for both directions) or ECORNER h v; false when
// neither is on the line.
bool readRadii(int32_t count, char **words, Radii &radii) {
  if (hasKeyword(count, words, "CORNER", 1)) {
    const COORD r = VLM_AtoRC(keywordValue(count, words, "CORNER"), nullptr, nullptr);
    radii = {r, r};
    return true;
  }
  if (!hasKeyword(count, words, "ECORNER", 2)) return false;
  const int32_t at = TV_FindArg(count, words, "ECORNER");
  radii = {VLM_AtoHC(words[at + 1], nullptr, nullptr), VLM_AtoVC(words[at + 2], nullptr, nullptr)};
  return true;
}

bool fillPosition(MacroArray *array, Object *object) {
  const Box &box = boxOf(object);
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, box.x1) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, box.y1) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, box.x2) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, box.y2);
}

bool fillCorner(MacroArray *array, const Box &box, int32_t corner) {
  const uint8_t type = box.corners[corner] < kCornerTypes ? box.corners[corner] : kNormal;
  return TV_AddMacroArrayStr(array, "TYPE", boxtypearray[type]) &&
         VLM_AddMacroArrayHCOORD(array, "CORNERX", box.radii[corner][0]) &&
         VLM_AddMacroArrayVCOORD(array, "CORNERY", box.radii[corner][1]);
}

}  // namespace

Object *talvenor::vlm::beginDraw(int32_t count, char **words, int16_t kind, uint32_t size, ProgramStringId undo,
                                 UndoCapture *&capture) {
  constexpr int32_t kDrawWords = 5;  // the name and four coordinates
  if (count < kDrawWords || !numberWords(words + 1, kDrawWords - 1)) return static_cast<Object *>(invalidParameterLP());
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return nullptr;
  Document *document = VLM_ParentDOC(parent);
  capture = VLM_BeginUndoCapture(document, programText(undo));
  if (!capture) return nullptr;
  Object *object = VLM_DrawObjectPG(parent, count, words, size, capture);
  if (!object) {
    group::failStep(document, capture);
    return nullptr;
  }
  object->kind = kind;
  object->flags |= OBFLAG_STROKED;
  return object;
}

int32_t talvenor::vlm::endDraw(Object *object, UndoCapture *capture) {
  VLM_SetDefaultFSD(object);
  if (!VLM_ObjectDrawn(object, capture)) return group::failStep(VLM_ParentDOC(object), capture);
  VLM_EndUndoCapture(capture);
  return 1;
}

// DrawBox x1 y1 x2 y2 [corner word] [CORNER r | ECORNER h v] and the
// common creation keywords: a stroked box with the default paint, alone
// selected; its id is the result.
int32_t draw_box(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_BOX, sizeof(Box), STR_UNDO_DRAWBOX, capture);
  if (!object) return 0;
  Box &box = boxOf(object);
  const Point first = readPoint(object, words + 1), second = readPoint(object, words + 3);
  box.x1 = first.x, box.y1 = first.y, box.x2 = second.x, box.y2 = second.y;
  const int32_t type = cornerWord(count, words);
  Radii radii{0, 0};
  readRadii(count, words, radii);
  forCorners(kAllCorners, [&](int32_t i) {
    box.corners[i] = static_cast<uint8_t>(type < 0 ? kNormal : type);
    box.radii[i][0] = std::max<COORD>(radii.h, 0);
    box.radii[i][1] = std::max<COORD>(radii.v, 0);
  });
  return endDraw(object, capture);
}

// EditBox [POSITION x1 y1 x2 y2 [ADJUST]] [CORNERINDEX n] [corner word]
// [CORNER r | ECORNER h v] and the common keywords. The common keywords
// come first; the header they change is recorded before them, so undo
// restores the angles and flags as well as the corners.
int32_t edit_box(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginKindEdit(count, words, KIND_BOX, capture,
                                 [](Object *o, UndoCapture *c) { return captureundo_box(o, c) != 0; });
  if (!object) return 0;
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeCorners(object, rectOf(boxOf(object)), words + at + 1, hasKeyword(count, words, "ADJUST"), capture);
  }
  const int32_t corner = hasKeyword(count, words, "CORNERINDEX", 1)
                             ? cornerIndex(VLM_AtoI(keywordValue(count, words, "CORNERINDEX"), nullptr, nullptr))
                             : kAllCorners;
  Box &box = boxOf(object);
  const int32_t type = cornerWord(count, words);
  if (type >= 0) forCorners(corner, [&](int32_t i) { box.corners[i] = static_cast<uint8_t>(type); });
  Radii radii{};
  if (readRadii(count, words, radii) && radii.h >= 0 && radii.v >= 0)
    forCorners(corner, [&](int32_t i) { box.radii[i][0] = radii.h, box.radii[i][1] = radii.v; });
  return VLM_EndObjectEdit(object, capture);
}

// GetBox [POSITION variable] [CORNERINDEX n] [CORNER variable] and the
// words of every Get command; the box's id is the result.
int32_t get_box(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_BOX) return SetError(vlmApp, ERR_NOBOX, 0, ERRSTR_NOBOX);
  if (const char *name = keywordValue(count, words, "POSITION"))
    if (!setArray(name, [&](MacroArray *array) { return fillPosition(array, object); })) return 0;
  if (const char *name = keywordValue(count, words, "CORNER")) {
    const char *index = keywordValue(count, words, "CORNERINDEX");
    const int32_t corner = std::max(index ? cornerIndex(VLM_AtoI(index, nullptr, nullptr)) : 0, 0);
    if (!setArray(name, [&](MacroArray *array) { return fillCorner(array, boxOf(object), corner); })) return 0;
  }
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
