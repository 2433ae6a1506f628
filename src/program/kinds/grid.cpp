// Grids: a quadrilateral of four free corners divided into a mesh whose
// lines are interpolated between opposite edges, so that a grid dragged
// into any quadrilateral carries its mesh skewed with it. The stroke draws
// the outline and every division line (strokepath_grid); the fill and the
// inside hit test use the outline alone (fillpath_grid).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kRectHandleModes = 0x18A;
constexpr uint16_t kReshapeMode = 2;
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr int kCorners = 4;

Grid &gridOf(Object *object) { return *reinterpret_cast<Grid *>(object); }

// A count read as an unsigned 16-bit number, 10,000 and up kept as 9,999.
uint16_t limitedDivisions(int64_t value) {
  return std::min<uint16_t>(static_cast<uint16_t>(value), GRID_MOSTDIVISIONS);
}

// The corners' bounding box.
CBBox cornerBox(const Grid &grid) {
  CBBox box;
  VLM_ClearCBBox(&box);
  for (const auto &corner : grid.corners) VLM_AddCPointCBBox(&box, corner[0], corner[1]);
  return box;
}

void centreOnCorners(Object *object) {
  object->coordbox = cornerBox(gridOf(object));
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  object->centerx = static_cast<COORD>((int64_t{object->coordbox.left} + object->coordbox.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{object->coordbox.top} + object->coordbox.bottom) >> 1);
}

// P1 to P4 from two opposite corners.
void setRectangle(Grid &grid, COORD x1, COORD y1, COORD x2, COORD y2) {
  const COORD corners[kCorners][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  std::memcpy(grid.corners, corners, sizeof corners);
}

void moveCorners(Grid &grid, int64_t dx, int64_t dy) {
  for (auto &corner : grid.corners) corner[0] = saturate(corner[0] + dx), corner[1] = saturate(corner[1] + dy);
}

// ------------------------------------------------------------- undo

// The division counts are kept with the geometry, so that undo of an edit
// that changed them restores them too.
struct GridRecord {
  Object *object;
  COORD corners[kCorners][2];
  uint16_t divisions[2];
  CBBox displaybox;
  COORD centerx, centery;
};

}  // namespace

int32_t captureundo_grid(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  const Grid &grid = gridOf(object);
  GridRecord record{object,         {}, {grid.divisions[0], grid.divisions[1]}, object->displaybox, object->centerx,
                    object->centery};
  std::memcpy(record.corners, grid.corners, sizeof record.corners);
  return captureRecord(capture, undo_grid, record);
}

int32_t undo_grid(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<GridRecord>(data, mode, redo, captureundo_grid, [](const GridRecord &record) {
    Grid &grid = gridOf(record.object);
    std::memcpy(grid.corners, record.corners, sizeof grid.corners);
    grid.divisions[0] = record.divisions[0], grid.divisions[1] = record.divisions[1];
    record.object->displaybox = record.displaybox;
    record.object->centerx = record.centerx, record.object->centery = record.centery;
    record.object->coordbox = cornerBox(grid);
    VLM_SetContainerFlags(record.object, kRecompose);
    VLM_DamageContainers(record.object, kOnlyWhenWrapping);
  });
}

// ----------------------------------------------------------- outlines

namespace {

struct Point {
  COORD x, y;
};

// a + (b − a) × i / n per coordinate, truncated toward zero.
Point between(const COORD a[2], const COORD b[2], uint16_t i, uint16_t n) {
  return {saturate(int64_t{a[0]} + TV_MuluDivuCOORD(saturate(int64_t{b[0]} - a[0]), i, n)),
          saturate(int64_t{a[1]} + TV_MuluDivuCOORD(saturate(int64_t{b[1]} - a[1]), i, n))};
}

bool addOutline(TVD_Output *output, const Grid &grid) {
  const auto &c = grid.corners;
  return TVD_Moveto(output, c[0][0], c[0][1]) && TVD_Lineto(output, c[1][0], c[1][1]) &&
         TVD_Lineto(output, c[2][0], c[2][1]) && TVD_Lineto(output, c[3][0], c[3][1]) && TVD_Closepath(output);
}

// The n − 1 inner lines from the edge a1–a2 to the edge b1–b2.
bool addDivisions(TVD_Output *output, const COORD *a1, const COORD *a2, const COORD *b1, const COORD *b2, uint16_t n) {
  for (uint16_t i = 1; i < n; ++i) {
    const Point from = between(a1, a2, i, n), to = between(b1, b2, i, n);
    if (!TVD_Moveto(output, from.x, from.y) || !TVD_Lineto(output, to.x, to.y)) return false;
  }
  return true;
}

}  // namespace

int32_t strokepath_grid(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const Grid &grid = gridOf(object);
  const auto &c = grid.corners;
  const bool built = addOutline(output, grid) && addDivisions(output, c[0], c[1], c[3], c[2], grid.divisions[0]) &&
                     addDivisions(output, c[1], c[2], c[0], c[3], grid.divisions[1]);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

int32_t fillpath_grid(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const bool built = addOutline(output, gridOf(object));
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// ------------------------------------------------------------ the events

namespace {

void addCorners(Object *object, const TM2D *map, CBBox *box) {
  for (const auto &corner : gridOf(object).corners) boundPoint(map, box, corner[0], corner[1]);
}

// The corners bound the whole mesh: its lines lie inside their hull.
int32_t bound_GRID(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  centreOnCorners(object);
  return boundShape(object, map, addCorners);
}

// A click anywhere inside the quadrilateral takes the grid; a range over
// an unfilled grid takes it only where it touches a line of the mesh.
int32_t inrange_GRID(Object *object, const TagItem *tags) {
  return shapeInRange(object, tags, fillpath_grid, strokepath_grid);
}

int32_t nudge_GRID(Object *object, const TagItem *tags) {
  return nudgeShape(object, tags, captureundo_grid, [](Object *moved, int64_t dx, int64_t dy) {
    moveCorners(gridOf(moved), dx, dy);
    moved->coordbox = cornerBox(gridOf(moved));
  });
}

// Every corner goes through the turned frame and the scale and back through
// the frame turned about the scaled centre on its own, so a non-uniform
// scale of a turned grid may leave any quadrilateral.
int32_t scale_GRID(Object *object, const TagItem *tags) {
  const auto *scale = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  if (!captureundo_grid(object, captureOf(tags))) return 0;
  TM2D *before = turnedMap(map, *object);
  if (!before) return 0;
  Grid &grid = gridOf(object);
  COORD mapped[kCorners][2];
  for (int i = 0; i < kCorners; ++i) {
    TV_ApplyTM2D(before, &mapped[i][0], &mapped[i][1], grid.corners[i][0], grid.corners[i][1]);
    TV_ApplyTM2D(scale, &mapped[i][0], &mapped[i][1], mapped[i][0], mapped[i][1]);
  }
  TV_FreeTM2D(before);
  COORD centre[2];
  TV_ApplyTM2D(scale, &centre[0], &centre[1], object->centerx, object->centery);
  TM2D *after = turnedMap(map, *object, centre[0], centre[1]);
  if (!after) return 0;
  object->centerx = centre[0], object->centery = centre[1];
  for (int i = 0; i < kCorners; ++i)
    TV_InverseApplyTM2D(after, &grid.corners[i][0], &grid.corners[i][1], mapped[i][0], mapped[i][1]);
  TV_FreeTM2D(after);
  return bound_GRID(object, tags);
}

int32_t outline_GRID(Object *object, const TagItem *tags) { return outlineFeedback(object, tags, strokepath_grid); }

int32_t drawhandles_GRID(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  const Grid &grid = gridOf(object);
  bool done = true;
  if (mode == kReshapeMode) {
    for (const auto &corner : grid.corners)
      done = done && TVD_DrawHandle(output, TVD_HANDLE_SQUARE, corner[0], corner[1]);
  } else if (mode <= kLastToolMode && ((kRectHandleModes >> mode) & 1)) {
    const CBBox handles = cornerBox(grid);
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

// Mode 2 asks for the mesh, mode 1 for the outline; any other mode appends
// nothing, and that is no failure.
int32_t topath_GRID(Object *object, const TagItem *tags, Outline outline) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  if (!outline) return 1;
  if (!beginTurned(output, *object)) return 0;
  return endTurned(output, outline(object, output) != 0);
}

Outline askedOutline(const TagItem *tags) {
  switch (tagData(tags, OBJTAG_Mode)) {
    case 2: return strokepath_grid;
    case 1: return fillpath_grid;
    default: return nullptr;
  }
}

}  // namespace

uintptr_t objectevent_grid(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Grid));
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_GRID(object, tags);
    case OBJEVENT_COORDBBOX: return addShapeGeometry(object, tags, addCorners);
    case OBJEVENT_INRANGE: return inrange_GRID(object, tags);
    case OBJEVENT_GETSELECTION: return selectInRange(object, tags, inrange_GRID);
    case OBJEVENT_NUDGE: return nudge_GRID(object, tags);
    case OBJEVENT_ROTATE: return nudge_GRID(object, tags) ? boundAfter(object, tags, bound_GRID) : 0;
    case OBJEVENT_SCALE: return scale_GRID(object, tags);
    case OBJEVENT_REFRESH: return refreshShape(object, tags, fillpath_grid, strokepath_grid);
    case OBJEVENT_OUTLINE: return outline_GRID(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_GRID(object, tags);
    case OBJEVENT_TOPATH: return topath_GRID(object, tags, askedOutline(tags));
    case OBJEVENT_FILLPATH: return topath_GRID(object, tags, fillpath_grid);
    case OBJEVENT_STROKEPATH: return topath_GRID(object, tags, strokepath_grid);
    case OBJEVENT_INFO: return info_GRID(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_GRID(object, tags);
    case OBJEVENT_RESIZE: return resize_GRID(object, tags);
    case OBJEVENT_WINMSG: return winmsg_GRID(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_GRID(object, tags);
    case OBJEVENT_RESHAPE: return reshape_GRID(object, tags);
    case OBJEVENT_RESHAPEMOVE: return reshapemove_GRID(object, tags);
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_GRID);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

bool isGrid(const Object *object) { return object && object->kind == KIND_GRID; }

template <typename T, size_t N>
void takeArray(uintptr_t data, T (&values)[N]) {
  std::memcpy(values, reinterpret_cast<const void *>(data), sizeof values);
}

void setGridTag(Object *object, uint32_t tag, uintptr_t data) {
  if (!data) return;
  Grid &grid = gridOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      COORD box[4];
      takeArray(data, box);
      setRectangle(grid, box[0], box[1], box[2], box[3]);
      centreOnCorners(object);
      break;
    }
    case OBJATTR_GridCorners: {
      COORD corners[kCorners * 2];
      takeArray(data, corners);
      std::memcpy(grid.corners, corners, sizeof corners);
      centreOnCorners(object);
      break;
    }
    case OBJATTR_GridDivisions: {
      uint16_t divisions[2];
      takeArray(data, divisions);
      grid.divisions[0] = limitedDivisions(divisions[0]), grid.divisions[1] = limitedDivisions(divisions[1]);
      break;
    }
    default: break;
  }
}

void getGridTag(Object *object, uint32_t tag, void *where) {
  const Grid &grid = gridOf(object);
  switch (tag) {
    case OBJATTR_CoordBox: {
      const COORD box[4] = {grid.corners[0][0], grid.corners[0][1], grid.corners[2][0], grid.corners[2][1]};
      std::memcpy(where, box, sizeof box);
      break;
    }
    case OBJATTR_GridCorners: std::memcpy(where, grid.corners, sizeof grid.corners); break;
    case OBJATTR_GridDivisions: std::memcpy(where, grid.divisions, sizeof grid.divisions); break;
    default: break;
  }
}

}  // namespace

Object *Mnew_grid(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, uint16_t across, uint16_t down,
                  const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Grid), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_GRID;
  object->flags |= OBFLAG_STROKED;
  Grid &grid = gridOf(object);
  setRectangle(grid, x1, y1, x2, y2);
  grid.divisions[0] = limitedDivisions(across), grid.divisions[1] = limitedDivisions(down);
  centreOnCorners(object);
  return keptIf(object, Mset_gridattr(object, tags) != 0);
}

int32_t Mset_gridattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isGrid(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setGridTag(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_gridattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isGrid(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Data) getGridTag(object, item->ti_Tag, reinterpret_cast<void *>(item->ti_Data));
  return Mget_objectattr(node, tags);
}

// ============================================================== commands

namespace {

int32_t abandonEdit(Object *object, UndoCapture *capture) {
  VLM_AbortObjectEdit(object, capture);
  return 0;
}

COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  addCorners(object, nullptr, &box);
  return TV_DiffCOORD(box.right, box.left);
}

// POINTS x1 y1 ... x4 y4: false when the keyword lacks its eight words.
bool readPoints(Object *object, int32_t count, char **words, COORD corners[kCorners][2]) {
  if (!hasKeyword(count, words, "POINTS", 8)) return false;
  char **at = words + TV_FindArg(count, words, "POINTS") + 1;
  for (int i = 0; i < kCorners; ++i) {
    corners[i][0] = VLM_AtoObjectHC(object, at[2 * i], nullptr, nullptr);
    corners[i][1] = VLM_AtoObjectVC(object, at[2 * i + 1], nullptr, nullptr);
  }
  return true;
}

void readDivisions(Grid &grid, int32_t count, char **words) {
  if (!hasKeyword(count, words, "DIVISIONS", 2)) return;
  const int32_t at = TV_FindArg(count, words, "DIVISIONS");
  grid.divisions[0] = limitedDivisions(VLM_AtoI(words[at + 1], nullptr, nullptr));
  grid.divisions[1] = limitedDivisions(VLM_AtoI(words[at + 2], nullptr, nullptr));
}

// The corners mapped from their bounding box onto a new one; a box given
// right to left or bottom to top mirrors the grid. False, with nothing
// changed, when the corners' box has no width or no height to map from.
bool mapOntoBox(Object *object, char **position, COORD corners[kCorners][2]) {
  const Grid &grid = gridOf(object);
  const CBBox from = cornerBox(grid);
  const double width = double(from.right) - from.left, height = double(from.bottom) - from.top;
  if (width == 0 || height == 0) return false;
  const double left = VLM_AtoObjectHC(object, position[0], nullptr, nullptr);
  const double top = VLM_AtoObjectVC(object, position[1], nullptr, nullptr);
  const double right = VLM_AtoObjectHC(object, position[2], nullptr, nullptr);
  const double bottom = VLM_AtoObjectVC(object, position[3], nullptr, nullptr);
  for (int i = 0; i < kCorners; ++i) {
    corners[i][0] =
        TV_DoubleToCoord(std::round(left + (grid.corners[i][0] - double(from.left)) * (right - left) / width));
    corners[i][1] =
        TV_DoubleToCoord(std::round(top + (grid.corners[i][1] - double(from.top)) * (bottom - top) / height));
  }
  return true;
}

// New corners keep the place a turn about the old centre showed them at;
// ADJUST moves them so that the first corner still shows there once the
// centre has followed them.
void placeCorners(Object *object, const COORD corners[kCorners][2], bool adjust, UndoCapture *capture) {
  const COORD oldWidth = geometryWidth(object);
  Grid &grid = gridOf(object);
  std::memcpy(grid.corners, corners, sizeof grid.corners);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  const Shown a = shownAt(map, *object, grid.corners[0][0], grid.corners[0][1]);
  centreOnCorners(object);
  if (adjust) {
    const Shown b = shownAt(map, *object, grid.corners[0][0], grid.corners[0][1]);
    moveCorners(grid, int64_t{a.x} - b.x, int64_t{a.y} - b.y);
    centreOnCorners(object);
  }
  TV_FreeTM2D(map);
  VLM_ScaleContainer(object, geometryWidth(object), oldWidth, capture);
}

bool fillPosition(MacroArray *array, Object *object) {
  const Grid &grid = gridOf(object);
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, grid.corners[0][0]) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, grid.corners[0][1]) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, grid.corners[2][0]) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, grid.corners[2][1]);
}

bool fillPoints(MacroArray *array, Object *object) {
  static const char *const names[kCorners][2] = {{"X1", "Y1"}, {"X2", "Y2"}, {"X3", "Y3"}, {"X4", "Y4"}};
  const Grid &grid = gridOf(object);
  for (int i = 0; i < kCorners; ++i)
    if (!VLM_AddMacroArrayObjectHCOORD(array, names[i][0], object, grid.corners[i][0]) ||
        !VLM_AddMacroArrayObjectVCOORD(array, names[i][1], object, grid.corners[i][1]))
      return false;
  return true;
}

bool fillDivisions(MacroArray *array, Object *object) {
  const Grid &grid = gridOf(object);
  return TV_AddMacroArrayInt(array, "H", grid.divisions[0]) && TV_AddMacroArrayInt(array, "V", grid.divisions[1]);
}

}  // namespace

// DrawGrid x1 y1 x2 y2 [POINTS x1 y1 ... x4 y4] [DIVISIONS h v] and the
// common creation keywords; its id is the result.
int32_t draw_grid(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_GRID, sizeof(Grid), STR_UNDO_DRAWGRID, capture);
  if (!object) return 0;
  Grid &grid = gridOf(object);
  setRectangle(grid, VLM_AtoObjectHC(object, words[1], nullptr, nullptr),
               VLM_AtoObjectVC(object, words[2], nullptr, nullptr), VLM_AtoObjectHC(object, words[3], nullptr, nullptr),
               VLM_AtoObjectVC(object, words[4], nullptr, nullptr));
  grid.divisions[0] = limitedDivisions(gd->griddivcolumns), grid.divisions[1] = limitedDivisions(gd->griddivrows);
  readPoints(object, count, words, grid.corners);
  readDivisions(grid, count, words);
  return endDraw(object, capture);
}

// EditGrid [POSITION left top right bottom] [POINTS x1 y1 ... x4 y4]
// [DIVISIONS h v] [ADJUST] and the common keywords; POINTS wins over
// POSITION. A POSITION for a grid whose corners have no width or no height
// cannot be mapped: the edit fails with nothing changed.
int32_t edit_grid(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_GRID);
  if (!object) return 0;
  COORD corners[kCorners][2];
  const bool position = hasKeyword(count, words, "POSITION", 4);
  if (position && !mapOntoBox(object, words + TV_FindArg(count, words, "POSITION") + 1, corners))
    return invalidParameter();
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture)) return abandonEdit(object, capture);
  VLM_SetObjectAttrCV(object, count, words);
  if (!captureundo_grid(object, capture)) return abandonEdit(object, capture);
  const bool adjust = hasKeyword(count, words, "ADJUST");
  if (position) placeCorners(object, corners, adjust, capture);
  if (readPoints(object, count, words, corners)) placeCorners(object, corners, adjust, capture);
  readDivisions(gridOf(object), count, words);
  return VLM_EndObjectEdit(object, capture);
}

// GetGridObject [POSITION variable] [POINTS variable] [DIVISIONS variable]
// and the words of every Get command; the grid's id is the result.
int32_t get_grid(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_GRID) return SetError(vlmApp, ERR_NOGRID, 0, ERRSTR_NOGRID);
  using Fill = bool (*)(MacroArray *, Object *);
  const std::pair<const char *, Fill> arrays[] = {
      {"POSITION", fillPosition}, {"POINTS", fillPoints}, {"DIVISIONS", fillDivisions}};
  // A named pair, not a structured binding: clang before 16 cannot capture one.
  for (const auto &entry : arrays)
    if (const char *name = keywordValue(count, words, entry.first))
      if (!setArray(name, [&](MacroArray *array) { return entry.second(array, object); })) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
