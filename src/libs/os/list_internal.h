// Shared by the list and sort sources: the way from a user pointer to its
// hidden header and back, and the node's name.
#ifndef TALVENOR_OS_LIST_INTERNAL_H
#define TALVENOR_OS_LIST_INTERNAL_H

#include "TalvenorOS.h"

namespace talvenor::os::list {

inline Node *header(void *user) { return user ? static_cast<Node *>(user) - 1 : nullptr; }
inline void *user(Node *node) { return node ? node + 1 : nullptr; }

// The list header read as the pseudo-node before the first node, and the end
// marker as the one after the last.
inline Node *headSentinel(List *list) { return reinterpret_cast<Node *>(&list->head); }
inline Node *tailSentinel(List *list) { return reinterpret_cast<Node *>(&list->end); }

// The value of the first text item of the record, or NULL.
inline const char *recordText(const NodeRecord *record) {
  for (; record && record->type != NRTYPE_END; ++record)
    if (record->type == NRTYPE_TEXT) return reinterpret_cast<const char *>(record->value);
  return nullptr;
}

inline const char *name(void *user) {
  Node *node = header(user);
  return node ? recordText(node->record) : nullptr;
}

// Relinks a node between two neighbours (headers or sentinels).
inline void link(Node *prev, Node *node, Node *next) {
  node->prev = prev;
  node->next = next;
  prev->next = node;
  next->prev = node;
}

inline void unlink(Node *node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

}  // namespace talvenor::os::list

#endif
