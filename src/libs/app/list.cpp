// The framework's list functions: the operating-system layer's lists under
// framework names. The variable-argument forms report through the
// framework's debug output rather than the layer's.
#include "TalvenorApp.h"
#include "app_internal.h"
#include "tagargs.h"

// Creation alone does not tell whether the name was stored, so the name is read back, and a node
// that lacks it is destroyed. A caller that gave a name thus gets a named node or null, which
// addWord in macros.cpp turns into a failure. A null name skips the check; an empty string does
// not, since its pointer is not null.
void *talvenor::app::createNamedNode(uint32_t size, const char *name) {
  void *node = OS_CreateNode(size, NODEATTR_Name, name, TAG_END);
  if (node && name && !OS_GetNodeAttr(node, NODEATTR_Name)) {
    OS_DestroyNode(node);
    return nullptr;
  }
  return node;
}

void *TV_CreateNodeA(apphandle, uint32_t size, const TagItem *tags) { return OS_CreateNodeA(size, tags); }

// The parentheses round the name keep a function-like macro of the same name from expanding here.
// The same holds for the other variable-argument forms below.
void *(TV_CreateNode)(apphandle app, uint32_t size, ...) {
  COLLECT_TAGS(tags, size, app, "TV_CreateNode");
  return OS_CreateNodeA(size, tags);
}

void TV_FreeNode(void *node) { OS_DestroyNode(node); }
// The value is pointer-sized because an attribute can be a pointer, such as the name
// createNamedNode reads back.
uintptr_t TV_GetNodeAttr(void *node, uint32_t tag) { return OS_GetNodeAttr(node, tag); }
void TV_SetNodeAttrA(void *node, const TagItem *tags) { OS_SetNodeAttrA(node, tags); }

void(TV_SetNodeAttr)(void *node, ...) {
  // There is no application handle among the parameters, so null stands in its place.
  COLLECT_TAGS(tags, node, nullptr, "TV_SetNodeAttr");
  OS_SetNodeAttrA(node, tags);
}

// Null after the last node ends a walk. A loop that frees nodes has to fetch the next one before
// it frees the current one.
void *TV_NextNode(void *node) { return OS_NextNode(node); }
void *TV_PrevNode(void *node) { return OS_PrevNode(node); }
void *TV_FirstNode(List *list) { return OS_FirstNode(list); }
void *TV_LastNode(List *list) { return OS_LastNode(list); }
void *TV_FindNodeName(List *list, const char *name, int16_t casesensitive, int32_t *pos) {
  return OS_FindNodeName(list, name, casesensitive, pos);
}
void *TV_FindNodeUserData(List *list, uintptr_t data, int32_t *pos) { return OS_FindNodeUserData(list, data, pos); }
void *TV_FindNodePos(List *list, int32_t index) { return OS_FindNodePos(list, index); }
void *TV_FindNodeFunc(List *list, OS_NodeTestFunc test, int32_t *pos) { return OS_FindNodeFunc(list, test, pos); }
void TV_AddNodeHead(List *list, void *node) { OS_AddNodeHead(list, node); }
void TV_AddNodeTail(List *list, void *node) { OS_AddNodeTail(list, node); }
void TV_AddNodeAfter(List *list, void *after, void *node) { OS_AddNodeAfter(list, after, node); }
void TV_AddNodeBefore(List *list, void *before, void *node) { OS_AddNodeBefore(list, before, node); }
int32_t TV_AddNodeSorted(List *list, void *node, int16_t order, int16_t casesensitive) {
  return OS_AddNodeSorted(list, node, order, casesensitive);
}
// The comparison has the same type as in TV_SortListFunc, so one function can serve both and keep
// a single order.
int32_t TV_AddNodeSortedFunc(List *list, void *node, OS_NodeCompareFunc compare) {
  return OS_AddNodeSortedFunc(list, node, compare);
}
void TV_RemoveNode(void *node) { OS_RemoveNode(node); }
// The node comes back unlinked and is the caller's to free; an empty list gives null, which ends
// loops such as clearMacro's.
void *TV_RemoveNodeHead(List *list) { return OS_RemoveNodeHead(list); }
void *TV_RemoveNodeTail(List *list) { return OS_RemoveNodeTail(list); }
int32_t TV_CountNodes(List *list) { return OS_CountNodes(list); }
int32_t TV_IsListEmpty(List *list) { return OS_IsListEmpty(list); }

List *TV_CreateListA(apphandle, const TagItem *tags) { return OS_CreateListA(tags); }

List *(TV_CreateList)(apphandle app, ...) {
  // The handle appears twice since it is both the last named parameter, after which the tags
  // start, and the application to report to.
  COLLECT_TAGS(tags, app, app, "TV_CreateList");
  return OS_CreateListA(tags);
}

// Nodes that own further memory must be taken off and freed before this, as TV_FreeMacro does
// through clearMacro; lists of plain named nodes, such as a command's words, can go directly.
void TV_FreeList(List *list) { OS_DestroyList(list); }
void TV_ClearList(List *list) { OS_ClearList(list); }
uintptr_t TV_GetListAttr(List *list, uint32_t tag) { return OS_GetListAttr(list, tag); }
void TV_SetListAttrA(List *list, const TagItem *tags) { OS_SetListAttrA(list, tags); }

void(TV_SetListAttr)(List *list, ...) {
  COLLECT_TAGS(tags, list, nullptr, "TV_SetListAttr");
  OS_SetListAttrA(list, tags);
}

void TV_SortList(List *list, int16_t order, int16_t casesensitive) { OS_SortList(list, order, casesensitive); }
void TV_SortListRange(List *list, int16_t order, int16_t casesensitive, int32_t first, int32_t last) {
  OS_SortListRange(list, order, casesensitive, first, last);
}
void TV_SortListFunc(List *list, OS_NodeCompareFunc compare) { OS_SortListFunc(list, compare); }
void TV_SortListFuncRange(List *list, OS_NodeCompareFunc compare, int32_t first, int32_t last) {
  OS_SortListFuncRange(list, compare, first, last);
}
void TV_SortListField(List *list, int16_t order, int16_t casesensitive, int16_t item) {
  OS_SortListField(list, order, casesensitive, item);
}
// Both positions go down as given, so the layer alone settles how the ends of the range are
// treated.
void TV_SortListFieldRange(List *list, int16_t order, int16_t casesensitive, int16_t item, int32_t first,
                           int32_t last) {
  OS_SortListFieldRange(list, order, casesensitive, item, first, last);
}
