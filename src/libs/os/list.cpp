// Lists and nodes.
#include <algorithm>
#include <cstring>

#include "TalvenorOS.h"
#include "list_internal.h"
#include "os_internal.h"

using namespace talvenor::os::list;

namespace {

// Frees the text of each NRTYPE_TEXT item, then the array itself. The walk stops at the first
// NRTYPE_END item, so a record without that terminator must never get here.
void freeRecord(NodeRecord *record) {
  if (!record) return;
  for (NodeRecord *item = record; item->type != NRTYPE_END; ++item)
    if (item->type == NRTYPE_TEXT) OS_FreeMemory(reinterpret_cast<void *>(item->value));
  OS_FreeMemory(record);
}

// A deep copy: every text item gets its own copy of the text. NULL when the
// source is NULL or memory runs out.
NodeRecord *copyRecord(const NodeRecord *source) {
  if (!source) return nullptr;
  size_t count = 0;
  while (source[count].type != NRTYPE_END) ++count;
  // One slot more than the items counted, for the terminator: a record of two items and its end
  // takes three.
  auto *copy = static_cast<NodeRecord *>(OS_AllocateMemory((count + 1) * sizeof(NodeRecord)));
  if (!copy) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    copy[i] = source[i];
    if (source[i].type == NRTYPE_TEXT && source[i].value) {
      char *text = talvenor::os::copyText(reinterpret_cast<const char *>(source[i].value));
      if (!text) {
        // At this point copy[i] still holds the source's own text pointer. Ending the copy here
        // makes freeRecord stop before it: if the text at index 2 fails, only the texts at 0 and 1
        // are freed and the source stays intact.
        copy[i].type = NRTYPE_END;
        freeRecord(copy);
        return nullptr;
      }
      copy[i].value = reinterpret_cast<uintptr_t>(text);
    }
  }
  copy[count].type = NRTYPE_END;
  return copy;
}

// Takes ownership of `record`, which may be null. Callers build the new record before calling, and
// the old one is freed last, so a tag value may point into the node's present record, such as its
// own name.
void replaceRecord(Node *node, NodeRecord *record) {
  NodeRecord *old = node->record;
  node->record = record;
  freeRecord(old);
}

// Sets the record to a single item; `keep` false leaves the node without one.
void setSingleItem(Node *node, uint8_t type, uint8_t align, uintptr_t value, bool keep) {
  if (!keep) {
    replaceRecord(node, nullptr);
    return;
  }
  // The second item stays zeroed and serves as the terminator that copyRecord looks for, which
  // relies on NRTYPE_END being zero.
  NodeRecord item[2] = {};
  item[0].type = type;
  item[0].align = align;
  item[0].value = value;
  replaceRecord(node, copyRecord(item));
}

// Returns the stored value, not a copy: for text this is the node's own string, which is gone once
// its record is replaced or the node is destroyed. No matching item also gives 0.
uintptr_t firstItemValue(const NodeRecord *record, uint8_t type) {
  for (; record && record->type != NRTYPE_END; ++record)
    if (record->type == type) return record->value;
  return 0;
}

void setFlag(Node *node, uint32_t bit, uintptr_t on) {
  if (on)
    node->flags |= bit;
  else
    node->flags &= ~bit;
}

bool isFlagTag(uint32_t tag) { return tag >= NODEATTR_Flag1 && tag <= NODEATTR_Flag32; }
// Relies on the flag tags being numbered in sequence: NODEATTR_Flag1 gives bit 0 (value 1),
// NODEATTR_Flag4 gives bit 3 (value 8), NODEATTR_Flag32 the top bit.
uint32_t flagBit(uint32_t tag) { return 1u << (tag - NODEATTR_Flag1); }

// Tags take effect one by one in list order, so later ones win. Record, Name, Icon and Number all
// replace the whole record: a Name followed by an Icon leaves just the icon. NODEATTR_Flags
// likewise overwrites single flags set before it.
void applyNodeTag(void *user, const TagItem *item) {
  Node *node = header(user);
  uintptr_t data = item->ti_Data;
  if (isFlagTag(item->ti_Tag)) {
    setFlag(node, flagBit(item->ti_Tag), data);
    return;
  }
  switch (item->ti_Tag) {
    case NODEATTR_Record: replaceRecord(node, copyRecord(reinterpret_cast<const NodeRecord *>(data))); break;
    case NODEATTR_Name: setSingleItem(node, NRTYPE_TEXT, NRALIGN_LEFT, data, data != 0); break;
    case NODEATTR_Icon: setSingleItem(node, NRTYPE_ICON, NRALIGN_CENTER, data, data != 0); break;
    // Zero is a valid number, so the item is kept, whereas a zero name or icon removes the record.
    case NODEATTR_Number: setSingleItem(node, NRTYPE_NUMBER, NRALIGN_LEFT, data, true); break;
    case NODEATTR_UserData: node->userdata = data; break;
    case NODEATTR_AddTail: OS_AddNodeTail(reinterpret_cast<List *>(data), user); break;
    case NODEATTR_AddHead: OS_AddNodeHead(reinterpret_cast<List *>(data), user); break;
    case NODEATTR_Flags: node->flags = static_cast<uint32_t>(data); break;
    default: break;
  }
}

// Does not unlink the node, so it has to be out of its list by now, or its neighbours would keep
// pointing at freed memory.
void freeNode(Node *node) {
  freeRecord(node->record);
  OS_FreeMemory(node);
}

// `pos` is written only on a match, counting from 0; after a failed search the caller's variable
// keeps its old value.
template <class Match>
void *findNode(List *list, int32_t *pos, Match match) {
  int32_t index = 0;
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node), ++index) {
    if (match(node)) {
      if (pos) *pos = index;
      return node;
    }
  }
  return nullptr;
}

}  // namespace

List *OS_CreateListA(const TagItem *tags) {
  auto *list = static_cast<List *>(OS_AllocateMemory(sizeof(List)));
  if (!list) return nullptr;
  // An empty list has its two ends pointing at the opposite sentinels. The walking functions
  // recognise a sentinel by its null outward link, so no real node may have one while it is in a
  // list.
  list->head = tailSentinel(list);
  list->end = nullptr;
  list->tail = headSentinel(list);
  OS_SetListAttrA(list, tags);
  return list;
}

void OS_SetListAttrA(List *list, const TagItem *tags) {
  if (!list) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor))
    if (item->ti_Tag == LISTATTR_UserData) list->userdata = item->ti_Data;
}

void(OS_SetListAttr)(List *list, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, list, OS_dprintf("OS_SetListAttr buffer overflow %d\n", TAGARRAY_SIZE));
  OS_SetListAttrA(list, tags);
}

uintptr_t OS_GetListAttr(List *list, uint32_t tag) { return list && tag == LISTATTR_UserData ? list->userdata : 0; }

void OS_ClearList(List *list) {
  while (void *node = OS_RemoveNodeHead(list)) freeNode(header(node));
}

void OS_DestroyList(List *list) {
  if (!list) return;
  OS_ClearList(list);
  OS_FreeMemory(list);
}

// A node without user bytes still gets one: its handle points just past the
// header, and a handle that pointed past the end of its block would hide a
// live node from a leak checker, which counts only pointers into a block.
void *OS_CreateNodeA(uint32_t size, const TagItem *tags) {
  auto *node = static_cast<Node *>(OS_AllocateMemory(sizeof(Node) + std::max<size_t>(size, 1)));
  if (!node) return nullptr;
  void *userBytes = user(node);
  // The tags may replace the record, which frees the previous one, so the header must already be
  // zeroed here. They may also add the node to a list.
  OS_SetNodeAttrA(userBytes, tags);
  return userBytes;
}

void *(OS_CreateNode)(uint32_t size, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, size, OS_dprintf("OS_CreateNode buffer overflow %d\n", TAGARRAY_SIZE));
  return OS_CreateNodeA(size, tags);
}

void OS_SetNodeAttrA(void *node, const TagItem *tags) {
  if (!node) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) applyNodeTag(node, item);
}

void(OS_SetNodeAttr)(void *node, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, node, OS_dprintf("OS_SetNodeAttr buffer overflow %d\n", TAGARRAY_SIZE));
  OS_SetNodeAttrA(node, tags);
}

uintptr_t OS_GetNodeAttr(void *user, uint32_t tag) {
  Node *node = header(user);
  if (!node) return 0;
  // Yields the bit itself rather than 1: a set NODEATTR_Flag4 reads as 8. Test for nonzero.
  if (isFlagTag(tag)) return node->flags & flagBit(tag);
  switch (tag) {
    case NODEATTR_Record: return reinterpret_cast<uintptr_t>(node->record);
    case NODEATTR_Name: return firstItemValue(node->record, NRTYPE_TEXT);
    case NODEATTR_Icon: return firstItemValue(node->record, NRTYPE_ICON);
    case NODEATTR_Number: return firstItemValue(node->record, NRTYPE_NUMBER);
    case NODEATTR_UserData: return node->userdata;
    case NODEATTR_Flags: return node->flags;
    default: return 0;
  }
}

// Remove the node from its list before calling this; only its memory is released here.
void OS_DestroyNode(void *node) {
  if (node) freeNode(header(node));
}

void OS_AddNodeHead(List *list, void *node) {
  if (list && node) link(headSentinel(list), header(node), list->head);
}

void OS_AddNodeTail(List *list, void *node) {
  if (list && node) link(list->tail, header(node), tailSentinel(list));
}

// `list` matters only when `after` is null, which means the front. After the last node, prev->next
// is the tail sentinel, so appending needs no special case.
void OS_AddNodeAfter(List *list, void *after, void *node) {
  if (!after) {
    OS_AddNodeHead(list, node);
  } else if (node) {
    Node *prev = header(after);
    link(prev, header(node), prev->next);
  }
}

void OS_AddNodeBefore(List *list, void *before, void *node) {
  if (!before) {
    OS_AddNodeTail(list, node);
  } else if (node) {
    Node *next = header(before);
    link(next->prev, header(node), next);
  }
}

void OS_RemoveNode(void *node) {
  if (node) unlink(header(node));
}

void *OS_RemoveNodeHead(List *list) {
  void *node = OS_FirstNode(list);
  OS_RemoveNode(node);
  return node;
}

void *OS_RemoveNodeTail(List *list) {
  void *node = OS_LastNode(list);
  OS_RemoveNode(node);
  return node;
}

void *OS_FirstNode(List *list) { return list && list->head->next ? user(list->head) : nullptr; }

void *OS_LastNode(List *list) { return list && list->tail->prev ? user(list->tail) : nullptr; }

void *OS_NextNode(void *node) {
  Node *next = node ? header(node)->next : nullptr;
  // A neighbour whose own next is null is the tail sentinel, not a node, so the walk ends there.
  return next && next->next ? user(next) : nullptr;
}

void *OS_PrevNode(void *node) {
  Node *prev = node ? header(node)->prev : nullptr;
  return prev && prev->prev ? user(prev) : nullptr;
}

int32_t OS_IsListEmpty(List *list) { return OS_FirstNode(list) ? 0 : 1; }

int32_t OS_CountNodes(List *list) {
  int32_t count = 0;
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) ++count;
  return count;
}

void *OS_FindNodePos(List *list, int32_t index) {
  if (index < 0) return nullptr;
  void *node = OS_FirstNode(list);
  for (; node && index > 0; --index) node = OS_NextNode(node);
  return node;
}

void *OS_FindNodeName(List *list, const char *name, int16_t casesensitive, int32_t *pos) {
  if (!name) return nullptr;
  return findNode(list, pos, [&](void *node) {
    // Spelled out in full because the parameter `name` hides the function. Nodes without a name
    // never match.
    const char *own = talvenor::os::list::name(node);
    if (!own) return false;
    return (casesensitive ? os_strcmp(own, name) : OS_stricmp(own, name)) == 0;
  });
}

void *OS_FindNodeUserData(List *list, uintptr_t data, int32_t *pos) {
  return findNode(list, pos, [&](void *node) { return header(node)->userdata == data; });
}

void *OS_FindNodeFunc(List *list, OS_NodeTestFunc test, int32_t *pos) {
  if (!test) return nullptr;
  // Only the low 16 bits of the answer count: 0x10000 is taken as no match.
  return findNode(list, pos, [&](void *node) { return static_cast<int16_t>(test(node)) != 0; });
}

// Returns the node at which `visit` answered 0 in its low 16 bits, or null when the whole list was
// visited. The next node is read after the visit, so `visit` must not destroy the node it is
// given.
void *OS_IterateList(List *list, OS_NodeVisitFunc visit, void *data) {
  if (!visit) return nullptr;
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node))
    if (static_cast<int16_t>(visit(node, data)) == 0) return node;
  return nullptr;
}
