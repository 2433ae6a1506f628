// Object lists and the selection, and object geometry: the spaces of
// objects, pages and rulers, snapping, object offsets and maps, hit tests
// and marquees, damage and the selection handles on screen.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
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

// The entries of an OBList by object identity: an open-addressed table of
// {object, entry} slots, kept at most seven eighths full of live and
// removed slots, so that membership, insertion and removal take constant
// time on average and a change never moves the other entries.
struct OBIndex {
  // Probes from the key's home slot until it meets the key or a free slot. The empty table is
  // answered first, because with no slots the shift would still be 64 and the wrap mask
  // meaningless. The loop ends because insert keeps at least one slot in eight free.
  OBEntry *find(uintptr_t key) const {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == key) return slots[i].entry;
      if (slots[i].key == kFree) return nullptr;
    }
  }

  // false when an entry of the key is there already.
  bool insert(uintptr_t key, OBEntry *entry) {
    // Makes room before probing. With no slots, 8 > 0 builds the first table of 16; with 16 slots,
    // 14 used ones pass (14 * 8 = 112) and the 15th insertion grows it (15 * 8 = 120 > 112).
    if ((used + 1) * 8 > slots.size() * 7) grow();
    size_t place = SIZE_MAX;
    size_t i = home(key);
    for (;; i = next(i)) {
      if (slots[i].key == key) return false;
      if (slots[i].key == kFree) break;
      // The first removed slot is only noted. The probe must still run on to a free slot, since
      // the same key may sit further along and would otherwise be entered twice.
      if (slots[i].key == kRemoved && place == SIZE_MAX) place = i;
    }
    // Only a fresh slot raises the used count; a reused removed slot was counted in it already.
    if (place == SIZE_MAX) {
      place = i;
      ++used;
    }
    slots[place] = {key, entry};
    ++count;
    return true;
  }

  // Hands back the entry without freeing it; the caller still has to unlink it from its list.
  OBEntry *erase(uintptr_t key) {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == kFree) return nullptr;
      if (slots[i].key != key) continue;
      OBEntry *entry = slots[i].entry;
      // The slot is marked removed, not free: a free slot here would end the probes of keys that
      // were pushed past it, and find would miss them.
      slots[i] = {kRemoved, nullptr};
      // With the last live entry gone, nothing needs the removed marks any more, so the whole
      // table returns to free slots and probes are short again.
      if (--count == 0) clear();
      return entry;
    }
  }

  // Keeps the slots at their present size, so a list that is emptied and refilled does not have to
  // grow again.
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
  // This and kFree are the two smallest keys, which lets grow pick out live slots with one
  // comparison.
  static constexpr uintptr_t kRemoved = 1;
  static constexpr size_t kFirstSize = 16;

  // The high bits of the key times the golden ratio spread neighbouring
  // addresses over the whole table.
  size_t home(uintptr_t key) const {
    // Keeps the top bits of the 64-bit product: with 16 slots the shift is 60, leaving 4 bits, a
    // slot from 0 to 15. A shift of 64 would be undefined, so the table must have slots before
    // this is called.
    return static_cast<size_t>((uint64_t(key) * UINT64_C(0x9E3779B97F4A7C15)) >> shift);
  }
  // Steps to the following slot and wraps at the end; the mask works only because the size is a
  // power of two.
  size_t next(size_t i) const { return (i + 1) & (slots.size() - 1); }

  // Twice the size when the live entries fill more than half of it, else
  // the same size without the removed slots.
  void grow() {
    // In numbers, 16 slots with 4 or more live entries become 32, while with 3 or fewer they are
    // rebuilt at 16. The first call, with no slots, gives kFirstSize.
    std::vector<Slot> old(std::max(kFirstSize, count * 2 >= slots.size() / 2 ? slots.size() * 2 : slots.size()),
                          Slot{kFree, nullptr});
    // After the swap the member holds the new free slots and the local vector the old ones, which
    // are read below and released on return.
    old.swap(slots);
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    // The counts restart because insert counts each live entry again. Those calls cannot grow the
    // table in turn: at most seven eighths of the old size were live, which is under half of a
    // doubled table, and a table kept at its size had under a quarter live.
    used = count = 0;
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

uintptr_t keyOf(const Object *object) { return reinterpret_cast<uintptr_t>(object); }

// Gives nullptr for a list without a record. The functions below then search the nodes by their
// user data instead of using the index.
OBListData *dataOf(List *list) { return list ? reinterpret_cast<OBListData *>(list->userdata) : nullptr; }

// Clears the pointer after freeing, so that a second call on the same entry does nothing.
void freeParts(OBEntry *entry) {
  if (!entry->parts) return;
  TV_FreeList(entry->parts);
  entry->parts = nullptr;
}

// Commands make and drop entries by the thousand: entries that left their
// lists are kept for the next ones, up to a bound, rather than freed and
// made again.
constexpr size_t kSpareEntries = 1 << 17;
// Entries held here are in no list and own no parts: freeEntry drops their parts before it stores
// them.
std::vector<OBEntry *> spareEntries;

// The object's address is also set as the node's user data, because lists without an index are
// searched by it.
OBEntry *newEntry(Object *object) {
  const TagItem user[] = {{NODEATTR_UserData, reinterpret_cast<uintptr_t>(object)}, {TAG_END, 0}};
  OBEntry *entry = nullptr;
  if (!spareEntries.empty()) {
    entry = spareEntries.back();
    spareEntries.pop_back();
    // A spare still carries the user data of its former object, which a search by user data would
    // match, so it is replaced.
    TV_SetNodeAttrA(entry, user);
  } else {
    entry = static_cast<OBEntry *>(TV_CreateNodeA(vlmApp, sizeof(OBEntry), user));
  }
  // Resets both fields for new and reused entries alike; the parts list is made only when a first
  // part is appended.
  if (entry) *entry = {object, nullptr};
  return entry;
}

// Empties the list from its head. It leaves the list's record alone, so a caller that keeps the
// list must also reset the count and the index, which would still point at the freed entries.
void freeEntries(List *list) {
  while (auto *entry = static_cast<OBEntry *>(TV_RemoveNodeHead(list))) freeEntry(entry);
}

// Compares all four values whatever the kind, so fields that a kind does not use must hold the
// same value in both parts; selectNamedPart zeroes its part for that reason.
bool samePart(const OBPart &a, const OBPart &b) {
  return a.kind == b.kind && a.value == b.value && a.cell[0] == b.cell[0] && a.cell[1] == b.cell[1];
}

OBPart *findPart(OBEntry *entry, const OBPart &part) {
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node))
    if (samePart(*static_cast<OBPart *>(node), part)) return static_cast<OBPart *>(node);
  return nullptr;
}

// Copies the part into a node of its own at the end of the entry's parts. It does not look for
// duplicates, which is left to callers such as VLM_AddPartToOBList, and answers nullptr when the
// list or the node cannot be made.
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
  explicit Stacking(const std::vector<OBEntry *> &entries) {
    for (const OBEntry *entry : entries) {
      void *parent = entry->object->node.parent;
      // The insertion fails for a parent seen before, so each parent's list is walked once however
      // many of its objects are being sorted. Looking up places then costs constant time on
      // average inside the comparisons.
      if (!numbered_.emplace(parent, true).second) continue;
      List *list = nullptr;
      VLM_GetOBLink(parent, &list);
      size_t place = 0;
      for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) places_[node] = place++;
    }
  }
  // An object that its parent's list does not contain gets place 0, level with the list's first
  // object; the stable sort then leaves such ties in their former order.
  size_t place(const Object *object) const {
    const auto found = places_.find(object);
    return found == places_.end() ? 0 : found->second;
  }

 private:
  std::unordered_map<const void *, bool> numbered_;
  std::unordered_map<const void *, size_t> places_;
};

// Brings the entries of one parent together. The order between parents is that of their addresses,
// so it says nothing about where the pages lie.
uintptr_t parentKey(const OBEntry *entry) { return reinterpret_cast<uintptr_t>(entry->object->node.parent); }

void sortEntries(std::vector<OBEntry *> &entries, int16_t order) {
  if (order == OBORDER_DEPTH || order == OBORDER_REVERSEDEPTH) {
    const Stacking stacking(entries);
    const bool reverse = order == OBORDER_REVERSEDEPTH;
    // The parent decides first, because places count within one parent's list and mean nothing
    // across two. The reverse order turns both comparisons round, so the parents' groups are
    // reversed as well.
    std::stable_sort(entries.begin(), entries.end(), [&](const OBEntry *a, const OBEntry *b) {
      if (parentKey(a) != parentKey(b)) return reverse ? parentKey(a) > parentKey(b) : parentKey(a) < parentKey(b);
      const size_t pa = stacking.place(a->object), pb = stacking.place(b->object);
      return reverse ? pa > pb : pa < pb;
    });
    return;
  }
  // Any order other than the two depth orders and the horizontal one sorts vertically here;
  // VLM_SortOBList turns away values outside the range beforehand.
  const bool horizontal = order == OBORDER_HORIZONTAL;
  std::stable_sort(entries.begin(), entries.end(), [horizontal](const OBEntry *a, const OBEntry *b) {
    // Compares the display boxes as stored, without the offsets of their pages. Boxes with the
    // same first edge are ordered by the other: in a horizontal sort, left 10 and top 2 comes
    // before left 10 and top 5.
    const CBBox &x = a->object->displaybox, &y = b->object->displaybox;
    return horizontal ? std::tie(x.left, x.top) < std::tie(y.left, y.top)
                      : std::tie(x.top, x.left) < std::tie(y.top, y.left);
  });
}

// ------------------------------------------------------ windows and pages

DWindow *windowOf(Document *document) { return CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr; }

// A null top parent counts as pasteboard, since it is given the document's type. Callers that need
// a real node must test for null themselves, as windowShows does.
bool isPasteboard(const void *top) {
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
  if (isPasteboard(top)) return window->currentpage && VLM_ParentLE(window->currentpage) == top;
  return top == window->toppage || top == window->currentpage;
}

// Finds the page the selection is tied to: the top parent of the first object that is not on the
// pasteboard, or nullptr when the list is empty or holds pasteboard objects alone.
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
  // The list may be nullptr, when a caller fails before it has made one; freeing it here lets
  // callers report an error and leave in one step.
  VLM_FreeOBList(list);
  return static_cast<List *>(SetErrorLP(vlmApp, code, 0, message));
}

// True for "0" or "000", false for an empty word and for "01", where a character is left after the
// zeros.
bool isZeroId(const char *word) {
  if (!*word) return false;
  while (*word == '0') ++word;
  return !*word;
}

// The objects of an OBJECTIDLIST: n, then n ids; ids of 0 are passed over,
// and every other id must name an object of the first one's document.
List *idListTargets(Document **document, int32_t count, char **words, int32_t at, uint32_t minimum) {
  const int32_t n = TV_AtoI(words[at + 1]);
  // The words left after the count itself. For a command of 5 words with the keyword at 1 and the
  // count at 2, that is 5 - 1 - 2 = 2, so a count of 3 is refused before any word past the end is
  // read.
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
    // The list made so far is freed on the first unknown id or on an object of a second document,
    // so a caller gets the whole list or none of it.
    if (!object || (owner && VLM_ParentDOC(object) != owner)) return failTargets(list, ERR_NOOBJECT, ERRSTR_NOOBJECT);
    if (!owner) owner = VLM_ParentDOC(object);
    // The answer is not looked at: an id given twice yields nullptr for its second turn, and the
    // object stays in the list once.
    VLM_AddObjectToOBList(list, object);
  }
  // Ids of 0 counted towards the minimum above, so a list of zeros gets this far with no object
  // and is refused here.
  if (!VLM_OBListCount(list)) return failTargets(list, ERR_NOSELECTION, ERRSTR_NOSELECTION);
  *document = owner;
  return list;
}

// POINTINDEX or CELLINDEX make the part a lone target works on.
void selectNamedPart(List *list, int32_t count, char **words) {
  // A part belongs to one object, so with several targets, or none, the keywords are ignored.
  if (VLM_OBListCount(list) != 1) return;
  OBPart part{};
  if (const char *index = keywordValue(count, words, "POINTINDEX")) {
    part.kind = OBPART_POINT;
    part.value = TV_AtoI(index);
  } else if (hasKeyword(count, words, "CELLINDEX", 2)) {
    const int32_t at = TV_FindArg(count, words, "CELLINDEX");
    part.kind = OBPART_CELL;
    // The cell numbers are cut to 16 bits without a range check, so 65536 would become 0.
    part.cell[0] = static_cast<uint16_t>(TV_AtoI(words[at + 1]));
    part.cell[1] = static_cast<uint16_t>(TV_AtoI(words[at + 2]));
  } else {
    return;
  }
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  // A target cloned from the selection may have brought selected parts along; the named part takes
  // their place.
  freeParts(entry);
  if (!appendPart(entry, part)) return;
  // Sent only once the part is in the entry, since the object is handed the entry itself as its
  // data.
  VLM_ObjectEvent(entry->object, OBJEVENT_SELECTPART, OBJTAG_Data, entry, OBJTAG_Mode, 0, TAG_END);
}

// Answers of the question about locked targets.
constexpr int32_t kLockCancel = 0;
constexpr int32_t kLockUnlock = 2;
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
  // A lock mode of 0 means that the command does not care about locks, and no question is asked.
  if (!lockmode || !anyLocked(list)) return true;
  int32_t answer = document->lockanswer;
  // Outside a capture the question is put every time. Inside one it is put while no answer is
  // stored, and later calls reuse the stored one, a cancel included.
  if (!document->lockquestions || answer == kNoAnswer) {
    const ProgramStringId buttons = lockmode == LOCKMODE_DELETE ? STR_LOCKBUTTONSDELETE : STR_LOCKBUTTONS;
    DWindow *window = windowOf(document);
    // The requester belongs to the document's window when that is the current one, else it opens
    // without a parent window.
    answer = TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, 2, programText(STR_LOCKQUESTION),
                                programText(buttons), nullptr);
    if (document->lockquestions) document->lockanswer = static_cast<int16_t>(answer);
  }
  if (answer == kLockCancel) return false;
  // Only this answer clears the flags. Any other answer but cancel lets the change go ahead with
  // the objects still locked.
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
  DWindow *window;
};

// Adds the object, whose page-level parent is `top`, to the selection.
void addToSelection(const SelectionPlace &place, Object *object, void *top) {
  OBListData &data = *place.data;
  // Pasteboard objects neither set nor change the selection's page, so they can be selected along
  // with the objects of any one page.
  if (!isPasteboard(top)) {
    if (data.selectionpage && data.selectionpage != top) {
      // The handles are drawn so that a second drawing removes them, and that drawing walks the
      // selection. It must therefore come before the clearing, or the old handles would stay on
      // screen.
      VLM_RefreshSelectionHandles(place.document);
      VLM_ClearSelection(place.document);
    }
    data.selectionpage = top;
  }
  // An object that is selected already yields nullptr, which also skips the drawing: drawing its
  // handles again would wipe them out.
  OBEntry *entry = VLM_AddObjectToOBList(place.document->selection, object);
  if (entry && windowShows(place.window, object)) {
    // Tells VLM_EndObjectSelection that the common rotation point may have moved.
    data.changed = 1;
    xorObjectHandles(place.window, object, entry);
  }
}

void addChildren(const SelectionPlace &place, List *objects, void *top) {
  for (void *object = TV_FirstNode(objects); object; object = TV_NextNode(object))
    addToSelection(place, static_cast<Object *>(object), top);
}

// Goes down through the pages of documents, chapters and spreads before the node's own objects.
// The page argument stays the same all the way down and marks the one level that also takes in the
// pasteboard.
void selectAll(const SelectionPlace &place, void *page, void *node) {
  const uint16_t type = static_cast<TreeNode *>(node)->nodetype;
  List *pages = nullptr;
  if (type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER) pages = static_cast<LayoutElement *>(node)->pages;
  if (type == NODETYPE_SPREAD) pages = static_cast<Spread *>(node)->pages;
  for (void *child = TV_FirstNode(pages); child; child = TV_NextNode(child)) selectAll(place, page, child);
  List *objects = nullptr;
  VLM_GetOBLink(node, &objects);
  // The top parent is found once from the first object and used for the whole list, as the objects
  // of one list share their parent.
  if (Object *first = static_cast<Object *>(TV_FirstNode(objects))) addChildren(place, objects, VLM_TopParentPG(first));
  // Deeper levels stop here; otherwise the pasteboard would be gone through again for each page.
  if (node != page) return;
  LayoutElement *element = VLM_ParentLE(page);
  if (element) addChildren(place, element->pasteboard, element);
}

}  // namespace

// An entry that cannot be kept (no room to note it) is freed.
void talvenor::vlm::freeEntry(OBEntry *entry) {
  // The entry must have left its list before this call: it may be kept as a spare and given to
  // another object soon after.
  if (!entry) return;
  freeParts(entry);
  if (spareEntries.size() < kSpareEntries) {
    try {
      // Growing the vector can throw. The exception is swallowed on purpose, and the entry falls
      // through to be freed in the ordinary way.
      spareEntries.push_back(entry);
      return;
    } catch (const std::bad_alloc &) {
    }
  }
  TV_FreeNode(entry);
}

// A range test, so the part kinds must stay numbered without gaps from OBPART_POINT to
// OBPART_RELATED.
bool talvenor::vlm::knownPart(const OBPart &part) { return part.kind >= OBPART_POINT && part.kind <= OBPART_RELATED; }

void talvenor::vlm::freeSpareEntries() {
  for (OBEntry *entry : spareEntries) TV_FreeNode(entry);
  // Swapping with an empty vector gives back the vector's memory too, which clear() would keep.
  std::vector<OBEntry *>().swap(spareEntries);
}

// ================================================================= lists

List *VLM_CreateOBList(void) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  auto data = std::make_unique<OBListData>();
  // The record holds the index as a bare pointer, so ownership is released to it here;
  // VLM_FreeOBList takes both back and deletes them.
  data->index = std::make_unique<OBIndex>().release();
  list->userdata = reinterpret_cast<uintptr_t>(data.release());
  return list;
}

// Frees the entries with their parts, the index, the record and the list, in that order; the
// objects themselves are not touched. A null list is accepted and answers 1 as well.
int32_t VLM_FreeOBList(List *list) {
  if (!list) return 1;
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    // Each of these temporaries deletes its object at the end of its own statement, so the index
    // goes while the record that points to it still exists.
    std::unique_ptr<OBIndex>{data->index};
    std::unique_ptr<OBListData>{data};
  }
  TV_FreeList(list);
  return 1;
}

// Keeps the list and its record. Only the count and the index are reset; the selection's page and
// its changed mark keep their values.
int32_t VLM_ClearOBList(List *list) {
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    data->count = 0;
    data->index->clear();
  }
  return 1;
}

int32_t VLM_ClearSelection(Document *document) { return document ? VLM_ClearOBList(document->selection) : 1; }

// Makes a list of a single object. A null object cannot be added, so the empty list is freed again
// and the answer is nullptr.
List *VLM_OBListFromOBHandle(Object *object) {
  List *list = VLM_CreateOBList();
  if (list && !VLM_AddObjectToOBList(list, object)) {
    VLM_FreeOBList(list);
    return nullptr;
  }
  return list;
}

// Answers nullptr both for an object that is in the list already and for a failure, so callers
// cannot tell the two apart. A new entry goes to the end of the list.
OBEntry *VLM_AddObjectToOBList(List *list, Object *object) {
  if (!list || !object) return nullptr;
  OBListData *data = dataOf(list);
  // Without an index the duplicate has to be sought node by node; with one, the insertion below
  // finds it.
  if (!data && TV_FindNodeUserData(list, keyOf(object), nullptr)) return nullptr;
  OBEntry *entry = newEntry(object);
  if (!entry) return nullptr;
  if (data) {
    // The entry is made before the index is asked, since the index stores its address. For a
    // duplicate it goes straight back to the spares, not yet linked into the list.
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

// The entry is unlinked but not freed, and now belongs to the caller with its parts.
// VLM_RemoveObjectFromSelection uses that to draw from it before handing it to freeEntry.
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

// Puts another object into an entry, which keeps its place in the list and its parts. The new
// object must not have an entry in this list yet, because the index holds one entry for a key.
int32_t VLM_ReplaceObjectInOBList(List *list, OBEntry *entry, Object *object) {
  if (!entry || !object) return 0;
  if (OBListData *data = dataOf(list)) {
    // The old key has to go while the entry still names the old object, so the index is changed
    // before the field below.
    data->index->erase(keyOf(entry->object));
    data->index->insert(keyOf(object), entry);
  }
  entry->object = object;
  // Keeps the user data equal to the entry's object, as newEntry sets it up, for searches that use
  // no index.
  TV_SetNodeAttr(entry, NODEATTR_UserData, keyOf(object), TAG_END);
  return 0;
}

uint32_t VLM_OBListCount(List *list) {
  if (OBListData *data = dataOf(list)) return data->count;
  return static_cast<uint32_t>(TV_CountNodes(list));
}

// Copies entries and parts in list order into a new list. The record's selection page, changed
// mark and rotation point are not carried over.
List *VLM_CloneOBList(List *list) {
  if (!list) return nullptr;
  List *clone = VLM_CreateOBList();
  if (!clone) return nullptr;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
    OBEntry *copy = VLM_AddObjectToOBList(clone, object);
    if (!copy) continue;
    // The cursor is the source entry of the current object, so these are its parts. Parts of an
    // unknown kind are skipped, while one that cannot be copied gives up the whole clone.
    for (void *part = TV_FirstNode(cursor->parts); part; part = TV_NextNode(part))
      if (knownPart(*static_cast<OBPart *>(part)) && !appendPart(copy, *static_cast<OBPart *>(part))) {
        VLM_FreeOBList(clone);
        return nullptr;
      }
  }
  return clone;
}

void VLM_SortOBList(List *list, int16_t order) {
  // Takes the depth order as the lowest value and the vertical one as the highest; anything
  // outside leaves the list as it is.
  if (!list || order < OBORDER_DEPTH || order > OBORDER_VERTICAL) return;
  std::vector<OBEntry *> entries;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) entries.push_back(static_cast<OBEntry *>(node));
  sortEntries(entries, order);
  for (OBEntry *entry : entries) {
    // Moving each entry to the end in sorted order leaves the list sorted. The entries keep their
    // addresses, so the index and any pointers to them stay valid.
    TV_RemoveNode(entry);
    TV_AddNodeTail(list, entry);
  }
}

// Starts a walk: the cursor receives the entry of the object returned, which gives a caller the
// object's parts. The cursor may be null when only the first object is wanted.
Object *VLM_FirstObject(List *list, OBEntry **cursor) {
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  if (cursor) *cursor = entry;
  return entry ? entry->object : nullptr;
}

// Steps from the entry the cursor points at, so that entry must still be in the list; a walk that
// removes entries has to step on first.
Object *VLM_NextObject(OBEntry **cursor) {
  if (!cursor || !*cursor) return nullptr;
  *cursor = static_cast<OBEntry *>(TV_NextNode(*cursor));
  return *cursor ? (*cursor)->object : nullptr;
}

// Brings the object into the list if need be. A nullptr answer also covers a part that is there
// already, which keeps VLM_AddPartToSelection from drawing its handle twice.
OBPart *VLM_AddPartToOBList(List *list, Object *object, const OBPart *part) {
  if (!part || !knownPart(*part)) return nullptr;
  OBEntry *entry = VLM_FindObjectInOBList(list, object);
  if (!entry) entry = VLM_AddObjectToOBList(list, object);
  if (!entry || findPart(entry, *part)) return nullptr;
  return appendPart(entry, *part);
}

// The part is unlinked but not freed; the caller does that with TV_FreeNode once it has finished
// with it.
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
  // Looks on from the given part for the next of the same kind, passing over others, so a walk
  // begun with VLM_FirstPart stays within one kind.
  for (void *node = TV_NextNode(part); node; node = TV_NextNode(node))
    if (static_cast<OBPart *>(node)->kind == part->kind) return static_cast<OBPart *>(node);
  return nullptr;
}

namespace {

// Clears the box once and hands the same box to each object with the event, along with a map of
// its containers and its offset into the layout. The answer is the number of objects visited.
int32_t listBox(List *list, CBBox *box, uint32_t event) {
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

// Answers 1 only when all objects share one centre and each has a fixed centre. If they share a
// centre that is not fixed for all, the point is still that centre but the answer is 0. An empty
// list gives the point 0, 0 and the answer 0.
int32_t VLM_OBListRotatePoint(List *list, COORD point[2]) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(list, &cursor);
  point[0] = point[1] = 0;
  if (!first) return 0;
  point[0] = first->centerx;
  point[1] = first->centery;
  bool fixed = true;
  for (Object *object = first; object; object = VLM_NextObject(&cursor)) {
    // One differing centre settles it: the point becomes the middle of the coordinate box of the
    // whole list.
    if (object->centerx != point[0] || object->centery != point[1]) {
      CBBox box;
      VLM_OBListCoordBBox(list, &box);
      // Added in 64 bits, since two large coordinates could overflow 32. The shift rounds down:
      // 100 and 301 give 200.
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
    // Splits the two angles into a common rotation and the excess of either one. Angles of 30 and
    // 10 give rotation 10, slant 20 and twist 0; 10 and 30 give 10, 0 and 20. At least one of
    // slant and twist is 0.
    const int32_t own[3] = {std::min(a1, a2), a1 >= a2 ? a1 - a2 : 0, a1 < a2 ? a2 - a1 : 0};
    if (first) {
      r = own[0], s = own[1], t = own[2];
      first = false;
      continue;
    }
    // Each value is judged by itself, so objects may agree on the rotation and differ in slant.
    // Once a value is mixed it stays so for the rest of the walk.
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
  if (!top || !page) return 0;
  // An object that belongs to a master page counts as lying on whatever page is asked about.
  if (static_cast<TreeNode *>(top)->nodetype == NODETYPE_MASTERPAGE) return 1;
  if (isPasteboard(top)) return VLM_ParentLE(page) == top ? 1 : 0;
  return top == page ? 1 : 0;
}

// ============================================================= selection

int32_t VLM_BeginObjectSelection(Document *document) {
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  // Found afresh from the entries, because clearing the list does not reset the stored page.
  data->selectionpage = selectionPageOf(document->selection);
  data->changed = data->pointshown = 0;
  data->pointx = data->pointy = 0;
  const DWindow *window = windowOf(document);
  if (window && showsRotationPoint(window->toolmode)) {
    COORD point[2];
    // Notes the rotation point as it is before the change, so that VLM_EndObjectSelection can take
    // that very point off the screen.
    data->pointshown = static_cast<uint16_t>(VLM_OBListRotatePoint(document->selection, point));
    data->pointx = point[0];
    data->pointy = point[1];
    // The rotate tool shows the point whether or not it is fixed.
    if (window->toolmode == TOOL_ROTATE) data->pointshown = 1;
  }
  return 1;
}

int32_t VLM_EndObjectSelection(Document *document) {
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  DWindow *window = windowOf(document);
  // With no visible change the point on screen is still right; drawing it again would remove it.
  if (!data || !window || !data->changed || !showsRotationPoint(window->toolmode)) return 1;
  COORD point[2];
  const bool shown = VLM_OBListRotatePoint(document->selection, point) || window->toolmode == TOOL_ROTATE;
  // The first drawing removes the point noted at the beginning, the second puts up the present
  // one. If both are the same, they cancel out on top of the one already there, hence the test of
  // the changed mark above.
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
  // From here on the object is out of the list, but its entry and parts are still whole and serve
  // to draw away the handles. It is freed only after that.
  OBEntry *entry = VLM_RemoveObjectFromOBList(document->selection, object);
  if (!entry) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) {
    data->changed = 1;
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
  // Drawing the handle a second time removes it from the screen; it needs the part's values, so
  // the part is freed afterwards.
  if (windowShows(window, object)) xorPartHandle(window, object, removed);
  TV_FreeNode(removed);
  return 1;
}

int32_t VLM_SelectObject(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return 1;
  // Removes the handles while the entries still exist. The beginning then follows the clearing, so
  // it finds an empty list and ties the selection to no page before the object is added.
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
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
  return VLM_AddPartToSelection(object, part);
}

int32_t VLM_SelectAllObjects(void *page, void *node) {
  Document *document = VLM_ParentDOC(node);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  VLM_BeginObjectSelection(document);
  selectAll({document, data, windowOf(document)}, page, node);
  VLM_EndObjectSelection(document);
  return 1;
}

List *VLM_CloneSelection(Document *document, int16_t order) {
  if (!document) return nullptr;
  // Sorts the document's own selection, not just the copy, so its order is lasting. An order
  // outside the known range leaves it alone.
  VLM_SortOBList(document->selection, order);
  return VLM_CloneOBList(document->selection);
}

List *VLM_CloneModifiableSelection(Document **documentOut, int32_t count, char **words, int16_t lockmode, int16_t order,
                                   uint32_t minimum, uint32_t maximum) {
  Document *document = nullptr;
  List *list = nullptr;
  // Targets come from the first source present: one object id, then a list of ids, then the
  // selection of the document that the command names. The caller owns the list it gets and frees
  // it with VLM_FreeOBList.
  if (const char *id = keywordValue(count, words, "OBJECTID")) {
    // A single id cannot satisfy a command that needs two or more targets, so it fails before the
    // object is looked up.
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
    // A maximum of 0 sets no upper bound. The maximum is checked for the selection alone, not for
    // objects named by id.
    if (selected < minimum || (maximum && selected > maximum))
      return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
    list = VLM_CloneSelection(document, order);
  }
  if (!list) return nullptr;
  // Before the question about locks, so a refusal there also frees the part together with the
  // list.
  selectNamedPart(list, count, words);
  if (!settleLocks(document, list, lockmode)) return failTargets(list, ERR_OBJECTLOCKED, ERRSTR_OBJECTLOCKED);
  if (documentOut) *documentOut = document;
  return list;
}

namespace {

// Either edge of a capture forgets the answer given inside the last one.
int32_t setLockCapture(int32_t count, char **words, bool capturing) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  document->lockquestions = capturing ? 1 : 0;
  document->lockanswer = kNoAnswer;
  return 1;
}

}  // namespace

int32_t begin_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, true); }
int32_t end_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, false); }

// ======================================================= coordinate spaces

namespace {

// Pasteboard objects anchored to a page's far edge count from 100 inches
// beyond it.
constexpr int64_t kAnchorDistance = 182880000;

// Holds sums made in 64 bits at the ends of the COORD range instead of letting them wrap to the
// other side of the layout.
COORD saturate(int64_t value) { return static_cast<COORD>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Null gets a type of its own, so the switches and tests below treat it like a node without pages
// or a rectangle.
uint16_t typeOf(const void *node) { return node ? static_cast<const TreeNode *>(node)->nodetype : UINT16_MAX; }

// The rectangle of a master-page page, spread or page; NULL for any other
// node.
const CBBox *pageRect(const void *node) {
  switch (typeOf(node)) {
    case NODETYPE_MPG: return &static_cast<const MPG *>(node)->rect;
    case NODETYPE_SPREAD: return &static_cast<const Spread *>(node)->rect;
    case NODETYPE_PAGE: return &static_cast<const Page *>(node)->rect;
    default: return nullptr;
  }
}

// One axis of the plane: x uses left and right, y top and bottom.
struct Axis {
  // Each conversion below is written once and takes the axis as an argument, so the horizontal and
  // vertical versions cannot drift apart.
  bool vertical;
  COORD nearEdge(const CBBox &r) const { return vertical ? r.top : r.left; }
  COORD farEdge(const CBBox &r) const { return vertical ? r.bottom : r.right; }
  uint32_t anchorFlag() const { return vertical ? OBFLAG_PASTEBOARDV : OBFLAG_PASTEBOARDH; }
  COORD rulerZero(const DWindow &w) const { return vertical ? w.rulerzeroy : w.rulerzerox; }
  int16_t rulerDirection(const DWindow &w) const { return vertical ? w.rulerdirectiony : w.rulerdirectionx; }
};
constexpr Axis kX{false}, kY{true};

int64_t nearEdgeOf(const void *node, Axis axis) {
  const CBBox *rect = pageRect(node);
  return rect ? axis.nearEdge(*rect) : 0;
}

// Where an object's coordinate origin lies in the layout on one axis: the
// corner of its page or spread, the far edge of the reference page less
// 100 inches for an anchored pasteboard axis, else the layout's own origin.
int64_t objectOrigin(void *reference, Object *object, Axis axis) {
  void *parent = VLM_ParentPG(object);
  const uint16_t type = typeOf(parent);
  // Objects of a page or spread count from its corner whatever reference is given; the reference
  // matters for anchored pasteboard objects only.
  if (type == NODETYPE_PAGE || type == NODETYPE_SPREAD) return nearEdgeOf(parent, axis);
  // Also covers objects of master-page pages: their parent is neither a page nor a layout element,
  // so their origin is 0.
  if ((type != NODETYPE_DOCUMENT && type != NODETYPE_CHAPTER) || !(object->flags & axis.anchorFlag())) return 0;
  const CBBox *rect = pageRect(reference ? reference : VLM_TopParentPG(object));
  // With the far edge at 1000000 the origin is 1000000 - 182880000 = -181880000, so an object at
  // 182880000 lies exactly on that edge. When the page width changes, such objects move with the
  // far edge.
  return (rect ? axis.farEdge(*rect) : 0) - kAnchorDistance;
}

// Adds the origin, and toObject subtracts it, so the two undo each other unless a result was held
// at the end of the range. Without an object the value passes unchanged.
COORD fromObject(void *reference, Object *object, COORD value, Axis axis) {
  return object ? saturate(value + objectOrigin(reference, object, axis)) : value;
}

COORD toObject(void *reference, Object *object, COORD value, Axis axis) {
  return object ? saturate(value - objectOrigin(reference, object, axis)) : value;
}

// Rulers measure objects from the page they truly lie on, unless they
// measure from the spread.
int64_t truePageEdge(Object *object, Axis axis) {
  return gd->measurefromspread ? 0 : nearEdgeOf(VLM_TrueParentPG(object), axis);
}

// Without a current window, layout values pass through. With the zero at 500 and a direction of
// -1, 700 becomes (700 - 500) * -1 = -200.
int64_t toRuler(int64_t value, Axis axis) {
  return CurDWindow ? (value - axis.rulerZero(*CurDWindow)) * axis.rulerDirection(*CurDWindow) : value;
}

// Undoes toRuler for directions of 1 and -1: -200 * -1 + 500 gives 700 again. The multiplication
// must come before the zero is added.
int64_t fromRuler(int64_t value, Axis axis) {
  return CurDWindow ? value * axis.rulerDirection(*CurDWindow) + axis.rulerZero(*CurDWindow) : value;
}

COORD fromDWObject(void *reference, Object *object, COORD value, Axis axis) {
  int64_t layout = value;
  // First to the layout, then back by the corner of the page the object truly lies on, and only
  // then to the ruler. For an object of that same page the two corners cancel out, leaving its own
  // coordinate.
  if (object) layout += objectOrigin(reference, object, axis) - truePageEdge(object, axis);
  return saturate(toRuler(layout, axis));
}

// Takes the steps of fromDWObject backwards, beginning with the ruler, and saturates only at the
// end so that no intermediate value is cut.
COORD toDWObject(void *reference, Object *object, COORD value, Axis axis) {
  int64_t layout = fromRuler(value, axis);
  if (object) layout += truePageEdge(object, axis) - objectOrigin(reference, object, axis);
  return saturate(layout);
}

}  // namespace

COORD VLM_FromObjectHCOORD(void *reference, Object *object, COORD value) {
  return fromObject(reference, object, value, kX);
}
COORD VLM_FromObjectVCOORD(void *reference, Object *object, COORD value) {
  return fromObject(reference, object, value, kY);
}
COORD VLM_ToObjectHCOORD(void *reference, Object *object, COORD value) {
  return toObject(reference, object, value, kX);
}
COORD VLM_ToObjectVCOORD(void *reference, Object *object, COORD value) {
  return toObject(reference, object, value, kY);
}
COORD VLM_FromPageHCOORD(void *node, COORD value) { return saturate(value + nearEdgeOf(node, kX)); }
COORD VLM_FromPageVCOORD(void *node, COORD value) { return saturate(value + nearEdgeOf(node, kY)); }
COORD VLM_ToPageHCOORD(void *node, COORD value) { return saturate(value - nearEdgeOf(node, kX)); }
COORD VLM_ToPageVCOORD(void *node, COORD value) { return saturate(value - nearEdgeOf(node, kY)); }
COORD VLM_FromDWObjectHCOORD(void *reference, Object *object, COORD value) {
  return fromDWObject(reference, object, value, kX);
}
COORD VLM_FromDWObjectVCOORD(void *reference, Object *object, COORD value) {
  return fromDWObject(reference, object, value, kY);
}
COORD VLM_ToDWObjectHCOORD(void *reference, Object *object, COORD value) {
  return toDWObject(reference, object, value, kX);
}
COORD VLM_ToDWObjectVCOORD(void *reference, Object *object, COORD value) {
  return toDWObject(reference, object, value, kY);
}
COORD VLM_FromDWPageHCOORD(void *node, COORD value) { return saturate(toRuler(value + nearEdgeOf(node, kX), kX)); }
COORD VLM_FromDWPageVCOORD(void *node, COORD value) { return saturate(toRuler(value + nearEdgeOf(node, kY), kY)); }
COORD VLM_ToDWPageHCOORD(void *node, COORD value) { return saturate(fromRuler(value, kX) - nearEdgeOf(node, kX)); }
COORD VLM_ToDWPageVCOORD(void *node, COORD value) { return saturate(fromRuler(value, kY) - nearEdgeOf(node, kY)); }

// ================================================================ snapping

namespace {

// The starting guide candidate, which any real one beats.
constexpr int64_t kFar = static_cast<int32_t>(0xC0000001u);

// Worked out in 64 bits, where neither two far-apart coordinates nor the starting candidate can
// overflow.
int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// Only a strictly nearer candidate replaces the best: on equal distances
// the earlier one stays.
void consider(int64_t candidate, COORD value, int64_t &best) {
  if (distance(candidate, value) < distance(best, value)) best = candidate;
}

// The grid line nearest the value; none on an axis whose spacing is below
// one unit (a damaged file), which would divide by zero. The remainder
// truncates, as stored layouts were snapped with it.
bool gridLine(COORD value, COORD spacing, COORD offset, int64_t &line) {
  if (spacing < 1) return false;
  // Adding half the spacing turns the cut below into rounding. With spacing 100 and offset 0, 149
  // becomes 199 and lands on 100, and 150 becomes 200 and lands on 200. With offset 30, 90 becomes
  // 140 and lands on 130.
  const int64_t shifted = int64_t{value} + (spacing >> 1);
  // Left of the offset the remainder is negative, so the cut goes upwards: with spacing 100 and
  // offset 0, -149 becomes -99 and lands on 0.
  line = shifted - (shifted - offset) % spacing;
  return true;
}

// The page's edges, margins and columns as candidates of both axes.
void pageGuides(const MasterPage &masterpage, uint16_t side, const COORD point[2], int64_t best[2]) {
  const int64_t width = effectiveWidth(masterpage), height = effectiveHeight(masterpage);
  // The inside margin is on the left for a right-hand page and the two change places for a
  // left-hand one; a centred page uses the inside margin on both sides.
  int64_t left = masterpage.margininside, right = masterpage.marginoutside;
  if (side == SIDE_CENTER) right = masterpage.margininside;
  if (side == SIDE_LEFT) std::swap(left, right);
  for (int64_t y : {int64_t{0}, int64_t{masterpage.margintop}, height - masterpage.marginbottom, height})
    consider(y, point[1], best[1]);
  for (int64_t x : {int64_t{0}, left, width - right, width}) consider(x, point[0], best[0]);
  const int64_t columns = masterpage.columns, gutter = masterpage.gutter;
  // One column has no edges besides the margins, and a count of 0 would divide by zero below.
  if (columns < 2) return;
  // Width 1000, margins of 100, 3 columns and a gutter of 40 give (1000 - 200 - 80) / 3 = 240. The
  // loop then offers 340 and 380, the edges of the first gutter, and 620 and 660, those of the
  // second.
  const int64_t column = (width - right - left - (columns - 1) * gutter) / columns;
  for (int64_t i = 1; i < columns; ++i) {
    consider(left + i * column + (i - 1) * gutter, point[0], best[0]);
    consider(left + i * (column + gutter), point[0], best[0]);
  }
}

// Ruler guides in list order; a list read from a file may lack its end
// mark, so the walk also stops at the handle's size.
void rulerGuides(MHandle guides, COORD value, int64_t &best) {
  if (!guides || !guides->data) return;
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  // Counts whole entries only, so a partial one at the end of the data is not read.
  const size_t count = guides->size / sizeof(GuideEntry);
  for (size_t i = 0; i < count && entries[i].inuse; ++i) consider(entries[i].position, value, best);
}

// A candidate exactly at the range still counts; one further away is replaced by the value that
// stands for none.
void dropBeyond(int64_t &candidate, COORD value, COORD range, int64_t none) {
  if (distance(candidate, value) > range) candidate = none;
}

// The guide when it is strictly nearer than the grid line, else the grid
// line; false when the axis has neither.
bool choose(bool hasGrid, int64_t grid, int64_t guide, COORD &value) {
  // Both are nearest lines by now, so one comparison decides. At equal distances the grid wins, as
  // the guide has to be strictly nearer.
  const bool hasGuide = guide != kFar;
  if (hasGuide && (!hasGrid || distance(guide, value) < distance(grid, value)))
    value = saturate(guide);
  else if (hasGrid)
    value = saturate(grid);
  else
    return false;
  return true;
}

}  // namespace

int32_t VLM_SnapMPPoint(MasterPage *masterpage, LayoutElement *element, int32_t number, uint32_t mode, COORD *point) {
  if (!masterpage || !point) return 0;
  // A negative number is no page number: its low 16 bits name the side directly. From 0 up the
  // side is worked out from the page's number.
  const int16_t side =
      number >= 0 ? VLM_GetPageSide(element, number, masterpage) : static_cast<int16_t>(number & 0xFFFF);
  const MPG *mpg = VLM_SearchMPG(masterpage, side);
  bool hasGrid[2] = {false, false};
  int64_t grid[2] = {0, 0};
  if (mode & DWFLAG_SNAPGRID) {
    hasGrid[0] = gridLine(point[0], masterpage->gridx, masterpage->gridoffsetx, grid[0]);
    hasGrid[1] = gridLine(point[1], masterpage->gridy, masterpage->gridoffsety, grid[1]);
    if (masterpage->flags & MPFLAG_SNAPRANGE) {
      // A grid line out of range is dropped before the guides are weighed, so a guide can still
      // take that axis.
      hasGrid[0] = hasGrid[0] && distance(grid[0], point[0]) <= masterpage->snaprangex;
      hasGrid[1] = hasGrid[1] && distance(grid[1], point[1]) <= masterpage->snaprangey;
    }
  }
  int64_t guide[2] = {kFar, kFar};
  // Without a master-page page for the side there are no guide settings:
  // only the grid applies.
  if ((mode & DWFLAG_SNAPGUIDES) && mpg) {
    if (mode & DWFLAG_SNAPPAGEGUIDES) pageGuides(*masterpage, mpg->side, point, guide);
    if (mode & DWFLAG_SNAPRULERGUIDES) {
      rulerGuides(mpg->vguides, point[0], guide[0]);
      rulerGuides(mpg->hguides, point[1], guide[1]);
    }
    // The range is tested after the nearest guide has been found. That is enough, since every
    // other candidate lies at least as far away.
    if (mpg->flags & MPGFLAG_GUIDERANGE) {
      dropBeyond(guide[0], point[0], mpg->guiderangex, kFar);
      dropBeyond(guide[1], point[1], mpg->guiderangey, kFar);
    }
  }
  // The axes are settled independently, and the point is changed in place. Bit 1 stands for x and
  // bit 2 for y; a bit means that a line was chosen, even if the point lay on it already.
  int32_t bits = 0;
  if (choose(hasGrid[0], grid[0], guide[0], point[0])) bits |= 1;
  if (choose(hasGrid[1], grid[1], guide[1], point[1])) bits |= 2;
  return bits;
}

int32_t VLM_SnapPoint(DWindow *window, COORD *point) {
  if (!window || !point) return 0;
  if (typeOf(window->toppage) == NODETYPE_SPREAD) {
    for (void *node = TV_FirstNode(static_cast<Spread *>(window->toppage)->pages); node; node = TV_NextNode(node)) {
      const auto *page = static_cast<Page *>(node);
      const CBBox &r = page->rect;
      // Right and bottom edges are left out, so a point on the edge that two adjoining pages share
      // belongs to just one of them.
      if (point[0] < r.left || point[0] >= r.right || point[1] < r.top || point[1] >= r.bottom) continue;
      MasterPage *masterpage = VLM_FindPageMasterPage(window->layoutelement, page->number, nullptr, nullptr);
      // Grids and guides count from the page's corner, so the point is moved there and back. On a
      // page starting at 1000 with a grid of 100 and no offset, 1049 becomes 49, snaps to 0 and
      // returns as 1000.
      COORD local[2] = {saturate(int64_t{point[0]} - r.left), saturate(int64_t{point[1]} - r.top)};
      const int32_t bits = VLM_SnapMPPoint(masterpage, window->layoutelement, page->number, window->flags, local);
      point[0] = saturate(int64_t{local[0]} + r.left);
      point[1] = saturate(int64_t{local[1]} + r.top);
      return bits;
    }
  }
  // Also reached on a spread when the point lies on none of its pages; it is then snapped by the
  // window's own master page without being moved.
  return VLM_SnapMPPoint(window->masterpage, window->layoutelement, window->pagenumber, window->flags, point);
}

namespace {

// The offset of one axis from the corners' snaps: the nearer of two moved
// corners (the far one on a tie), the one that moved, or none.
int64_t cornerOffset(bool nearMoved, int64_t nearOffset, bool farMoved, int64_t farOffset) {
  // Only corners that found a line take part. With offsets of 3 and -2 the far corner's -2 is
  // taken, as it moves the box less.
  if (nearMoved && farMoved) return distance(nearOffset, 0) < distance(farOffset, 0) ? nearOffset : farOffset;
  if (nearMoved) return nearOffset;
  return farMoved ? farOffset : 0;
}

template <class Snap>
int32_t snapBox(CBBox *box, COORD *offset, Snap snap) {
  if (!box) return 0;
  // Both corners are snapped as separate points, but a single offset per axis is applied
  // afterwards, so the box keeps its size.
  COORD first[2] = {box->left, box->top}, second[2] = {box->right, box->bottom};
  const int32_t a = snap(first), b = snap(second);
  // An offset is the old position less the snapped one. If the left edge goes from 98 to 100 and
  // the right from 205 to 200, the offsets are -2 and 5; -2 is nearer, and the box becomes 100 to
  // 207.
  const int64_t dx = cornerOffset(a & 1, int64_t{box->left} - first[0], b & 1, int64_t{box->right} - second[0]);
  const int64_t dy = cornerOffset(a & 2, int64_t{box->top} - first[1], b & 2, int64_t{box->bottom} - second[1]);
  *box = {saturate(box->left - dx), saturate(box->top - dy), saturate(box->right - dx), saturate(box->bottom - dy)};
  // The optional offset is what was subtracted from the box, so a caller has to subtract it too
  // when it moves other things along. It is untouched when the box is null.
  if (offset) {
    offset[0] = saturate(dx);
    offset[1] = saturate(dy);
  }
  return a | b;
}

}  // namespace

int32_t VLM_SnapBBox(DWindow *window, CBBox *box, COORD *offset) {
  return snapBox(box, offset, [window](COORD *point) { return VLM_SnapPoint(window, point); });
}

int32_t VLM_SnapMPBBox(MasterPage *masterpage, LayoutElement *element, int32_t number, uint32_t mode, CBBox *box,
                       COORD *offset) {
  return snapBox(box, offset, [&](COORD *point) { return VLM_SnapMPPoint(masterpage, element, number, mode, point); });
}

// ============================================================== questions

void VLM_GetPageDimensions(void *node, CBBox *rect) {
  if (!rect) return;
  const CBBox *found = pageRect(node);
  *rect = found ? *found : CBBox{0, 0, 0, 0};
}

int32_t VLM_ObjectOnPage(void *page, Object *object) {
  return page && object && VLM_TrueParentPG(object) == page ? 1 : 0;
}

List *get_obhlisthandle(void *node) {
  List *list = nullptr;
  VLM_GetOBLink(node, &list);
  return list;
}

// Lists run from back to front, so the last child is the topmost object.
Object *VLM_GetLastChildOB(void *node) {
  List *list = get_obhlisthandle(node);
  return list ? static_cast<Object *>(TV_LastNode(list)) : nullptr;
}

List *get_pghlisthandle(void *node) {
  switch (typeOf(node)) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: return static_cast<LayoutElement *>(node)->pages;
    case NODETYPE_SPREAD: return static_cast<Spread *>(node)->pages;
    default: return nullptr;
  }
}

// ======================================================= object transforms

void VLM_GetObjectOffset(void *reference, Object *object, COORD *x, COORD *y) {
  // The origin is held to the COORD range here, so every user of the offset sees the same value.
  // Without an object both offsets are 0, and either result pointer may be null.
  const COORD ox = object ? saturate(objectOrigin(reference, object, kX)) : 0;
  const COORD oy = object ? saturate(objectOrigin(reference, object, kY)) : 0;
  if (x) *x = ox;
  if (y) *y = oy;
}

int32_t createobjecttm2d(void *node, TM2D *map) {
  if (typeOf(node) != NODETYPE_OBJECT || !map) return 1;
  auto *object = static_cast<Object *>(node);
  // Works outwards first: the containers add their rotations before the object adds its own. The
  // recursion ends at the first node that is not an object, which leaves the map alone and answers
  // 1.
  createobjecttm2d(object->node.parent, map);
  const TagItem tags[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)}, {TAG_END, 0}};
  return static_cast<int32_t>(VLM_ObjectEventA(object, OBJEVENT_GETTM2D, tags));
}

namespace {

// The reference of an object's maps into the layout: the document's
// current page, else the object's own top page.
void *currentReference(Object *object) {
  Document *document = VLM_ParentDOC(object);
  return document ? document->currentpage : nullptr;
}

// A new map: the object's offset into the layout when asked for, then the
// rotations from the outermost container down to `innermost`.
TM2D *objectMap(Object *object, void *innermost, bool translated) {
  // The map returned belongs to the caller, who frees it with TV_FreeTM2D as listBox does. A null
  // object or a failed allocation gives nullptr.
  if (!object) return nullptr;
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  if (translated) {
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(currentReference(object), object, &x, &y);
    TV_TranslateTM2D(map, x, y);
  }
  // Starting from the object includes its own rotation; starting from its parent leaves that out,
  // which is the difference between the plain and the Parent versions below.
  createobjecttm2d(innermost, map);
  return map;
}

}  // namespace

TM2D *VLM_CreateObjectPageTM2D(Object *object) { return objectMap(object, object, false); }
TM2D *VLM_CreateObjectParentPageTM2D(Object *object) {
  return objectMap(object, object ? object->node.parent : nullptr, false);
}
TM2D *VLM_CreateObjectTM2D(Object *object) { return objectMap(object, object, true); }
TM2D *VLM_CreateObjectParentTM2D(Object *object) {
  return objectMap(object, object ? object->node.parent : nullptr, true);
}

int32_t VLM_SetObjectOutputTM2D(void *node, TVD_Output *output) {
  if (typeOf(node) != NODETYPE_OBJECT) return 1;
  auto *object = static_cast<Object *>(node);
  // Containers come first, as in createobjecttm2d, but here a failure in one of them stops the
  // chain and is passed back as 0.
  if (!VLM_SetObjectOutputTM2D(object->node.parent, output)) return 0;
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  return static_cast<int32_t>(VLM_ObjectEventA(object, OBJEVENT_SETOUTPUTTM2D, tags));
}

// ============================================================ hit testing

namespace {

CBBox movedBy(const CBBox &box, COORD dx, COORD dy) {
  return {saturate(int64_t{box.left} + dx), saturate(int64_t{box.top} + dy), saturate(int64_t{box.right} + dx),
          saturate(int64_t{box.bottom} + dy)};
}

// One walk of the hit test or the marquee: pages first, the node's objects
// back to front, then the pasteboard when the node is the reference, with
// the node as the reference. `visit` is given each object with its offset
// (the objects of a page or spread share their parent's corner, found
// once) and answers true to end the whole walk.
template <class Visit>
bool walkObjects(void *reference, void *node, Visit &visit) {
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    if (walkObjects(reference, page, visit)) return true;
  auto objects = [&visit](void *owner, List *list, void *as) {
    const uint16_t type = typeOf(owner);
    const bool shared = type == NODETYPE_PAGE || type == NODETYPE_SPREAD;
    // Both values are 0 for an owner without a rectangle; in that case each object's offset is
    // found below, as the anchor flags differ from object to object.
    const COORD corner[2] = {saturate(nearEdgeOf(owner, kX)), saturate(nearEdgeOf(owner, kY))};
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      auto *object = static_cast<Object *>(node);
      COORD offset[2] = {corner[0], corner[1]};
      if (!shared) VLM_GetObjectOffset(as, object, &offset[0], &offset[1]);
      if (visit(object, offset)) return true;
    }
    return false;
  };
  if (objects(node, get_obhlisthandle(node), reference)) return true;
  // Pages further down are not the reference, so the pasteboard is walked once, at the outermost
  // call. A node that is its own layout element is left out, having had its objects walked
  // already.
  LayoutElement *element = node == reference ? VLM_ParentLE(node) : nullptr;
  return element && static_cast<void *>(element) != node && objects(element, element->pasteboard, node);
}

}  // namespace

int32_t recursive_inrange(void *reference, void *node, Object **found, const CBBox *box, TVD_Output *output,
                          int16_t all) {
  if (!node || !found || !box) return 0;
  bool hit = false;
  TagItem tags[] = {
      {OBJTAG_Box, 0}, {OBJTAG_Mode, 0}, {OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  auto visit = [&](Object *object, const COORD offset[2]) {
    // The box is brought into the object's coordinates rather than the object into the layout, so
    // the object can test it against its stored geometry.
    const CBBox test = movedBy(*box, -offset[0], -offset[1]);
    // The box is a local of this call, so its address goes into the tags anew for each object and
    // is good for the length of the event only.
    tags[0].ti_Data = reinterpret_cast<uintptr_t>(&test);
    if (!VLM_ObjectEventA(object, OBJEVENT_INRANGE, tags)) return false;
    *found = object;
    hit = true;
    // With `all` at 0 the walk ends at the first hit, the one furthest back. Otherwise it goes on,
    // and each later hit replaces the result, so the last and topmost object remains. Without a
    // hit the caller's pointer is left as it was.
    return all == 0;
  };
  walkObjects(reference, node, visit);
  return hit ? 1 : 0;
}

int32_t recursive_getselection(void *reference, void *node, List *list, const CBBox *box, uintptr_t lasso,
                               TVD_Output *output) {
  if (!node || !list || !box) return 0;
  COORD offset[2] = {0, 0};
  CBBox test{};
  // The tags are built once and point at the box and offset above, whose contents change for each
  // object. Those two must therefore outlive the walk.
  const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(list)},
                          {OBJTAG_Box, reinterpret_cast<uintptr_t>(&test)},
                          {OBJTAG_Point, reinterpret_cast<uintptr_t>(offset)},
                          {OBJTAG_Output, reinterpret_cast<uintptr_t>(output)},
                          {OBJTAG_Mode, 0},
                          {OBJTAG_Lasso, lasso},
                          {TAG_END, 0}};
  auto visit = [&](Object *object, const COORD at[2]) {
    offset[0] = at[0];
    offset[1] = at[1];
    test = movedBy(*box, -offset[0], -offset[1]);
    VLM_ObjectEventA(object, OBJEVENT_GETSELECTION, tags);
    // Every object is asked, since several may fall inside the marquee. The objects work on the
    // given list themselves, and the answer of 1 does not tell whether any was found.
    return false;
  };
  walkObjects(reference, node, visit);
  return 1;
}

namespace {

// A stored path: a 32-bit byte length, then the elements; the length must
// lie within the handle.
template <class Test>
int32_t askPath(TVD_Output *output, const CBBox *point, MHandle path, Test ofPoint, Test ofPath) {
  // Without a path the probe is tested by the point version, so callers need not tell a click from
  // a lasso.
  if (!path) return ofPoint(output, point) ? 1 : 0;
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(path));
  uint32_t length = 0;
  // The handle must at least hold the length itself; this also keeps the subtraction below from
  // going under zero.
  const bool sized = data && path->size >= sizeof length;
  if (sized) std::memcpy(&length, data, sizeof length);
  // A handle of 20 bytes may state a length of up to 16. A longer one answers 0 without running
  // the test, and the lock is given back either way.
  const int32_t answer = sized && length <= path->size - sizeof length && ofPath(output, point) ? 1 : 0;
  TV_MHUnlock(path);
  return answer;
}

}  // namespace

// The path tests walk the outline segment by segment in whole device units
// and stop at the first segment that hits. A segment whose truncated extent
// lies within the probe's device box hits in both tests, except that the
// inside test first counts a segment that reaches the row of the probe's
// centre as a crossing. The probe is mapped as the tests map it, through the
// output's base transform.
SurePathHit::SurePathHit(TVD_Output *output, const CBBox &probe, bool inside) : inside_(inside) {
  if (!output || !output->basetransform) return;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TV_ApplyTM2D(output->basetransform, &x0, &y0, probe.left, probe.top);
  TV_ApplyTM2D(output->basetransform, &x1, &y1, probe.right, probe.bottom);
  // The transform may flip an axis, so the mapped corners are put in order again before they serve
  // as limits.
  const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  left_ = std::min(x0, x1), right_ = std::max(x0, x1);
  top_ = top, bottom_ = bottom;
  // The centre row rounds down: a box from 10 to 15 has row 12. The sum is made in 64 bits so that
  // it cannot overflow.
  row_ = static_cast<int32_t>((int64_t{top} + bottom) >> 1);
  usable_ = true;
}

// True is a certain hit; false only means that the full path test has to decide, not that the
// segment misses.
bool SurePathHit::settles(const double p[2], const double q[2]) const {
  if (!usable_) return false;
  const double minY = std::trunc(std::min(p[1], q[1])), maxY = std::trunc(std::max(p[1], q[1]));
  // For a box from 0 to 10 on both axes the row is 5. In an inside test a segment from y 1 to 4
  // may settle it, while one from 1 to 6 crosses the row and is left to the full test.
  if (minY < top_ || maxY > bottom_ || (inside_ && minY <= row_ && row_ <= maxY)) return false;
  return std::trunc(std::min(p[0], q[0])) >= left_ && std::trunc(std::max(p[0], q[0])) <= right_;
}

bool SurePathHit::lassoUsable(MHandle lasso) {
  // With tests that agree to everything, askPath checks nothing but the stored length. No output
  // or probe is needed for that, so both are null.
  auto yes = [](TVD_Output *, const CBBox *) { return true; };
  return !lasso || askPath(nullptr, nullptr, lasso, yes, yes) != 0;
}

int32_t VLM_IsPathInPath(TVD_Output *output, const CBBox *point, MHandle path) {
  return askPath(output, point, path, TVD_PointInPath, TVD_PathInPath);
}

int32_t VLM_IsPathNearPath(TVD_Output *output, const CBBox *point, MHandle path) {
  return askPath(output, point, path, TVD_PointNearPath, TVD_PathNearPath);
}

// ================================================================= damage

namespace {

// Pixels a text frame's damage reaches beyond its box: its text links
// above (when shown) and its overflow mark below.
constexpr int32_t kTextLinkPixels = 15;
// Both margins are whole pixels, added after the mapping to the screen, so they stay the same at
// any zoom.
constexpr int32_t kOverflowPixels = 10;
constexpr uintptr_t kShowTextLinks = 0x20;

// A pixel box that unions start from: left and top at their maximum,
// right and bottom at 0.
constexpr CBBox kNoPixels{INT32_MAX, INT32_MAX, 0, 0};

// Unlike isPasteboard, this is false for a null node.
bool isLayoutElement(const void *node) {
  const uint16_t type = typeOf(node);
  return type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER;
}

// Damage asks more of a window than selection does: the object's top page
// (master-page pages included) must be the page or spread it shows, and a
// pasteboard object's layout element the one it shows.
bool windowShowsForDamage(const DWindow *window, Object *object) {
  void *top = VLM_TopParentPG(object);
  if (!window || !top) return false;
  if (isLayoutElement(top)) return window->layoutelement == top;
  return top == window->currentpage || top == window->toppage;
}

// The object's damage rectangle on the window in pixels, grown by a pixel
// on every side and clipped to the view; false when it lies wholly outside.
bool damageRect(DWindow *window, Object *object, CBBox &pixels) {
  const CBBox &box = object->displaybox;
  // A box whose edges are the wrong way round marks an object without an extent, and there is
  // nothing to damage.
  if (!window || !window->output || box.left > box.right || box.top > box.bottom) return false;
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(object), object, &x, &y);
  const CBBox placed = movedBy(box, x, y);
  // The window's map must be in place before the two corners are sent through the output below.
  VLM_SetDWindowTM2D(window);
  int32_t a[2] = {0, 0}, b[2] = {0, 0};
  TVD_ApplyTM2D(window->output, a, placed.left, placed.top);
  TVD_ApplyTM2D(window->output, b, placed.right, placed.bottom);
  // The corners are ordered again in case the map flips them. Pixels 20 to 50 become 19 to 51; for
  // a text frame from 30 to 80, the bottom goes to 91 and, with text links shown, the top to 14.
  int64_t left = std::min(a[0], b[0]) - 1, top = std::min(a[1], b[1]) - 1;
  int64_t right = std::max(a[0], b[0]) + 1, bottom = std::max(a[1], b[1]) + 1;
  if (object->flags & OBFLAG_TEXTFRAME) {
    bottom += kOverflowPixels;
    if (TVD_GetOutputAttrTag(window->output, OUTATTR_DisplayFlags) & kShowTextLinks) top -= kTextLinkPixels;
  }
  // Tested before the clipping, which would otherwise squeeze a box that lies outside into a strip
  // along the view's edge.
  if (right < 0 || bottom < 0 || left > window->viewwidth || top > window->viewheight) return false;
  pixels = {saturate(std::max<int64_t>(left, 0)), saturate(std::max<int64_t>(top, 0)),
            saturate(std::min<int64_t>(right, window->viewwidth)),
            saturate(std::min<int64_t>(bottom, window->viewheight))};
  return true;
}

// The current window first, then every other window of the document.
template <class Each>
void eachWindow(Document *document, Each each) {
  if (!document) return;
  DWindow *current = windowOf(document);
  if (current) each(current);
  // The list holds the current window too, so it is passed over here, having been served above.
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (node != current) each(static_cast<DWindow *>(node));
}

}  // namespace

void VLM_DamageDWindowObject(DWindow *window, Object *object) {
  CBBox pixels{};
  if (object && damageRect(window, object, pixels))
    VLM_DamageDWindowLRect(window, pixels.left, pixels.top, pixels.right, pixels.bottom);
}

// Widens the caller's box by the object's pixels and leaves it alone when the object cannot be
// seen. A right and bottom of 0 are a sound start, because the clipped pixels are not negative.
void VLM_DamageDWindowObjectBBox(DWindow *window, Object *object, CBBox *accumulator) {
  CBBox pixels{};
  if (!object || !accumulator || !damageRect(window, object, pixels)) return;
  accumulator->left = std::min(accumulator->left, pixels.left);
  accumulator->top = std::min(accumulator->top, pixels.top);
  accumulator->right = std::max(accumulator->right, pixels.right);
  accumulator->bottom = std::max(accumulator->bottom, pixels.bottom);
}

int32_t VLM_DamageObject(Object *object) {
  eachWindow(VLM_ParentDOC(object), [object](DWindow *window) {
    if (windowShowsForDamage(window, object)) VLM_DamageDWindowObject(window, object);
  });
  return 1;
}

// Damages one rectangle per window, the union of all its visible objects, instead of one per
// object. The document is taken from the first object, so the list should keep to one document.
int32_t VLM_DamageOBList(List *list) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(list, &cursor);
  eachWindow(VLM_ParentDOC(first), [list](DWindow *window) {
    CBBox pixels = kNoPixels;
    OBEntry *at = nullptr;
    for (Object *object = VLM_FirstObject(list, &at); object; object = VLM_NextObject(&at))
      if (windowShowsForDamage(window, object)) VLM_DamageDWindowObjectBBox(window, object, &pixels);
    // If no object was visible the box still has its starting left of INT32_MAX and right of 0,
    // and nothing is damaged.
    if (pixels.left <= pixels.right && pixels.top <= pixels.bottom)
      VLM_DamageDWindowLRect(window, pixels.left, pixels.top, pixels.right, pixels.bottom);
  });
  return 1;
}

int32_t VLM_ObjectChanged(Object *object) { return VLM_PageChanged(VLM_ParentPG(object)); }

// ============================================================= containers

namespace {

constexpr uint16_t kRecomposeAndRedraw = 3;
constexpr uint16_t kRecomputeLines = 1;
constexpr uint32_t kTextRecompose = 0x80000006u;

// Boxes that merely touch do not overlap: 0 to 10 and 10 to 20 share an edge but no area.
bool overlaps(const CBBox &a, const CBBox &b) {
  return a.left < b.right && a.top < b.bottom && b.left < a.right && b.top < a.bottom;
}

// Event 3's callback for text that wraps around a changed object: a frame
// the box overlaps recomposes and redraws.
int32_t markWrappingFrame(Object *object, const TagItem *tags) {
  // The box tag must be there, or the call fails with an error; a tag whose box is null means that
  // every text frame is marked, wherever it lies.
  const TagItem *item = TV_FindTagItem(OBJTAG_Box, tags);
  if (!item) return SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
  if (!(object->flags & OBFLAG_TEXTFRAME)) return 1;
  const auto *box = reinterpret_cast<const CBBox *>(item->ti_Data);
  if (box && !overlaps(*box, object->displaybox)) return 1;
  VLM_SetContainerFlags(object, kRecomposeAndRedraw);
  VLM_DamageObject(object);
  return 1;
}

int32_t markFrameLines(Object *object, const TagItem *) {
  if (object->flags & OBFLAG_TEXTFRAME) VLM_SetContainerFlags(object, kRecomputeLines);
  return 1;
}

// Event 4's callback: every text an object holds is marked for
// recomposition.
int32_t markText(TextEdit *edit, const TagItem *) {
  VLM_TextEditEventA(edit, kTextRecompose, nullptr);
  return 1;
}

// Pages of documents, chapters and spreads first, then the node's own
// objects back to front up to, not including, `stop`.
template <class Each>
void eachObjectUnder(void *node, Object *stop, Each each) {
  // The stop object ends only the list that holds it. It is compared with the direct children of
  // each node, so one that sits inside a container is not met here and the walk runs to the end.
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    eachObjectUnder(page, stop, each);
  for (void *object = TV_FirstNode(get_obhlisthandle(node)); object && object != stop; object = TV_NextNode(object))
    each(static_cast<Object *>(object));
}

}  // namespace

void VLM_DamageContainers(Object *object, int16_t onlywrapping) {
  if (!object) return;
  if (object->flags & OBFLAG_TEXTFRAME) VLM_SetContainerFlags(object, kRecomposeAndRedraw);
  // The object's own frame has been marked by now. If only wrapping matters and nothing wraps
  // around this object, the others need no work.
  if (onlywrapping && !(object->flags & OBFLAG_WRAPMODE)) return;
  void *top = VLM_TopParentPG(object);
  COORD x = 0, y = 0;
  void *reference = currentReference(object);
  VLM_GetObjectOffset(reference ? reference : top, object, &x, &y);
  const CBBox box = movedBy(object->displaybox, x, y);
  // Text gives way to objects in front of it, so only those before this one in the list can be
  // affected, and the walk stops at the object itself.
  eachObjectUnder(top, object, [&](Object *behind) {
    COORD bx = 0, by = 0;
    VLM_GetObjectOffset(reference ? reference : top, behind, &bx, &by);
    // The changed box was moved into the layout with the same reference, so subtracting the other
    // object's offset expresses it in that object's coordinates, where its display box can be
    // compared.
    const CBBox local = movedBy(box, -bx, -by);
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markWrappingFrame)},
                            {OBJTAG_Box, reinterpret_cast<uintptr_t>(&local)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(behind, OBJEVENT_OBJECTCALLBACK, tags);
  });
}

// Marks the lines of every text frame and the text held by every object under the node. There is
// no stop object, so the walk covers the pages and all objects on them.
void VLM_ReformatMPGContainers(void *node) {
  const TagItem frames[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markFrameLines)}, {TAG_END, 0}};
  const TagItem texts[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markText)}, {TAG_END, 0}};
  eachObjectUnder(node, nullptr, [&](Object *object) {
    VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, frames);
    VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, texts);
  });
}

// ====================================================== selection handles

namespace {

constexpr uint32_t kComplementPen = 0x2000000;
constexpr int16_t kDrawNormal = 1;
constexpr int16_t kDrawComplement = 3;
constexpr uint16_t kSolidLine = 0xFFFF;
constexpr uint16_t kRotationHandle = 2;

// The window's pen and mode for drawing that a second drawing removes;
// answers the mode that was set.
int16_t beginComplement(DWindow *window) {
  // Complementing the pixels makes drawing its own inverse, which all the handle functions build
  // on: the same call puts a handle up and takes it off. The two drawings must match exactly for
  // that.
  TV_SetForePen(window->draw, kComplementPen);
  const int16_t previous = TV_SetDrawMode(window->draw, kDrawComplement);
  TV_SetLineStyle(window->draw, kSolidLine);
  return previous;
}

// Draws on the window's output in one tile placed at the object offset
// (reference: the window's current page), strip after strip.
template <class Draw>
void inTile(DWindow *window, COORD x, COORD y, Draw draw) {
  // The tile is placed relative to the visible corner of the view and scaled by the window's zoom.
  // When it cannot begin, nothing is drawn and it is not ended.
  if (!TVD_BeginTileOutput(window->output, BRKTAG_Left, saturate(int64_t{x} - window->visible.left), BRKTAG_Top,
                           saturate(int64_t{y} - window->visible.top), BRKTAG_ScaleX, uintptr_t{window->zoom},
                           BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END))
    return;
  int16_t more = 0;
  do {
    if (!TVD_BeginStripOutput(window->output)) break;
    // Runs once per strip, so the drawing given must do the same each time and change nothing
    // outside the output.
    draw();
    more = 0;
    // A failing strip leaves the loop but not the function, so the tile that was begun is still
    // ended.
    if (!TVD_EndStripOutput(window->output, &more)) break;
  } while (more);
  TVD_EndTileOutput(window->output);
}

template <class Draw>
void inObjectTile(DWindow *window, Object *object, Draw draw) {
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(object), object, &x, &y);
  inTile(window, x, y, draw);
}

// One XOR drawing on its own page draw; nothing when the draw cannot
// begin.
template <class Draw>
void xorDraw(DWindow *window, Draw draw) {
  // The window is tested before the drawing runs, so callers may pass a null one and use it freely
  // inside their lambdas.
  if (!window || !window->output || !VLM_BeginPageDraw(window)) return;
  beginComplement(window);
  draw();
  // The mode goes back to normal before the draw ends, so later drawing on the window does not
  // complement by accident.
  TV_SetDrawMode(window->draw, kDrawNormal);
  VLM_EndDraw(window);
}

void drawObjectHandles(DWindow *window, Object *object, OBEntry *entry) {
  inObjectTile(window, object, [&] {
    const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(window->output)},
                            {OBJTAG_Mode, static_cast<uintptr_t>(window->toolmode)},
                            {entry ? OBJTAG_Data : TAG_IGNORE, reinterpret_cast<uintptr_t>(entry)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(object, OBJEVENT_DRAWHANDLES, tags);
  });
}

// The common rotation point counts in the coordinates of the selection's
// first object.
void drawRotationPoint(DWindow *window, COORD x, COORD y) {
  OBEntry *cursor = nullptr;
  Object *first = window->document ? VLM_FirstObject(window->document->selection, &cursor) : nullptr;
  COORD ox = 0, oy = 0;
  // Takes the offset from the selection as it is now; with nothing selected the point counts from
  // the layout's origin.
  if (first) VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(first), first, &ox, &oy);
  inTile(window, ox, oy, [&] { TVD_DrawHandle(window->output, kRotationHandle, x, y); });
}

}  // namespace

void talvenor::vlm::xorObjectHandles(DWindow *window, Object *object, OBEntry *entry) {
  if (object) xorDraw(window, [&] { drawObjectHandles(window, object, entry); });
}

void talvenor::vlm::xorPartHandle(DWindow *window, Object *object, const OBPart *part) {
  if (!object || !part) return;
  xorDraw(window, [&] {
    inObjectTile(window, object, [&] {
      const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(part)},
                              {OBJTAG_Output, reinterpret_cast<uintptr_t>(window->output)},
                              {OBJTAG_Mode, static_cast<uintptr_t>(window->toolmode)},
                              {TAG_END, 0}};
      VLM_ObjectEventA(object, OBJEVENT_DRAWPARTHANDLES, tags);
    });
  });
}

void talvenor::vlm::xorRotationPoint(DWindow *window, COORD x, COORD y) {
  xorDraw(window, [&] { drawRotationPoint(window, x, y); });
}

// Draws within a page draw that the caller has begun, and leaves the complement mode set. The
// caller restores the mode, either to the one returned or to normal as VLM_RefreshSelectionHandles
// does.
int16_t VLM_DrawSelectionHandles(DWindow *window) {
  if (!window || !window->output || !window->document) return kDrawNormal;
  const int16_t previous = beginComplement(window);
  List *selection = window->document->selection;
  OBEntry *entry = nullptr;
  Object *first = VLM_FirstObject(selection, &entry);
  for (Object *object = first; object; object = VLM_NextObject(&entry))
    if (windowShows(window, object)) drawObjectHandles(window, object, entry);
  if (first && showsRotationPoint(window->toolmode)) {
    COORD point[2] = {0, 0};
    const bool fixed = VLM_OBListRotatePoint(selection, point) != 0;
    // The same rule as in VLM_BeginObjectSelection: a fixed common point, or the rotate tool. If
    // the two differed, a point could be drawn away that was not on screen.
    if (fixed || window->toolmode == TOOL_ROTATE) drawRotationPoint(window, point[0], point[1]);
  }
  return previous;
}

// Toggles all handles: it takes them off when they are shown and puts them up when they are not.
// Callers run it before they clear the selection.
void VLM_RefreshSelectionHandles(Document *document) {
  DWindow *window = windowOf(document);
  if (!window || !window->output || !VLM_BeginPageDraw(window)) return;
  VLM_DrawSelectionHandles(window);
  TV_SetDrawMode(window->draw, kDrawNormal);
  VLM_EndDraw(window);
}

namespace {

// Each selected object's outline, moved by its offset, in an object
// bracket of its own: on a window, the objects it shows (reference: its
// current page); elsewhere all of them (reference: their top pages).
void strokeOutlines(Document *document, TVD_Output *output, const DWindow *window) {
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (window && !windowShows(window, object)) continue;
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(window ? window->currentpage : nullptr, object, &x, &y);
    // The bracket confines the translation to one object, so offsets do not add up from one to the
    // next. An object whose bracket cannot begin is skipped and must not be ended.
    if (!TVD_BeginObjectOutput(output)) continue;
    TVD_Translate(output, x, y);
    VLM_ObjectEventA(object, OBJEVENT_OUTLINE, tags);
    TVD_EndObjectOutput(output);
  }
}

}  // namespace

void VLM_DrawSelectionOutline(Document *document) {
  DWindow *window = windowOf(document);
  xorDraw(window, [&] {
    // The tile sits at 0, 0 because the outlines are translated one by one inside it, each by the
    // offset of its own object.
    inTile(window, 0, 0, [&] {
      VLM_SetSimpleStroke(window->output, kSolidLine);
      strokeOutlines(document, window->output, window);
    });
  });
}

void VLM_DrawSampleOutline(Document *document, TVD_Output *output) {
  if (!document || !output) return;
  VLM_SetSimpleStroke(output, kSolidLine);
  // Without a window no object is filtered out, and the outlines are drawn once in the output's
  // own mode, not complemented.
  strokeOutlines(document, output, nullptr);
}
