// Objects: the registry of live objects and their ids, the constructors and
// the common part of the kinds' commands, undo and redo, the links of
// objects in their parents, and the boxes, clamps, parent walks and node
// lists every model file uses.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Refresh bits of a drawn and of an edited object: window bar, edit, page
// and (drawn) layer palettes, fill and stroke.
constexpr uint32_t kRefreshDrawn = 0x20A22u;
constexpr uint32_t kRefreshEdited = 0x20222u;
constexpr int16_t kOnlyWhenWrapping = 1;

// ----------------------------------------------------------- the registry

// Every object from its making to its freeing, by id. Ids count up and are
// never given twice in a run; they stay within what a command's integer
// result can carry.
class Registry {
 public:
  // Ids run from 1 to INT32_MAX. Once 2147483647 has been given, next_ stands at 2147483648 and
  // each further call is refused, so the counter never wraps onto an id in use. Id 0 is never
  // handed out, which lets objectOfId treat it as no object.
  bool add(Object *object) {
    if (next_ > kLastId) return false;
    object->id = next_++;
    objects_.emplace(object->id, Entry{object, false});
    return true;
  }
  // The address is compared as well as the id, so an object whose id field names another object's
  // entry cannot drop that entry.
  void remove(const Object *object) {
    const auto found = objects_.find(object->id);
    if (found != objects_.end() && found->second.object == object) objects_.erase(found);
  }
  void hold(const Object *object, bool held) {
    if (Entry *entry = find(object->id); entry && entry->object == object) entry->held = held;
  }
  // The object of an id while it is in a document: neither it nor a
  // container above it held by an undo step as deleted.
  Object *live(uint32_t id) {
    // Holding marks only the object it is called for, so the members of a held container still
    // look free in their own entries; the walk up the containers catches them. The held mark
    // matters because the unlinking code here leaves node.parent set, so a parent walk alone could
    // still reach the document from a removed object. The last test turns away objects that were
    // made but not linked under a document yet.
    const Entry *entry = find(id);
    if (!entry || entry->held) return nullptr;
    for (auto *node = static_cast<TreeNode *>(entry->object->node.parent); node && node->nodetype == NODETYPE_OBJECT;
         node = static_cast<TreeNode *>(node->parent)) {
      const auto *container = reinterpret_cast<const Object *>(node);
      const Entry *above = find(container->id);
      if (!above || above->object != container || above->held) return nullptr;
    }
    return VLM_ParentDOC(entry->object) ? entry->object : nullptr;
  }
  // Takes the id apart from the pointer, so the object is compared by address and never read.
  // deleteObjects relies on this, since by then the object may be freed.
  bool has(uint32_t id, const Object *object) {
    const Entry *entry = find(id);
    return entry && entry->object == object;
  }

 private:
  struct Entry {
    Object *object;
    bool held;
  };
  static constexpr uint32_t kLastId = INT32_MAX;
  Entry *find(uint32_t id) {
    const auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : &found->second;
  }
  std::unordered_map<uint32_t, Entry> objects_;
  uint32_t next_ = 1;
};

Registry &registry() {
  static Registry objects;
  return objects;
}

// An object record of `size` bytes (at least the header), registered.
Object *allocateObject(uint32_t size) {
  auto *object = static_cast<Object *>(TV_CreateNode(vlmApp, std::max<uint32_t>(size, sizeof(Object)), TAG_END));
  if (!object) return nullptr;
  object->node.nodetype = NODETYPE_OBJECT;
  // When the ids have run out the bare node is freed directly: it has no registry entry and
  // nothing attached for destroyObject to clear.
  if (!registry().add(object)) {
    TV_FreeNode(object);
    return nullptr;
  }
  return object;
}

// --------------------------------------------------------- the keywords

struct Keywords {
  int32_t count;
  char **words;
  bool has(const char *keyword, int32_t values = 0) const { return hasKeyword(count, words, keyword, values); }
  // The n-th word after a keyword that has it.
  const char *value(const char *keyword, int32_t n = 1) const {
    // An index of 0 or less counts as not found, so the first word never serves as a keyword. With
    // four words and ABOUT at index 1, n = 2 gives the word at index 3, while n = 3 would need
    // index 4 and answers null.
    const int32_t at = TV_FindArg(count, words, keyword);
    return at > 0 && at + n < count ? words[at + n] : nullptr;
  }
};

void setFlag(Object *object, uint32_t flag, bool on) {
  if (on)
    object->flags |= flag;
  else
    object->flags &= ~flag;
}

// The keywords every Draw and Edit command takes; the first of each pair
// wins, and a keyword counts only with all its values.
void applyCommonKeywords(Object *object, const Keywords &words) {
  if (words.has("CONSTRAIN"))
    setFlag(object, OBFLAG_CONSTRAINED, true);
  else if (words.has("FREE"))
    setFlag(object, OBFLAG_CONSTRAINED, false);
  if (words.has("NOPRINT"))
    setFlag(object, OBFLAG_NOPRINT, true);
  else if (words.has("PRINT"))
    setFlag(object, OBFLAG_NOPRINT, false);
  // Both coordinates are converted with the object at hand, and VLM_DrawObjectPG sets the parent
  // before it comes here. ABOUTCENTER only clears the flag, so centerx and centery keep their last
  // values.
  if (words.has("ABOUT", 2)) {
    object->flags |= OBFLAG_FIXEDCENTER;
    object->centerx = VLM_AtoObjectHC(object, words.value("ABOUT", 1), nullptr, nullptr);
    object->centery = VLM_AtoObjectVC(object, words.value("ABOUT", 2), nullptr, nullptr);
  } else if (words.has("ABOUTCENTER")) {
    object->flags &= ~OBFLAG_FIXEDCENTER;
  }
  // ROTATE wins over SKEW, and SKEW over the single keywords. ROTATE 30 puts 30 degrees in both
  // angles, SKEW 10 20 puts 10 in angle1 and 20 in angle2, and SLANT or TWIST alone changes one
  // angle and leaves the other as it was.
  if (words.has("ROTATE", 1)) {
    object->angle1 = object->angle2 = wrapAngle(VLM_AtoAngle(words.value("ROTATE")));
  } else if (words.has("SKEW", 2)) {
    object->angle1 = wrapAngle(VLM_AtoAngle(words.value("SKEW", 1)));
    object->angle2 = wrapAngle(VLM_AtoAngle(words.value("SKEW", 2)));
  } else {
    if (words.has("SLANT", 1)) object->angle1 = wrapAngle(VLM_AtoAngle(words.value("SLANT")));
    if (words.has("TWIST", 1)) object->angle2 = wrapAngle(VLM_AtoAngle(words.value("TWIST")));
  }
}

// Boxes are read only while they are fresh.
void refreshBounds(Object *object) {
  // VLM_NewObject makes its objects stale, so their box is worked out at the first read. The flag
  // is tested here but not cleared here; that is left to the handling of the bound event.
  if (!(object->flags & OBFLAG_STALEBOUNDS)) return;
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

// Unlike refreshBounds this ignores the stale flag. It serves the end of a draw or an edit, where
// the geometry has just changed and the box must be worked out whatever the flag says.
void recomputeBounds(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

// ------------------------------------------------------------- Get answers

using ArrayFill = bool (*)(MacroArray *array, Object *object, const void *data);

// A result array under the variable's name; false when it cannot be made.
bool setObjectArray(const char *name, Object *object, const void *data, ArrayFill fill) {
  // The data pointer is untyped, so the caller and the fill function must agree on it: fillBox
  // reads it as a CBBox, while fillRotation and fillAbout ignore it and may be given null.
  return setArray(name, [&](MacroArray *array) { return fill(array, object, data); });
}

bool fillBox(MacroArray *array, Object *object, const void *data) {
  const auto *box = static_cast<const CBBox *>(data);
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, box->left) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, box->top) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, box->right) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, box->bottom);
}

// The first angle is reported as SLANT and the second as TWIST, the same pairing
// applyCommonKeywords uses to set them, so the values read back can be given to a command again.
bool fillRotation(MacroArray *array, Object *object, const void *) {
  const char *degrees = programText(STR_DEGREES);
  char slant[TV_CTOA_SIZE + 8], twist[TV_CTOA_SIZE + 8];
  TV_DtoA(object->angle1, 1000, degrees, slant);
  TV_DtoA(object->angle2, 1000, degrees, twist);
  return TV_AddMacroArrayStr(array, "SLANT", slant) && TV_AddMacroArrayStr(array, "TWIST", twist);
}

// X and Y are given in both modes. In CENTER mode they are just what the fields last held, so a
// macro has to look at MODE before using them.
bool fillAbout(MacroArray *array, Object *object, const void *) {
  const char *mode = object->flags & OBFLAG_FIXEDCENTER ? "POINT" : "CENTER";
  return TV_AddMacroArrayStr(array, "MODE", mode) &&
         VLM_AddMacroArrayObjectHCOORD(array, "X", object, object->centerx) &&
         VLM_AddMacroArrayObjectVCOORD(array, "Y", object, object->centery);
}

const char *onOff(bool on) { return on ? "ON" : "OFF"; }

// The path of the page or master-page page the object lies on; nothing
// for the pasteboard.
void setPagePath(const char *name, Object *object) {
  // VLM_TrueParentPG rather than VLM_ParentPG, so that an object on a spread is reported on the
  // page under its centre. When no path can be built the macro's variable is left unset.
  void *page = VLM_TrueParentPG(object);
  const uint16_t type = page ? static_cast<TreeNode *>(page)->nodetype : 0;
  char *path = nullptr;
  if (type == NODETYPE_PAGE)
    path = VLM_BuildPagePath(VLM_ParentLE(page), static_cast<Page *>(page)->number, 0);
  else if (type == NODETYPE_MPG)
    path = VLM_BuildMPGPath(static_cast<MPG *>(page), 0);
  if (path) TV_SetMacroVarStr(vlmApp, name, path);
  TV_FreeString(path);
}

// --------------------------------------------------------- extension data

struct XDataNode {
  // Owned by the node and freed with it. The id of the entry is not in this struct but in the
  // node's user data attribute, where xdataId reads it.
  MHandle data;
};

// The bytes a data handle holds: its length word and as many bytes as
// follow it, never more than the handle has.
size_t xdataSize(const MemoryHandle *data) {
  // A handle too small for a length word counts as empty. A length of 10 in a handle of 64 bytes
  // gives 4 + 10 = 14; the same length in a handle of 8 bytes gives 8, so a length that is too
  // large cannot lead a copy past the end.
  if (!data || !data->data || data->size < sizeof(uint32_t)) return 0;
  uint32_t length = 0;
  std::memcpy(&length, data->data, sizeof length);
  return std::min<size_t>(data->size, sizeof length + size_t(length));
}

bool copyXData(MHandle target, const MemoryHandle *source) {
  const size_t size = xdataSize(source);
  // The target gets at least a length word, and an empty source writes that word as zero, so the
  // target can always be read back by xdataSize. The length word is copied unchanged: a source cut
  // to 8 bytes still says 10, and readers must go through xdataSize again.
  if (!TV_MHRealloc(target, std::max<size_t>(size, sizeof(uint32_t)))) return false;
  if (size)
    std::memcpy(target->data, source->data, size);
  else
    std::memset(target->data, 0, sizeof(uint32_t));
  return true;
}

uint32_t xdataId(void *node) { return static_cast<uint32_t>(TV_GetNodeAttr(node, NODEATTR_UserData)); }

void *findXData(List *list, uint32_t id) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (xdataId(node) == id) return node;
  return nullptr;
}

void freeXData(List *list) {
  // The handle goes before its node, because the node holds the only pointer to it here. The
  // emptied list is freed last.
  while (auto *entry = static_cast<XDataNode *>(TV_RemoveNodeHead(list))) {
    TV_MHFree(entry->data);
    TV_FreeNode(entry);
  }
  TV_FreeList(list);
}

}  // namespace

// ============================================================== registry

Object *talvenor::vlm::objectOfId(const char *word) {
  // The whole word must be a decimal number. "42" is looked up, while "42a" stops early, "-1" and
  // " 42" do not parse as unsigned, and "4294967296" is out of range; all of these answer null, as
  // does an id whose object is held or outside a document.
  if (!word || !*word) return nullptr;
  const std::string_view text(word);
  uint32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id == 0) return nullptr;
  return registry().live(id);
}

// The entry stays in the registry while the object is held, so the same id finds the object again
// as soon as an undo lets it go.
void talvenor::vlm::holdObject(Object *object, bool held) {
  if (object) registry().hold(object, held);
}

void talvenor::vlm::destroyObject(Object *object) {
  if (!object) return;
  // The registry entry goes first, while the id can still be read, then what hangs on the record,
  // then the record. Nothing here unlinks the object from a parent: the callers in this file pass
  // objects that were never linked or were already taken off their list.
  registry().remove(object);
  VLM_DeleteFSData(object->fsd);
  freeXData(object->xdata);
  TV_FreeNode(object);
}

// An object whose kind is not registered answers no event: it is freed
// here, since nothing else would.
void talvenor::vlm::deleteObjects(List *objects) {
  while (auto *object = static_cast<Object *>(TV_RemoveNodeHead(objects))) {
    // The id is read before the event, because the event may free the object. Afterwards the
    // registry is asked by id and address, without touching memory that may be gone.
    const uint32_t id = object->id;
    VLM_ObjectEvent(object, OBJEVENT_DELETE, TAG_END);
    if (registry().has(id, object)) destroyObject(object);
  }
}

// ========================================================== constructors

// A constructor links without touching the selection: copies stay
// unselected and the selection keeps to one page; commands select what
// they drew.
Object *VLM_NewObject(void *parent, uint32_t size, int16_t infront, UndoCapture *capture) {
  Object *object = allocateObject(size);
  if (!object) return nullptr;
  object->flags = OBFLAG_STALEBOUNDS;
  // The creation is recorded before the link. Undo takes records back newest first, so the object
  // is unlinked before its creation is undone.
  if (!captureundo_createobject(object, capture)) {
    destroyObject(object);
    return nullptr;
  }
  // The tail of an object list is the front of the stacking order and the head is the back; INBACK
  // in VLM_DrawObjectPG follows the same rule.
  if (infront)
    VLM_AddOBTail(parent, object, capture);
  else
    VLM_AddOBHead(parent, object, capture);
  return object;
}

// Makes an object that belongs to no parent yet. Only its creation is recorded, so the caller
// links it with one of the VLM_AddOB functions, which add the link record after it.
Object *VLM_CreateObject(uint32_t size, UndoCapture *capture) {
  Object *object = allocateObject(size);
  if (!object) return nullptr;
  if (!captureundo_createobject(object, capture)) {
    destroyObject(object);
    return nullptr;
  }
  return object;
}

Object *VLM_DrawObjectPG(void *parent, int32_t count, char **words, uint32_t size, UndoCapture *capture) {
  Object *object = allocateObject(size);
  if (!object) return nullptr;
  // The parent is set before the keywords are read, so that the ABOUT coordinates are converted
  // for an object that can already reach its parent. The object is not in the parent's list until
  // VLM_AddOBHead or VLM_AddOBTail below.
  object->node.parent = parent;
  const Keywords keywords{count, words};
  applyCommonKeywords(object, keywords);
  if (!captureundo_createobject(object, capture)) {
    destroyObject(object);
    return nullptr;
  }
  if (keywords.has("INBACK"))
    VLM_AddOBHead(parent, object, capture);
  else
    VLM_AddOBTail(parent, object, capture);
  return object;
}

Object *VLM_DrawObject(int32_t count, char **words, uint32_t size, UndoCapture *capture) {
  void *parent = VLM_GetObjectParent(count, words);
  return parent ? VLM_DrawObjectPG(parent, count, words, size, capture) : nullptr;
}

// Whatever fails here, the object was made and recorded: the command ends
// its step so that undo takes it back, and answers 0.
int32_t VLM_ObjectDrawn(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  Document *document = VLM_ParentDOC(object);
  if (!document) return 0;
  // The box is worked out first, so that the location fix, the damage and the handles below see
  // the new geometry.
  recomputeBounds(object);
  VLM_FixObjectLocation(document->currenttoppage, object, capture);
  VLM_DamageObject(object);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  VLM_RefreshSelectionHandles(document);
  // Clearing before adding makes the new object the whole selection of the document.
  VLM_ClearSelection(document);
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  VLM_EndObjectSelection(document);
  VLM_PageChanged(VLM_ParentPG(object));
  VLM_UpdatePageRange(document, capture);
  if (capture) {
    List *drawn = VLM_OBListFromOBHandle(object);
    // The damage record is given a clone of this list, so the list made here is freed whether or
    // not the recording worked.
    const int32_t recorded = drawn && VLM_ObjectDamage2UndoCapture(capture, document, drawn);
    VLM_FreeOBList(drawn);
    if (!recorded) return 0;
  }
  RefreshFlags |= kRefreshDrawn;
  // The cast keeps the value, since the registry gives no id above INT32_MAX.
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// ============================================================ commands

Object *VLM_GetObjectCV(int32_t count, char **words, int16_t kind) {
  // Asks for a changeable target, where VLM_GetObject below asks with no lock mode. The list is
  // freed before the object is used: it only refers to the objects and does not own them. An
  // object of another kind answers null, as if nothing had been selected.
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_CHANGE, 0, 1, 1);
  if (!targets) return nullptr;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(targets, &cursor);
  VLM_FreeOBList(targets);
  return object && object->kind == kind ? object : nullptr;
}

int32_t VLM_SetObjectAttrCV(Object *object, int32_t count, char **words) {
  if (object) applyCommonKeywords(object, Keywords{count, words});
  return 1;
}

Object *VLM_GetObject(int32_t count, char **words) {
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 1);
  if (!targets) return nullptr;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(targets, &cursor);
  VLM_FreeOBList(targets);
  if (!object) return nullptr;
  // BOUNDINGBOX hands out the stored displaybox and PAGENUMBER decides by its centre, so a stale
  // box has to be renewed before either is read.
  refreshBounds(object);
  const Keywords keywords{count, words};
  // In a Get command the word after each keyword is the name of the variable to fill. Variables
  // are set one after another, so when an array cannot be made the command ends with null while
  // the variables before it keep their new values.
  if (const char *name = keywords.value("TYPE")) TV_SetMacroVarInt(vlmApp, name, object->kind);
  if (const char *name = keywords.value("BOUNDINGBOX"))
    if (!setObjectArray(name, object, &object->displaybox, fillBox)) return nullptr;
  if (const char *name = keywords.value("DIMENSIONS")) {
    CBBox box;
    // The event gets an empty box that the kind fills, so DIMENSIONS can differ from the stored
    // displaybox that BOUNDINGBOX reports.
    VLM_ClearCBBox(&box);
    VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END);
    if (!setObjectArray(name, object, &box, fillBox)) return nullptr;
  }
  if (const char *name = keywords.value("PAGENUMBER")) setPagePath(name, object);
  if (const char *name = keywords.value("ROTATION"))
    if (!setObjectArray(name, object, nullptr, fillRotation)) return nullptr;
  if (const char *name = keywords.value("ABOUT"))
    if (!setObjectArray(name, object, nullptr, fillAbout)) return nullptr;
  if (const char *name = keywords.value("CONSTRAIN"))
    TV_SetMacroVarStr(vlmApp, name, onOff(object->flags & OBFLAG_CONSTRAINED));
  if (const char *name = keywords.value("LOCK")) TV_SetMacroVarStr(vlmApp, name, onOff(object->flags & OBFLAG_LOCKED));
  if (const char *name = keywords.value("PRINT"))
    TV_SetMacroVarStr(vlmApp, name, onOff(!(object->flags & OBFLAG_NOPRINT)));
  return object;
}

// ====================================================== extension data

int32_t VLM_SetXData(List **list, uint32_t id, MHandle data) {
  if (!list) return 0;
  // The list is made at the first entry, so owners without extension data carry none. An id
  // already present has its bytes replaced in place and keeps its position; a new one goes to the
  // tail, and only once it is filled, so a failure leaves no half-made entry in the list.
  if (!*list && !(*list = TV_CreateList(vlmApp, TAG_END))) return 0;
  if (auto *entry = static_cast<XDataNode *>(findXData(*list, id))) return copyXData(entry->data, data) ? 1 : 0;
  auto *entry = static_cast<XDataNode *>(TV_CreateNode(vlmApp, sizeof(XDataNode), NODEATTR_UserData, id, TAG_END));
  if (!entry) return 0;
  entry->data = TV_MHAlloc(vlmApp, sizeof(uint32_t), 0);
  if (!entry->data || !copyXData(entry->data, data)) {
    TV_MHFree(entry->data);
    TV_FreeNode(entry);
    return 0;
  }
  TV_AddNodeTail(*list, entry);
  return 1;
}

uint32_t VLM_GetXData(List *list, uint32_t id, MHandle out) {
  // Serves both for reading and for stepping through the entries. With ids 5 and 9 in the list,
  // asking for an unknown id copies nothing and answers 5; asking for 5 copies its bytes and
  // answers 9; asking for 9 copies and answers 0, which ends the walk. The bytes are copied only
  // when a handle is given.
  void *node = findXData(list, id);
  if (!node) {
    void *first = TV_FirstNode(list);
    return first ? xdataId(first) : 0;
  }
  if (out) copyXData(out, static_cast<XDataNode *>(node)->data);
  void *next = TV_NextNode(node);
  return next ? xdataId(next) : 0;
}

// ========================================================== undo and redo

namespace {

// Each record carries its own function in the user data attribute, where VLM_AddToUndoCapture puts
// it; the payload needs no type tag.
UndoFunc recordFunction(void *record) { return reinterpret_cast<UndoFunc>(TV_GetNodeAttr(record, NODEATTR_UserData)); }

UndoCapture *newCapture(Document *document, const char *name) {
  auto *capture = static_cast<UndoCapture *>(TV_CreateNode(vlmApp, sizeof(UndoCapture), TAG_END));
  if (!capture) return nullptr;
  capture->records = TV_CreateList(vlmApp, TAG_END);
  capture->name = name ? TV_DuplicateString(vlmApp, name) : nullptr;
  capture->document = document;
  // A name that was asked for but could not be copied fails the whole capture, while a capture
  // without a name is allowed. The half-built one goes through VLM_FreeUndo, which frees whatever
  // parts exist.
  if (!capture->records || (name && !capture->name)) {
    VLM_FreeUndo(capture);
    return nullptr;
  }
  return capture;
}

// What a capture opened on an existing one (the open group) still lacks.
bool complete(UndoCapture *capture, Document *document, const char *name) {
  // Only gaps are filled. A group that already has a name keeps it, whatever name the commands
  // inside it bring along.
  if (!capture->records && !(capture->records = TV_CreateList(vlmApp, TAG_END))) return false;
  if (!capture->document) capture->document = document;
  if (name && !capture->name && !(capture->name = TV_DuplicateString(vlmApp, name))) return false;
  return true;
}

// The counts are 16 bits wide, so the setting is brought into their range: -1 becomes 0 and 70000
// becomes 65535. At 0, trim frees a step as soon as it is stored.
uint16_t undoLevels() { return static_cast<uint16_t>(std::clamp<int32_t>(gd->undolevels, 0, UINT16_MAX)); }

void trim(List *steps, uint16_t &count) {
  // New steps go to the head, so the tail is the oldest. The level is read afresh on each pass, so
  // a lowered setting takes effect the next time a step is stored.
  while (count > undoLevels()) {
    auto *oldest = static_cast<UndoCapture *>(TV_RemoveNodeTail(steps));
    if (!oldest) break;
    VLM_FreeUndo(oldest);
    --count;
  }
}

void releaseSteps(List *steps, uint16_t &count) {
  while (auto *step = static_cast<UndoCapture *>(TV_RemoveNodeHead(steps))) VLM_FreeUndo(step);
  count = 0;
}

// A closed step goes on top of its document's undo list; the oldest beyond
// the undo levels go. An open group closes with it.
void storeUndoStep(UndoCapture *capture) {
  Document *document = capture->document;
  // This must come before the trim: with 0 undo levels the trim frees this very capture, and the
  // document would keep a pointer to it as its open group.
  if (document->opengroup == capture) document->opengroup = nullptr;
  TV_AddNodeHead(document->undolist, capture);
  ++document->undocount;
  trim(document->undolist, document->undocount);
  RefreshFlags |= REFRESH_MENUS;
}

void storeRedoStep(UndoCapture *capture) {
  Document *document = capture->document;
  TV_AddNodeHead(document->redolist, capture);
  ++document->redocount;
  trim(document->redolist, document->redocount);
  RefreshFlags |= REFRESH_MENUS;
}

// Closes one level; answers whether the step was stored (or, without a
// document to keep it, let go).
bool closeLevel(UndoCapture *capture) {
  // A group starts at nesting 0. A command inside it raises that to 1 and its end lowers it to 0,
  // answering false; the end of the group then finds 0 and stores the whole as one step.
  if (capture->nesting > 0) {
    --capture->nesting;
    return false;
  }
  if (!capture->document) {
    VLM_FreeUndo(capture);
    return true;
  }
  // The document is read out before the step is stored, because with 0 undo levels storing frees
  // the capture.
  Document *document = capture->document;
  storeUndoStep(capture);
  // A new change makes the redo steps worthless, as they start from a state the document has left.
  // redo_action therefore stores its step directly and does not come through here, so the rest of
  // the redo list survives it.
  releaseSteps(document->redolist, document->redocount);
  return true;
}

// Takes the records back newest first while they succeed; answers the
// last answer (1 when there were none).
int32_t takeBack(UndoCapture *step, UndoCapture *inverse) {
  // Changes A then B lie in the list as B, A. B is taken back first and its inverse recorded, then
  // A, so the inverse step ends up as A, B and redo repeats them in the first order. A failing
  // record is freed too; the older ones stay in the step, and the caller releases them with it.
  int32_t answer = 1;
  while (answer == 1) {
    void *record = TV_RemoveNodeHead(step->records);
    if (!record) break;
    answer = recordFunction(record)(record, UNDO_TAKEBACK, inverse);
    TV_FreeNode(record);
  }
  return answer;
}

bool isEmpty(const UndoCapture *capture) { return TV_IsListEmpty(capture->records); }

void afterUndoOrRedo(Document *document, uint32_t refresh) {
  VLM_RefreshSelectionHandles(document);
  RefreshFlags |= refresh;
}

// --------------------------------------------------- records of selection

struct DamageRecord {
  Document *document;
  // Owned by the record. When the record is taken back with a redo capture, ownership moves to the
  // inverse record.
  List *list;
  // Carried from a record to its inverse; nothing in undo_objectdamage acts on it.
  int32_t word;
};

struct SelectionRecord {
  Document *document;
  List *selection; /* the selection before: the before-record only */
  List *damage;
};

int32_t undo_objectdamage(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_selectionbefore(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_selectionafter(void *data, int32_t mode, UndoCapture *redo);

// Records take the lists they are given; a record that cannot be made
// frees them.
bool addDamageRecord(UndoCapture *capture, Document *document, List *list, int32_t word) {
  auto *record = static_cast<DamageRecord *>(VLM_AddToUndoCapture(capture, undo_objectdamage, sizeof(DamageRecord)));
  if (!record) {
    VLM_FreeOBList(list);
    return false;
  }
  *record = {document, list, word};
  return true;
}

bool addSelectionRecord(UndoCapture *capture, UndoFunc fn, Document *document, List *selection, List *damage) {
  auto *record = static_cast<SelectionRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(SelectionRecord)));
  if (!record) {
    VLM_FreeOBList(selection);
    VLM_FreeOBList(damage);
    return false;
  }
  *record = {document, selection, damage};
  return true;
}

// A copy of the damage list, or of the selection when none is given.
List *damageCopy(Document *document, List *damage) { return VLM_CloneOBList(damage ? damage : document->selection); }

// This record is its own inverse. An edit puts one before and one after its changes, so taking the
// step back in either direction damages the object once where it is and once where it ends up.
// With a redo capture the list passes on to the new record, and freeing it here as well would
// leave that record with a dead list.
int32_t undo_objectdamage(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<DamageRecord *>(data);
  if (mode == UNDO_TAKEBACK) {
    VLM_DamageOBList(record.list);
    if (redo) {
      addDamageRecord(redo, record.document, record.list, record.word);
      return 1;
    }
  }
  VLM_FreeOBList(record.list);
  return 1;
}

int32_t undo_selectionbefore(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<SelectionRecord *>(data);
  if (mode != UNDO_TAKEBACK) {
    VLM_FreeOBList(record.selection);
    VLM_FreeOBList(record.damage);
    return 1;
  }
  Document *document = record.document;
  // The inverse copies the damage list, so it has to be made before the list is freed below. It
  // needs no selection: its partner clones the one of the moment when it runs.
  if (redo) addSelectionRecord(redo, undo_selectionafter, document, nullptr, damageCopy(document, record.damage));
  VLM_DamageOBList(record.damage);
  VLM_FreeOBList(record.damage);
  if (record.selection) {
    VLM_FreeOBList(document->selection);
    // The document takes over the list itself, not a copy, so it must not be freed here. A record
    // without a selection leaves the current one as it is.
    document->selection = record.selection;
    VLM_BeginObjectSelection(document);
    VLM_EndObjectSelection(document);
  }
  return 1;
}

int32_t undo_selectionafter(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<SelectionRecord *>(data);
  if (mode == UNDO_TAKEBACK) {
    Document *document = record.document;
    // The current selection is cloned into a before-record, so undoing the redone step restores
    // what was selected just before the redo. Being taken back last in an undo, a before-record
    // leaves its inverse at the head of the redo step; this function therefore runs first in a
    // redo and its before-record is again the oldest.
    if (redo)
      addSelectionRecord(redo, undo_selectionbefore, document, VLM_CloneOBList(document->selection),
                         damageCopy(document, record.damage));
    VLM_DamageOBList(record.damage);
  }
  VLM_FreeOBList(record.damage);
  return 1;
}

}  // namespace

UndoCapture *VLM_BeginUndoCapture(Document *document, const char *name) {
  // While a group is open, each step joins it and gets the same capture back with one more level,
  // so every successful begin needs its own end. Without a document a free-standing capture is
  // made, which closeLevel frees instead of storing.
  if (document && document->opengroup) {
    UndoCapture *group = document->opengroup;
    if (!complete(group, document, name)) return nullptr;
    ++group->nesting;
    return group;
  }
  return newCapture(document, name);
}

// The record goes to the head, which gives the newest-first order takeBack needs. It is already
// part of the step when the pointer is returned, so the caller must fill the payload at once,
// before anything can run or release it. A null capture answers null, so callers for whom
// recording is optional test for that themselves.
void *VLM_AddToUndoCapture(UndoCapture *capture, UndoFunc fn, uint32_t size) {
  if (!capture || !capture->records) return nullptr;
  void *record = TV_CreateNode(vlmApp, size, NODEATTR_UserData, reinterpret_cast<uintptr_t>(fn), TAG_END);
  if (record) TV_AddNodeHead(capture->records, record);
  return record;
}

// Answers 1 even when only a level was closed. The capture must not be used afterwards, since it
// may have been trimmed away and freed.
int32_t VLM_EndUndoCapture(UndoCapture *capture) {
  if (capture) closeLevel(capture);
  return 1;
}

int32_t VLM_AbortUndoCapture(UndoCapture *capture) {
  if (!capture) return 1;
  // Aborting throws away the whole capture whatever its nesting, and the document forgets it as
  // its open group, so a later VLM_EndUndoGroup finds none. The records are released, not taken
  // back: changes already made to the document stay.
  if (capture->document && capture->document->opengroup == capture) capture->document->opengroup = nullptr;
  VLM_FreeUndo(capture);
  return 1;
}

void VLM_FreeUndo(UndoCapture *capture) {
  if (!capture) return;
  // Every record is called with UNDO_RELEASE, which frees what the payload owns without changing
  // the document. This goes from the oldest to the newest, the opposite way from takeBack.
  while (void *record = TV_RemoveNodeTail(capture->records)) {
    recordFunction(record)(record, UNDO_RELEASE, nullptr);
    TV_FreeNode(record);
  }
  TV_FreeList(capture->records);
  TV_FreeString(capture->name);
  TV_FreeNode(capture);
}

// An open group lies on neither list and stays open through this.
void VLM_ClearUndo(Document *document) {
  if (!document) return;
  releaseSteps(document->undolist, document->undocount);
  releaseSteps(document->redolist, document->redocount);
}

int32_t VLM_DoUndo(UndoCapture *capture, UndoCapture *redo) {
  if (!capture) return 1;
  // The capture is used up either way. Records that were not reached after a failure are released
  // with it.
  const int32_t answer = takeBack(capture, redo);
  VLM_FreeUndo(capture);
  return answer;
}

// Unlike VLM_BeginUndoCapture this never joins an open group, because the inverses of an undo must
// become a step of their own on the redo list.
UndoCapture *VLM_BeginRedoCapture(Document *document, const char *name) { return newCapture(document, name); }

int32_t VLM_EndRedoCapture(UndoCapture *capture) {
  if (!capture) return 1;
  if (!capture->document) {
    VLM_FreeUndo(capture);
    return 1;
  }
  storeRedoStep(capture);
  return 1;
}

int32_t VLM_AbortRedoCapture(UndoCapture *capture) {
  VLM_FreeUndo(capture);
  return 1;
}

int32_t VLM_BeginUndoGroup(Document *document, const char *name) {
  if (!document) return 0;
  UndoCapture *group = VLM_BeginUndoCapture(document, name);
  if (!group) return 0;
  // For a group inside a group this stores the same pointer again, as the begin above returned the
  // open group with one more level.
  document->opengroup = group;
  return 1;
}

int32_t VLM_EndUndoGroup(Document *document) {
  if (!document || !document->opengroup) return 0;
  // Ending an inner group answers 0 just as having no open group does; 1 means that the step was
  // closed for good.
  return closeLevel(document->opengroup) ? 1 : 0;
}

// ---------------------------------------------------------- object edits

UndoCapture *VLM_BeginObjectEdit(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return nullptr;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_EDITOBJECT));
  if (!capture) return nullptr;
  // The first record of an edit is the last to be taken back, so it damages the object once its
  // old state is in place again.
  if (!addDamageRecord(capture, document, VLM_OBListFromOBHandle(object), 0)) {
    VLM_AbortUndoCapture(capture);
    return nullptr;
  }
  VLM_RefreshSelectionHandles(document);
  // Damage before the change marks the area the object is about to leave; VLM_EndObjectEdit marks
  // the area it has come to. Dropping either would leave that area without a redraw.
  VLM_DamageObject(object);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return capture;
}

// A late record that fails does not undo the edit: the step is stored as
// it is, so that undo still reaches the changes, and the answer is 0.
int32_t VLM_EndObjectEdit(Object *object, UndoCapture *capture) {
  Document *document = VLM_ParentDOC(object);
  if (!document || !capture) return 0;
  recomputeBounds(object);
  VLM_FixObjectLocation(document->currenttoppage, object, capture);
  VLM_DamageObject(object);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  VLM_RefreshSelectionHandles(document);
  VLM_PageChanged(VLM_ParentPG(object));
  List *edited = VLM_OBListFromOBHandle(object);
  const bool recorded = edited && addDamageRecord(capture, document, edited, 0);
  // Page range changes are recorded into the same step, so this has to happen before the capture
  // is closed on the next line, after which it may be freed.
  VLM_UpdatePageRange(document, capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshEdited;
  return recorded ? 1 : 0;
}

// Only the records are dropped. Values already written into the object are not put back.
int32_t VLM_AbortObjectEdit(Object *, UndoCapture *capture) { return VLM_AbortUndoCapture(capture); }

int32_t VLM_ObjectDamageUndoCapture(UndoCapture *capture, Document *document, List *list, int32_t word) {
  // The record takes a clone, so the caller keeps and frees its own list, in contrast to
  // addDamageRecord, which takes over the list it is given.
  List *copy = VLM_CloneOBList(list);
  return copy && addDamageRecord(capture, document, copy, word) ? 1 : 0;
}

int32_t VLM_ObjectDamage2UndoCapture(UndoCapture *capture, Document *document, List *list) {
  return VLM_ObjectDamageUndoCapture(capture, document, list, 0);
}

// Without a damage list the selection stands in for it. Both copies must succeed before a record
// is made, so a step never holds a selection without its damage. It belongs before the changes of
// the step, and VLM_EndObjectUndoCapture after them.
int32_t VLM_BeginObjectUndoCapture(UndoCapture *capture, Document *document, List *damage) {
  if (!capture || !document) return 0;
  List *selection = VLM_CloneOBList(document->selection);
  List *copy = damageCopy(document, damage);
  if (!selection || !copy) {
    VLM_FreeOBList(selection);
    VLM_FreeOBList(copy);
    return 0;
  }
  return addSelectionRecord(capture, undo_selectionbefore, document, selection, copy) ? 1 : 0;
}

int32_t VLM_EndObjectUndoCapture(UndoCapture *capture, Document *document, List *damage) {
  if (!capture || !document) return 0;
  List *copy = damageCopy(document, damage);
  return copy && addSelectionRecord(capture, undo_selectionafter, document, nullptr, copy) ? 1 : 0;
}

// -------------------------------------------------------------- commands

int32_t Cbegin_undogroup(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  return document ? VLM_BeginUndoGroup(document, keywordValue(count, words, "NAME")) : 0;
}

int32_t Cend_undogroup(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  return document ? VLM_EndUndoGroup(document) : 0;
}

// A step whose record fails is not lost: what was taken back so far is
// stored as the redo step, which gives it back, and the answer is 0.
int32_t undo_action(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!document->undocount) return SetError(vlmApp, ERR_NOTHINGTOUNDO, 0, ERRSTR_NOTHINGTOUNDO);
  // The step leaves the list before its records run, and the count drops with it, so whatever a
  // record does meets a list and a count that agree.
  auto *step = static_cast<UndoCapture *>(TV_RemoveNodeHead(document->undolist));
  --document->undocount;
  VLM_RefreshSelectionHandles(document);
  // If no redo capture can be made the undo still goes on, with a null inverse; the records then
  // do their work and the step cannot be redone.
  UndoCapture *redo = VLM_BeginRedoCapture(document, step->name);
  const int32_t answer = takeBack(step, redo);
  VLM_FreeUndo(step);
  // A complete undo is stored even when it recorded nothing. A failed one is stored only if
  // something was taken back: answer 0 with an empty capture leaves nothing to redo.
  if (redo && (answer == 1 || !isEmpty(redo)))
    storeRedoStep(redo);
  else
    VLM_FreeUndo(redo);
  gd->pagepaletterebuild = 1;
  afterUndoOrRedo(document, REFRESH_UNDONE);
  return answer == 1 ? 1 : 0;
}

// A redo whose record fails keeps what it redid: the step (or the open
// group it joined) stays for undo, and the answer is 0.
int32_t redo_action(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!document->redocount) return SetError(vlmApp, ERR_NOTHINGTOREDO, 0, ERRSTR_NOTHINGTOREDO);
  // The step is only looked at until a capture for it exists, so when that fails the redo list is
  // unchanged and the command can be repeated.
  auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->redolist));
  UndoCapture *capture = VLM_BeginUndoCapture(document, step->name);
  if (!capture) return 0;
  TV_RemoveNode(step);
  --document->redocount;
  VLM_RefreshSelectionHandles(document);
  const int32_t answer = takeBack(step, capture);
  VLM_FreeUndo(step);
  // The level is closed by hand, not with closeLevel, which would release the remaining redo
  // steps. A nesting above 0 means the redo joined an open group: its records stay there and the
  // group is stored when it ends.
  if (capture->nesting > 0)
    --capture->nesting;
  else if (answer == 1 || !isEmpty(capture))
    storeUndoStep(capture);
  else
    VLM_FreeUndo(capture);
  afterUndoOrRedo(document, REFRESH_REDONE);
  return answer == 1 ? 1 : 0;
}

int32_t get_undo(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!document->undocount) return SetError(vlmApp, ERR_NOTHINGTOUNDO, 0, ERRSTR_NOTHINGTOUNDO);
  const auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->undolist));
  return TV_SetCmdResultStr(vlmApp, step->name ? step->name : "");
}

int32_t get_redo(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!document->redocount) return SetError(vlmApp, ERR_NOTHINGTOREDO, 0, ERRSTR_NOTHINGTOREDO);
  const auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->redolist));
  return TV_SetCmdResultStr(vlmApp, step->name ? step->name : "");
}

// =================================================== links in parents

namespace {

struct LinkRecord {
  // The insert records made by captureundo_insertobject leave the parent and the previous object
  // null, as undoing an insertion reads both from the linked object itself. A removal record fills
  // them, because they are lost once the object is unlinked.
  void *parent;
  Object *object;
  // The neighbour before the object, null when the object was first in the list.
  Object *previous;
};

struct FlagsRecord {
  Object *object;
  uint32_t flags;
};

int32_t undo_insertobject(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_removeobject(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_obflags(void *data, int32_t mode, UndoCapture *redo);

bool addLinkRecord(UndoCapture *capture, UndoFunc fn, const LinkRecord &payload) {
  auto *record = static_cast<LinkRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(LinkRecord)));
  if (!record) return false;
  *record = payload;
  return true;
}

// Has to be called while the object is still linked, since the parent and the neighbour are what
// put it back later.
LinkRecord removalOf(Object *object, Object *previous) { return {object->node.parent, object, previous}; }

// Undoing keeps to the change even when its inverse cannot be recorded:
// the redo step then lacks it.
int32_t undo_insertobject(void *data, int32_t mode, UndoCapture *redo) {
  // A link record owns neither the object nor the parent, so releasing it frees nothing.
  if (mode != UNDO_TAKEBACK) return 1;
  Object *object = static_cast<LinkRecord *>(data)->object;
  // The inverse is recorded before the object is unlinked, because it needs the neighbour the
  // object has now.
  if (redo) addLinkRecord(redo, undo_removeobject, removalOf(object, static_cast<Object *>(TV_PrevNode(object))));
  pages::notePageListEdit(object->node.parent, object);
  TV_RemoveNode(object);
  return 1;
}

int32_t undo_removeobject(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const LinkRecord &record = *static_cast<LinkRecord *>(data);
  List *list = nullptr;
  VLM_GetOBLink(record.parent, &list);
  if (redo) addLinkRecord(redo, undo_insertobject, record);
  pages::notePageListEdit(record.parent, record.object);
  // All later changes of the list have been taken back by now, so the recorded neighbour is again
  // the object's predecessor and the old stacking order returns exactly.
  TV_AddNodeAfter(list, record.previous, record.object);
  record.object->node.parent = record.parent;
  return 1;
}

int32_t undo_obflags(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const FlagsRecord &record = *static_cast<FlagsRecord *>(data);
  // Here VLM_SetOBFlags writes the flags the object already has and is called only for its record
  // of them; the saved flags are put in on the next line, whether or not that record could be
  // made.
  if (redo) VLM_SetOBFlags(record.object, record.object->flags, redo);
  record.object->flags = record.flags;
  return 1;
}

enum class Place { Head, Tail, Before, After };

// The containers an object holds at its deepest, itself included; every
// link below it was checked, so the walk stays within the limit.
int32_t heightOf(Object *object) {
  // An ordinary object counts 0, an empty group 1, and a group that holds a group 2.
  if (!isContainerKind(object->kind)) return 0;
  int32_t deepest = 0;
  for (void *node = TV_FirstNode(reinterpret_cast<ContainerObject *>(object)->objects); node; node = TV_NextNode(node))
    deepest = std::max(deepest, heightOf(static_cast<Object *>(node)));
  return deepest + 1;
}

// Containers pass every event on to their members, so how deep they nest
// is how deep events recurse: a link that would nest them deeper is
// refused, whatever a file asks for.
bool nestsTooDeep(void *parent, Object *object) {
  // Adds the containers above the new link to those below it. A parent group lying on a page
  // counts 1 and an object that is a group holding a group counts 2, so 3 is compared with the
  // limit; reaching the limit exactly is allowed. The object may be null here, as addObject tests
  // it only afterwards.
  return nestingDepth(parent) + (object ? heightOf(object) : 0) > kDeepestNesting;
}

int32_t addObject(void *parent, Object *sibling, Object *object, UndoCapture *capture, Place place) {
  List *list = nullptr;
  VLM_GetOBLink(parent, &list);
  // Depth is tested before anything is recorded, so a refused link leaves neither a record nor a
  // change. This is also the one refusal that reports an invalid parameter; the others answer a
  // plain 0.
  if (list && nestsTooDeep(parent, object)) return invalidParameter();
  // The record is made before the list changes. Where it fails the object is not linked, so the
  // list never holds a change that undo does not know.
  if (!list || !object || !captureundo_insertobject(object, capture)) return 0;
  pages::notePageListEdit(parent, object);
  switch (place) {
    case Place::Head: TV_AddNodeHead(list, object); break;
    case Place::Tail: TV_AddNodeTail(list, object); break;
    case Place::Before: TV_AddNodeBefore(list, sibling, object); break;
    case Place::After: TV_AddNodeAfter(list, sibling, object); break;
  }
  object->node.parent = parent;
  return 1;
}

}  // namespace

// Answers null in list for a parent that cannot hold objects. A document or chapter answers its
// pasteboard and an article the objects anchored in it; a node of type object has a list only when
// its kind is a container.
void VLM_GetOBLink(void *parent, List **list) {
  if (!list) return;
  *list = nullptr;
  auto *node = static_cast<TreeNode *>(parent);
  if (!node) return;
  switch (node->nodetype) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: *list = reinterpret_cast<LayoutElement *>(node)->pasteboard; break;
    case NODETYPE_MPG: *list = reinterpret_cast<MPG *>(node)->objects; break;
    case NODETYPE_SPREAD: *list = reinterpret_cast<Spread *>(node)->objects; break;
    case NODETYPE_PAGE: *list = reinterpret_cast<Page *>(node)->objects; break;
    case NODETYPE_ARTICLE: *list = reinterpret_cast<Article *>(node)->anchored; break;
    case NODETYPE_OBJECT:
      // The kind must be tested before the cast: the record of any other kind has no objects field
      // to read.
      if (isContainerKind(reinterpret_cast<Object *>(node)->kind))
        *list = reinterpret_cast<ContainerObject *>(node)->objects;
      break;
    default: break;
  }
}

void VLM_GetParentOBLink(Object *object, void **parent, List **list) {
  void *owner = object ? object->node.parent : nullptr;
  if (parent) *parent = owner;
  VLM_GetOBLink(owner, list);
}

Object *VLM_GetChildOB(void *node) {
  List *list = nullptr;
  VLM_GetOBLink(node, &list);
  return static_cast<Object *>(TV_FirstNode(list));
}

void *VLM_GetChildPG(void *node) {
  auto *tree = static_cast<TreeNode *>(node);
  if (!tree) return nullptr;
  switch (tree->nodetype) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: return TV_FirstNode(reinterpret_cast<LayoutElement *>(tree)->pages);
    case NODETYPE_SPREAD: return TV_FirstNode(reinterpret_cast<Spread *>(tree)->pages);
    default: return nullptr;
  }
}

int32_t VLM_AddOBHead(void *parent, Object *object, UndoCapture *capture) {
  return addObject(parent, nullptr, object, capture, Place::Head);
}

int32_t VLM_AddOBTail(void *parent, Object *object, UndoCapture *capture) {
  return addObject(parent, nullptr, object, capture, Place::Tail);
}

int32_t VLM_AddOBBefore(void *parent, Object *sibling, Object *object, UndoCapture *capture) {
  return addObject(parent, sibling, object, capture, Place::Before);
}

int32_t VLM_AddOBAfter(void *parent, Object *sibling, Object *object, UndoCapture *capture) {
  return addObject(parent, sibling, object, capture, Place::After);
}

int32_t captureundo_insertobject(Object *object, UndoCapture *capture) {
  // Without a capture there is nothing to record and the answer is success, so callers need no
  // test of their own.
  return !capture || addLinkRecord(capture, undo_insertobject, {nullptr, object, nullptr}) ? 1 : 0;
}

int32_t VLM_RemoveObject(Object *object, UndoCapture *capture) {
  if (!object || !captureundo_removeobject(object, capture)) return 0;
  pages::notePageListEdit(object->node.parent, object);
  TV_RemoveNode(object);
  return 1;
}

int32_t captureundo_removeobject(Object *object, UndoCapture *capture) {
  if (!capture) return 1;
  // Must be called before the object is unlinked, as it reads the parent and the neighbour from
  // the object.
  return addLinkRecord(capture, undo_removeobject, removalOf(object, static_cast<Object *>(TV_PrevNode(object)))) ? 1
                                                                                                                  : 0;
}

// The record comes first: without it nothing is unlinked.
Object *VLM_RemoveOBHead(void *parent, UndoCapture *capture) {
  List *list = nullptr;
  VLM_GetOBLink(parent, &list);
  auto *object = static_cast<Object *>(TV_FirstNode(list));
  if (!object) return nullptr;
  // The head has no neighbour before it, so null is recorded as the previous object.
  if (capture && !addLinkRecord(capture, undo_removeobject, removalOf(object, nullptr))) return nullptr;
  pages::notePageListEdit(parent, object);
  TV_RemoveNode(object);
  return object;
}

// Replaces the whole flag word, so a caller who wants to change one bit passes the current flags
// with that bit changed. When the record cannot be made the flags stay as they are.
int32_t VLM_SetOBFlags(Object *object, uint32_t flags, UndoCapture *capture) {
  if (!object) return 0;
  if (capture) {
    auto *record = static_cast<FlagsRecord *>(VLM_AddToUndoCapture(capture, undo_obflags, sizeof(FlagsRecord)));
    if (!record) return 0;
    *record = {object, object->flags};
  }
  object->flags = flags;
  return 1;
}

// An object whose removal cannot be recorded stays where it is, undeleted:
// a record keeping it as deleted while it is still linked would free it
// under the document.
int32_t VLM_DeleteOBListObjects(Document *document, List *list, UndoCapture *capture) {
  // The objects are copied out first because the loop below takes each one out of the selection,
  // and the list handed in may be that selection.
  std::vector<Object *> objects;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor))
    objects.push_back(object);
  VLM_DamageOBList(list);
  VLM_BeginObjectSelection(document);
  for (Object *object : objects) {
    VLM_RemoveObjectFromSelection(object);
    VLM_DamageContainers(object, kOnlyWhenWrapping);
    // The page and the containers are told while the object is still linked, when its way up the
    // parents is intact.
    VLM_PageChanged(object);
    if (!VLM_RemoveObject(object, capture)) continue;
    // The removal is recorded before anything the deletion records, so undo brings the object back
    // to life first and then links it again. Without a capture the event gets a null one.
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  VLM_EndObjectSelection(document);
  VLM_ClearTextSelection(document);
  VLM_UpdatePageRange(document, capture);
  return 1;
}

// ================================================================ boxes

namespace {

constexpr COORD kEmptyLow = INT32_MAX;
// Only the high sides tell the two empty boxes apart: INT32_MIN + 1 for one and INT32_MIN for the
// other. A test for an empty box has to compare with the value of its own sort.
constexpr COORD kEmptyHighC = INT32_MIN + 1;
constexpr COORD kEmptyHighL = INT32_MIN;

}  // namespace

// An empty box is turned inside out so that the first point added becomes the box: for x = 5,
// min(INT32_MAX, 5) and max(INT32_MIN + 1, 5) both give 5. No flag for an empty box is needed.
void VLM_ClearCBBox(CBBox *box) { *box = {kEmptyLow, kEmptyLow, kEmptyHighC, kEmptyHighC}; }

void VLM_ClearLBBox(CBBox *box) { *box = {kEmptyLow, kEmptyLow, kEmptyHighL, kEmptyHighL}; }

void VLM_AddCPointCBBox(CBBox *box, COORD x, COORD y) {
  box->left = std::min(box->left, x);
  box->top = std::min(box->top, y);
  box->right = std::max(box->right, x);
  box->bottom = std::max(box->bottom, y);
}

void VLM_AddLPointLBBox(CBBox *box, COORD x, COORD y) { VLM_AddCPointCBBox(box, x, y); }

// Adding an empty box changes nothing, since its sides lose every comparison. {0, 0, 10, 10} with
// {5, -3, 20, 8} gives {0, -3, 20, 10}.
CBBox *VLM_AddCBBoxCBBox(CBBox *box, const CBBox *other) {
  box->left = std::min(box->left, other->left);
  box->top = std::min(box->top, other->top);
  box->right = std::max(box->right, other->right);
  box->bottom = std::max(box->bottom, other->bottom);
  return box;
}

void VLM_AddLBBoxLBBox(CBBox *box, const CBBox *other) { VLM_AddCBBoxCBBox(box, other); }

void VLM_AddLBBoxCBBox(CBBox *box, const CBBox *other) { VLM_AddCBBoxCBBox(box, other); }

// Boxes that do not meet give a box turned inside out, not a cleared one: {0, 0, 10, 10} with {20,
// 0, 30, 10} gives {20, 0, 10, 10}. Callers have to check left against right and top against
// bottom.
void VLM_AndCBBoxCBBox(CBBox *box, const CBBox *other) {
  box->left = std::max(box->left, other->left);
  box->top = std::max(box->top, other->top);
  box->right = std::min(box->right, other->right);
  box->bottom = std::min(box->bottom, other->bottom);
}

// --------------------------------------------------------------- clamps

namespace {

constexpr int32_t kSignedWord = 32767;
constexpr int32_t kUnsignedWord = 65535;
constexpr int32_t kLeastEm = 100;
// At this scale an inch is 6350 × 288 = 1,828,800 units.
constexpr COORD kLeastDistance = 6350;  // 1/288 inch
constexpr int32_t kLeastScale = 10;
constexpr int32_t kMostScale = 30000;

}  // namespace

// The range is even on both sides, so -40000 becomes -32767 and not -32768, and the result can be
// negated without leaving 16 bits.
int16_t BOUND_EMS(int32_t value) { return static_cast<int16_t>(std::clamp(value, -kSignedWord, kSignedWord)); }
uint16_t BOUND_UEMS(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, kUnsignedWord)); }
uint16_t BOUND_UEMS_INC(int32_t value) { return static_cast<uint16_t>(std::clamp(value, kLeastEm, kUnsignedWord)); }
uint16_t BOUND_SLUINT16(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, kUnsignedWord)); }
// The forms ending in INC have a least value above zero: 1 here, 100 for ems and 6350 for
// distances. The plain unsigned forms let 0 through.
uint16_t BOUND_SLUINT16_INC(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 1, kUnsignedWord)); }
COORD BOUND_UCOORD(COORD value) { return std::max<COORD>(value, 0); }
COORD BOUND_UCOORD_INC(COORD value) { return std::max<COORD>(value, kLeastDistance); }
// Both limits fit 16 signed bits, so the cast loses nothing: 40000 becomes 30000 and -5 becomes
// 10.
int16_t BOUND_VSCALE(int32_t value) { return static_cast<int16_t>(std::clamp(value, kLeastScale, kMostScale)); }

// --------------------------------------------------------- parent walks

namespace {

void *parentOf(void *node) { return static_cast<TreeNode *>(node)->parent; }

bool isPageLike(const void *node) {
  const uint16_t type = typeOf(node);
  // Rests on the order of the node type numbers: every type up to and including the page counts,
  // so a new type numbered below it would stop these walks as well.
  return type <= NODETYPE_PAGE || type == NODETYPE_ARTICLE;
}

bool isPageLevel(const void *node) {
  const uint16_t type = typeOf(node);
  return type == NODETYPE_MPG || type == NODETYPE_SPREAD || type == NODETYPE_PAGE;
}

// Tests the node itself before its parents, so a node that already fits is its own answer. Null
// comes back for a null start or when the parents run out.
template <class Test>
void *walkUp(void *node, Test test) {
  while (node && !test(node)) node = parentOf(node);
  return node;
}

bool contains(const CBBox &rect, COORD x, COORD y) {
  // The right and bottom edges are outside. With pages from 0 to 100 and from 100 to 200, x = 100
  // lies on the second page only, so a point never belongs to two pages that share an edge.
  return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

}  // namespace

Document *VLM_ParentDOC(void *node) {
  return static_cast<Document *>(walkUp(node, [](void *n) { return typeOf(n) == NODETYPE_DOCUMENT; }));
}

LayoutElement *VLM_ParentLE(void *node) {
  return static_cast<LayoutElement *>(
      walkUp(node, [](void *n) { return typeOf(n) == NODETYPE_DOCUMENT || typeOf(n) == NODETYPE_CHAPTER; }));
}

void *VLM_ParentPG(void *node) { return walkUp(node, isPageLike); }

void *VLM_TopParentPG(void *node) {
  void *top = VLM_ParentPG(node);
  // Climbs from a page to the page-level node that holds it, such as its spread. An answer that is
  // not of page level, such as an article, is returned without climbing.
  if (!top || !isPageLevel(top)) return top;
  while (parentOf(top) && isPageLevel(parentOf(top))) top = parentOf(top);
  return top;
}

void *VLM_TrueParentPG(void *node) {
  bool centred = false;
  COORD x = 0, y = 0;
  while (node && !isPageLike(node)) {
    // Only the first object met counts, so for a member of a group its own centre decides and not
    // that of the group. The stored displaybox is taken as it is, so a caller has to make sure it
    // is fresh.
    if (!centred && typeOf(node) == NODETYPE_OBJECT) {
      const CBBox &box = static_cast<Object *>(node)->displaybox;
      // The sum is made in 64 bits, since two sides near 2,000,000,000 would overflow 32. The
      // shift rounds down also for negative sums: -3 gives -2.
      x = static_cast<COORD>((int64_t(box.left) + box.right) >> 1);
      y = static_cast<COORD>((int64_t(box.top) + box.bottom) >> 1);
      centred = true;
    }
    node = parentOf(node);
  }
  // Only a spread needs the search by position. Another page-like node is the answer itself, and
  // so is a spread reached without passing an object.
  if (!node || typeOf(node) != NODETYPE_SPREAD || !centred) return node;
  auto *spread = static_cast<Spread *>(node);
  for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
    if (contains(static_cast<Page *>(page)->rect, x, y)) return page;
  // An object whose centre lies beside all the pages of the spread is counted to the first one; a
  // spread without pages answers itself.
  void *first = TV_FirstNode(spread->pages);
  return first ? first : spread;
}

void *CurrentTopPGHandle(void *node) {
  // Answers null for a node of any document other than the one in the current window, since the
  // window's top page says nothing about it.
  if (!CurDWindow || !node || VLM_ParentDOC(node) != CurDWindow->document) return nullptr;
  return CurDWindow->toppage;
}

// =========================================================== node lists

namespace {

struct HNodeRecord {
  // Which fields are filled depends on the function. Removal records hold the parent, the list and
  // the node, and undo_removehnode the neighbour before it as well. Records of nodes added at an
  // end hold only the list; those added before or after another node hold the list and the node.
  void *parent;
  List *list;
  void *node;
  void *previous;
};

int32_t undo_removehnode(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_removehnodehead(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_removehnodetail(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_addhnodehead(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_addhnodetail(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_addhnodebefore(void *data, int32_t mode, UndoCapture *redo);
int32_t undo_addhnodeafter(void *data, int32_t mode, UndoCapture *redo);

// No capture records nothing and succeeds.
bool record(UndoCapture *capture, UndoFunc fn, const HNodeRecord &payload) {
  if (!capture) return true;
  auto *saved = static_cast<HNodeRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(HNodeRecord)));
  if (!saved) return false;
  *saved = payload;
  return true;
}

void setParent(void *node, void *parent) { static_cast<TreeNode *>(node)->parent = parent; }

// The head and tail records work by position: undo runs in the reverse
// order of the changes, so the node they stand for is at that end again.
int32_t undo_removehnode(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const HNodeRecord &saved = *static_cast<HNodeRecord *>(data);
  // The inverse needs only the list and the node: undoAddedNode reads the parent and the neighbour
  // from the linked node when it runs. Its failure is not looked at, so the change is still taken
  // back.
  record(redo, undo_addhnodeafter, {nullptr, saved.list, saved.node, nullptr});
  pages::notePageListEdit(saved.parent, saved.node);
  TV_AddNodeAfter(saved.list, saved.previous, saved.node);
  setParent(saved.node, saved.parent);
  return 1;
}

int32_t undo_removehnodehead(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const HNodeRecord &saved = *static_cast<HNodeRecord *>(data);
  record(redo, undo_addhnodehead, {nullptr, saved.list, nullptr, nullptr});
  pages::notePageListEdit(saved.parent, saved.node);
  TV_AddNodeHead(saved.list, saved.node);
  setParent(saved.node, saved.parent);
  return 1;
}

int32_t undo_removehnodetail(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const HNodeRecord &saved = *static_cast<HNodeRecord *>(data);
  record(redo, undo_addhnodetail, {nullptr, saved.list, nullptr, nullptr});
  pages::notePageListEdit(saved.parent, saved.node);
  TV_AddNodeTail(saved.list, saved.node);
  setParent(saved.node, saved.parent);
  return 1;
}

int32_t undo_addhnodehead(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  List *list = static_cast<HNodeRecord *>(data)->list;
  void *node = TV_RemoveNodeHead(list);
  // The node is already off the list here, and its parent is still read from it: unlinking leaves
  // that field as it was. An emptied list gives no node, and then nothing is recorded.
  if (node) record(redo, undo_removehnodehead, {parentOf(node), list, node, nullptr});
  if (node) pages::notePageListEdit(parentOf(node), node);
  return 1;
}

int32_t undo_addhnodetail(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  List *list = static_cast<HNodeRecord *>(data)->list;
  void *node = TV_RemoveNodeTail(list);
  if (node) record(redo, undo_removehnodetail, {parentOf(node), list, node, nullptr});
  if (node) pages::notePageListEdit(parentOf(node), node);
  return 1;
}

int32_t undoAddedNode(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const HNodeRecord &saved = *static_cast<HNodeRecord *>(data);
  if (!saved.node) return 1;
  // Serves nodes added before and after a sibling alike, because the inverse notes the actual
  // neighbour in front. The neighbour must be read before the node is unlinked.
  record(redo, undo_removehnode, {parentOf(saved.node), saved.list, saved.node, TV_PrevNode(saved.node)});
  pages::notePageListEdit(parentOf(saved.node), saved.node);
  TV_RemoveNode(saved.node);
  return 1;
}

int32_t undo_addhnodebefore(void *data, int32_t mode, UndoCapture *redo) { return undoAddedNode(data, mode, redo); }
int32_t undo_addhnodeafter(void *data, int32_t mode, UndoCapture *redo) { return undoAddedNode(data, mode, redo); }

}  // namespace

// The caller names both the list and the parent, and they are not checked against each other; the
// parent is only stored in the node. Unlike addObject this applies no nesting limit. If the record
// fails, the list is unchanged.
int32_t VLM_AddHNodeHead(void *parent, List *list, void *node, UndoCapture *capture) {
  if (!list || !node || !record(capture, undo_addhnodehead, {nullptr, list, nullptr, nullptr})) return 0;
  pages::notePageListEdit(parent, node);
  TV_AddNodeHead(list, node);
  setParent(node, parent);
  return 1;
}

int32_t VLM_AddHNodeTail(void *parent, List *list, void *node, UndoCapture *capture) {
  if (!list || !node || !record(capture, undo_addhnodetail, {nullptr, list, nullptr, nullptr})) return 0;
  pages::notePageListEdit(parent, node);
  TV_AddNodeTail(list, node);
  setParent(node, parent);
  return 1;
}

// Answers the parent, not the node, when the link was made.
void *VLM_AddHNodeBefore(void *parent, List *list, void *before, void *node, UndoCapture *capture) {
  if (!list || !node || !record(capture, undo_addhnodebefore, {nullptr, list, node, nullptr})) return nullptr;
  pages::notePageListEdit(parent, node);
  TV_AddNodeBefore(list, before, node);
  setParent(node, parent);
  return parent;
}

void *VLM_AddHNodeAfter(void *parent, List *list, void *after, void *node, UndoCapture *capture) {
  if (!list || !node || !record(capture, undo_addhnodeafter, {nullptr, list, node, nullptr})) return nullptr;
  pages::notePageListEdit(parent, node);
  TV_AddNodeAfter(list, after, node);
  setParent(node, parent);
  return parent;
}

// Removing nothing counts as success. The list is needed only for the record; the node is unlinked
// by itself.
int32_t VLM_RemoveHNode(List *list, void *node, UndoCapture *capture) {
  if (!node) return 1;
  if (!record(capture, undo_removehnode, {parentOf(node), list, node, TV_PrevNode(node)})) return 0;
  pages::notePageListEdit(parentOf(node), node);
  TV_RemoveNode(node);
  return 1;
}

void *VLM_RemoveHNodeHead(List *list, UndoCapture *capture) {
  void *node = TV_FirstNode(list);
  // Null means either an empty list or a record that could not be made, and in both cases the list
  // is unchanged.
  if (!node || !record(capture, undo_removehnodehead, {parentOf(node), list, node, nullptr})) return nullptr;
  pages::notePageListEdit(parentOf(node), node);
  TV_RemoveNode(node);
  return node;
}

void *VLM_RemoveHNodeTail(List *list, UndoCapture *capture) {
  void *node = TV_LastNode(list);
  if (!node || !record(capture, undo_removehnodetail, {parentOf(node), list, node, nullptr})) return nullptr;
  pages::notePageListEdit(parentOf(node), node);
  TV_RemoveNode(node);
  return node;
}

// Counts the node itself and the objects directly above it: a group inside a group on a page gives
// 2, the page 0. The count ends at the first node that is not an object, so for an object anchored
// in an article it starts anew there.
int32_t talvenor::vlm::nestingDepth(void *node) {
  int32_t depth = 0;
  for (auto *n = static_cast<TreeNode *>(node); n && n->nodetype == NODETYPE_OBJECT;
       n = static_cast<TreeNode *>(n->parent))
    ++depth;
  return depth;
}

// VLM_GetOBLink and heightOf read the records of these kinds as ContainerObject, so a kind may be
// listed only if its record begins with that layout. A container kind missing here would count as
// height 0 and have no list for its members.
bool talvenor::vlm::isContainerKind(int16_t kind) {
  switch (kind) {
    case KIND_DRAWING:
    case KIND_GROUP:
    case KIND_COMPOUND:
    case KIND_EPS:
    case KIND_TEXTOBJ:
    case KIND_TABLE: return true;
    default: return false;
  }
}
