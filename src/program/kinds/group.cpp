// Groups: objects holding other objects, moved, scaled and turned as one.
// Every event a group is sent goes on to its members; the group adds its
// own rectangle, on which its handles and resizing work.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::group::groupOf;

namespace {

constexpr int16_t kFullScale = 1000;  // 100 %, in tenths of a percent
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
// Tool modes in which a group draws its handles: object, reshape, crop,
// rotate, lasso.
constexpr uint32_t kHandleModes = 0x18E;
constexpr uint32_t kLastToolMode = 8;
// Refresh bits after grouping and dissolving: menus, edit palette, fill
// and stroke.
constexpr uint32_t kRefreshGrouped = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kKeyDelete = 0x8000007Fu;
constexpr uint32_t kKeyBackspace = 0x8000003Eu;

// ------------------------------------------------------------- tags

CBBox *boxOf(const TagItem *tags) { return reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box)); }

List *membersOf(Object *object) { return groupOf(object).container.objects; }

// Whether a new group may go under the parent without nesting containers
// deeper than events may recurse; error 2 when not.
bool roomFor(void *parent) {
  if (nestingDepth(parent) < kDeepestNesting) return true;
  invalidParameter();
  return false;
}

COORD middle(COORD a, COORD b) { return static_cast<COORD>((int64_t(a) + b) >> 1); }

void centreOn(Object *object, const CBBox &box) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  object->centerx = middle(box.left, box.right);
  object->centery = middle(box.top, box.bottom);
}

void moveBox(CBBox &box, COORD dx, COORD dy) {
  box.left += dx, box.right += dx;
  box.top += dy, box.bottom += dy;
}

// A copy of the map turned by the group's angles about its centre; NULL
// when memory runs out.
TM2D *turned(const TM2D *map, const Object &object) {
  TM2D *copy = map ? TV_CloneTM2D(map) : TV_CreateTM2D(vlmApp);
  if (copy) TV_RotateTM2D(copy, object.angle1, 1000, object.angle2, 1000, object.centerx, object.centery);
  return copy;
}

// A copy of the caller's map that the bounding step may change.
int32_t boundWithCopy(Object *object, const TM2D *map) {
  TM2D *copy = TV_CloneTM2D(map);
  if (!copy) return 0;
  const int32_t answer = bound_group(object, copy);
  TV_FreeTM2D(copy);
  return answer;
}

// ------------------------------------------------------------- undo

struct GeometryRecord {
  Object *object;
  CBBox bounds, displaybox;
  COORD centerx, centery;
  COORD contentoffset[2];
  int16_t contentscale[2];
};

struct GroupRecord {
  Object *object;
};

int32_t undo_group(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_deletegroup(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_creategroup(void *data, int32_t mode, UndoCapture *redo);

int32_t addGroupRecord(Object *object, UndoCapture *capture, UndoFunc fn) {
  if (!capture) return 1;
  auto *record = static_cast<GroupRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(GroupRecord)));
  if (!record) return 0;
  record->object = object;
  return 1;
}

int32_t undo_group(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<GeometryRecord>(data, mode, redo, captureundo_group, [](const GeometryRecord &record) {
    Object *object = record.object;
    Group &group = groupOf(object);
    group.bounds = record.bounds;
    object->displaybox = record.displaybox;
    object->centerx = record.centerx;
    object->centery = record.centery;
    std::copy(std::begin(record.contentoffset), std::end(record.contentoffset), group.contentoffset);
    std::copy(std::begin(record.contentscale), std::end(record.contentscale), group.contentscale);
    VLM_SetContainerFlags(object, kRecompose);
    VLM_DamageContainers(object, kOnlyWhenWrapping);
  });
}

// Released, a deletion frees the member list (each member was released by
// its own records); undone, it forgets the group, which lives on.
int32_t undo_deletegroup(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<GroupRecord *>(data);
  if (!record.object) return 1;
  if (mode != UNDO_TAKEBACK) {
    destroy_group(record.object);
    return 1;
  }
  captureundo_creategroup(record.object, redo);
  record.object = nullptr;
  return 1;
}

// Undone without a redo step, the creation record beside this one frees
// the group: its member list goes first.
int32_t undo_creategroup(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  Object *object = static_cast<GroupRecord *>(data)->object;
  if (redo) return captureundo_deletegroup(object, redo);
  destroy_group(object);
  return 1;
}

// -------------------------------------------------------- bounding

// The rectangle shows turned about the centre; when the centre moves, the
// rectangle moves the other way by what the turn makes of that step, so
// that it still shows where it did.
template <typename Move>
void keepFrameAcrossCentre(Object *object, Move move) {
  const COORD oldx = object->centerx, oldy = object->centery;
  move();
  if (!(object->angle1 || object->angle2) || (object->centerx == oldx && object->centery == oldy)) return;
  TM2D *back = TV_CreateTM2D(vlmApp);
  if (!back) return;
  TV_RotateTM2D(back, object->angle1, 1000, object->angle2, 1000, 0, 0);
  if (TV_InvertTM2D(back)) {
    const double dx = double(oldx) - object->centerx, dy = double(oldy) - object->centery;
    double x = 0, y = 0;
    TV_ApplyTM2DF(back, &x, &y, &dx, &dy);
    moveBox(groupOf(object).bounds, saturate(std::llround(x - dx)), saturate(std::llround(y - dy)));
  }
  TV_FreeTM2D(back);
}

// A frameless group's rectangle is its members' coordinate boxes in the
// group's own turned frame.
int32_t boundMembers(Object *object, TM2D *map) {
  TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  TV_InvertTM2D(map);
  CBBox work;
  VLM_ClearCBBox(&work);
  VLM_ClearCBBox(&object->displaybox);
  for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node)) {
    auto *member = static_cast<Object *>(node);
    VLM_AddCBBoxCBBox(&object->displaybox, &member->displaybox);
    if (!VLM_ObjectEvent(member, OBJEVENT_COORDBBOX, OBJTAG_Box, &work, OBJTAG_TM2D, map, TAG_END)) return 0;
  }
  groupOf(object).bounds = work;
  return 1;
}

// A FRAMED group's display box is its frame as drawn: turned by the
// group's angles, as its handles and outline are.
void boundFrame(Object *object, TM2D *map) {
  TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  const CBBox &b = groupOf(object).bounds;
  VLM_ClearCBBox(&object->displaybox);
  boundPoint(map, &object->displaybox, b.left, b.top);
  boundPoint(map, &object->displaybox, b.right, b.top);
  boundPoint(map, &object->displaybox, b.right, b.bottom);
  boundPoint(map, &object->displaybox, b.left, b.bottom);
}

// ---------------------------------------------------------- events

int32_t callback(Object *object, const TagItem *tags) {
  auto fn = reinterpret_cast<ObjectCallback>(tagData(tags, OBJTAG_Callback));
  if (!fn || !fn(object, tags)) return 0;
  return static_cast<int32_t>(group::membersFollow(object, OBJEVENT_OBJECTCALLBACK, tags));
}

// Members leave from the head, each deleted with the same tags, and the
// list goes with the deletion record's release; without a capture they go
// at once (a member of a kind nobody serves too), and the list with them.
int32_t deleteMembers(Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  if (!capture) {
    deleteObjects(membersOf(object));
    destroy_group(object);
    return 1;
  }
  while (Object *member = VLM_RemoveOBHead(object, capture)) VLM_ObjectEventA(member, OBJEVENT_DELETE, tags);
  return captureundo_deletegroup(object, capture);
}

uintptr_t duplicate(Object *object, const TagItem *tags) {
  void *parent = reinterpret_cast<void *>(tagData(tags, OBJTAG_Parent));
  if (!parent || !roomFor(parent)) return 0;
  const auto infront = static_cast<int16_t>(tagData(tags, OBJTAG_Mode, 1));
  UndoCapture *capture = captureOf(tags);
  List *members = TV_CreateList(vlmApp, TAG_END);
  if (!members) return 0;
  Object *copy = duplicateOBJECT(parent, object, sizeof(Group), infront, capture);
  if (!copy) {
    TV_FreeList(members);
    return 0;
  }
  groupOf(copy).container.objects = members;
  captureundo_creategroup(copy, capture);
  for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node))
    VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_DUPLICATE, OBJTAG_Parent, copy, OBJTAG_Capture, capture,
                    TAG_END);
  return reinterpret_cast<uintptr_t>(copy);
}

int32_t coordBox(Object *object, const TagItem *tags) {
  CBBox *box = boxOf(tags);
  const TM2D *map = mapOf(tags);
  if (!box || !map) return 0;
  TM2D *copy = TV_CloneTM2D(map);
  if (!copy) return 0;
  int32_t answer = 1;
  if (object->flags & OBFLAG_FRAMED) {
    TV_RotateTM2D(copy, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
    const CBBox &b = groupOf(object).bounds;
    boundPoint(copy, box, b.left, b.top);
    boundPoint(copy, box, b.right, b.top);
    boundPoint(copy, box, b.right, b.bottom);
    boundPoint(copy, box, b.left, b.bottom);
  } else {
    const TagItem passed[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(copy)},
                              {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
    answer = static_cast<int32_t>(group::membersFollow(object, OBJEVENT_COORDBBOX, passed));
  }
  TV_FreeTM2D(copy);
  return answer;
}

uintptr_t inRange(Object *object, const TagItem *tags) {
  const CBBox *probe = boxOf(tags);
  if (!probe || !group::touches(object, *probe)) return 0;
  uintptr_t answer = 0;
  for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node)) {
    answer = VLM_ObjectEventA(static_cast<Object *>(node), OBJEVENT_INRANGE, tags);
    if (answer == 1) return 1;
  }
  return answer;
}

int32_t getSelection(Object *object, const TagItem *tags) {
  auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
  if (!list) return 0;
  if (inRange(object, tags)) VLM_AddObjectToOBList(list, object);
  return 1;
}

int32_t rotate(Object *object, const TagItem *tags) {
  const auto *offset = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
  const TM2D *map = mapOf(tags);
  if (!offset || !map || !captureundo_group(object, captureOf(tags))) return 0;
  if (object->flags & OBFLAG_FRAMED) moveBox(groupOf(object).bounds, offset[0], offset[1]);
  if (!group::membersFollow(object, OBJEVENT_ROTATE, tags)) return 0;
  return boundWithCopy(object, map);
}

int32_t nudge(Object *object, const TagItem *tags) {
  const auto *offset = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
  if (!offset || !captureundo_group(object, captureOf(tags))) return 0;
  moveBox(groupOf(object).bounds, offset[0], offset[1]);
  moveBox(object->displaybox, offset[0], offset[1]);
  object->centerx += offset[0];
  object->centery += offset[1];
  return static_cast<int32_t>(group::membersFollow(object, OBJEVENT_NUDGE, tags));
}

// A value scaled by a new size against the old; an old size of 0 leaves
// it as it is rather than dividing by it.
COORD scaledBy(COORD value, COORD now, COORD was) { return was ? TV_MulsDivsCOORD(value, now, was) : value; }

int16_t toScale(COORD value) { return static_cast<int16_t>(std::clamp<COORD>(value, INT16_MIN, INT16_MAX)); }

// A FRAMED group's frame goes through the scale as its turned corners do.
bool scaleFrame(Object *object, const TM2D *scale, const TM2D *map) {
  Group &group = groupOf(object);
  const CBBox old = group.bounds;
  TM2D *before = turned(map, *object);
  if (!before) return false;
  COORD corners[2][2] = {{old.left, old.top}, {old.right, old.bottom}};
  for (auto &corner : corners) {
    TV_ApplyTM2D(before, &corner[0], &corner[1], corner[0], corner[1]);
    TV_ApplyTM2D(scale, &corner[0], &corner[1], corner[0], corner[1]);
  }
  TV_FreeTM2D(before);
  TV_ApplyTM2D(scale, &object->centerx, &object->centery, object->centerx, object->centery);
  TM2D *after = turned(map, *object);
  if (!after) return false;
  TV_InverseApplyTM2D(after, &group.bounds.left, &group.bounds.top, corners[0][0], corners[0][1]);
  TV_InverseApplyTM2D(after, &group.bounds.right, &group.bounds.bottom, corners[1][0], corners[1][1]);
  TV_FreeTM2D(after);
  centreOn(object, group.bounds);
  const COORD w0 = old.right - old.left, h0 = old.bottom - old.top;
  const COORD w1 = group.bounds.right - group.bounds.left, h1 = group.bounds.bottom - group.bounds.top;
  group.contentoffset[0] = scaledBy(group.contentoffset[0], w1, w0);
  group.contentoffset[1] = scaledBy(group.contentoffset[1], h1, h0);
  group.contentscale[0] = toScale(scaledBy(group.contentscale[0], w1, w0));
  group.contentscale[1] = toScale(scaledBy(group.contentscale[1], h1, h0));
  return true;
}

int32_t scale(Object *object, const TagItem *tags) {
  const auto *s = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
  const TM2D *map = mapOf(tags);
  if (!s || !map || !captureundo_group(object, captureOf(tags))) return 0;
  if (!group::membersFollow(object, OBJEVENT_SCALE, tags)) return 0;
  if ((object->flags & OBFLAG_FRAMED) && !scaleFrame(object, s, map)) return 0;
  return boundWithCopy(object, map);
}

int32_t refresh(Object *object, uint32_t code, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  void *region = reinterpret_cast<void *>(tagData(tags, OBJTAG_Region));
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags)) return 0;
  if (!group::membersFollow(object, code, tags)) return 0;
  if (code == OBJEVENT_REFRESHQ) return VLM_RefreshQContainer(object, output, region);
  return VLM_RefreshContainer(object, output, region) ? 1 : 0;
}

// Begins object output turned by the group's angles about its centre.
bool turnOutput(TVD_Output *output, const Object &object) {
  if (!TVD_BeginObjectOutput(output)) return false;
  TVD_RotateAbout(output, object.angle1, object.angle2, object.centerx, object.centery);
  return true;
}

int32_t drawHandles(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !turnOutput(output, *object)) return 0;
  const auto mode = static_cast<uint32_t>(tagData(tags, OBJTAG_Mode));
  if (mode <= kLastToolMode && ((kHandleModes >> mode) & 1))
    TVD_DrawCBBoxHandles(output, TVD_HANDLE_FILLEDSQUARE, &groupOf(object).bounds);
  return TVD_EndObjectOutput(output);
}

int32_t toPath(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags)) return 0;
  for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node))
    if (!VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_TOPATH, OBJTAG_Output, output, OBJTAG_Mode,
                         tagData(tags, OBJTAG_Mode), TAG_END))
      return 0;
  return 1;
}

// Fill and stroke paths are both the display box's rectangle, turned.
int32_t framePath(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !turnOutput(output, *object)) return 0;
  const CBBox &b = object->displaybox;
  TVD_Moveto(output, b.left, b.top);
  TVD_Lineto(output, b.right, b.top);
  TVD_Lineto(output, b.right, b.bottom);
  TVD_Lineto(output, b.left, b.bottom);
  TVD_Closepath(output);
  return TVD_EndObjectOutput(output);
}

int32_t loaded(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map || !group::membersFollow(object, OBJEVENT_LOADED, tags)) return 0;
  if (!(object->flags & OBFLAG_STALEBOUNDS)) return 1;
  object->flags &= ~OBFLAG_STALEBOUNDS;
  return boundWithCopy(object, map);
}

// ------------------------------------------------- the interactive rows

// clang-format off
const ContainerKindRow kContainerKinds[] = {
    {KIND_GROUP, "EDITGROUP", 135, groupkey_func, groupsyskey_func, STR_OBJECTINFO},
    {KIND_COMPOUND, "EDITCOMPOUND", 273, compoundkey_func, compoundsyskey_func, STR_OBJECTINFO},
};
// clang-format on

// ----------------------------------------------------------- commands

int32_t angleOf(const char *word) { return wrapAngle(int64_t(TV_AtoD(word, 1000, nullptr, nullptr))); }

int16_t scaleOf(const char *word) { return toScale(TV_AtoD(word, 10, nullptr, nullptr)); }

// The n-th word after a keyword that has all its values, or NULL.
const char *valueOf(int32_t count, char **words, const char *keyword, int32_t n, int32_t values) {
  if (!hasKeyword(count, words, keyword, values)) return nullptr;
  return words[TV_FindArg(count, words, keyword) + n];
}

FramedContent contentOf(Object *object) {
  Group &g = groupOf(object);
  return {g.basewidth, g.baseheight, g.contentoffset, g.contentscale, g.contentslant, g.contenttwist};
}

// The four words after POSITION as the group's parent coordinates.
CBBox positionOf(Object *object, int32_t count, char **words) {
  return {VLM_AtoObjectHC(object, valueOf(count, words, "POSITION", 1, 4), nullptr, nullptr),
          VLM_AtoObjectVC(object, valueOf(count, words, "POSITION", 2, 4), nullptr, nullptr),
          VLM_AtoObjectHC(object, valueOf(count, words, "POSITION", 3, 4), nullptr, nullptr),
          VLM_AtoObjectVC(object, valueOf(count, words, "POSITION", 4, 4), nullptr, nullptr)};
}

// Members leave their places for the group's list; a member on another
// page of the spread is moved by the difference of the two offsets, so
// that its coordinates become those of the group's page.
bool gatherMembers(Object *object, List *targets, void *toppage, UndoCapture *capture) {
  COORD gx = 0, gy = 0;
  VLM_GetObjectOffset(toppage, object, &gx, &gy);
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return false;
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor)) {
    COORD tx = 0, ty = 0;
    VLM_GetObjectOffset(toppage, target, &tx, &ty);
    ok = VLM_RemoveObject(target, capture) && VLM_AddOBTail(object, target, capture);
    if (target->flags & OBFLAG_LOCKED) object->flags |= OBFLAG_LOCKED;
    if (ok && (tx != gx || ty != gy)) {
      const COORD offset[2] = {tx - gx, ty - gy};
      ok = VLM_ObjectEvent(target, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, map, OBJTAG_Capture, capture,
                           TAG_END) != 0;
    }
  }
  TV_FreeTM2D(map);
  return ok;
}

void boundInParent(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (map) bound_group(object, map);
  TV_FreeTM2D(map);
}

// The steps of CreateGroup between its capture and its selection; false
// when one fails.
bool makeGroup(Object *object, Document *document, List *targets, int32_t count, char **words, UndoCapture *capture) {
  if (!captureundo_creategroup(object, capture) || !group::initRecord(object)) return false;
  object->kind = KIND_GROUP;
  void *toppage = document->currenttoppage;
  const bool placed = group::wantsBack(count, words) ? VLM_AddOBHead(toppage, object, capture)
                                                     : VLM_AddOBTail(toppage, object, capture);
  if (!placed) return false;
  group::readCreateKeywords(object, count, words);
  if (!gatherMembers(object, targets, toppage, capture)) return false;
  VLM_ObjectChanged(object);
  boundInParent(object);
  VLM_FixObjectLocation(toppage, object, capture);
  return true;
}

void finishSelection(Document *document, Object *object) {
  VLM_ClearTextSelection(document);
  VLM_SelectObject(object);
  VLM_DamageObject(object);
  VLM_ClearTextSelection(document);
}

// The members go back into the group's parent just before it, in their
// order, and are selected; the group is deleted into the capture.
bool dissolveOne(Object *object, Document *document, UndoCapture *capture) {
  void *parent = object->node.parent;
  VLM_ObjectChanged(object);
  VLM_RemoveObjectFromSelection(object);
  while (Object *member = VLM_RemoveOBHead(object, capture)) {
    if (!VLM_AddOBBefore(parent, object, member, capture)) return false;
    VLM_FixObjectLocation(document->currenttoppage, member, capture);
    VLM_AddObjectToSelection(member);
  }
  if (!TV_IsListEmpty(membersOf(object)) || !VLM_RemoveObject(object, capture)) return false;
  return VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END) != 0;
}

// Dissolving only drawings with ALERT tells the user that groups were
// meant.
void alertIfOnlyDrawings(Document *document, List *targets) {
  bool drawing = false;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target; target = VLM_NextObject(&cursor)) {
    if (target->kind == KIND_GROUP) return;
    drawing = drawing || target->kind == KIND_DRAWING;
  }
  if (!drawing) return;
  DWindow *window = CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr;
  TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_NOTE, programText(STR_DISSOLVEDRAWINGS),
                     programText(STR_OK), nullptr);
}

// ----------------------------------------------------------- EditGroup

// Members follow a new rectangle: moved with its top-left corner, then
// scaled about it when the size changed. An old size of 0 on an axis
// leaves that axis unscaled.
// A FRAMED group's content values take the new size's ratios, and the text
// container the new width. Nothing happens when the size stayed.
bool followContent(Object *object, const CBBox &old, const group::EditWays &ways, UndoCapture *capture) {
  Group &group = groupOf(object);
  const CBBox &now = group.bounds;
  const COORD w0 = old.right - old.left, h0 = old.bottom - old.top;
  if (now.right - now.left == w0 && now.bottom - now.top == h0) return true;
  if (object->flags & OBFLAG_FRAMED) {
    TM2D *s = TV_CreateTM2D(vlmApp);
    if (!s) return false;
    TV_ScaleTM2D(s, w0 ? now.right - now.left : 1, w0 ? w0 : 1, h0 ? now.bottom - now.top : 1, h0 ? h0 : 1);
    TV_DeltaApplyTM2D(s, &group.contentoffset[0], &group.contentoffset[1], group.contentoffset[0],
                      group.contentoffset[1]);
    COORD h = group.contentscale[0], v = group.contentscale[1];
    TV_DeltaApplyTM2D(s, &h, &v, h, v);
    group.contentscale[0] = toScale(h);
    group.contentscale[1] = toScale(v);
    TV_FreeTM2D(s);
  }
  if (ways.scaleContainer)
    VLM_ScaleContainer(object, TV_DiffCOORD(now.left, now.right), TV_DiffCOORD(old.right, old.left), capture);
  return true;
}

// The way members of a turned group move on the group's parent: out of the
// old turn, from the old rectangle to the new one, into the new turn. NULL
// when memory runs out.
TM2D *turnedFollow(const Object &object, const CBBox &old, const CBBox &now, COORD oldx, COORD oldy) {
  TM2D *follow = TV_CreateTM2D(vlmApp);
  if (!follow) return nullptr;
  TV_RotateTM2D(follow, object.angle1, 1000, object.angle2, 1000, oldx, oldy);
  TV_InvertTM2D(follow);
  const COORD w0 = old.right - old.left, h0 = old.bottom - old.top;
  TM2D *resize = TV_CreateTM2D(vlmApp);
  if (!resize) {
    TV_FreeTM2D(follow);
    return nullptr;
  }
  TV_TranslateTM2D(resize, now.left, now.top);
  TV_ScaleTM2D(resize, w0 ? now.right - now.left : 1, w0 ? w0 : 1, h0 ? now.bottom - now.top : 1, h0 ? h0 : 1);
  TV_TranslateTM2D(resize, -old.left, -old.top);
  TV_ConcateTM2D(follow, resize);
  TV_FreeTM2D(resize);
  TM2D *turn = turned(nullptr, object);
  if (!turn) {
    TV_FreeTM2D(follow);
    return nullptr;
  }
  TV_ConcateTM2D(follow, turn);
  TV_FreeTM2D(turn);
  return follow;
}

// Members of a turned container follow its turned rectangle: nudged by
// where its top-left corner went, then scaled along its turned edges about
// that corner. Scaling along the page's axes and about the unturned corner
// would let the far corner creep while the group's turn moves its centre.
bool followTurned(Object *object, const CBBox &old, const TM2D *members, COORD oldx, COORD oldy,
                  const group::EditWays &ways, UndoCapture *capture) {
  const CBBox &now = groupOf(object).bounds;
  TM2D *follow = turnedFollow(*object, old, now, oldx, oldy);
  if (!follow) return false;
  COORD fromx = old.left, fromy = old.top;
  if (TM2D *before = TV_CreateTM2D(vlmApp)) {
    TV_RotateTM2D(before, object->angle1, 1000, object->angle2, 1000, oldx, oldy);
    TV_ApplyTM2D(before, &fromx, &fromy, old.left, old.top);
    TV_FreeTM2D(before);
  }
  COORD tox = fromx, toy = fromy;
  TV_ApplyTM2D(follow, &tox, &toy, fromx, fromy);
  const COORD offset[2] = {tox - fromx, toy - fromy};
  bool ok = true;
  if (offset[0] || offset[1])
    for (void *node = TV_FirstNode(membersOf(object)); node && ok; node = TV_NextNode(node))
      ok = VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, members,
                           OBJTAG_Capture, capture, TAG_END) != 0;
  // The scale works on the page, where the members' map puts them.
  TM2D *s = TV_CloneTM2D(members);
  TM2D *back = TV_CloneTM2D(members);
  const bool made = s && back && TV_InvertTM2D(back);
  if (ok && made && (now.right - now.left != old.right - old.left || now.bottom - now.top != old.bottom - old.top)) {
    TV_TranslateTM2D(follow, -offset[0], -offset[1]);
    TV_ConcateTM2D(back, follow);
    TV_ConcateTM2D(back, s);
    const int32_t angles[2] = {object->angle1, object->angle2};
    const COORD point[2] = {tox, toy};
    for (void *node = TV_FirstNode(membersOf(object)); node && ok; node = TV_NextNode(node))
      ok = VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_SCALE, OBJTAG_ScaleTM2D, back, OBJTAG_Angles, angles,
                           OBJTAG_Center, point, OBJTAG_TM2D, members, OBJTAG_Capture, capture, TAG_END) != 0;
  }
  TV_FreeTM2D(s);
  TV_FreeTM2D(back);
  TV_FreeTM2D(follow);
  return ok && made && followContent(object, old, ways, capture);
}

bool followPosition(Object *object, const CBBox &old, const TM2D *members, const group::EditWays &ways,
                    UndoCapture *capture) {
  Group &group = groupOf(object);
  const CBBox &now = group.bounds;
  const COORD dx = now.left - old.left, dy = now.top - old.top;
  if (dx || dy) {
    const COORD offset[2] = {dx, dy};
    for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node))
      if (!VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, members,
                           OBJTAG_Capture, capture, TAG_END))
        return false;
  }
  if (now.right == old.right + dx && now.bottom == old.bottom + dy) return true;
  TM2D *s = TV_CreateTM2D(vlmApp);
  if (!s) return false;
  const COORD w0 = old.right - old.left, h0 = old.bottom - old.top;
  TV_TranslateTM2D(s, now.left, now.top);
  TV_ScaleTM2D(s, w0 ? now.right - now.left : 1, w0 ? w0 : 1, h0 ? now.bottom - now.top : 1, h0 ? h0 : 1);
  TV_TranslateTM2D(s, -now.left, -now.top);
  const int32_t angles[2] = {object->angle1, object->angle2};
  const COORD point[2] = {now.left, now.top};
  bool ok = true;
  for (void *node = TV_FirstNode(membersOf(object)); node && ok; node = TV_NextNode(node))
    ok = VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_SCALE, OBJTAG_ScaleTM2D, s, OBJTAG_Angles, angles,
                         OBJTAG_Center, point, OBJTAG_TM2D, members, OBJTAG_Capture, capture, TAG_END) != 0;
  TV_FreeTM2D(s);
  return ok && followContent(object, old, ways, capture);
}

// An edge as a command line writes it reads back as this edge: the line
// carries a coordinate only to its unit's decimals.
bool writtenAs(Object *object, COORD edge, COORD read, bool across) {
  void *page = CurrentTopPGHandle(object);
  char text[TV_CTOA_SIZE];
  if (across) {
    TV_MHCtoA(VLM_FromObjectHCOORD(page, object, edge), text);
    return VLM_AtoObjectHC(object, text, nullptr, nullptr) == read;
  }
  TV_MVCtoA(VLM_FromObjectVCOORD(page, object, edge), text);
  return VLM_AtoObjectVC(object, text, nullptr, nullptr) == read;
}

// With ADJUST an edge the line gives back as it was written stays exactly
// where it was: a handle drag repeats the edges it does not move, and
// rounding them to the line's decimals would shift the corner it keeps.
CBBox adjustedPosition(Object *object, const CBBox &old, int32_t count, char **words) {
  CBBox now = positionOf(object, count, words);
  if (!hasKeyword(count, words, "ADJUST")) return now;
  if (writtenAs(object, old.left, now.left, true)) now.left = old.left;
  if (writtenAs(object, old.right, now.right, true)) now.right = old.right;
  if (writtenAs(object, old.top, now.top, false)) now.top = old.top;
  if (writtenAs(object, old.bottom, now.bottom, false)) now.bottom = old.bottom;
  return now;
}

// POSITION l t r b [ADJUST]: the new rectangle keeps the place that the
// turn about the old centre showed its top-left corner at, when ADJUST
// asks for it.
bool editPosition(Object *object, int32_t count, char **words, const group::EditWays &ways, UndoCapture *capture) {
  Group &group = groupOf(object);
  const CBBox old = group.bounds;
  const COORD oldx = object->centerx, oldy = object->centery;
  const CBBox now = adjustedPosition(object, old, count, words);
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  if (!parent) return false;
  // The corner's two places are kept unrounded so that the step between
  // them is rounded once.
  const double left = now.left, top = now.top;
  double ax = left, ay = top;
  if (TM2D *before = turned(parent, *object)) {
    TV_ApplyTM2DF(before, &ax, &ay, &left, &top);
    TV_FreeTM2D(before);
  }
  group.bounds = now;
  centreOn(object, now);
  if (hasKeyword(count, words, "ADJUST")) {
    double bx = left, by = top;
    if (TM2D *after = turned(parent, *object)) {
      TV_ApplyTM2DF(after, &bx, &by, &left, &top);
      TV_FreeTM2D(after);
    }
    moveBox(group.bounds, saturate(std::llround(ax - bx)), saturate(std::llround(ay - by)));
    centreOn(object, group.bounds);
  }
  TV_FreeTM2D(parent);
  // Members of a compound, like those of a group, hold coordinates of the
  // container's parent: handed the compound's own turned map, they would
  // be turned once more on the way to the page.
  TM2D *members = VLM_CreateObjectParentTM2D(object);
  if (!members) return false;
  const bool ok = object->angle1 || object->angle2 ? followTurned(object, old, members, oldx, oldy, ways, capture)
                                                   : followPosition(object, old, members, ways, capture);
  TV_FreeTM2D(members);
  return ok;
}

// -------------------------------------------------------------- GetGroup

// A result array under the variable named after the keyword, when it is
// given; false when the array cannot be made.
template <typename Fill>
bool setKeywordArray(int32_t count, char **words, const char *keyword, Fill fill) {
  const char *name = keywordValue(count, words, keyword);
  return !name || setArray(name, fill);
}

// ----------------------------------------------------------- host tags

template <typename T>
T take(uintptr_t where) {
  T value{};
  if (where) std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

template <typename T>
void put(uintptr_t where, const T &value) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

void setGroupTag(Object *object, uint32_t tag, uintptr_t data) {
  if (setContentTag(object, contentOf(object), tag, data) || tag != OBJATTR_CoordBox || !data) return;
  Group &group = groupOf(object);
  group.bounds = take<CBBox>(data);
  centreOn(object, group.bounds);
}

void getGroupTag(Object *object, uint32_t tag, uintptr_t where) {
  auto *at = reinterpret_cast<void *>(where);
  if (!getContentTag(object, contentOf(object), tag, at) && tag == OBJATTR_CoordBox) put(where, groupOf(object).bounds);
}

bool isContainerRecord(const Object *object) {
  return object && (object->kind == KIND_GROUP || object->kind == KIND_COMPOUND);
}

}  // namespace

// ============================================================ key tables

extern "C" {
const ObjectKeyRow groupkey_func[] = {{0, 0, nullptr}};
const ObjectKeyRow groupsyskey_func[] = {
    {kKeyDelete, 0, Rdelete_object},
    {kKeyBackspace, 0, Rdelete_object},
    {0, 0, nullptr},
};
}

// ======================================================== shared steps

const ContainerKindRow *talvenor::vlm::group::kindRow(int16_t kind) {
  for (const ContainerKindRow &row : kContainerKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

bool talvenor::vlm::group::touches(const Object *object, const CBBox &probe) {
  const CBBox &d = object->displaybox;
  return !(d.left > probe.right || d.top > probe.bottom || d.right < probe.left || d.bottom < probe.top);
}

bool talvenor::vlm::group::initRecord(Object *object) {
  Group &group = groupOf(object);
  if (!group.container.objects && !(group.container.objects = TV_CreateList(vlmApp, TAG_END))) return false;
  group.contentscale[0] = group.contentscale[1] = kFullScale;
  return true;
}

uintptr_t talvenor::vlm::group::membersFollow(Object *object, uint32_t code, const TagItem *tags) {
  for (void *node = TV_FirstNode(membersOf(object)); node; node = TV_NextNode(node))
    if (!VLM_ObjectEventA(static_cast<Object *>(node), code, tags)) return 0;
  return 1;
}

uintptr_t talvenor::vlm::group::event(Object *object, uint32_t code, const TagItem *tags) {
  if (!object) return 0;
  switch (code) {
    case OBJEVENT_COLORLIST:
    case OBJEVENT_TEXTCALLBACK:
    case OBJEVENT_ALLOCPENS:
    case OBJEVENT_OUTLINE: return membersFollow(object, code, tags);
    case OBJEVENT_OBJECTCALLBACK: return callback(object, tags);
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE: return 1;
    case OBJEVENT_DELETE: return deleteMembers(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate(object, tags);
    case OBJEVENT_GETTM2D: {
      TM2D *map = mapOf(tags);
      if (!map) return 0;
      TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
      return 1;
    }
    case OBJEVENT_SETOUTPUTTM2D: {
      TVD_Output *output = outputOf(tags);
      return output ? TVD_RotateAbout(output, object->angle1, object->angle2, object->centerx, object->centery) : 0;
    }
    case OBJEVENT_BOUND: {
      const TM2D *map = mapOf(tags);
      return map && membersFollow(object, code, tags) ? boundWithCopy(object, map) : 0;
    }
    case OBJEVENT_DISPLAYBBOX: {
      CBBox *box = boxOf(tags);
      if (!box) return 0;
      VLM_AddCBBoxCBBox(box, &object->displaybox);
      return 1;
    }
    case OBJEVENT_COORDBBOX: return coordBox(object, tags);
    case OBJEVENT_INRANGE: return inRange(object, tags);
    case OBJEVENT_GETSELECTION: return getSelection(object, tags);
    case OBJEVENT_ROTATE: return rotate(object, tags);
    case OBJEVENT_NUDGE: return nudge(object, tags);
    case OBJEVENT_SCALE: return scale(object, tags);
    case OBJEVENT_REFRESHQ:
    case OBJEVENT_REFRESH: return refresh(object, code, tags);
    case OBJEVENT_DRAWHANDLES: return drawHandles(object, tags);
    case OBJEVENT_TOPATH: return toPath(object, tags);
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return framePath(object, tags);
    case OBJEVENT_LOADED: return loaded(object, tags);
    case OBJEVENT_INFO:
    case OBJEVENT_EDITPALETTE:
    case OBJEVENT_RESIZE:
    case OBJEVENT_WINMSG:
    case OBJEVENT_POINTGRAB: {
      const ContainerKindRow *row = kindRow(object->kind);
      return row ? interactiveEvent(*row, object, code, tags) : 0;
    }
    default: return 0;
  }
}

void talvenor::vlm::group::readCreateKeywords(Object *object, int32_t count, char **words) {
  Group &group = groupOf(object);
  if (hasKeyword(count, words, "POSITION", 4)) {
    group.bounds = positionOf(object, count, words);
    group.basewidth = group.bounds.right - group.bounds.left;
    group.baseheight = group.bounds.bottom - group.bounds.top;
  }
  readContentKeywords(object, contentOf(object), count, words);
  if (hasKeyword(count, words, "CONSTRAIN"))
    object->flags |= OBFLAG_CONSTRAINED;
  else if (hasKeyword(count, words, "FREE"))
    object->flags &= ~OBFLAG_CONSTRAINED;
  if (hasKeyword(count, words, "NOPRINT"))
    object->flags |= OBFLAG_NOPRINT;
  else if (hasKeyword(count, words, "PRINT"))
    object->flags &= ~OBFLAG_NOPRINT;
  if (hasKeyword(count, words, "ABOUT", 2)) {
    object->flags |= OBFLAG_FIXEDCENTER;
    object->centerx = VLM_AtoHC(valueOf(count, words, "ABOUT", 1, 2), nullptr, nullptr);
    object->centery = VLM_AtoVC(valueOf(count, words, "ABOUT", 2, 2), nullptr, nullptr);
  } else if (hasKeyword(count, words, "ABOUTCENTER")) {
    object->flags &= ~OBFLAG_FIXEDCENTER;
  }
}

bool talvenor::vlm::group::wantsBack(int32_t count, char **words) {
  return hasKeyword(count, words, "INBACK") && !hasKeyword(count, words, "INFRONT");
}

int32_t talvenor::vlm::group::failStep(Document *document, UndoCapture *capture) {
  if (document && document->opengroup == capture)
    VLM_EndUndoCapture(capture);
  else
    VLM_DoUndo(capture, nullptr);
  return 0;
}

// ------------------------------------------------------ framed content

bool talvenor::vlm::setContentTag(Object *object, const FramedContent &content, uint32_t tag, uintptr_t data) {
  switch (tag) {
    case OBJATTR_Framed:
      object->flags = data ? object->flags | OBFLAG_FRAMED : object->flags & ~OBFLAG_FRAMED;
      return true;
    case OBJATTR_BaseSize:
      if (data) content.width = take<COORD>(data), content.height = take<COORD>(data + sizeof(COORD));
      return true;
    case OBJATTR_ContentScale:
      if (data) std::memcpy(content.scale, reinterpret_cast<const void *>(data), sizeof content.scale);
      return true;
    case OBJATTR_ContentOffset:
      if (data) std::memcpy(content.offset, reinterpret_cast<const void *>(data), sizeof content.offset);
      return true;
    case OBJATTR_ContentRotation:
      if (data) content.slant = take<int32_t>(data), content.twist = take<int32_t>(data + sizeof(int32_t));
      return true;
    default: return false;
  }
}

bool talvenor::vlm::getContentTag(const Object *object, const FramedContent &content, uint32_t tag, void *where) {
  const auto at = reinterpret_cast<uintptr_t>(where);
  switch (tag) {
    case OBJATTR_Framed: put<uint16_t>(at, (object->flags & OBFLAG_FRAMED) ? 1 : 0); return true;
    case OBJATTR_BaseSize: put(at, std::array<COORD, 2>{content.width, content.height}); return true;
    case OBJATTR_ContentScale: put(at, content.scale); return true;
    case OBJATTR_ContentOffset: put(at, content.offset); return true;
    case OBJATTR_ContentRotation: put(at, std::array<int32_t, 2>{content.slant, content.twist}); return true;
    default: return false;
  }
}

void talvenor::vlm::readContentKeywords(Object *object, const FramedContent &content, int32_t count, char **words) {
  if (hasKeyword(count, words, "FRAMELESS"))
    object->flags &= ~OBFLAG_FRAMED;
  else if (hasKeyword(count, words, "FRAMED"))
    object->flags |= OBFLAG_FRAMED;
  if (hasKeyword(count, words, "CONTENTOFFSET", 2)) {
    content.offset[0] = VLM_AtoHC(valueOf(count, words, "CONTENTOFFSET", 1, 2), nullptr, nullptr);
    content.offset[1] = VLM_AtoVC(valueOf(count, words, "CONTENTOFFSET", 2, 2), nullptr, nullptr);
  }
  if (hasKeyword(count, words, "CONTENTSCALE", 2)) {
    content.scale[0] = scaleOf(valueOf(count, words, "CONTENTSCALE", 1, 2));
    content.scale[1] = scaleOf(valueOf(count, words, "CONTENTSCALE", 2, 2));
  }
  if (hasKeyword(count, words, "CONTENTROTATE", 1)) {
    content.slant = content.twist = angleOf(valueOf(count, words, "CONTENTROTATE", 1, 1));
  } else if (hasKeyword(count, words, "CONTENTSKEW", 2)) {
    content.slant = angleOf(valueOf(count, words, "CONTENTSKEW", 1, 2));
    content.twist = angleOf(valueOf(count, words, "CONTENTSKEW", 2, 2));
  }
}

bool talvenor::vlm::getFramedArrays(int32_t count, char **words, Object *object, const CBBox &frame,
                                    const FramedContent &content) {
  const char *degrees = programText(STR_DEGREES);
  if (const char *name = keywordValue(count, words, "FRAME"))
    if (!TV_SetMacroVarStr(vlmApp, name, (object->flags & OBFLAG_FRAMED) ? "ON" : "OFF")) return false;
  return setKeywordArray(count, words, "POSITION",
                         [&](MacroArray *array) {
                           return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, frame.left) &&
                                  VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, frame.top) &&
                                  VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, frame.right) &&
                                  VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, frame.bottom);
                         }) &&
         setKeywordArray(count, words, "CONTENTOFFSET",
                         [&](MacroArray *array) {
                           return VLM_AddMacroArrayHCOORD(array, "X", content.offset[0]) &&
                                  VLM_AddMacroArrayVCOORD(array, "Y", content.offset[1]);
                         }) &&
         setKeywordArray(count, words, "CONTENTSCALE",
                         [&](MacroArray *array) {
                           return addDecimal(array, "H", content.scale[0], 10, "%") &&
                                  addDecimal(array, "V", content.scale[1], 10, "%");
                         }) &&
         setKeywordArray(count, words, "CONTENTROTATION", [&](MacroArray *array) {
           return addDecimal(array, "SLANT", content.slant, 1000, degrees) &&
                  addDecimal(array, "TWIST", content.twist, 1000, degrees);
         });
}

int32_t talvenor::vlm::group::edit(int32_t count, char **words, const EditWays &ways) {
  Object *object = VLM_GetObjectCV(count, words, ways.kind);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture) || !VLM_SetObjectAttrCV(object, count, words) ||
      !captureundo_group(object, capture)) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  if (hasKeyword(count, words, "POSITION", 4) && !editPosition(object, count, words, ways, capture)) {
    VLM_EndObjectEdit(object, capture);
    return 0;
  }
  readContentKeywords(object, contentOf(object), count, words);
  return VLM_EndObjectEdit(object, capture);
}

int32_t talvenor::vlm::group::get(int32_t count, char **words, int16_t kind, uint32_t error, const char *text) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != kind) return SetError(vlmApp, error, 0, text);
  if (!getFramedArrays(count, words, object, groupOf(object).bounds, contentOf(object))) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

Object *talvenor::vlm::group::newRecord(void *parent, int16_t kind, const CBBox &box, const TagItem *tags) {
  if (!roomFor(parent)) return nullptr;
  Object *object = VLM_NewObject(parent, sizeof(Group), 1, nullptr);
  if (!object) return nullptr;
  object->kind = kind;
  Group &group = groupOf(object);
  group.bounds = box;
  object->centerx = middle(box.left, box.right);
  object->centery = middle(box.top, box.bottom);
  group.basewidth = box.right - box.left;
  group.baseheight = box.bottom - box.top;
  if (initRecord(object) && Mset_groupattr(object, tags)) return object;
  VLM_RemoveObject(object, nullptr);
  destroy_group(object);
  destroyObject(object);
  return nullptr;
}

// ========================================================= the records

int32_t captureundo_group(Object *object, UndoCapture *capture) {
  if (!capture) return 1;
  auto *record = static_cast<GeometryRecord *>(VLM_AddToUndoCapture(capture, undo_group, sizeof(GeometryRecord)));
  if (!record) return 0;
  const Group &group = groupOf(object);
  *record = {object, group.bounds, object->displaybox, object->centerx, object->centery, {}, {}};
  std::copy(std::begin(group.contentoffset), std::end(group.contentoffset), record->contentoffset);
  std::copy(std::begin(group.contentscale), std::end(group.contentscale), record->contentscale);
  return 1;
}

int32_t captureundo_deletegroup(Object *object, UndoCapture *capture) {
  return addGroupRecord(object, capture, undo_deletegroup);
}

int32_t captureundo_creategroup(Object *object, UndoCapture *capture) {
  return addGroupRecord(object, capture, undo_creategroup);
}

void destroy_group(Object *object) {
  if (!object) return;
  // Members still inside have no step of their own to free them (a pasted
  // or merged group brings its members with it): they go with the group.
  while (Object *member = groupOf(object).container.objects ? VLM_RemoveOBHead(object, nullptr) : nullptr)
    VLM_ObjectEvent(member, OBJEVENT_DELETE, TAG_END);
  List *&members = groupOf(object).container.objects;
  TV_FreeList(members);
  members = nullptr;
}

int32_t bound_group(Object *object, TM2D *map) {
  if (!object || !map) return 0;
  if (object->flags & OBFLAG_FRAMED)
    boundFrame(object, map);
  else if (!boundMembers(object, map))
    return 0;
  Group &group = groupOf(object);
  if (!group.basewidth && !group.baseheight) {
    group.basewidth = group.bounds.right - group.bounds.left;
    group.baseheight = group.bounds.bottom - group.bounds.top;
  }
  keepFrameAcrossCentre(object, [object] { centreOn(object, object->displaybox); });
  return 1;
}

// ============================================================= handler

uintptr_t objectevent_group(Object *object, uint32_t event, const TagItem *tags) {
  return group::event(object, event, tags);
}

// ============================================================ commands

// CreateGroup / Group: two or more targets, back to front, into a new
// group at the front (INBACK: the back) of the current top page.
int32_t create_group(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) return 0;
  VLM_SortOBList(targets, OBORDER_DEPTH);  // an id list comes in the caller's order
  if (!document || !document->currenttoppage) {
    VLM_FreeOBList(targets);
    return SetError(vlmApp, ERR_NOPAGE, 0, ERRSTR_NOPAGE);
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_CREATEGROUP));
  Object *object = nullptr;
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets) ||
      !(object = VLM_CreateObject(sizeof(Group), capture))) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_SetBusyPointer(vlmApp);
  bool made = makeGroup(object, document, targets, count, words, capture);
  // The step records the selection it leaves, for Redo to bring back.
  if (made) finishSelection(document, object);
  made = made && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!made) {
    VLM_RestorePointer(vlmApp);
    return group::failStep(document, capture);
  }
  VLM_EndUndoCapture(capture);
  VLM_RestorePointer(vlmApp);
  RefreshFlags |= kRefreshGrouped;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// DissolveGroup / UnGroup [ALERT]: every group among the targets gives
// its members back to its place.
int32_t dissolve_group(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_DELETE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DISSOLVEGROUP));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_SetBusyPointer(vlmApp);
  VLM_BeginObjectSelection(document);
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor))
    if (target->kind == KIND_GROUP) ok = dissolveOne(target, document, capture);
  VLM_EndObjectSelection(document);
  ok = ok && VLM_EndObjectUndoCapture(capture, document, targets);
  if (!ok) {
    VLM_FreeOBList(targets);
    VLM_RestorePointer(vlmApp);
    return group::failStep(document, capture);
  }
  VLM_EndUndoCapture(capture);
  if (hasKeyword(count, words, "ALERT")) alertIfOnlyDrawings(document, targets);
  VLM_FreeOBList(targets);
  VLM_RestorePointer(vlmApp);
  RefreshFlags |= kRefreshGrouped;
  return 1;
}

// EditGroup: the common keywords, POSITION l t r b [ADJUST], FRAMELESS |
// FRAMED, CONTENTOFFSET x y, CONTENTSCALE h v, CONTENTROTATE a |
// CONTENTSKEW s t.
int32_t edit_group(int32_t count, char **words) { return group::edit(count, words, {KIND_GROUP, true}); }

// GetGroup [POSITION v] [FRAME v] [CONTENTOFFSET v] [CONTENTSCALE v]
// [CONTENTROTATION v] and the words of every Get command; the group's id
// is the result.
int32_t get_group(int32_t count, char **words) {
  return group::get(count, words, KIND_GROUP, ERR_NOGROUP, ERRSTR_NOGROUP);
}

// ====================================================== host functions

Object *Mnew_group(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  return group::newRecord(parent, KIND_GROUP, {left, top, right, bottom}, tags);
}

int32_t Mset_groupattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isContainerRecord(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setGroupTag(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_groupattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isContainerRecord(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) getGroupTag(object, item->ti_Tag, item->ti_Data);
  return Mget_objectattr(node, tags);
}

bool talvenor::vlm::addDecimal(MacroArray *array, const char *name, int32_t value, uint16_t scale, const char *suffix) {
  char text[TV_CTOA_SIZE + 16];
  TV_DtoA(value, scale, suffix, text);
  return TV_AddMacroArrayStr(array, name, text) != 0;
}
