// Object lists and the selection; and, until the object geometry is built,
// its damage, handles, transforms and coordinate text.
#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

// The entries of an OBList by object identity: an open-addressed table of
// {object, entry} slots, kept at most seven eighths full of live and
// removed slots, so that membership, insertion and removal take constant
// time on average and a change never moves the other entries.
struct OBIndex {
  // Probing starts at the key's home slot and walks on by one until the key or a free slot turns
  // up. An empty table has to answer first: shift is still 64 then, and shifting a 64-bit value by
  // 64 bits is undefined.
  OBEntry *find(uintptr_t key) const {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == key) return slots[i].entry;
      // A free slot proves the key absent, while a removed one is walked past. The loop ends
      // because insert keeps at least one slot in eight free.
      if (slots[i].key == kFree) return nullptr;
    }
  }

  // false when an entry of the key is there already.
  bool insert(uintptr_t key, OBEntry *entry) {
    // Growing comes before probing, so that the loop below is sure to meet a free slot. With 16
    // slots, a 14th used slot gives 112 > 112 and still fits; a 15th gives 120 > 112 and grows
    // first. A table with no slots gives 8 > 0 and gets its first ones here.
    if ((used + 1) * 8 > slots.size() * 7) grow();
    size_t place = SIZE_MAX;
    size_t i = home(key);
    for (;; i = next(i)) {
      if (slots[i].key == key) return false;
      if (slots[i].key == kFree) break;
      // The first removed slot is noted but not taken yet: the same key may still stand further
      // along the chain, and taking the slot at once would enter it twice.
      if (slots[i].key == kRemoved && place == SIZE_MAX) place = i;
    }
    if (place == SIZE_MAX) {
      // Only a slot that was free raises `used`; a reused removed slot was counted when it was
      // first filled.
      place = i;
      ++used;
    }
    slots[place] = {key, entry};
    ++count;
    return true;
  }

  // Takes the key out and hands back its entry, which stays linked in its list; unlinking and
  // freeing it are the caller's work. NULL means the key was not there.
  OBEntry *erase(uintptr_t key) {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == kFree) return nullptr;
      if (slots[i].key != key) continue;
      OBEntry *entry = slots[i].entry;
      // The slot is marked removed, not free, because other keys may have been placed beyond it
      // while it was taken. A free slot here would cut their chain, and find would miss them.
      slots[i] = {kRemoved, nullptr};
      // Once no live slot is left, no chain needs the removed marks any more, so the table is
      // wiped and `used` falls back to 0.
      if (--count == 0) clear();
      return entry;
    }
  }

  // The slots are emptied but their number stays, so `shift` remains right and a list that is
  // filled again need not grow from the start.
  void clear() {
    std::fill(slots.begin(), slots.end(), Slot{kFree, nullptr});
    used = count = 0;
  }

 private:
  struct Slot {
    uintptr_t key;
    OBEntry *entry;
  };
  // No object lives at these addresses.
  static constexpr uintptr_t kFree = 0;
  static constexpr uintptr_t kRemoved = 1;
  static constexpr size_t kFirstSize = 16;

  // The high bits of the key times the golden ratio spread neighbouring
  // addresses over the whole table.
  size_t home(uintptr_t key) const {
    // The shift leaves just as many high bits as a slot number has: with 16 slots shift is 60,
    // which leaves four bits and so a number from 0 to 15.
    return static_cast<size_t>((uint64_t(key) * UINT64_C(0x9E3779B97F4A7C15)) >> shift);
  }
  // The mask wraps the last slot round to the first, which works only for a power of two: with 16
  // slots, 15 + 1 = 16, and 16 & 15 = 0.
  size_t next(size_t i) const { return (i + 1) & (slots.size() - 1); }

  // Twice the size when the live entries fill more than half of it, else
  // the same size without the removed slots.
  void grow() {
    // With 16 slots, four live entries give 8 >= 8 and the table doubles to 32; three give 6 and
    // it is rebuilt at 16. An empty table comes out at kFirstSize. The new slots are allocated
    // before anything changes, so a failed allocation leaves the table as it was.
    std::vector<Slot> old(std::max(kFirstSize, count * 2 >= slots.size() / 2 ? slots.size() * 2 : slots.size()),
                          Slot{kFree, nullptr});
    old.swap(slots);
    // The shift has to follow the new size before anything is inserted, since home depends on it:
    // 16 slots have four trailing zero bits, so 64 - 4 = 60.
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    used = count = 0;
    // Each live key is placed afresh, because its home slot depends on the size; insert counts
    // `used` and `count` up again from 0. The live keys fill less than half of the new table, so
    // these inserts cannot call for another growth.
    for (const Slot &slot : old)
      if (slot.key > kRemoved) insert(slot.key, slot.entry);
  }

  std::vector<Slot> slots;  // a power of two of them
  unsigned shift = 64;      // 64 less the bits of a slot's number
  size_t used = 0;          // live and removed slots
  size_t count = 0;         // live slots
};

namespace {

// Tool modes that show the selection's handles and its rotation point.
bool showsRotationPoint(int32_t mode) {
  return mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO;
}

// The same number serves as the key in OBIndex and as the entry node's user data, so a list can be
// searched either way.
uintptr_t keyOf(const Object *object) { return reinterpret_cast<uintptr_t>(object); }

// NULL for a list without a record, which VLM_CreateOBList did not make. The functions below then
// fall back to walking the nodes instead of asking the index.
OBListData *dataOf(List *list) { return list ? reinterpret_cast<OBListData *>(list->userdata) : nullptr; }

void freeParts(OBEntry *entry) {
  if (!entry->parts) return;
  TV_FreeList(entry->parts);
  // Cleared because the entry may live on, in selectNamedPart or among the spare entries, and
  // appendPart makes a new list only when this is NULL.
  entry->parts = nullptr;
}

// Commands make and drop entries by the thousand: entries that left their
// lists are kept for the next ones, up to a bound, rather than freed and
// made again.
constexpr size_t kSpareEntries = 1 << 17;
// These are bare pointers that the vector does not free by itself; freeSpareEntries has to do it.
std::vector<OBEntry *> spareEntries;

OBEntry *newEntry(Object *object) {
  const TagItem user[] = {{NODEATTR_UserData, reinterpret_cast<uintptr_t>(object)}, {TAG_END, 0}};
  OBEntry *entry = nullptr;
  if (!spareEntries.empty()) {
    entry = spareEntries.back();
    spareEntries.pop_back();
    // A spare entry still carries the user data of its former object. Without this, a search by
    // user data would find it under the wrong object.
    TV_SetNodeAttrA(entry, user);
  } else {
    entry = static_cast<OBEntry *>(TV_CreateNodeA(vlmApp, sizeof(OBEntry), user));
  }
  // Both fields are set for new and reused entries alike, so an entry starts without parts.
  if (entry) *entry = {object, nullptr};
  return entry;
}

// Entries are unlinked before freeEntry gets them, since it may keep them for another list. The
// list's count and index are not touched here: VLM_ClearOBList resets them, and VLM_FreeOBList
// drops them with the list.
void freeEntries(List *list) {
  while (auto *entry = static_cast<OBEntry *>(TV_RemoveNodeHead(list))) freeEntry(entry);
}

// Two parts are the same when their contents agree, whichever nodes hold them. This is what keeps
// a part from being added twice to one entry.
bool samePart(const OBPart &a, const OBPart &b) {
  return a.kind == b.kind && a.value == b.value && a.cell[0] == b.cell[0] && a.cell[1] == b.cell[1];
}

// A range test, so it relies on the part kinds being numbered without a gap from OBPART_POINT to
// OBPART_RELATED.
bool knownPart(const OBPart &part) { return part.kind >= OBPART_POINT && part.kind <= OBPART_RELATED; }

OBPart *findPart(OBEntry *entry, const OBPart &part) {
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node))
    if (samePart(*static_cast<OBPart *>(node), part)) return static_cast<OBPart *>(node);
  return nullptr;
}

// Adds without looking for an equal part; VLM_AddPartToOBList does that check first. The parts
// list is made with the first part, so entries without parts carry none.
OBPart *appendPart(OBEntry *entry, const OBPart &part) {
  if (!entry->parts && !(entry->parts = TV_CreateList(vlmApp, TAG_END))) return nullptr;
  auto *copy = static_cast<OBPart *>(TV_CreateNode(vlmApp, sizeof(OBPart), TAG_END));
  if (!copy) return nullptr;
  *copy = part;
  TV_AddNodeTail(entry->parts, copy);
  return copy;
}

// ------------------------------------------------------------ sorting

// Places of objects in their parents' lists, numbered once per sort.
class Stacking {
 public:
  // Numbers the whole object list of each parent that occurs among the entries, so a comparison
  // during the sort costs two lookups instead of a walk through the siblings.
  explicit Stacking(const std::vector<OBEntry *> &entries) {
    for (const OBEntry *entry : entries) {
      void *parent = entry->object->node.parent;
      // emplace reports false for a parent met before, whose list is numbered already.
      if (!numbered_.emplace(parent, true).second) continue;
      List *list = nullptr;
      VLM_GetOBLink(parent, &list);
      size_t place = 0;
      for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) places_[node] = place++;
    }
  }
  size_t place(const Object *object) const {
    const auto found = places_.find(object);
    // An object missing from its parent's list gets place 0 and so ties with the first one; the
    // stable sort then leaves such entries in the order they had.
    return found == places_.end() ? 0 : found->second;
  }

 private:
  std::unordered_map<const void *, bool> numbered_;
  std::unordered_map<const void *, size_t> places_;
};

// Sorting by the parent's address groups the objects of one parent together. The order between
// different parents is consistent within a sort but carries no meaning of its own.
uintptr_t parentKey(const OBEntry *entry) { return reinterpret_cast<uintptr_t>(entry->object->node.parent); }

void sortEntries(std::vector<OBEntry *> &entries, int16_t order) {
  if (order == OBORDER_DEPTH || order == OBORDER_REVERSEDEPTH) {
    const Stacking stacking(entries);
    const bool reverse = order == OBORDER_REVERSEDEPTH;
    std::stable_sort(entries.begin(), entries.end(), [&](const OBEntry *a, const OBEntry *b) {
      // Parents are compared first, because places count within one parent's list and say nothing
      // across two of them. The reverse order turns both comparisons round.
      if (parentKey(a) != parentKey(b)) return reverse ? parentKey(a) > parentKey(b) : parentKey(a) < parentKey(b);
      const size_t pa = stacking.place(a->object), pb = stacking.place(b->object);
      return reverse ? pa > pb : pa < pb;
    });
    return;
  }
  // Whatever is not one of the depth orders or horizontal is sorted as vertical; VLM_SortOBList
  // turns away values outside the range beforehand.
  const bool horizontal = order == OBORDER_HORIZONTAL;
  std::stable_sort(entries.begin(), entries.end(), [horizontal](const OBEntry *a, const OBEntry *b) {
    const CBBox &x = a->object->displaybox, &y = b->object->displaybox;
    // The second coordinate settles ties: by horizontal order, boxes at (10, 50) and (10, 20) come
    // out with the one at top 20 first.
    return horizontal ? std::tie(x.left, x.top) < std::tie(y.left, y.top)
                      : std::tie(x.top, x.left) < std::tie(y.top, y.left);
  });
}

// ------------------------------------------------------ windows and pages

DWindow *windowOf(Document *document) { return CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr; }

bool isPasteboard(const void *top) {
  // A missing top counts as the pasteboard. selectionPageOf passes over such objects that way,
  // while windowShows and VLM_ObjectOnSpread test for NULL before they ask.
  const uint16_t type = top ? static_cast<const TreeNode *>(top)->nodetype : NODETYPE_DOCUMENT;
  return type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER;
}

// Whether the window shows the object: on its page or spread; on the
// pasteboard of its layout element; always, when it belongs to a master
// page.
bool windowShows(const DWindow *window, Object *object) {
  if (!window) return false;
  void *top = VLM_TopParentPG(object);
  if (!top) return false;
  const uint16_t type = static_cast<TreeNode *>(top)->nodetype;
  if (type == NODETYPE_MPG || type == NODETYPE_MASTERPAGE) return true;
  // For a pasteboard object `top` is the layout element itself, so it is compared with the element
  // that holds the window's current page.
  if (isPasteboard(top)) return window->currentpage && VLM_ParentLE(window->currentpage) == top;
  return top == window->toppage || top == window->currentpage;
}

// The first object off the pasteboard settles the page, as addToSelection keeps such objects to
// one page or spread. NULL means the selection is empty or lies wholly on the pasteboard.
void *selectionPageOf(List *selection) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    void *top = VLM_TopParentPG(object);
    if (!isPasteboard(top)) return top;
  }
  return nullptr;
}

// ------------------------------------------------------------ targets

List *failTargets(List *list, uint32_t code, const char *message) {
  // Takes over the list and frees it; NULL is fine here, so callers that fail before they have a
  // list use the same way out.
  VLM_FreeOBList(list);
  return static_cast<List *>(SetErrorLP(vlmApp, code, 0, message));
}

bool isZeroId(const char *word) {
  // An empty word is not a zero id. "0" and "000" are; "010" is not, because the loop stops at the
  // 1.
  if (!*word) return false;
  while (*word == '0') ++word;
  return !*word;
}

// The objects of an OBJECTIDLIST: n, then n ids; ids of 0 are passed over,
// and every other id must name an object of the first one's document.
List *idListTargets(Document **document, int32_t count, char **words, int32_t at, uint32_t minimum) {
  const int32_t n = TV_AtoI(words[at + 1]);
  // Words left after the count itself. With six words and the keyword at 1, n stands at 2 and the
  // ids at 3 to 5: 6 - 1 - 2 = 3. A larger n is refused below, which keeps the loop from reading
  // past the words.
  const int32_t following = count - at - 2;
  if (n < 0 || static_cast<uint32_t>(n) < minimum || n > following)
    return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
  List *list = VLM_CreateOBList();
  if (!list) return nullptr;
  Document *owner = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const char *word = words[at + 2 + i];
    if (isZeroId(word)) continue;
    Object *object = objectOfId(word);
    if (!object || (owner && VLM_ParentDOC(object) != owner)) return failTargets(list, ERR_NOOBJECT, ERRSTR_NOOBJECT);
    if (!owner) owner = VLM_ParentDOC(object);
    // An id given twice is added once: the second call returns NULL, and that is no error here.
    VLM_AddObjectToOBList(list, object);
  }
  // Reached with nothing in the list when all ids were 0, or when n was 0 and the minimum allowed
  // it; a command is not given an empty target list.
  if (!VLM_OBListCount(list)) return failTargets(list, ERR_NOSELECTION, ERRSTR_NOSELECTION);
  *document = owner;
  return list;
}

// POINTINDEX or CELLINDEX make the part a lone target works on.
void selectNamedPart(List *list, int32_t count, char **words) {
  // With several targets the keywords are passed over without an error, since a point or cell
  // index would not say which object it belongs to. If both keywords are given, POINTINDEX wins.
  if (VLM_OBListCount(list) != 1) return;
  OBPart part{};
  if (const char *index = keywordValue(count, words, "POINTINDEX")) {
    part.kind = OBPART_POINT;
    part.value = TV_AtoI(index);
  } else if (hasKeyword(count, words, "CELLINDEX", 2)) {
    const int32_t at = TV_FindArg(count, words, "CELLINDEX");
    part.kind = OBPART_CELL;
    part.cell[0] = static_cast<uint16_t>(TV_AtoI(words[at + 1]));
    part.cell[1] = static_cast<uint16_t>(TV_AtoI(words[at + 2]));
  } else {
    return;
  }
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  // Parts that came along from the selection are dropped, so that the named part is the entry's
  // only one.
  freeParts(entry);
  if (!appendPart(entry, part)) return;
  VLM_ObjectEvent(entry->object, OBJEVENT_SELECTPART, OBJTAG_Data, entry, OBJTAG_Mode, 0, TAG_END);
}

// Answers of the question about locked targets.
constexpr int32_t kLockCancel = 0;
// Any answer other than cancel and unlock lets the command go on with the locks left in place.
constexpr int32_t kLockUnlock = 2;
// Lies outside the two answers named above, so a stored answer can be told from none.
constexpr int16_t kNoAnswer = -1;

bool anyLocked(List *list) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor))
    if (object->flags & OBFLAG_LOCKED) return true;
  return false;
}

// Asks once whether locked targets may change; under a lock capture the
// first answer stands for the rest. false: leave them alone.
bool settleLocks(Document *document, List *list, int16_t lockmode) {
  // With lock mode 0, or when no target is locked, nothing is asked and a stored answer is not
  // looked at.
  if (!lockmode || !anyLocked(list)) return true;
  int32_t answer = document->lockanswer;
  // Outside a lock capture the question comes up on every call. Within one it comes up only while
  // no answer is stored, and the answer is kept just below for the calls that follow.
  if (!document->lockquestions || answer == kNoAnswer) {
    const ProgramStringId buttons = lockmode == LOCKMODE_DELETE ? STR_LOCKBUTTONSDELETE : STR_LOCKBUTTONS;
    DWindow *window = windowOf(document);
    answer = TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, 2, programText(STR_LOCKQUESTION),
                                programText(buttons), nullptr);
    if (document->lockquestions) document->lockanswer = static_cast<int16_t>(answer);
  }
  if (answer == kLockCancel) return false;
  if (answer == kLockUnlock) {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
      object->flags &= ~OBFLAG_LOCKED;
      VLM_PageChanged(object);
    }
  }
  return true;
}

// Where a change of the selection happens: its document, the record of
// its list and the window that shows it, if any.
struct SelectionPlace {
  Document *document;
  OBListData *data;
  // NULL unless the current window shows this document; windowShows answers false then, so the
  // selection changes without any handle work.
  DWindow *window;
};

// Adds the object, whose page-level parent is `top`, to the selection.
void addToSelection(const SelectionPlace &place, Object *object, void *top) {
  OBListData &data = *place.data;
  if (!isPasteboard(top)) {
    if (data.selectionpage && data.selectionpage != top) {
      // The handles are refreshed while the list still holds the old objects; after the clearing,
      // nothing would tell which ones they were.
      VLM_RefreshSelectionHandles(place.document);
      VLM_ClearSelection(place.document);
    }
    // Set again even after the clearing, because VLM_ClearSelection leaves this field alone.
    // Pasteboard objects skip the whole branch, so they can join a selection on any page.
    data.selectionpage = top;
  }
  OBEntry *entry = VLM_AddObjectToOBList(place.document->selection, object);
  // The entry is NULL when the object was selected already. Calling the xor function again for it
  // would undo the first call instead of repeating it.
  if (entry && windowShows(place.window, object)) {
    data.changed = 1;
    xorObjectHandles(place.window, object, entry);
  }
}

void addChildren(const SelectionPlace &place, List *objects, void *top) {
  for (void *object = TV_FirstNode(objects); object; object = TV_NextNode(object))
    addToSelection(place, static_cast<Object *>(object), top);
}

void selectAll(const SelectionPlace &place, void *page, void *node) {
  const uint16_t type = static_cast<TreeNode *>(node)->nodetype;
  List *pages = nullptr;
  if (type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER) pages = static_cast<LayoutElement *>(node)->pages;
  if (type == NODETYPE_SPREAD) pages = static_cast<Spread *>(node)->pages;
  // Goes down from a document or chapter to its pages or spreads, and from a spread to its pages,
  // before it takes the node's own objects. `page` is handed down unchanged for the test below.
  for (void *child = TV_FirstNode(pages); child; child = TV_NextNode(child)) selectAll(place, page, child);
  List *objects = nullptr;
  VLM_GetOBLink(node, &objects);
  // The page-level parent is looked up once, from the first object, and holds for the others
  // because they share a list.
  if (Object *first = static_cast<Object *>(TV_FirstNode(objects))) addChildren(place, objects, VLM_TopParentPG(first));
  // The pasteboard is added only at the node that is `page` itself, not once for every node
  // visited on the way.
  if (node != page) return;
  LayoutElement *element = VLM_ParentLE(page);
  if (element) addChildren(place, element->pasteboard, element);
}

}  // namespace

// An entry that cannot be kept (no room to note it) is freed.
void talvenor::vlm::freeEntry(OBEntry *entry) {
  // The entry must be out of its list by now, since it may be handed out again by newEntry. Its
  // parts are freed in any case; only the bare entry is kept.
  if (!entry) return;
  freeParts(entry);
  if (spareEntries.size() < kSpareEntries) {
    try {
      spareEntries.push_back(entry);
      return;
    } catch (const std::bad_alloc &) {
    }
  }
  TV_FreeNode(entry);
}

void talvenor::vlm::freeSpareEntries() {
  for (OBEntry *entry : spareEntries) TV_FreeNode(entry);
  // The swap with an empty vector gives back the vector's own memory too, which clear() would
  // keep. Entries freed later can still be collected afterwards.
  std::vector<OBEntry *>().swap(spareEntries);
}

// ================================================================= lists

List *VLM_CreateOBList(void) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  auto data = std::make_unique<OBListData>();
  data->index = std::make_unique<OBIndex>().release();
  // From here on the list owns its record, and the record its index; VLM_FreeOBList takes both
  // back through dataOf.
  list->userdata = reinterpret_cast<uintptr_t>(data.release());
  return list;
}

int32_t VLM_FreeOBList(List *list) {
  if (!list) return 1;
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    // Each temporary deletes what it is given at the end of its statement. The index has to go
    // first, as its pointer is read from the record that the next line deletes.
    std::unique_ptr<OBIndex>{data->index};
    std::unique_ptr<OBListData>{data};
  }
  TV_FreeList(list);
  return 1;
}

int32_t VLM_ClearOBList(List *list) {
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    data->count = 0;
    // The index still points at the entries just freed, so it must be emptied along with them.
    // Otherwise find would return entries that are spare or belong to another list.
    data->index->clear();
  }
  return 1;
}

int32_t VLM_ClearSelection(Document *document) { return document ? VLM_ClearOBList(document->selection) : 1; }

List *VLM_OBListFromOBHandle(Object *object) {
  List *list = VLM_CreateOBList();
  if (list && !VLM_AddObjectToOBList(list, object)) {
    VLM_FreeOBList(list);
    return nullptr;
  }
  return list;
}

// Appends the object and returns its entry. NULL covers an object that is in the list already as
// well as a failure, so callers such as VLM_CloneOBList cannot tell the two apart.
OBEntry *VLM_AddObjectToOBList(List *list, Object *object) {
  if (!list || !object) return nullptr;
  OBListData *data = dataOf(list);
  if (!data && TV_FindNodeUserData(list, keyOf(object), nullptr)) return nullptr;
  OBEntry *entry = newEntry(object);
  if (!entry) return nullptr;
  if (data) {
    // The insertion is also the test for duplicates, so one probe does both jobs; a refused entry
    // goes back to the spare ones.
    if (!data->index->insert(keyOf(object), entry)) {
      freeEntry(entry);
      return nullptr;
    }
    ++data->count;
  }
  TV_AddNodeTail(list, entry);
  return entry;
}

OBEntry *VLM_FindObjectInOBList(List *list, Object *object) {
  if (!list || !object) return nullptr;
  if (OBListData *data = dataOf(list)) return data->index->find(keyOf(object));
  return static_cast<OBEntry *>(TV_FindNodeUserData(list, keyOf(object), nullptr));
}

// Unlinks the entry and hands it to the caller, parts included. VLM_RemoveObjectFromSelection
// still reads those parts before it frees the entry.
OBEntry *VLM_RemoveObjectFromOBList(List *list, Object *object) {
  if (!list || !object) return nullptr;
  OBListData *data = dataOf(list);
  OBEntry *entry = data ? data->index->erase(keyOf(object))
                        : static_cast<OBEntry *>(TV_FindNodeUserData(list, keyOf(object), nullptr));
  if (!entry) return nullptr;
  if (data) --data->count;
  TV_RemoveNode(entry);
  return entry;
}

// Puts another object into an existing entry, which keeps its place in the list and its parts.
// That lets a caller replace objects while it walks the list with that entry as cursor. The new
// object must not be in the list under another entry: insert would refuse it, and the index would
// go on naming that other entry.
int32_t VLM_ReplaceObjectInOBList(List *list, OBEntry *entry, Object *object) {
  if (!entry || !object) return 0;
  if (OBListData *data = dataOf(list)) {
    data->index->erase(keyOf(entry->object));
    data->index->insert(keyOf(object), entry);
  }
  // The object is held in three places, the index, the entry and the node's user data, and all
  // three must change together.
  entry->object = object;
  TV_SetNodeAttr(entry, NODEATTR_UserData, keyOf(object), TAG_END);
  return 0;
}

uint32_t VLM_OBListCount(List *list) {
  if (OBListData *data = dataOf(list)) return data->count;
  return static_cast<uint32_t>(TV_CountNodes(list));
}

// Copies entries and known parts into a list of its own, so the clone may be changed or freed
// without touching the source's entries. A part's value is copied as it is: a related part in the
// clone names the same object.
List *VLM_CloneOBList(List *list) {
  if (!list) return nullptr;
  List *clone = VLM_CreateOBList();
  if (!clone) return nullptr;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
    OBEntry *copy = VLM_AddObjectToOBList(clone, object);
    if (!copy) continue;
    // `cursor` is the source entry of the object just added, so its parts are the ones to copy.
    // Parts of unknown kinds are left out, while a known part that cannot be made gives up the
    // whole clone.
    for (void *part = TV_FirstNode(cursor->parts); part; part = TV_NextNode(part))
      if (knownPart(*static_cast<OBPart *>(part)) && !appendPart(copy, *static_cast<OBPart *>(part))) {
        VLM_FreeOBList(clone);
        return nullptr;
      }
  }
  return clone;
}

void VLM_SortOBList(List *list, int16_t order) {
  // An order outside the range leaves the list as it stands, which is no error.
  if (!list || order < OBORDER_DEPTH || order > OBORDER_VERTICAL) return;
  std::vector<OBEntry *> entries;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) entries.push_back(static_cast<OBEntry *>(node));
  sortEntries(entries, order);
  for (OBEntry *entry : entries) {
    // Moving each entry to the tail in sorted order leaves the whole list sorted: A B C with the
    // wanted order C A B goes through A B C, then B C A, to C A B. The index needs no change,
    // since it maps objects to entries and not to positions.
    TV_RemoveNode(entry);
    TV_AddNodeTail(list, entry);
  }
}

// Starts a walk that VLM_NextObject goes on with. The cursor holds the entry of the object
// returned, which gives callers its parts as well.
Object *VLM_FirstObject(List *list, OBEntry **cursor) {
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  if (cursor) *cursor = entry;
  return entry ? entry->object : nullptr;
}

Object *VLM_NextObject(OBEntry **cursor) {
  // A walk that has ended stays ended: the cursor is NULL then, and further calls return NULL.
  // During a walk the current entry must stay linked, since the next one is found from it.
  if (!cursor || !*cursor) return nullptr;
  *cursor = static_cast<OBEntry *>(TV_NextNode(*cursor));
  return *cursor ? (*cursor)->object : nullptr;
}

OBPart *VLM_AddPartToOBList(List *list, Object *object, const OBPart *part) {
  if (!part || !knownPart(*part)) return nullptr;
  OBEntry *entry = VLM_FindObjectInOBList(list, object);
  // An object not yet in the list is added along with its part, and it stays there even if the
  // part then cannot be made.
  if (!entry) entry = VLM_AddObjectToOBList(list, object);
  if (!entry || findPart(entry, *part)) return nullptr;
  return appendPart(entry, *part);
}

// Returns the unlinked part, which now belongs to the caller; VLM_RemovePartFromSelection frees it
// with TV_FreeNode.
OBPart *VLM_RemovePartFromOBList(List *list, Object *object, const OBPart *part) {
  OBPart *found = VLM_PartInOBList(list, object, part);
  if (found) TV_RemoveNode(found);
  return found;
}

OBPart *VLM_PartInOBList(List *list, Object *object, const OBPart *part) {
  return part ? findPart(VLM_FindObjectInOBList(list, object), *part) : nullptr;
}

OBPart *VLM_FirstPart(OBEntry *entry, uint16_t kind) {
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node))
    if (static_cast<OBPart *>(node)->kind == kind) return static_cast<OBPart *>(node);
  return nullptr;
}

OBPart *VLM_NextPart(OBPart *part) {
  if (!part) return nullptr;
  // The search goes on from the given part for its own kind, so VLM_FirstPart and then repeated
  // calls here visit the parts of one kind in list order.
  for (void *node = TV_NextNode(part); node; node = TV_NextNode(node))
    if (static_cast<OBPart *>(node)->kind == part->kind) return static_cast<OBPart *>(node);
  return nullptr;
}

namespace {

int32_t listBox(List *list, CBBox *box, uint32_t event) {
  // The box is cleared once and the same one is then handed to each object in turn. For an empty
  // list it stays as cleared and the count is 0.
  VLM_ClearCBBox(box);
  int32_t count = 0;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor), ++count) {
    TM2D *map = VLM_CreateObjectParentTM2D(object);
    VLM_ObjectEvent(object, event, OBJTAG_Box, box, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
  }
  return count;
}

}  // namespace

int32_t VLM_OBListCoordBBox(List *list, CBBox *box) { return listBox(list, box, OBJEVENT_COORDBBOX); }

int32_t VLM_OBListDisplayBBox(List *list, CBBox *box) { return listBox(list, box, OBJEVENT_DISPLAYBBOX); }

// The point is the common centre when all objects share one, else the middle of their coordinate
// box. The result is 1 only when the centre is shared and each object has OBFLAG_FIXEDCENTER; an
// empty list gives the point 0, 0 and the result 0.
int32_t VLM_OBListRotatePoint(List *list, COORD point[2]) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(list, &cursor);
  point[0] = point[1] = 0;
  if (!first) return 0;
  point[0] = first->centerx;
  point[1] = first->centery;
  bool fixed = true;
  for (Object *object = first; object; object = VLM_NextObject(&cursor)) {
    if (object->centerx != point[0] || object->centery != point[1]) {
      CBBox box;
      VLM_OBListCoordBBox(list, &box);
      // Added up in 64 bits, as the sum of two coordinates may not fit a COORD. The shift rounds
      // down: -3 and 0 give -2.
      point[0] = static_cast<COORD>((int64_t(box.left) + box.right) >> 1);
      point[1] = static_cast<COORD>((int64_t(box.top) + box.bottom) >> 1);
      return 0;
    }
    fixed = fixed && (object->flags & OBFLAG_FIXEDCENTER);
  }
  return fixed ? 1 : 0;
}

void VLM_OBListRotation(List *list, int32_t *rotation, int32_t *slant, int32_t *twist) {
  constexpr int32_t kMixed = -1;
  bool first = true;
  int32_t r = 0, s = 0, t = 0;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
    const int32_t a1 = object->angle1, a2 = object->angle2;
    // Splits an angle pair into the smaller angle and what one exceeds the other by. Angles 30 and
    // 45 give rotation 30, slant 0, twist 15; angles 45 and 30 give rotation 30, slant 15, twist
    // 0.
    const int32_t own[3] = {std::min(a1, a2), a1 >= a2 ? a1 - a2 : 0, a1 < a2 ? a2 - a1 : 0};
    if (first) {
      r = own[0], s = own[1], t = own[2];
      first = false;
      continue;
    }
    // The three values are compared separately, so objects may agree in rotation and still be
    // mixed in slant. A value once mixed stays so: a later object either differs from -1 and sets
    // it again, or equals it.
    if (r != own[0]) r = kMixed;
    if (s != own[1]) s = kMixed;
    if (t != own[2]) t = kMixed;
  }
  if (rotation) *rotation = r;
  if (slant) *slant = s;
  if (twist) *twist = t;
}

int32_t VLM_ObjectOnSpread(void *page, Object *object) {
  void *top = VLM_TopParentPG(object);
  // The NULL test has to come before isPasteboard, which would take a missing top for the
  // pasteboard.
  if (!top || !page) return 0;
  if (static_cast<TreeNode *>(top)->nodetype == NODETYPE_MASTERPAGE) return 1;
  if (isPasteboard(top)) return VLM_ParentLE(page) == top ? 1 : 0;
  return top == page ? 1 : 0;
}

// ============================================================= selection

int32_t VLM_BeginObjectSelection(Document *document) {
  // Notes the state before a change of the selection: its page, and the rotation point where the
  // tool shows one. VLM_EndObjectSelection works from these notes, so the two calls belong around
  // the change.
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  data->selectionpage = selectionPageOf(document->selection);
  data->changed = data->pointshown = 0;
  data->pointx = data->pointy = 0;
  const DWindow *window = windowOf(document);
  if (window && showsRotationPoint(window->toolmode)) {
    COORD point[2];
    data->pointshown = static_cast<uint16_t>(VLM_OBListRotatePoint(document->selection, point));
    data->pointx = point[0];
    data->pointy = point[1];
    // The rotate tool shows the point even when the objects' centres are not fixed; the
    // coordinates are the ones found just above.
    if (window->toolmode == TOOL_ROTATE) data->pointshown = 1;
  }
  return 1;
}

int32_t VLM_EndObjectSelection(Document *document) {
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  DWindow *window = windowOf(document);
  if (!data || !window || !data->changed || !showsRotationPoint(window->toolmode)) return 1;
  COORD point[2];
  // The call must stand before the tool test: it fills `point`, and with the tests swapped the
  // rotate tool would skip it and leave the coordinates unset.
  const bool shown = VLM_OBListRotatePoint(document->selection, point) || window->toolmode == TOOL_ROTATE;
  // The old point needs the coordinates saved at the beginning, since the changed selection no
  // longer yields them; the new point follows with its own.
  if (data->pointshown) xorRotationPoint(window, data->pointx, data->pointy);
  if (shown) xorRotationPoint(window, point[0], point[1]);
  return 1;
}

// The selection keeps to one page (or spread) at a time, besides the
// pasteboard: an object of another page starts a new selection.
int32_t VLM_AddObjectToSelection(Object *object) {
  Document *document = VLM_ParentDOC(object);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (data) addToSelection({document, data, windowOf(document)}, object, VLM_TopParentPG(object));
  return 1;
}

int32_t VLM_RemoveObjectFromSelection(Object *object) {
  Document *document = VLM_ParentDOC(object);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  OBEntry *entry = VLM_RemoveObjectFromOBList(document->selection, object);
  if (!entry) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) {
    data->changed = 1;
    // The entry is out of the list but not freed yet, because the handles of the object and of
    // each of its parts are still worked out from it.
    xorObjectHandles(window, object, entry);
    for (void *part = TV_FirstNode(entry->parts); part; part = TV_NextNode(part))
      xorPartHandle(window, object, static_cast<OBPart *>(part));
  }
  freeEntry(entry);
  return 1;
}

int32_t VLM_AddPartToSelection(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document || !document->selection || !part) return 1;
  // NULL also stands for a part that was selected already, and its handle must not be passed to
  // the xor function a second time.
  if (!VLM_AddPartToOBList(document->selection, object, part)) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) xorPartHandle(window, object, part);
  return 1;
}

int32_t VLM_RemovePartFromSelection(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document || !document->selection) return 1;
  OBPart *removed = VLM_RemovePartFromOBList(document->selection, object, part);
  if (!removed) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) xorPartHandle(window, object, removed);
  // The part was only unlinked above and is used by the handle call, so it is freed last.
  TV_FreeNode(removed);
  return 1;
}

int32_t VLM_SelectObject(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return 1;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  // Called after the clearing, so it notes an empty selection and no page. The object added next
  // therefore cannot set off the change of page in addToSelection.
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  VLM_EndObjectSelection(document);
  return 1;
}

int32_t VLM_SelectPart(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return 1;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  // The cleared selection does not hold the object, so adding the part brings the object in with
  // it.
  return VLM_AddPartToSelection(object, part);
}

int32_t VLM_SelectAllObjects(void *page, void *node) {
  Document *document = VLM_ParentDOC(node);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  VLM_BeginObjectSelection(document);
  // The selection is not cleared first: objects selected before stay, unless one from another page
  // replaces them, and those found again are passed over.
  selectAll({document, data, windowOf(document)}, page, node);
  VLM_EndObjectSelection(document);
  return 1;
}

List *VLM_CloneSelection(Document *document, int16_t order) {
  if (!document) return nullptr;
  // Sorts the document's own selection, not just the copy, so the order lasts beyond this call.
  VLM_SortOBList(document->selection, order);
  return VLM_CloneOBList(document->selection);
}

// Finds a command's targets: the object of OBJECTID, else those of OBJECTIDLIST, else the
// document's selection. The order and the maximum apply to the selection only, and a maximum of 0
// sets no limit. The caller owns the list returned, which is separate from the selection, so a
// command may clear the selection while it works through its targets.
List *VLM_CloneModifiableSelection(Document **documentOut, int32_t count, char **words, int16_t lockmode, int16_t order,
                                   uint32_t minimum, uint32_t maximum) {
  Document *document = nullptr;
  List *list = nullptr;
  if (const char *id = keywordValue(count, words, "OBJECTID")) {
    // OBJECTID names a single object, so it cannot meet a minimum above one.
    if (minimum > 1) return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
    Object *object = objectOfId(id);
    if (!object) return failTargets(nullptr, ERR_NOOBJECT, ERRSTR_NOOBJECT);
    document = VLM_ParentDOC(object);
    list = VLM_OBListFromOBHandle(object);
  } else if (const int32_t at = TV_FindArg(count, words, "OBJECTIDLIST"); at > 0 && at + 1 < count) {
    list = idListTargets(&document, count, words, at, minimum);
  } else {
    document = VLM_GetDocument(count, words);
    if (!document) return nullptr;
    const uint32_t selected = VLM_OBListCount(document->selection);
    if (selected < minimum || (maximum && selected > maximum))
      return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
    list = VLM_CloneSelection(document, order);
  }
  if (!list) return nullptr;
  selectNamedPart(list, count, words);
  if (!settleLocks(document, list, lockmode)) return failTargets(list, ERR_OBJECTLOCKED, ERRSTR_OBJECTLOCKED);
  // Written on success only; a caller that gets no list finds its own variable unchanged.
  if (documentOut) *documentOut = document;
  return list;
}

namespace {

// Either edge of a capture forgets the answer given inside the last one.
int32_t setLockCapture(int32_t count, char **words, bool capturing) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  document->lockquestions = capturing ? 1 : 0;
  // Clearing the answer at the beginning makes settleLocks ask once within the new capture;
  // clearing it at the end keeps that answer from reaching a later one.
  document->lockanswer = kNoAnswer;
  return 1;
}

}  // namespace

int32_t begin_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, true); }
int32_t end_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, false); }

// ======================================================= object geometry

// Windows are not damaged for changed objects yet; they redraw whole.
// STAND-IN: object geometry
int32_t VLM_DamageObject(Object *) { return 1; }

// STAND-IN: object geometry
int32_t VLM_DamageOBList(List *) { return 1; }

// Text frames around a changed object are not marked yet.
// STAND-IN: object geometry
void VLM_DamageContainers(Object *, int16_t) {}

// The selection's handles are not drawn on windows yet.
// STAND-IN: object geometry
void VLM_RefreshSelectionHandles(Document *) {}

// STAND-IN: object geometry
void talvenor::vlm::xorObjectHandles(DWindow *, Object *, OBEntry *) {}

// STAND-IN: object geometry
void talvenor::vlm::xorPartHandle(DWindow *, Object *, const OBPart *) {}

// STAND-IN: object geometry
void talvenor::vlm::xorRotationPoint(DWindow *, COORD, COORD) {}

// No container object turns its members yet, and page coordinates are
// the layout's: the maps are the identity.
// STAND-IN: object geometry
TM2D *VLM_CreateObjectParentPageTM2D(Object *) { return TV_CreateTM2D(vlmApp); }

// STAND-IN: object geometry
TM2D *VLM_CreateObjectParentTM2D(Object *) { return TV_CreateTM2D(vlmApp); }

namespace {

// A unit of 0 means that the axis has none of its own and follows the horizontal one.
uint16_t axisUnit(uint16_t unit) { return unit ? unit : gd->hunit; }

}  // namespace

// Coordinates are read and written in the measurement units as they are,
// without moving them between the spaces of objects, pages and rulers.
// STAND-IN: object geometry
COORD VLM_AtoHC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, gd->hunit, callback, data);
}

// STAND-IN: object geometry
COORD VLM_AtoVC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, axisUnit(gd->vunit), callback, data);
}

// STAND-IN: object geometry
COORD VLM_AtoObjectHC(Object *, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_AtoHC(text, callback, data);
}

// STAND-IN: object geometry
COORD VLM_AtoObjectVC(Object *, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_AtoVC(text, callback, data);
}

// Angles are read in degrees, as thousandths; the reverse-angle setting
// turns their sign.
// STAND-IN: object geometry
int32_t VLM_AtoAngle(const char *text) {
  // The scale of 1000 turns "12.5" into 12500, and the reversed setting then gives -12500.
  const int32_t angle = TV_AtoD(text, 1000, nullptr, nullptr);
  return gd->reverseangle ? -angle : angle;
}

// STAND-IN: object geometry
int32_t VLM_AddMacroArrayHCOORD(MacroArray *array, const char *name, COORD value) {
  return TV_AddMacroArrayCOORD(array, name, value, gd->hunit | TV_UNIT_NUMBERONLY);
}

// STAND-IN: object geometry
int32_t VLM_AddMacroArrayVCOORD(MacroArray *array, const char *name, COORD value) {
  // Uses the same unit that VLM_AtoVC reads with, so a vertical value handed to a macro can be
  // given back to a command.
  return TV_AddMacroArrayCOORD(array, name, value, axisUnit(gd->vunit) | TV_UNIT_NUMBERONLY);
}

// STAND-IN: object geometry
int32_t VLM_AddMacroArrayObjectHCOORD(MacroArray *array, const char *name, Object *, COORD value) {
  return VLM_AddMacroArrayHCOORD(array, name, value);
}

// STAND-IN: object geometry
int32_t VLM_AddMacroArrayObjectVCOORD(MacroArray *array, const char *name, Object *, COORD value) {
  return VLM_AddMacroArrayVCOORD(array, name, value);
}
