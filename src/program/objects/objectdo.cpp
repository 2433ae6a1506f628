// Object kinds and event dispatch: the registry of kinds, the dispatcher
// that does around each kind's handler what is the same for every kind,
// and the undo records of creation, deletion and rotation.
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// The built-in kinds, in the order their rows are looked up.
// clang-format off
const ObjectKindRow kBuiltInKinds[] = {
    {KIND_DRAWING,  objectevent_drawing,  ""},
    {KIND_GROUP,    objectevent_group,    ""},
    {KIND_COMPOUND, objectevent_compound, ""},
    {KIND_BOX,      objectevent_box,      ""},
    {KIND_LINE,     objectevent_line,     ""},
    {KIND_ELLIPSE,  objectevent_ellipse,  ""},
    {KIND_POLYGON,  objectevent_polygon,  ""},
    {KIND_GRID,     objectevent_grid,     ""},
    {KIND_PATH,     objectevent_path,     ""},
    {KIND_COLUMN,   objectevent_column,   ""},
    {KIND_PICTURE,  objectevent_picture,  ""},
    {KIND_EPS,      objectevent_eps,      ""},
    {KIND_TEXTOBJ,  objectevent_textobj,  ""},
    {KIND_TABLE,    objectevent_table,    ""},
};
// clang-format on
constexpr uint16_t kBuiltInCount = sizeof kBuiltInKinds / sizeof kBuiltInKinds[0];

// Outputs on which non-printing objects are left out.
constexpr uintptr_t kPrinterKind = TVD_OUTPUT_PRINTER;
constexpr uintptr_t kPDFKind = TVD_OUTPUT_PDF;
// The display flag of windows that show the outlines of text frames.
constexpr uintptr_t kShowFrameOutlines = 0x10;
// The container flags of a changed object: its lines and its shape.
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;

const ObjectKindRow *kindRow(int16_t kind) {
  for (uint16_t i = 0; i < gd->objectkindcount; ++i)
    if (gd->objectkinds[i].kind == kind) return &gd->objectkinds[i];
  return nullptr;
}

bool isTextFrame(const Object *object) { return (object->flags & OBFLAG_TEXTFRAME) != 0; }

// The width of the object's unrotated geometry, as its kind measures it.
COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END);
  return box.right >= box.left ? TV_DiffCOORD(box.right, box.left) : 0;
}

void addToOutputAttr(TVD_Output *output, uint32_t tag) {
  TVD_SetOutputAttr(output, tag, TVD_GetOutputAttrTag(output, tag) + 1, TAG_END);
}

// Printers and PDF leave out non-printing objects; the object is done.
bool leftOutOn(const Object *object, TVD_Output *output) {
  if (!(object->flags & OBFLAG_NOPRINT)) return false;
  const uintptr_t kind = TVD_GetOutputAttrTag(output, OUTATTR_Kind);
  return kind == kPrinterKind || kind == kPDFKind;
}

// --------------------------------------------------------- rotation

struct Offset {
  COORD dx, dy;
};

// How far a rotation by the angle pair about the pivot moves the object's
// rotation centre.
Offset rotationOffset(const Object *object, const int32_t angles[2], const COORD pivot[2]) {
  int16_t sinR = 0, cosR = 0, sinT = 0, cosT = 0;
  TV_GetSinCos(angles[0], &sinR, &cosR);
  TV_GetSinCos(angles[1], &sinT, &cosT);
  const COORD dx0 = object->centerx - pivot[0], dy0 = object->centery - pivot[1];
  const COORD x = TV_RotateXCOORD(dx0, cosT, dy0, sinR);
  const COORD y = TV_RotateYCOORD(dy0, cosR, dx0, sinT);
  return {x - dx0, y - dy0};
}

void moveBox(CBBox &box, const Offset &offset) {
  box.left += offset.dx;
  box.right += offset.dx;
  box.top += offset.dy;
  box.bottom += offset.dy;
}

// The coordinate box too: a plug-in kind's geometry is the header's, which
// the turn moves.
struct RotatedRecord {
  Object *object;
  CBBox coordbox, displaybox;
  int32_t angle1, angle2;
  COORD centerx, centery;
};

int32_t undo_rotateobject(void *data, int32_t mode, UndoCapture *redo);

bool recordRotation(Object *object, UndoCapture *capture) {
  if (!capture) return true;
  auto *record = static_cast<RotatedRecord *>(VLM_AddToUndoCapture(capture, undo_rotateobject, sizeof(RotatedRecord)));
  if (!record) return false;
  *record = {object,         object->coordbox, object->displaybox, object->angle1,
             object->angle2, object->centerx,  object->centery};
  return true;
}

int32_t undo_rotateobject(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const RotatedRecord &record = *static_cast<RotatedRecord *>(data);
  Object *object = record.object;
  if (!recordRotation(object, redo)) return 0;
  object->coordbox = record.coordbox;
  object->displaybox = record.displaybox;
  object->angle1 = record.angle1;
  object->angle2 = record.angle2;
  object->centerx = record.centerx;
  object->centery = record.centery;
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return 1;
}

// Turns the header by the event's angles about its pivot, recording it
// first; the offset by which the rotation centre moved is the answer. No
// angles or pivot, or a record that cannot be made, answers false.
bool rotateHeader(Object *object, const TagItem *tags, Offset &offset, bool withCoordBox) {
  const auto *angles = reinterpret_cast<const int32_t *>(tagData(tags, OBJTAG_Angles));
  const auto *pivot = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Center));
  if (!angles || !pivot) return false;
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  offset = rotationOffset(object, angles, pivot);
  if (!recordRotation(object, captureOf(tags))) return false;
  object->angle1 = wrapAngle(int64_t(object->angle1) + angles[0]);
  object->angle2 = wrapAngle(int64_t(object->angle2) + angles[1]);
  object->centerx += offset.dx;
  object->centery += offset.dy;
  moveBox(object->displaybox, offset);
  if (withCoordBox) moveBox(object->coordbox, offset);
  VLM_SetContainerFlags(object, kRecompose);
  return true;
}

// ------------------------------------------------------- shared tails

// A text frame's text adds its colours before the frame's own paint.
void addTextColors(Object *object, const TagItem *tags) {
  Article *article = nullptr;
  int32_t position = 0;
  uint32_t start = 0, end = 0;
  if (!VLM_FindArticle(object, &article, &position) || !containerTextRange(article, position, &start, &end)) return;
  VLM_BuildColorListText(reinterpret_cast<void *>(tagData(tags, OBJTAG_Data)), VLM_ParentLE(article), article->text,
                         start, end);
}

void markUntold(UndoCapture *capture);

// After its kind let go of its data, a deleted object leaves the selection
// and its article, and is kept by the capture or freed.
uintptr_t deletedTail(Object *object, UndoCapture *capture, uintptr_t answer) {
  VLM_RemoveObjectFromSelection(object);
  if (isTextFrame(object)) VLM_DeleteContainer(object, capture);
  if (capture) return captureundo_deleteobject(object, capture) ? answer : 0;
  destroyObject(object);
  return answer;
}

// ------------------------------------------------------- handler kinds

uintptr_t scaleThroughHandler(const ObjectKindRow &row, Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  VLM_SetContainerFlags(object, kRecompose);
  const COORD oldWidth = geometryWidth(object);
  if (!row.handler(object, OBJEVENT_SCALE, tags)) return 0;
  VLM_ScaleContainer(object, geometryWidth(object), oldWidth, capture);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return 1;
}

uintptr_t rotateThroughHandler(const ObjectKindRow &row, Object *object, const TagItem *tags) {
  Offset offset{};
  if (!rotateHeader(object, tags, offset, false)) return 0;
  const TagItem moved[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(&offset)},
                           {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  if (!row.handler(object, OBJEVENT_ROTATE, moved)) return 0;
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return 1;
}

uintptr_t handlerEvent(const ObjectKindRow &row, Object *object, uint32_t code, const TagItem *tags) {
  switch (code) {
    case OBJEVENT_COLORLIST:
      if (!tagData(tags, OBJTAG_Data)) return 0;
      if (isTextFrame(object)) addTextColors(object, tags);
      return row.handler(object, code, tags);
    case OBJEVENT_DELETE: return deletedTail(object, captureOf(tags), row.handler(object, code, tags));
    case OBJEVENT_ROTATE: return rotateThroughHandler(row, object, tags);
    case OBJEVENT_NUDGE:
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      VLM_SetContainerFlags(object, kRecompose);
      if (!row.handler(object, code, tags)) return 0;
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      return 1;
    case OBJEVENT_SCALE: return scaleThroughHandler(row, object, tags);
    case OBJEVENT_ALLOCPENS: {
      TVD_Output *output = outputOf(tags);
      if (!output || (isTextFrame(object) && !allocpens_container(output, object))) return 0;
      return row.handler(object, code, tags);
    }
    case OBJEVENT_REFRESHQ: {
      TVD_Output *output = outputOf(tags);
      if (!output) return 0;
      if (leftOutOn(object, output)) return 1;
      addToOutputAttr(output, OUTATTR_ProgressMax);
      return row.handler(object, code, tags);
    }
    case OBJEVENT_REFRESH: {
      TVD_Output *output = outputOf(tags);
      if (!output) return 0;
      if (leftOutOn(object, output)) return 1;
      addToOutputAttr(output, OUTATTR_ProgressValue);
      if (TVD_GetOutputAttrTag(output, OUTATTR_Cancelled) == 1) return 0;
      return row.handler(object, code, tags) ? 1 : 0;
    }
    default: return row.handler(object, code, tags);
  }
}

// ------------------------------------------------------- plug-in kinds

// The plug-in whose name the row holds serves the event; a plug-in that is
// not there answers 0 without asking the user.
uintptr_t callPlugIn(const ObjectKindRow &row, Object *object, uint32_t code, const TagItem *tags) {
  const TagItem call[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(row.name)},
                          {MODTAG_NoInteraction, 1},
                          {OBJTAG_Object, reinterpret_cast<uintptr_t>(object)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  return TV_DoModuleA(gd->extensionmodules, MODCMD_ObjectEvent, MODSUB_ENGINE_EXTENSION,
                      reinterpret_cast<void *>(static_cast<uintptr_t>(code)), call);
}

// The plug-in's geometry is the header's coordinate box: the core scales
// it itself, as a turn of the parent's map about the centre.
void scaleHeader(Object *object, const TM2D *scale, const TM2D *map) {
  TM2D *turned = TV_CloneTM2D(map);
  if (!turned) return;
  TV_RotateTM2D(turned, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  COORD corners[2][2] = {{object->coordbox.left, object->coordbox.top},
                         {object->coordbox.right, object->coordbox.bottom}};
  for (auto &corner : corners) {
    TV_ApplyTM2D(turned, &corner[0], &corner[1], corner[0], corner[1]);
    TV_ApplyTM2D(scale, &corner[0], &corner[1], corner[0], corner[1]);
  }
  TV_ApplyTM2D(scale, &object->centerx, &object->centery, object->centerx, object->centery);
  TV_CopyTM2D(turned, map);
  TV_RotateTM2D(turned, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  TV_InverseApplyTM2D(turned, &object->coordbox.left, &object->coordbox.top, corners[0][0], corners[0][1]);
  TV_InverseApplyTM2D(turned, &object->coordbox.right, &object->coordbox.bottom, corners[1][0], corners[1][1]);
  TV_FreeTM2D(turned);
  if (!(object->flags & OBFLAG_FIXEDCENTER)) {
    object->centerx = (object->coordbox.left + object->coordbox.right) >> 1;
    object->centery = (object->coordbox.top + object->coordbox.bottom) >> 1;
  }
}

uintptr_t pluginEvent(const ObjectKindRow &row, Object *object, uint32_t code, const TagItem *tags) {
  switch (code) {
    case OBJEVENT_COLORLIST:
      if (!tagData(tags, OBJTAG_Data)) return 0;
      if (isTextFrame(object)) addTextColors(object, tags);
      return callPlugIn(row, object, code, tags);
    case OBJEVENT_ALLOCPENS: {
      TVD_Output *output = outputOf(tags);
      if (!output || (isTextFrame(object) && !allocpens_container(output, object))) return 0;
      return callPlugIn(row, object, code, tags);
    }
    case OBJEVENT_REFRESHQ: {
      TVD_Output *output = outputOf(tags);
      if (!output) return 0;
      if (leftOutOn(object, output)) return 1;
      addToOutputAttr(output, OUTATTR_ProgressMax);
      return callPlugIn(row, object, code, tags);
    }
    case OBJEVENT_DELETE: {
      // Kept for undo, the object keeps its data: the plug-in frees it only
      // when the step lets the object go, so an undone deletion is whole.
      UndoCapture *capture = captureOf(tags);
      if (!capture) return deletedTail(object, nullptr, callPlugIn(row, object, code, tags));
      if (!deletedTail(object, capture, 1)) return 0;
      markUntold(capture);
      return 1;
    }
    case OBJEVENT_ROTATE: {
      Offset offset{};
      if (!rotateHeader(object, tags, offset, true)) return 0;
      const TagItem moved[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(&offset)},
                               {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
      const uintptr_t answer = callPlugIn(row, object, code, moved);
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      return answer;
    }
    case OBJEVENT_NUDGE: {
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      VLM_SetContainerFlags(object, kRecompose);
      const auto *delta = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
      if (!delta) return 0;
      const Offset offset{delta[0], delta[1]};
      object->centerx += offset.dx;
      object->centery += offset.dy;
      moveBox(object->displaybox, offset);
      moveBox(object->coordbox, offset);
      const uintptr_t answer = callPlugIn(row, object, code, tags);
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      return answer;
    }
    case OBJEVENT_SCALE: {
      const auto *scale = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
      const auto *map = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_TM2D));
      if (!scale || !map) return 0;
      const COORD oldWidth = geometryWidth(object);
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      scaleHeader(object, scale, map);
      VLM_SetContainerFlags(object, kRecompose);
      const uintptr_t answer = callPlugIn(row, object, code, tags);
      VLM_ScaleContainer(object, geometryWidth(object), oldWidth, captureOf(tags));
      VLM_DamageContainers(object, kOnlyWhenWrapping);
      return answer;
    }
    case OBJEVENT_REFRESH: {
      TVD_Output *output = outputOf(tags);
      if (!output) return 0;
      if (leftOutOn(object, output)) return 1;
      addToOutputAttr(output, OUTATTR_ProgressValue);
      if (TVD_GetOutputAttrTag(output, OUTATTR_Cancelled) == 1) return 0;
      const uintptr_t answer = callPlugIn(row, object, code, tags);
      if (isTextFrame(object) && !(object->flags & OBFLAG_STROKED) &&
          (TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags) & kShowFrameOutlines)) {
        VLM_SetDashedStroke(output);
        VLM_ObjectEvent(object, OBJEVENT_OUTLINE, OBJTAG_Output, output, TAG_END);
      }
      return answer;
    }
    default: return callPlugIn(row, object, code, tags);
  }
}

// ----------------------------------------------- creation and deletion

struct ObjectRecord {
  Object *object;
  bool untold;  // deleted without its kind's knowing: the kind still holds its data
};

int32_t undo_deleteobject(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_createobject(void *data, int32_t mode, UndoCapture *redo);

// The deletion just recorded (records go in at the head) is one whose kind
// has not yet freed the object's data.
void markUntold(UndoCapture *capture) { static_cast<ObjectRecord *>(TV_FirstNode(capture->records))->untold = true; }

bool addObjectRecord(Object *object, UndoCapture *capture, UndoFunc fn) {
  auto *record = static_cast<ObjectRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(ObjectRecord)));
  if (!record) return false;
  record->object = object;
  record->untold = false;
  return true;
}

// Undone, a deletion gives the object back to the document (the removed-
// object record beside it links it again), and the redo step records the
// creation. Released, the step frees the object for good.
int32_t undo_deleteobject(void *data, int32_t mode, UndoCapture *redo) {
  Object *object = static_cast<ObjectRecord *>(data)->object;
  if (mode != UNDO_TAKEBACK) {
    if (isTextFrame(object)) VLM_DeleteContainer(object, nullptr);
    // A plug-in's kind frees what its object holds only when told.
    if (static_cast<ObjectRecord *>(data)->untold && talvenor::vlm::pluginKind(object->kind)) {
      VLM_ObjectEvent(object, OBJEVENT_DELETE, TAG_END);
      return 1;
    }
    destroyObject(object);
    return 1;
  }
  holdObject(object, false);
  captureundo_createobject(object, redo);
  return 1;
}

// Undone, a creation hands the object to the redo step as deleted, or
// frees it when there is no redo step. A redo step that cannot keep it
// fails the undo: the steps taken back so far still refer to the object.
int32_t undo_createobject(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  Object *object = static_cast<ObjectRecord *>(data)->object;
  VLM_RemoveTSObject(VLM_ParentDOC(object), object);
  if (redo) {
    if (!captureundo_deleteobject(object, redo)) return 0;
    markUntold(redo);
    return 1;
  }
  if (talvenor::vlm::pluginKind(object->kind)) {
    VLM_ObjectEvent(object, OBJEVENT_DELETE, TAG_END);
    return 1;
  }
  destroyObject(object);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- registry

int32_t VLM_InitObjects(void) {
  auto *rows = static_cast<ObjectKindRow *>(TV_MAlloc(vlmApp, sizeof kBuiltInKinds));
  if (!rows) return 0;
  std::memcpy(rows, kBuiltInKinds, sizeof kBuiltInKinds);
  TV_MFree(gd->objectkinds);
  gd->objectkinds = rows;
  gd->objectkindcount = kBuiltInCount;
  return 1;
}

void VLM_ExitObjects(void) {
  freeSpareEntries();
  if (!gd) return;
  TV_MFree(gd->objectkinds);
  gd->objectkinds = nullptr;
  gd->objectkindcount = 0;
}

int32_t VLM_AddObjectEvent(int16_t kind, const char *name) {
  if (gd->objectkindcount == UINT16_MAX) return 0;
  const size_t count = gd->objectkindcount;
  auto *rows = static_cast<ObjectKindRow *>(TV_MAlloc(vlmApp, (count + 1) * sizeof(ObjectKindRow)));
  if (!rows) return 0;
  if (count) std::memcpy(rows, gd->objectkinds, count * sizeof(ObjectKindRow));
  rows[count].kind = kind;
  rows[count].handler = nullptr;
  TV_strncpy(rows[count].name, name ? name : "", OBJECTKIND_NAMESIZE - 1);  // n characters, then the zero
  TV_MFree(gd->objectkinds);
  gd->objectkinds = rows;
  ++gd->objectkindcount;
  return 1;
}

// ---------------------------------------------------------------- dispatch

uintptr_t VLM_ObjectEventA(Object *object, uint32_t code, const TagItem *tags) {
  const ObjectKindRow *row = object && gd ? kindRow(object->kind) : nullptr;
  if (!row) return 0;
  return row->handler ? handlerEvent(*row, object, code, tags) : pluginEvent(*row, object, code, tags);
}

uintptr_t(VLM_ObjectEvent)(Object *object, uint32_t code, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, code, TV_dprintf(vlmApp, "VLM_ObjectEvent buffer overflow %d\n", TAGARRAY_SIZE));
  return VLM_ObjectEventA(object, code, tags);
}

// ----------------------------------------------------------------- records

int32_t captureundo_deleteobject(Object *object, UndoCapture *capture) {
  if (!capture) return 1;
  if (!addObjectRecord(object, capture, undo_deleteobject)) return 0;
  holdObject(object, true);
  return 1;
}

int32_t captureundo_createobject(Object *object, UndoCapture *capture) {
  return !capture || addObjectRecord(object, capture, undo_createobject) ? 1 : 0;
}

// The whole size of a new object of a kind, asked before it exists: a
// handler kind answers it, a plug-in kind answers its private size only.
// The built-in kinds answer 0.
uint32_t talvenor::vlm::kindObjectSize(int16_t kind) {
  const ObjectKindRow *row = gd ? kindRow(kind) : nullptr;
  if (!row) return 0;
  if (row->handler) return static_cast<uint32_t>(row->handler(nullptr, OBJEVENT_DATASIZE, nullptr));
  const auto size = static_cast<uint32_t>(callPlugIn(*row, nullptr, OBJEVENT_DATASIZE, nullptr));
  return size ? size + static_cast<uint32_t>(sizeof(Object)) : 0;
}

bool talvenor::vlm::pluginKind(int16_t kind) {
  const ObjectKindRow *row = gd ? kindRow(kind) : nullptr;
  return row && !row->handler;
}
