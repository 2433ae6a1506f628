// Arranging objects: deleting, dissolving, duplicating, locking, restacking,
// moving to another page and exchanging with the clipboard. Each command
// finds its targets, opens one named undo step, changes the objects through
// their events and the list operations, damages what changed and asks the
// interface to refresh.
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// What each command asks the interface to refresh.
constexpr uint32_t kRefreshDeleted = REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE |
                                     REFRESH_LAYERPALETTE | REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshDissolved =
    REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_LAYERPALETTE | REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshDuplicated = REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE |
                                        REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshLocked = REFRESH_EDITPALETTE | REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshRestacked = REFRESH_LAYERPALETTE;
constexpr uint32_t kRefreshMoved =
    REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE | REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;

// Text that wraps around a moved object is recomposed only where it wraps.
constexpr int16_t kOnlyWrapping = 1;

// Tags of the clipboard module call and of the import context.
constexpr uint32_t kTagStatus = MODTAG_Progress;
constexpr uint32_t kTagMergeCapture = TAG_USER + 0xC2;
constexpr uint32_t kContextInteractive = TAG_USER + 0x01;
constexpr uint32_t kContextPoint = TAG_USER + 0x02;
constexpr uint32_t kContextUseWindow = TAG_USER + 0x03;
constexpr uint32_t kContextCapture = TAG_USER + 0x04;
// A paste takes pictures, drawings and EPS data.
constexpr uint32_t kPastedKinds = DATAKIND_BITMAP | DATAKIND_VECTOR | DATAKIND_EPS;

// Answers of GetObjectLock, by the bits of what was seen: 1 a locked
// target, 2 an unlocked one.
constexpr int32_t kSawLocked = 1;
constexpr int32_t kSawUnlocked = 2;

// The target list, freed on every way out.
class Targets {
 public:
  explicit Targets(List *list) : list_(list) {}
  ~Targets() { VLM_FreeOBList(list_); }
  Targets(const Targets &) = delete;
  Targets &operator=(const Targets &) = delete;
  List *get() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }

  template <typename Each>
  void each(Each each) const {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(list_, &cursor); object; object = VLM_NextObject(&cursor)) each(object);
  }

 private:
  List *list_;
};

List *findTargets(Document **document, int32_t count, char **words, int16_t lockmode, int16_t order) {
  return VLM_CloneModifiableSelection(document, count, words, lockmode, order, 1, 0);
}

// Drops a step that changed nothing (inside an open group only its level
// closes).
int32_t dropStep(UndoCapture *capture) { return closeFailedStep(capture, recordsIn(capture)); }

Object *nextObject(Object *object) { return static_cast<Object *>(TV_NextNode(object)); }
Object *previousObject(Object *object) { return static_cast<Object *>(TV_PrevNode(object)); }

// Where two display boxes overlap with width and height both positive.
bool overlapOf(const Object &a, const Object &b, CBBox &overlap) {
  overlap = {std::max(a.displaybox.left, b.displaybox.left), std::max(a.displaybox.top, b.displaybox.top),
             std::min(a.displaybox.right, b.displaybox.right), std::min(a.displaybox.bottom, b.displaybox.bottom)};
  return overlap.left < overlap.right && overlap.top < overlap.bottom;
}

// Damages a region in the coordinates of the object's parent, in every
// window that shows it, as an object with that display box would be.
void damageRegion(const Object &sibling, const CBBox &region) {
  Object probe{};
  probe.node.nodetype = NODETYPE_OBJECT;
  probe.node.parent = sibling.node.parent;
  probe.flags = sibling.flags & (OBFLAG_PASTEBOARDH | OBFLAG_PASTEBOARDV);
  probe.displaybox = region;
  VLM_DamageObject(&probe);
}

// One damage box per parent, damaged once at the end.
struct ParentDamage {
  Object *sibling;
  CBBox box;
};

void addDamage(std::vector<ParentDamage> &damage, Object *object, const CBBox &region) {
  for (ParentDamage &entry : damage)
    if (entry.sibling->node.parent == object->node.parent) {
      VLM_AddCBBoxCBBox(&entry.box, &region);
      return;
    }
  damage.push_back({object, region});
}

// The undo step of a restacking or lock command: a name and no records.
UndoCapture *namedStep(Document *document, ProgramStringId name) {
  return VLM_BeginUndoCapture(document, programText(name));
}

// Changes the lock bit of every target: set, cleared or inverted.
enum class LockChange { Set, Clear, Toggle };

int32_t changeLocks(int32_t count, char **words, LockChange change, ProgramStringId name) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_NONE, 0)};
  if (!targets) return 0;
  UndoCapture *capture = namedStep(document, name);
  if (!capture) return 0;
  targets.each([change](Object *object) {
    switch (change) {
      case LockChange::Set: object->flags |= OBFLAG_LOCKED; break;
      case LockChange::Clear: object->flags &= ~OBFLAG_LOCKED; break;
      case LockChange::Toggle: object->flags ^= OBFLAG_LOCKED; break;
    }
    VLM_ObjectChanged(object);
  });
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshLocked;
  return 1;
}

// A restacking command: the move of each target in the target order, the
// damage after them all.
template <typename Move>
int32_t restack(int32_t count, char **words, int16_t order, ProgramStringId name, Move move) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_CHANGE, order)};
  if (!targets) return 0;
  UndoCapture *capture = namedStep(document, name);
  if (!capture) return 0;
  move(targets);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshRestacked;
  return 1;
}

// Moves each target past its neighbour in front (forward) or behind it,
// unless it has none or the neighbour is the target handled just before,
// which stayed: the overlap of the two is damaged first.
void stepOnePlace(const Targets &targets, bool forward) {
  Object *stayed = nullptr;
  targets.each([&stayed, forward](Object *object) {
    Object *neighbour = forward ? nextObject(object) : previousObject(object);
    if (!neighbour || neighbour == stayed) {
      stayed = object;
      return;
    }
    stayed = nullptr;
    CBBox overlap{};
    if (overlapOf(*object, *neighbour, overlap)) damageRegion(*object, overlap);
    void *parent = object->node.parent;
    if (!forward) VLM_DamageContainers(object, kOnlyWrapping);
    VLM_RemoveObject(object, nullptr);
    if (forward) {
      VLM_AddOBAfter(parent, neighbour, object, nullptr);
      VLM_DamageContainers(object, kOnlyWrapping);
    } else {
      VLM_AddOBBefore(parent, neighbour, object, nullptr);
    }
    VLM_ObjectChanged(object);
  });
}

// The tags of a clipboard module call: the host functions, the module
// family, no questions to the user, and the progress display when the line
// asks for or against it (STATUS wins).
std::vector<TagItem> clipboardTags(int32_t count, char **words) {
  std::vector<TagItem> tags = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                               {MODINFO_Name, reinterpret_cast<uintptr_t>("Clipboard")},
                               {MODTAG_NoInteraction, 1}};
  if (TV_FindArg(count, words, "STATUS") > 0)
    tags.push_back({kTagStatus, 1});
  else if (TV_FindArg(count, words, "NOSTATUS") > 0)
    tags.push_back({kTagStatus, 0});
  return tags;
}

// Exports the targets to the clipboard modules; the answer of the export,
// 0 when it failed.
int32_t CopyObject(Document *document, List *targets, int32_t count, char **words) {
  std::vector<TagItem> tags = clipboardTags(count, words);
  tags.push_back({TAG_END, 0});
  SaveContext *context = VLM_BeginSave(DATAKIND_VECTOR, document, targets, TAG_END);
  if (!context) return 0;
  const uint16_t kinds = VLM_GetSaveDTypes(context, 0);
  BusyPointer busy;
  if (!TV_DoModuleA(gd->clipboardmodules, MODCMD_Save, kinds, context, tags.data())) {
    VLM_AbortSave(context);
    return 0;
  }
  return VLM_EndSaveA(context, tags.data());
}

// Whether the node is one of the targets or lies inside one.
bool insideTargets(void *node, List *targets) {
  for (auto *at = static_cast<TreeNode *>(node); at; at = static_cast<TreeNode *>(at->parent))
    if (at->nodetype == NODETYPE_OBJECT && VLM_FindObjectInOBList(targets, reinterpret_cast<Object *>(at))) return true;
  return false;
}

// Moves a placed object by the offset, bounds it in its new parent and
// re-homes it to the destination's top page.
bool settleMoved(Object *object, const COORD offset[2], void *toppage, UndoCapture *capture) {
  bool ok = true;
  if (offset[0] || offset[1]) {
    TM2D *map = VLM_CreateObjectParentPageTM2D(object);
    ok = map && VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, map, OBJTAG_Capture, capture,
                                TAG_END) != 0;
    if (ok) VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
  }
  VLM_FixObjectLocation(toppage, object, capture);
  VLM_DamageContainers(object, kOnlyWrapping);
  VLM_ObjectChanged(object);
  return ok;
}

// Unlinks the targets (with records) into `moved` and places them in the
// destination, at the front or (INBACK) at the back, in their order.
bool moveTargets(List *targets, void *destination, bool inback, UndoCapture *capture) {
  std::vector<Object *> moved;
  COORD left = INT32_MAX, top = INT32_MAX;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    CBBox rect{};
    VLM_GetPageDimensions(VLM_TrueParentPG(object), &rect);
    left = std::min(left, rect.left);
    top = std::min(top, rect.top);
    VLM_DamageContainers(object, kOnlyWrapping);
    VLM_ObjectChanged(object);
    if (!VLM_RemoveObject(object, capture)) return false;
    moved.push_back(object);
  }
  const COORD offset[2] = {-left, -top};
  void *toppage = VLM_TopParentPG(destination);
  bool ok = true;
  if (inback) {
    for (auto at = moved.rbegin(); at != moved.rend() && ok; ++at)
      ok = VLM_AddOBHead(destination, *at, capture) && settleMoved(*at, offset, toppage, capture);
  } else {
    for (auto at = moved.begin(); at != moved.end() && ok; ++at)
      ok = VLM_AddOBTail(destination, *at, capture) && settleMoved(*at, offset, toppage, capture);
  }
  return ok;
}

// Copies every target into its own parent, replacing it in the list by its
// copy; the ids go into the array when there is one. False at the first
// object that cannot be copied or moved.
bool copyTargets(Document *document, List *targets, const COORD offset[2], MacroArray *ids, UndoCapture *capture,
                 int32_t &copies) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    auto *copy = reinterpret_cast<Object *>(VLM_ObjectEvent(object, OBJEVENT_DUPLICATE, OBJTAG_Parent,
                                                            object->node.parent, OBJTAG_Capture, capture, TAG_END));
    if (!copy) return false;
    VLM_ReplaceObjectInOBList(targets, cursor, copy);
    TM2D *map = VLM_CreateObjectParentPageTM2D(copy);
    const bool moved = map && VLM_ObjectEvent(copy, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, map,
                                              OBJTAG_Capture, capture, TAG_END) != 0;
    TV_FreeTM2D(map);
    VLM_FixObjectLocation(document->currenttoppage, copy, capture);
    VLM_ObjectChanged(copy);
    ++copies;
    if (ids && !TV_AddMacroArrayInt(ids, nullptr, static_cast<int32_t>(copy->id))) return false;
    if (!moved) return false;
  }
  return true;
}

}  // namespace

// ============================================================ command targets

uint32_t talvenor::vlm::recordsIn(const UndoCapture *capture) {
  return capture && capture->records ? static_cast<uint32_t>(TV_CountNodes(capture->records)) : 0;
}

int32_t talvenor::vlm::closeFailedStep(UndoCapture *capture, uint32_t unchanged) {
  if (!capture) return 0;
  Document *document = capture->document;
  if ((document && document->opengroup == capture) || recordsIn(capture) > unchanged)
    VLM_EndUndoCapture(capture);
  else
    VLM_AbortUndoCapture(capture);
  return 0;
}

// ================================================================ commands

// DeleteObject [target keywords]: the targets leave the document into the
// undo step.
int32_t delete_object(int32_t count, char **words) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_DELETE, 0)};
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETE));
  if (!capture) return 0;
  if (!VLM_ObjectDamage2UndoCapture(capture, document, targets.get())) return dropStep(capture);
  BusyPointer busy;
  const int32_t answer = VLM_DeleteOBListObjects(document, targets.get(), capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshDeleted;
  return answer;
}

// DissolveObject [target keywords]: each target's kind dissolves it as it
// understands it.
int32_t dissolve_object(int32_t count, char **words) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_CHANGE, 0)};
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DISSOLVE));
  if (!capture) return 0;
  if (!VLM_ObjectDamageUndoCapture(capture, document, targets.get(), 1)) return dropStep(capture);
  const uint32_t unchanged = recordsIn(capture);
  BusyPointer busy;
  targets.each(
      [capture](Object *object) { VLM_ObjectEvent(object, OBJEVENT_DISSOLVE, OBJTAG_Capture, capture, TAG_END); });
  if (!VLM_ObjectDamageUndoCapture(capture, document, targets.get(), 0)) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshDissolved;
  return 1;
}

// Duplicate [target keywords] [NOOFFSET | OFFSET dx dy] [IDLIST var]: a
// copy of each target beside it, moved by the offset (the preferences'
// unless given); the copies are not selected. The number of copies is the
// result.
int32_t duplicate_object(int32_t count, char **words) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH)};
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DUPLICATE));
  if (!capture) return 0;
  if (!VLM_ObjectDamageUndoCapture(capture, document, targets.get(), 1)) return dropStep(capture);
  const uint32_t unchanged = recordsIn(capture);
  BusyPointer busy;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  COORD offset[2] = {gd->duplicatex, gd->duplicatey};
  if (TV_FindArg(count, words, "NOOFFSET") > 0) {
    offset[0] = offset[1] = 0;
  } else if (hasKeyword(count, words, "OFFSET", 2)) {
    const int32_t at = TV_FindArg(count, words, "OFFSET");
    offset[0] = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    offset[1] = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  }
  const char *name = keywordValue(count, words, "IDLIST");
  MacroArray *ids = nullptr;
  if (name && !(ids = TV_BeginMacroArray(vlmApp))) return dropStep(capture);
  int32_t copies = 0;
  const bool copied = copyTargets(document, targets.get(), offset, ids, capture, copies);
  const bool stored = copied && (!ids || TV_SetMacroVarArray(vlmApp, name, ids));
  TV_FreeMacroArray(ids);
  VLM_DamageOBList(targets.get());
  VLM_RefreshSelectionHandles(document);
  RefreshFlags |= kRefreshDuplicated;
  const bool recorded = stored && VLM_ObjectDamageUndoCapture(capture, document, targets.get(), 0);
  if (recordsIn(capture) > unchanged) VLM_UpdatePageRange(document, capture);
  if (!recorded) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  return TV_SetCmdResultInt(vlmApp, copies);
}

// Lock, UnLock [target keywords]: the lock bit of every target. Undo takes
// back nothing: the step carries the name alone.
int32_t lock_object(int32_t count, char **words) { return changeLocks(count, words, LockChange::Set, STR_UNDO_LOCK); }

int32_t unlock_object(int32_t count, char **words) {
  return changeLocks(count, words, LockChange::Clear, STR_UNDO_UNLOCK);
}

// SetObjectLock [target keywords] ON | OFF | TOGGLE, tested in that order.
int32_t set_objectlock(int32_t count, char **words) {
  LockChange change = LockChange::Set;
  if (TV_FindArg(count, words, "ON") > 0)
    change = LockChange::Set;
  else if (TV_FindArg(count, words, "OFF") > 0)
    change = LockChange::Clear;
  else if (TV_FindArg(count, words, "TOGGLE") > 0)
    change = LockChange::Toggle;
  else
    return invalidParameter();
  return changeLocks(count, words, change, STR_UNDO_LOCK);
}

// GetObjectLock [target keywords]: "ON" when every target is locked, "OFF"
// when none is, "UNKNOWN" for a mix.
int32_t get_objectlock(int32_t count, char **words) {
  Targets targets{findTargets(nullptr, count, words, LOCKMODE_NONE, 0)};
  if (!targets) return 0;
  int32_t seen = 0;
  targets.each([&seen](Object *object) { seen |= (object->flags & OBFLAG_LOCKED) ? kSawLocked : kSawUnlocked; });
  const char *answer = seen == kSawLocked ? "ON" : seen == kSawUnlocked ? "OFF" : "UNKNOWN";
  return TV_SetCmdResultStr(vlmApp, answer);
}

// BringToFront [target keywords]: the targets go to the front of their
// parents in their order.
int32_t bring_tofront(int32_t count, char **words) {
  return restack(count, words, OBORDER_DEPTH, STR_UNDO_BRINGTOFRONT, [](const Targets &targets) {
    targets.each([](Object *object) {
      void *parent = object->node.parent;
      VLM_RemoveObject(object, nullptr);
      VLM_AddOBTail(parent, object, nullptr);
      VLM_DamageContainers(object, kOnlyWrapping);
      VLM_ObjectChanged(object);
    });
    VLM_DamageOBList(targets.get());
  });
}

// BringForward [target keywords]: each target one place forward, front
// first; a target that stays holds back the one behind it, so a block at
// the front stays as it is.
int32_t bring_forward(int32_t count, char **words) {
  return restack(count, words, OBORDER_REVERSEDEPTH, STR_UNDO_BRINGFORWARD,
                 [](const Targets &targets) { stepOnePlace(targets, true); });
}

// SendBackward [target keywords]: each target one place back, back first;
// a target that stays holds back the one in front of it.
int32_t send_backward(int32_t count, char **words) {
  return restack(count, words, OBORDER_DEPTH, STR_UNDO_SENDBACKWARD,
                 [](const Targets &targets) { stepOnePlace(targets, false); });
}

// SendToBack [target keywords]: the targets go to the back of their parents
// in their order; what they passed and overlap is damaged once.
int32_t send_toback(int32_t count, char **words) {
  return restack(count, words, OBORDER_DEPTH, STR_UNDO_SENDTOBACK, [](const Targets &targets) {
    std::vector<Object *> placed;  // the last target placed in each parent
    std::vector<ParentDamage> damage;
    targets.each([&](Object *object) {
      VLM_DamageContainers(object, kOnlyWrapping);
      void *parent = object->node.parent;
      Object *successor = nextObject(object);
      Object **last = nullptr;
      for (Object *&entry : placed)
        if (entry->node.parent == parent) last = &entry;
      VLM_RemoveObject(object, nullptr);
      if (last) {
        VLM_AddOBAfter(parent, *last, object, nullptr);
        *last = object;
      } else {
        VLM_AddOBHead(parent, object, nullptr);
        placed.push_back(object);
      }
      for (Object *passed = nextObject(object); passed && passed != successor; passed = nextObject(passed)) {
        CBBox overlap{};
        if (overlapOf(*object, *passed, overlap)) addDamage(damage, object, overlap);
      }
      VLM_ObjectChanged(object);
    });
    for (const ParentDamage &entry : damage) damageRegion(*entry.sibling, entry.box);
  });
}

// MoveToPage [destination keywords] [FROM target keywords] [INBACK]: the
// targets (without FROM: the selection) move to the destination, at the
// front or at the back, keeping their order; each is moved by the distance
// of the leftmost, topmost page any of them lay on.
int32_t move_topage(int32_t count, char **words) {
  const int32_t from = TV_FindArg(count, words, "FROM");
  const bool split = from > 0 && count - from - 1 >= 2;
  void *destination = VLM_GetObjectParent(split ? from : count, words);
  // Only what holds objects can take them.
  if (!destination || !get_obhlisthandle(destination)) return SetError(vlmApp, ERR_NOPAGE, 0, ERRSTR_NOPAGE);
  Document *document = nullptr;
  Targets targets{split ? findTargets(&document, count - from, words + from, LOCKMODE_CHANGE, OBORDER_DEPTH)
                        : findTargets(&document, 1, words, LOCKMODE_CHANGE, OBORDER_DEPTH)};
  if (!targets) return 0;
  // An object cannot hold itself. Nor can a document take another's objects
  // in one undo step: their paint, tags and articles would stay behind.
  if (insideTargets(destination, targets.get()) || VLM_ParentDOC(destination) != document) return invalidParameter();
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MOVETOPAGE));
  if (!capture) return 0;
  const uint32_t unchanged = recordsIn(capture);
  BusyPointer busy;
  VLM_RefreshSelectionHandles(document);
  VLM_DamageOBList(targets.get());
  const bool moved = moveTargets(targets.get(), destination, hasKeyword(count, words, "INBACK"), capture);
  VLM_DamageOBList(targets.get());
  VLM_RefreshSelectionHandles(document);
  if (recordsIn(capture) > unchanged) VLM_UpdatePageRange(document, capture);
  RefreshFlags |= kRefreshMoved;
  if (!moved) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  return 1;
}

// CopyObject [target keywords] [STATUS | NOSTATUS]: the targets to the
// clipboard. No undo step.
int32_t copy_object(int32_t count, char **words) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_NONE, OBORDER_DEPTH)};
  if (!targets) return 0;
  return CopyObject(document, targets.get(), count, words);
}

// CutObject [target keywords] [STATUS | NOSTATUS]: the targets to the
// clipboard, and only when that worked out of the document.
int32_t cut_object(int32_t count, char **words) {
  Document *document = nullptr;
  Targets targets{findTargets(&document, count, words, LOCKMODE_NONE, OBORDER_DEPTH)};
  if (!targets) return 0;
  RefreshFlags |= kRefreshDeleted;
  if (!CopyObject(document, targets.get(), count, words)) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETE));
  if (!capture) return 0;
  const int32_t answer = VLM_DeleteOBListObjects(document, targets.get(), capture);
  VLM_EndUndoCapture(capture);
  return answer;
}

// PasteObject [destination keywords] [AT x y | USER] [STATUS | NOSTATUS]:
// what the clipboard holds, placed into the destination by the import.
int32_t paste_object(int32_t count, char **words) {
  void *destination = VLM_GetObjectParent(count, words);
  Document *document = VLM_ParentDOC(destination);
  if (!destination || !document) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_PASTE));
  if (!capture) return 0;
  std::vector<TagItem> tags = clipboardTags(count, words);
  tags.push_back({kTagMergeCapture, reinterpret_cast<uintptr_t>(capture)});
  tags.push_back({TAG_END, 0});
  COORD point[2] = {0, 0};
  std::vector<TagItem> place = {{kContextInteractive, 0}};
  if (hasKeyword(count, words, "AT", 2)) {
    const int32_t at = TV_FindArg(count, words, "AT");
    point[0] = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    point[1] = VLM_AtoVC(words[at + 2], nullptr, nullptr);
    place.push_back({kContextPoint, reinterpret_cast<uintptr_t>(point)});
  } else if (TV_FindArg(count, words, "USER") > 0) {
    place.push_back({kContextUseWindow, 0});
  }
  place.push_back({kContextCapture, reinterpret_cast<uintptr_t>(capture)});
  place.push_back({TAG_END, 0});
  LoadContext *context = VLM_BeginLoadA(DATAKIND_VECTOR, document, destination, place.data());
  if (!context) return dropStep(capture);
  const uint32_t unchanged = recordsIn(capture);
  BusyPointer busy;
  if (!TV_DoModuleA(gd->clipboardmodules, MODCMD_Load, kPastedKinds, context, tags.data())) {
    VLM_AbortLoad(context);
    return dropStep(capture);
  }
  if (!VLM_EndLoadA(context, tags.data())) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  return 1;
}
