// Object lists: the index of their entries by object identity, the entries
// kept for reuse, the parts of an entry, sorting, the list functions, the
// boxes and rotation of a list, and the object lists of page-like nodes.

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// The entries of an OBList by object identity: an open-addressed table of
// {object, entry} slots, kept at most seven eighths full of live and
// removed slots, so that membership, insertion and removal take constant
// time on average and a change never moves the other entries.
struct OBIndex {
  // Linear probing from the key's home slot: a removed slot is stepped over, because the key may
  // sit behind it, and a free slot ends the search. The loop has no other end, so it relies on
  // insert leaving at least one eighth of the slots free.
  OBEntry *find(uintptr_t key) const {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == key) return slots[i].entry;
      if (slots[i].key == kFree) return nullptr;
    }
  }

  // false when an entry of the key is there already.
  bool insert(uintptr_t key, OBEntry *entry) {
    // Makes room before probing, counting removed slots too since they lengthen the probes just as
    // live ones do. With 16 slots the fourteenth still fits (14 * 8 = 112 = 16 * 7) and the next
    // one calls grow. An empty table gives 8 > 0, so the first insertion allocates the slots.
    if ((used + 1) * 8 > slots.size() * 7) grow();
    size_t place = SIZE_MAX;
    size_t i = home(key);
    for (;; i = next(i)) {
      if (slots[i].key == key) return false;
      if (slots[i].key == kFree) break;
      // The first removed slot is remembered but not taken yet: the same key may still follow
      // further along, and stopping here would store it twice.
      if (slots[i].key == kRemoved && place == SIZE_MAX) place = i;
    }
    // A reused removed slot is in `used` already; a free one has to be added to it.
    if (place == SIZE_MAX) {
      place = i;
      ++used;
    }
    slots[place] = {key, entry};
    ++count;
    return true;
  }

  // Hands back the entry that was stored, or null when the key is absent. The entry itself stays
  // alive and in its list; unlinking it is the caller's task.
  OBEntry *erase(uintptr_t key) {
    if (slots.empty()) return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == kFree) return nullptr;
      if (slots[i].key != key) continue;
      OBEntry *entry = slots[i].entry;
      // Marked as removed rather than free, since a free slot here would cut off the keys that
      // were placed beyond it. `used` stays as it is for the same reason.
      slots[i] = {kRemoved, nullptr};
      // With no live slot left there is nothing to cut off, so the removed slots can be wiped as
      // well and the next probes are short again.
      if (--count == 0) clear();
      return entry;
    }
  }

  // Keeps the table at its size, so a list that is emptied and filled again doesn't allocate anew.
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
  // Differs from kFree so that a probe goes on past it; grow relies on both markers being the two
  // lowest values.
  static constexpr uintptr_t kRemoved = 1;
  static constexpr size_t kFirstSize = 16;

  // The high bits of the key times the golden ratio spread neighbouring
  // addresses over the whole table.
  size_t home(uintptr_t key) const {
    // Takes as many top bits as the table needs: 16 slots give a shift of 60 and a result from 0
    // to 15. Before the first grow the shift is 64, which C++ doesn't define for a 64-bit value,
    // so find and erase return early on an empty table and insert grows it first.
    return static_cast<size_t>((uint64_t(key) * UINT64_C(0x9E3779B97F4A7C15)) >> shift);
  }
  // The mask wraps the last slot round to the first, which works because the size is a power of
  // two: with 16 slots, 15 is followed by 0.
  size_t next(size_t i) const { return (i + 1) & (slots.size() - 1); }

  // Twice the size when the live entries fill more than half of it, else
  // the same size without the removed slots.
  void grow() {
    // The new slots are allocated before anything changes, so a failed allocation leaves the table
    // intact. The doubling test holds from a quarter live: 16 slots with 4 live entries become 32,
    // while 3 live ones among removed slots are rehashed into 16 again.
    std::vector<Slot> old(std::max(kFirstSize, count * 2 >= slots.size() / 2 ? slots.size() * 2 : slots.size()),
                          Slot{kFree, nullptr});
    old.swap(slots);
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    // Both counts start from zero because insert counts every entry again as it is put back.
    used = count = 0;
    // Skips free and removed slots alike. These insertions can't call grow again, as the live
    // entries stay below the seven eighths limit of the new table.
    for (const Slot &slot : old)
      if (slot.key > kRemoved) insert(slot.key, slot.entry);
  }

  std::vector<Slot> slots;  // a power of two of them
  unsigned shift = 64;      // 64 less the bits of a slot's number
  size_t used = 0;          // live and removed slots
  size_t count = 0;         // live slots
};

// Null for a null list and also for a list whose userdata is zero. The list functions take the
// latter as a plain list without an index and search its nodes by their user data instead.
OBListData *talvenor::vlm::objects::dataOf(List *list) {
  return list ? reinterpret_cast<OBListData *>(list->userdata) : nullptr;
}

// The pointer is reset so that the entry can be used further: appendPart takes null as the sign to
// make a new list.
void talvenor::vlm::objects::freeParts(OBEntry *entry) {
  if (!entry->parts) return;
  TV_FreeList(entry->parts);
  entry->parts = nullptr;
}

// The list of parts is made with the first part, so entries without parts carry none. The part is
// copied into a node that the entry's list holds, and the caller keeps its own. Equal parts aren't
// looked for here; VLM_AddPartToOBList does that beforehand.
OBPart *talvenor::vlm::objects::appendPart(OBEntry *entry, const OBPart &part) {
  if (!entry->parts && !(entry->parts = TV_CreateList(vlmApp, TAG_END))) return nullptr;
  auto *copy = static_cast<OBPart *>(TV_CreateNode(vlmApp, sizeof(OBPart), TAG_END));
  if (!copy) return nullptr;
  *copy = part;
  TV_AddNodeTail(entry->parts, copy);
  return copy;
}

namespace {

// The address is the identity of an object, both in the index and in the user data of an entry's
// node.
uintptr_t keyOf(const Object *object) { return reinterpret_cast<uintptr_t>(object); }

// Commands make and drop entries by the thousand: entries that left their
// lists are kept for the next ones, up to a bound, rather than freed and
// made again.
constexpr size_t kSpareEntries = 1 << 17;
// Shared by all object lists. Entries in here belong to no list and have no parts.
std::vector<OBEntry *> spareEntries;

OBEntry *newEntry(Object *object) {
  const TagItem user[] = {{NODEATTR_UserData, reinterpret_cast<uintptr_t>(object)}, {TAG_END, 0}};
  OBEntry *entry = nullptr;
  if (!spareEntries.empty()) {
    entry = spareEntries.back();
    spareEntries.pop_back();
    // A kept node still carries the user data of its former object; without this a search by user
    // data would find the wrong one.
    TV_SetNodeAttrA(entry, user);
  } else {
    entry = static_cast<OBEntry *>(TV_CreateNodeA(vlmApp, sizeof(OBEntry), user));
  }
  // Sets the parts to null as well, so a new entry starts without any. It isn't linked into a list
  // or an index yet.
  if (entry) *entry = {object, nullptr};
  return entry;
}

// Leaves the index alone, whose slots then point at entries that may be reused for other lists;
// the caller has to clear or delete it before the next lookup.
void freeEntries(List *list) {
  while (auto *entry = static_cast<OBEntry *>(TV_RemoveNodeHead(list))) freeEntry(entry);
}

// Compares all the fields whatever the kind, so a part to look up must have its unused fields set
// the same way as the stored one.
bool samePart(const OBPart &a, const OBPart &b) {
  return a.kind == b.kind && a.value == b.value && a.cell[0] == b.cell[0] && a.cell[1] == b.cell[1];
}

OBPart *findPart(OBEntry *entry, const OBPart &part) {
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node))
    if (samePart(*static_cast<OBPart *>(node), part)) return static_cast<OBPart *>(node);
  return nullptr;
}

// ------------------------------------------------------------ sorting

// Places of objects in their parents' lists, numbered once per sort.
class Stacking {
 public:
  // Walks the list of each distinct parent once, however many entries share it, so that the
  // comparisons of the sort need a lookup rather than a walk. Places start from 0 in every list
  // and thus compare only between objects of one parent.
  explicit Stacking(const std::vector<OBEntry *> &entries) {
    for (const OBEntry *entry : entries) {
      void *parent = entry->object->node.parent;
      if (!numbered_.emplace(parent, true).second) continue;
      List *list = nullptr;
      VLM_GetOBLink(parent, &list);
      size_t place = 0;
      for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) places_[node] = place++;
    }
  }
  // An object that wasn't met in its parent's list counts as place 0.
  size_t place(const Object *object) const {
    const auto found = places_.find(object);
    return found == places_.end() ? 0 : found->second;
  }

 private:
  std::unordered_map<const void *, bool> numbered_;
  std::unordered_map<const void *, size_t> places_;
};

// As integers the addresses have a defined order, which `<` on unrelated pointers doesn't promise.
// The order groups siblings and says nothing about the parents.
uintptr_t parentKey(const OBEntry *entry) { return reinterpret_cast<uintptr_t>(entry->object->node.parent); }

void sortEntries(std::vector<OBEntry *> &entries, int16_t order) {
  if (order == OBORDER_DEPTH || order == OBORDER_REVERSEDEPTH) {
    const Stacking stacking(entries);
    const bool reverse = order == OBORDER_REVERSEDEPTH;
    // Parent first, then place. With parents P below Q, depth order gives P0, P1, Q0 and the
    // reverse gives Q0, P1, P0, so both the groups and their members turn round.
    std::stable_sort(entries.begin(), entries.end(), [&](const OBEntry *a, const OBEntry *b) {
      if (parentKey(a) != parentKey(b)) return reverse ? parentKey(a) > parentKey(b) : parentKey(a) < parentKey(b);
      const size_t pa = stacking.place(a->object), pb = stacking.place(b->object);
      return reverse ? pa > pb : pa < pb;
    });
    return;
  }
  // Every other order is sorted as vertical here; VLM_SortOBList lets no value outside the known
  // range through.
  const bool horizontal = order == OBORDER_HORIZONTAL;
  std::stable_sort(entries.begin(), entries.end(), [horizontal](const OBEntry *a, const OBEntry *b) {
    const CBBox &x = a->object->displaybox, &y = b->object->displaybox;
    // The second edge breaks ties: sorted horizontally, left 10 top 50 comes before left 10 top
    // 80, and both before left 20. Boxes equal in both keep their former order, as the sort is
    // stable.
    return horizontal ? std::tie(x.left, x.top) < std::tie(y.left, y.top)
                      : std::tie(x.top, x.left) < std::tie(y.top, y.left);
  });
}

}  // namespace

// An entry that cannot be kept (no room to note it) is freed.
void talvenor::vlm::freeEntry(OBEntry *entry) {
  // The entry must be out of its list and index by now, because newEntry may hand it out again for
  // another object.
  if (!entry) return;
  // Parts are released even when the entry is kept, so the spare ones hold no more than their
  // node.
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

// Rests on the part kinds being numbered without gaps from OBPART_POINT to OBPART_RELATED.
bool talvenor::vlm::knownPart(const OBPart &part) { return part.kind >= OBPART_POINT && part.kind <= OBPART_RELATED; }

void talvenor::vlm::freeSpareEntries() {
  for (OBEntry *entry : spareEntries) TV_FreeNode(entry);
  // Swapping with an empty vector gives its memory back too, which clear() wouldn't do. Entries
  // freed later start the store afresh.
  std::vector<OBEntry *>().swap(spareEntries);
}

// ================================================================= lists

List *VLM_CreateOBList(void) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  auto data = std::make_unique<OBListData>();
  data->index = std::make_unique<OBIndex>().release();
  // From here on the list's userdata is the sole holder of the record and, through it, of the
  // index; VLM_FreeOBList takes both back.
  list->userdata = reinterpret_cast<uintptr_t>(data.release());
  return list;
}

int32_t VLM_FreeOBList(List *list) {
  if (!list) return 1;
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    // The unnamed pointers are destroyed at the end of their own statements and delete what they
    // hold. The index goes first, since it is reached through the record.
    std::unique_ptr<OBIndex>{data->index};
    std::unique_ptr<OBListData>{data};
  }
  TV_FreeList(list);
  return 1;
}

// Empties the list but keeps its record for further use. The record's other fields, such as
// selectionpage, stay as they were.
int32_t VLM_ClearOBList(List *list) {
  freeEntries(list);
  if (OBListData *data = dataOf(list)) {
    data->count = 0;
    data->index->clear();
  }
  return 1;
}

int32_t VLM_ClearSelection(Document *document) { return document ? VLM_ClearOBList(document->selection) : 1; }

List *VLM_OBListFromOBHandle(Object *object) {
  List *list = VLM_CreateOBList();
  // A null object is refused by the addition, so the result is either a list of one object or
  // null.
  if (list && !VLM_AddObjectToOBList(list, object)) {
    VLM_FreeOBList(list);
    return nullptr;
  }
  return list;
}

OBEntry *VLM_AddObjectToOBList(List *list, Object *object) {
  if (!list || !object) return nullptr;
  OBListData *data = dataOf(list);
  // A plain list has to be searched beforehand; with an index, the insertion below finds a
  // duplicate in the same probe.
  if (!data && TV_FindNodeUserData(list, keyOf(object), nullptr)) return nullptr;
  OBEntry *entry = newEntry(object);
  if (!entry) return nullptr;
  if (data) {
    // The index stores the entry's address, so the entry has to exist first. For a duplicate it
    // goes straight back to the spare ones and the list is unchanged.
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

// The entry is returned with its parts and now belongs to the caller, who passes it to freeEntry
// when done.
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

// An object is in a list once: one the list holds already keeps its own
// entry, and the replacement is refused with the list as it was.
int32_t VLM_ReplaceObjectInOBList(List *list, OBEntry *entry, Object *object) {
  if (!entry || !object) return 0;
  // Must come before the insertion, which would find the object's own key and refuse.
  if (entry->object == object) return 1;
  if (OBListData *data = dataOf(list)) {
    // The new key goes in before the old one comes out, so a refusal needs nothing undone. The
    // number of entries stays the same, and so do the entry's position and parts.
    if (!data->index->insert(keyOf(object), entry)) return 0;
    data->index->erase(keyOf(entry->object));
  } else if (list && TV_FindNodeUserData(list, keyOf(object), nullptr)) {
    return 0;
  }
  // The old key had to be erased before this, as it is worked out from the object the entry held.
  entry->object = object;
  TV_SetNodeAttr(entry, NODEATTR_UserData, keyOf(object), TAG_END);
  return 1;
}

uint32_t VLM_OBListCount(List *list) {
  if (OBListData *data = dataOf(list)) return data->count;
  return static_cast<uint32_t>(TV_CountNodes(list));
}

// Copies objects in list order, with those parts whose kind is known, into a list with its own
// record and index. The objects are shared, not copied.
List *VLM_CloneOBList(List *list) {
  if (!list) return nullptr;
  List *clone = VLM_CreateOBList();
  if (!clone) return nullptr;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
    OBEntry *copy = VLM_AddObjectToOBList(clone, object);
    if (!copy) continue;
    for (void *part = TV_FirstNode(cursor->parts); part; part = TV_NextNode(part))
      if (knownPart(*static_cast<OBPart *>(part)) && !appendPart(copy, *static_cast<OBPart *>(part))) {
        // A clone lacking some of its parts isn't handed out: the whole of it is freed.
        VLM_FreeOBList(clone);
        return nullptr;
      }
  }
  return clone;
}

void VLM_SortOBList(List *list, int16_t order) {
  if (!list || order < OBORDER_DEPTH || order > OBORDER_VERTICAL) return;
  std::vector<OBEntry *> entries;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) entries.push_back(static_cast<OBEntry *>(node));
  sortEntries(entries, order);
  // Moving each node to the tail in sorted order rebuilds the list in place: A B C sorted as C A B
  // passes through A B C, B C A and C A B. The entries themselves stay, so the index and the parts
  // remain valid.
  for (OBEntry *entry : entries) {
    TV_RemoveNode(entry);
    TV_AddNodeTail(list, entry);
  }
}

Object *VLM_FirstObject(List *list, OBEntry **cursor) {
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  if (cursor) *cursor = entry;
  return entry ? entry->object : nullptr;
}

// Steps on from the entry under the cursor, which must therefore still be in the list; a loop that
// removes entries has to step first.
Object *VLM_NextObject(OBEntry **cursor) {
  if (!cursor || !*cursor) return nullptr;
  *cursor = static_cast<OBEntry *>(TV_NextNode(*cursor));
  return *cursor ? (*cursor)->object : nullptr;
}

// Brings the object into the list if it isn't there yet. Null stands for an unknown kind, a part
// already present or a failure, and in the last case the object may have been added all the same.
OBPart *VLM_AddPartToOBList(List *list, Object *object, const OBPart *part) {
  if (!part || !knownPart(*part)) return nullptr;
  OBEntry *entry = VLM_FindObjectInOBList(list, object);
  if (!entry) entry = VLM_AddObjectToOBList(list, object);
  if (!entry || findPart(entry, *part)) return nullptr;
  return appendPart(entry, *part);
}

// The part is unlinked but not freed; it passes to the caller.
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
  for (void *node = TV_NextNode(part); node; node = TV_NextNode(node))
    if (static_cast<OBPart *>(node)->kind == part->kind) return static_cast<OBPart *>(node);
  return nullptr;
}

namespace {

int32_t listBox(List *list, CBBox *box, uint32_t event) {
  // Cleared once before the walk, then handed to each object in turn, so an empty list leaves a
  // cleared box and a count of 0.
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

// Gives 1 only when all objects share one centre and each has OBFLAG_FIXEDCENTER. With differing
// centres the point is the middle of the common box and the result 0. The point is set in every
// case, to 0, 0 for an empty list.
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
      // The sum is formed in 64 bits as two coordinates could overflow their own type. The shift
      // rounds down: 100 and 301 give 200.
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
    // Splits the two angles into a shared part and the excess of either: 50 and 20 give 20, 30, 0,
    // while 30 and 45 give 30, 0, 15. At most one of the last two differs from 0.
    const int32_t own[3] = {std::min(a1, a2), a1 >= a2 ? a1 - a2 : 0, a1 < a2 ? a2 - a1 : 0};
    if (first) {
      r = own[0], s = own[1], t = own[2];
      first = false;
      continue;
    }
    // Once mixed, a value stays mixed: 10, 20, 10 goes from 10 to -1 and remains there. The three
    // values are judged separately.
    if (r != own[0]) r = kMixed;
    if (s != own[1]) s = kMixed;
    if (t != own[2]) t = kMixed;
  }
  if (rotation) *rotation = r;
  if (slant) *slant = s;
  if (twist) *twist = t;
}

int32_t VLM_ObjectOnPage(void *page, Object *object) {
  return page && object && VLM_TrueParentPG(object) == page ? 1 : 0;
}

List *get_obhlisthandle(void *node) {
  List *list = nullptr;
  VLM_GetOBLink(node, &list);
  return list;
}

// The nodes of this list are the objects themselves, unlike those of an OBList, whose nodes are
// entries pointing at objects.
Object *VLM_GetLastChildOB(void *node) {
  List *list = get_obhlisthandle(node);
  return list ? static_cast<Object *>(TV_LastNode(list)) : nullptr;
}

// Other node types give null, which also stands for a node that has no list yet.
List *get_pghlisthandle(void *node) {
  switch (typeOf(node)) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: return static_cast<LayoutElement *>(node)->pages;
    case NODETYPE_SPREAD: return static_cast<Spread *>(node)->pages;
    default: return nullptr;
  }
}
