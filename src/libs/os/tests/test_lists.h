// A list of named nodes for the list and sort tests.
#ifndef TALVENOR_OS_TESTS_TEST_LISTS_H
#define TALVENOR_OS_TESTS_TEST_LISTS_H

#include <initializer_list>
#include <string>
#include <vector>

#include "TalvenorOS.h"

namespace ostest {

using Names = std::vector<std::string>;

inline std::string nameOf(void *node) {
  auto *name = reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name));
  return name ? name : "-";
}

// Nodes named in order; nullptr makes a node without a name. Each node's
// user data is its position at creation, so tests can see where equal
// names went.
struct TestList {
  List *list = OS_CreateListA(nullptr);
  std::vector<void *> nodes;

  TestList() = default;
  TestList(std::initializer_list<const char *> names) {
    for (const char *name : names) append(name);
  }
  explicit TestList(const std::vector<std::string> &names) {
    for (const std::string &name : names) append(name == "-" ? nullptr : name.c_str());
  }
  ~TestList() { OS_DestroyList(list); }
  TestList(const TestList &) = delete;
  TestList &operator=(const TestList &) = delete;

  void *append(const char *name) {
    void *node =
        OS_CreateNode(8, NODEATTR_Name, name, NODEATTR_UserData, nodes.size(), NODEATTR_AddTail, list, TAG_END);
    nodes.push_back(node);
    return node;
  }

  // Names from head to tail; checks on the way that the backward links agree.
  Names names() const {
    Names forward, backward;
    for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) forward.push_back(nameOf(node));
    for (void *node = OS_LastNode(list); node; node = OS_PrevNode(node))
      backward.insert(backward.begin(), nameOf(node));
    return forward == backward ? forward : Names{"links disagree"};
  }

  std::vector<uintptr_t> ids() const {
    std::vector<uintptr_t> result;
    for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node))
      result.push_back(OS_GetNodeAttr(node, NODEATTR_UserData));
    return result;
  }
};

}  // namespace ostest

#endif
