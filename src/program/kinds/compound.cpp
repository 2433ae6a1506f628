
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"
// Compounds: groups painted as one shape. A compound owns its members as a
// group does and shares the group's record, undo records, bounds, edits
// and host tags; it differs in what it draws and hits. Its own fill fills
// the members' joined fill paths in one operation and its own stroke
// strokes their joined stroke paths, so that the output's fill rule lets
// nested members cut holes; the members' own paint stays unused until the
// compound is dissolved.

using namespace talvenor::vlm;

namespace {

// Display flags of outputs: wire-frame display is the sign of the 16-bit
// word; text-frame outlines are shown with this bit.
constexpr uint16_t kOutlines = 0x10;
// Refresh bits after creating and dissolving: menus, edit palette, fill
// and stroke.
constexpr uint32_t kRefreshCompounded = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kKeyDelete = 0x8000007Fu;
constexpr uint32_t kKeyBackspace = 0x8000003Eu;

// ------------------------------------------------------------- drawing

// Every member adds its fill (or stroke) path to the output's current
// path, which then holds the subpaths of all of them.
bool addMemberPaths(Object *object, TVD_Output *output, uint32_t event) {
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  return group::membersFollow(object, event, tags) != 0;
}

// One stroke of the members' joined stroke paths, with the stroke set.
bool strokeOnce(Object *object, TVD_Output *output) {
  return TVD_Newpath(output) && addMemberPaths(object, output, OBJEVENT_STROKEPATH) && TVD_Stroke(output);
}

uintptr_t refresh(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags)) return 0;
  const auto view = static_cast<int16_t>(TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags));
  const bool wireFrame = view < 0;
  const bool frame = (object->flags & OBFLAG_TEXTFRAME) != 0;
  if ((object->flags & OBFLAG_FILLED) && !wireFrame &&
      !(VLM_BeginDrawObjectF(output, object) && addMemberPaths(object, output, OBJEVENT_FILLPATH) &&
        VLM_EndDrawObjectF(output, object)))
    return 0;
  if (frame && !VLM_RefreshContainer(object, output, reinterpret_cast<void *>(tagData(tags, OBJTAG_Region)))) return 0;
  if (wireFrame) return VLM_SetWireFrameStroke(output) && strokeOnce(object, output) ? 1 : 0;
  if (object->flags & OBFLAG_STROKED)
    return VLM_BeginDrawObjectS(output, object) && addMemberPaths(object, output, OBJEVENT_STROKEPATH) &&
                   VLM_EndDrawObjectS(output, object)
               ? 1
               : 0;
  if (frame && (view & kOutlines)) return VLM_SetSolidStroke(output) && strokeOnce(object, output) ? 1 : 0;
  return 1;
}

// ------------------------------------------------------------ hit test

// The members' joined shape is what is hit: near its outlines, within
// half the compound's stroke, when only they are painted or asked for;
// else inside it under the output's fill rule.
uintptr_t inRange(Object *object, const TagItem *tags) {
  const auto *probe = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  TVD_Output *output = outputOf(tags);
  if (!probe || !output || !group::touches(object, *probe) || !TVD_Newpath(output)) return 0;
  auto lasso = reinterpret_cast<MHandle>(tagData(tags, OBJTAG_Lasso));
  const bool outline = testsOutline(*object, tags);
  if (!outline) return addMemberPaths(object, output, OBJEVENT_FILLPATH) && VLM_IsPathInPath(output, probe, lasso);
  if (!addMemberPaths(object, output, OBJEVENT_STROKEPATH)) return 0;
  const COORD reach = VLM_GetStrokeWeight(object, 0) >> 1;
  const CBBox grown{probe->left - reach, probe->top - reach, probe->right + reach, probe->bottom + reach};
  return VLM_IsPathNearPath(output, &grown, lasso);
}

uintptr_t getSelection(Object *object, const TagItem *tags) {
  auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
  if (!list) return 0;
  if (inRange(object, tags)) VLM_AddObjectToOBList(list, object);
  return 1;
}

// Without a map a FRAMED compound adds its frame as it is and a frameless
// one asks its members the same; with one it measures as a group does.
uintptr_t coordBox(Object *object, const TagItem *tags) {
  auto *box = reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box));
  if (!box) return 0;
  if (mapOf(tags)) return group::event(object, OBJEVENT_COORDBBOX, tags);
  if (object->flags & OBFLAG_FRAMED) {
    const CBBox &b = group::groupOf(object).bounds;
    VLM_AddCPointCBBox(box, b.left, b.top);
    VLM_AddCPointCBBox(box, b.right, b.top);
    VLM_AddCPointCBBox(box, b.right, b.bottom);
    VLM_AddCPointCBBox(box, b.left, b.bottom);
    return 1;
  }
  const TagItem passed[] = {{TAG_IGNORE, 0}, {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  return group::membersFollow(object, OBJEVENT_COORDBBOX, passed);
}

// ------------------------------------------------------------ creating

// Just behind the first target, so that the compound takes its place in
// the stacking order, unless INFRONT or INBACK asks for an end.
bool place(Object *object, Object *first, int32_t count, char **words, UndoCapture *capture) {
  void *parent = first->node.parent;
  if (hasKeyword(count, words, "INFRONT")) return VLM_AddOBTail(parent, object, capture) != 0;
  if (hasKeyword(count, words, "INBACK")) return VLM_AddOBHead(parent, object, capture) != 0;
  return VLM_AddOBBefore(parent, first, object, capture) != 0;
}

// The targets move into the compound as they are; the backmost one lends
// its paint.
bool gather(Object *object, List *targets, UndoCapture *capture) {
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target; target = VLM_NextObject(&cursor)) {
    if (!VLM_RemoveObject(target, capture)) return false;
    if (target->flags & OBFLAG_LOCKED) object->flags |= OBFLAG_LOCKED;
    if (TV_IsListEmpty(group::groupOf(object).container.objects)) {
      object->flags |= target->flags & (OBFLAG_FILLED | OBFLAG_STROKED);
      if (target->fsd && !(object->fsd = VLM_DuplicateFSData(target->fsd))) return false;
    }
    if (!VLM_AddOBTail(object, target, capture)) return false;
  }
  return true;
}

bool boundInParent(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  const bool bounded = map && VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  return bounded;
}

bool makeCompound(Object *object, List *targets, int32_t count, char **words, UndoCapture *capture) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(targets, &cursor);
  if (!first || !captureundo_creategroup(object, capture) || !group::initRecord(object)) return false;
  object->kind = KIND_COMPOUND;
  if (!place(object, first, count, words, capture)) return false;
  group::readCreateKeywords(object, count, words);
  if (!gather(object, targets, capture)) return false;
  VLM_ObjectChanged(object);
  return boundInParent(object);
}

}  // namespace

// ---------------------------------------------------------- dissolving

// The members take the compound's place in its parent, in their order,
// and become the selection; the compound is deleted into the capture.
// The members' own paint shows again, since they kept it all along.
int32_t dissolve_COMPOUND(Object *object, const TagItem *tags) {
  UndoCapture *capture = reinterpret_cast<UndoCapture *>(tagData(tags, OBJTAG_Capture));
  void *parent = nullptr;
  List *siblings = nullptr;
  VLM_GetParentOBLink(object, &parent, &siblings);
  if (!siblings) return 0;  // a detached compound has no place to give its members
  Document *document = VLM_ParentDOC(object);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  VLM_BeginObjectSelection(document);
  VLM_RemoveObjectFromSelection(object);
  bool moved = true;
  while (moved && !TV_IsListEmpty(group::groupOf(object).container.objects)) {
    Object *member = VLM_RemoveOBHead(object, capture);
    moved = member && VLM_AddOBBefore(parent, object, member, capture);
    if (moved) VLM_AddObjectToSelection(member);
  }
  VLM_EndObjectSelection(document);
  if (!moved || !VLM_RemoveObject(object, capture)) return 0;
  return VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END) ? 1 : 0;
}

// What the compound draws and hits differs from a group; the rest is the
// group's.
uintptr_t objectevent_compound(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_COLORLIST: return VLM_BuildColorListFS(object, tags, OBFLAG_FILLED | OBFLAG_STROKED);
    case OBJEVENT_DISSOLVE: return dissolve_COMPOUND(object, tags);
    case OBJEVENT_COORDBBOX: return coordBox(object, tags);
    case OBJEVENT_INRANGE: return inRange(object, tags);
    case OBJEVENT_GETSELECTION: return getSelection(object, tags);
    case OBJEVENT_ALLOCPENS: return outputOf(tags) && VLM_AllocPensFS(outputOf(tags), object) ? 1 : 0;
    case OBJEVENT_REFRESHQ:
      return outputOf(tags) &&
             VLM_RefreshQContainer(object, outputOf(tags), reinterpret_cast<void *>(tagData(tags, OBJTAG_Region)));
    case OBJEVENT_REFRESH: return refresh(object, tags);
    case OBJEVENT_OUTLINE: return outputOf(tags) ? group::membersFollow(object, event, tags) : 0;
    case OBJEVENT_DRAWHANDLES:
      if (!outputOf(tags) || !TV_FindTagItem(OBJTAG_Mode, tags)) return 0;
      group::event(object, event, tags);
      return 1;
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outputOf(tags) && addMemberPaths(object, outputOf(tags), event) ? 1 : 0;
    default: return group::event(object, event, tags);
  }
}

// ------------------------------------------------------------ key tables

extern "C" {
const ObjectKeyRow compoundkey_func[] = {{0, 0, nullptr}};
const ObjectKeyRow compoundsyskey_func[] = {
    {kKeyDelete, 0, Rdelete_object},
    {kKeyBackspace, 0, Rdelete_object},
    {0, 0, nullptr},
};
}

// -------------------------------------------------------------- commands

// CreateCompound: two or more targets, back to front, into a new compound
// that takes the backmost target's place and paint; no target moves.
int32_t create_compound(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) return 0;
  VLM_SortOBList(targets, OBORDER_DEPTH);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_CREATECOMPOUND));
  const bool recorded = capture && VLM_BeginObjectUndoCapture(capture, document, targets);
  Object *object = recorded ? VLM_CreateObject(sizeof(Group), capture) : nullptr;
  if (!object) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_SetBusyPointer(vlmApp);
  bool made = makeCompound(object, targets, count, words, capture);
  if (made) {
    VLM_ClearTextSelection(document);
    VLM_SelectObject(object);
    VLM_DamageObject(object);
  }
  // The step records the selection it leaves, for Redo to bring back.
  made = made && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!made) {
    VLM_RestorePointer(vlmApp);
    return group::failStep(document, capture);
  }
  VLM_EndUndoCapture(capture);
  VLM_ClearTextSelection(document);
  VLM_RestorePointer(vlmApp);
  RefreshFlags |= kRefreshCompounded;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// DissolveCompound: every compound among the targets gives its members
// back to its place; other kinds are passed over.
int32_t dissolve_compound(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_DELETE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DISSOLVECOMPOUND));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_SetBusyPointer(vlmApp);
  const TagItem tags[] = {{OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)}, {TAG_END, 0}};
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor))
    if (target->kind == KIND_COMPOUND) ok = dissolve_COMPOUND(target, tags) != 0;
  ok = ok && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  VLM_RestorePointer(vlmApp);
  if (!ok) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshCompounded;
  return 1;
}

// EditCompound: the keywords of EditGroup; the members follow the turned
// rectangle as a group's do, through the compound's parent's map (they
// hold that parent's coordinates), and no text container is told.
int32_t edit_compound(int32_t count, char **words) { return group::edit(count, words, {KIND_COMPOUND, false}); }

// GetCompound: the keywords of GetGroup.
int32_t get_compound(int32_t count, char **words) {
  return group::get(count, words, KIND_COMPOUND, ERR_NOCOMPOUND, ERRSTR_NOCOMPOUND);
}

// -------------------------------------------------------- host functions

Object *Mnew_compound(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  return group::newRecord(parent, KIND_COMPOUND, {left, top, right, bottom}, tags);
}
