// Lists, nodes and node attribute records.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"
#include "test_lists.h"

namespace {

using ostest::Names;
using ostest::TestList;

// Attributes come back as integers, hence the cast. The result is null when the node has no
// record. It points at the node's own copy, so fetch it again after a call that replaces the
// record.
const NodeRecord *recordOf(void *node) {
  return reinterpret_cast<const NodeRecord *>(OS_GetNodeAttr(node, NODEATTR_Record));
}

// Counts the items before the NRTYPE_END terminator. Null also gives 0, so a caller that must tell
// a missing record from an empty one has to check the pointer as well.
size_t recordLength(const NodeRecord *record) {
  size_t n = 0;
  while (record && record[n].type != NRTYPE_END) ++n;
  return n;
}

TEST(List, EmptyListAnswers) {
  TestList t;
  EXPECT_EQ(OS_FirstNode(t.list), nullptr);
  EXPECT_EQ(OS_LastNode(t.list), nullptr);
  EXPECT_EQ(OS_RemoveNodeHead(t.list), nullptr);
  EXPECT_EQ(OS_RemoveNodeTail(t.list), nullptr);
  EXPECT_EQ(OS_CountNodes(t.list), 0);
  EXPECT_EQ(OS_IsListEmpty(t.list), 1);
  EXPECT_EQ(OS_FindNodePos(t.list, 0), nullptr);
  // Checked after both removals, so it also shows that taking from an empty list leaves this field
  // null.
  EXPECT_EQ(t.list->end, nullptr);
}

// The calls without an expectation pass simply by returning.
TEST(List, NullArgumentsAreNoOps) {
  EXPECT_EQ(OS_IsListEmpty(nullptr), 1);
  EXPECT_EQ(OS_CountNodes(nullptr), 0);
  EXPECT_EQ(OS_FirstNode(nullptr), nullptr);
  EXPECT_EQ(OS_NextNode(nullptr), nullptr);
  EXPECT_EQ(OS_FindNodeName(nullptr, "a", 1, nullptr), nullptr);
  EXPECT_EQ(OS_GetNodeAttr(nullptr, NODEATTR_Flags), 0u);
  EXPECT_EQ(OS_GetListAttr(nullptr, LISTATTR_UserData), 0u);
  OS_AddNodeTail(nullptr, nullptr);
  OS_RemoveNode(nullptr);
  OS_DestroyNode(nullptr);
  OS_ClearList(nullptr);
  OS_DestroyList(nullptr);
  OS_SetNodeAttr(nullptr, NODEATTR_Flags, 1, TAG_END);
}

TEST(List, OneNodeIsFirstAndLast) {
  TestList t{"only"};
  void *node = t.nodes[0];
  EXPECT_EQ(OS_FirstNode(t.list), node);
  EXPECT_EQ(OS_LastNode(t.list), node);
  EXPECT_EQ(OS_NextNode(node), nullptr);
  EXPECT_EQ(OS_PrevNode(node), nullptr);
  EXPECT_EQ(OS_IsListEmpty(t.list), 0);
  // The single node is both ends of the list, so removing it at the tail must clear the head as
  // well, which the next check confirms.
  EXPECT_EQ(OS_RemoveNodeTail(t.list), node);
  EXPECT_EQ(OS_IsListEmpty(t.list), 1);
  // Removal unlinks a node without freeing it, so the test has to destroy it.
  OS_DestroyNode(node);
}

// A NULL anchor stands for the place outside the list: inserting after it puts the node first,
// inserting before it puts the node last.
TEST(List, InsertionPlaces) {
  enum Op { Head, Tail, After, Before };
  struct Case {
    const char *what;
    Op op;
    int anchor;  // index into the nodes b, c, d; -1 for NULL
    Names expected;
  } cases[] = {
      {"head", Head, -1, {"x", "b", "c", "d"}},
      {"tail", Tail, -1, {"b", "c", "d", "x"}},
      {"after the first", After, 0, {"b", "x", "c", "d"}},
      {"after the last", After, 2, {"b", "c", "d", "x"}},
      {"after NULL is first", After, -1, {"x", "b", "c", "d"}},
      {"before the first is first", Before, 0, {"x", "b", "c", "d"}},
      {"before the last", Before, 2, {"b", "c", "x", "d"}},
      {"before NULL is last", Before, -1, {"b", "c", "d", "x"}},
  };
  for (const Case &c : cases) {
    // A fresh list for each case keeps the anchor indices valid and the earlier x out of the
    // expected names.
    TestList t{"b", "c", "d"};
    void *x = OS_CreateNode(0, NODEATTR_Name, "x", TAG_END);
    void *anchor = c.anchor < 0 ? nullptr : t.nodes[c.anchor];
    switch (c.op) {
      case Head: OS_AddNodeHead(t.list, x); break;
      case Tail: OS_AddNodeTail(t.list, x); break;
      case After: OS_AddNodeAfter(t.list, anchor, x); break;
      case Before: OS_AddNodeBefore(t.list, anchor, x); break;
    }
    EXPECT_EQ(t.names(), c.expected) << c.what;
  }
}

TEST(List, RemovalAndPositions) {
  TestList t{"a", "b", "c", "d"};
  OS_RemoveNode(t.nodes[1]);
  // t.nodes[1] still holds the old pointer after this and must not be used again. The checks below
  // use entries 0 and 3.
  OS_DestroyNode(t.nodes[1]);
  EXPECT_EQ(t.names(), (Names{"a", "c", "d"}));
  void *head = OS_RemoveNodeHead(t.list);
  void *tail = OS_RemoveNodeTail(t.list);
  EXPECT_EQ(head, t.nodes[0]);
  EXPECT_EQ(tail, t.nodes[3]);
  EXPECT_EQ(t.names(), (Names{"c"}));
  OS_DestroyNode(head);
  OS_DestroyNode(tail);

  TestList u{"a", "b", "c"};
  const void *expected[] = {u.nodes[0], u.nodes[1], u.nodes[2], nullptr, nullptr};
  // Position -1 is handled apart because expected[-1] would lie outside the array. Position 3 is
  // one past the last node and must give null too.
  for (int32_t i = -1; i < 4; ++i) EXPECT_EQ(OS_FindNodePos(u.list, i), i < 0 ? nullptr : expected[i]) << i;
  EXPECT_EQ(OS_CountNodes(u.list), 3);
  OS_ClearList(u.list);
  EXPECT_EQ(OS_IsListEmpty(u.list), 1);
  u.append("again");
  EXPECT_EQ(u.names(), (Names{"again"})) << "a cleared list is usable";
}

// A null list in either add tag is skipped and does not make creation fail. The node belongs to no
// list, so the test destroys it.
TEST(List, CreatedWithAddTailOfNullIsUnlinked) {
  void *node = OS_CreateNode(4, NODEATTR_AddTail, nullptr, NODEATTR_AddHead, nullptr, TAG_END);
  ASSERT_NE(node, nullptr);
  OS_DestroyNode(node);
}

// Size 0 must still give a usable, non-null handle, and a null tag array is accepted. The handle
// is aligned for any standard type, so callers may place their own structure there.
TEST(List, UserBytesAreZeroedAndAligned) {
  for (uint32_t size : {0u, 1u, 24u, 1000u}) {
    auto *bytes = static_cast<unsigned char *>(OS_CreateNodeA(size, nullptr));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % alignof(max_align_t), 0u);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0);
    OS_DestroyNode(bytes);
  }
  // The argument is how many further allocations succeed, so 0 makes the very next one fail. The
  // later -1 switches this off, without which the following tests would run out of memory.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(OS_CreateNode(8, NODEATTR_Name, "x", TAG_END), nullptr);
  OS_TestFailAllocationsAfter(-1);
}

// A node without user bytes, held only by its handle, is live: the leak
// checker finds the handle within the node's block.
TEST(List, ANodeWithoutUserBytesIsLiveWhileItsHandleIsHeld) {
#if defined(__SANITIZE_ADDRESS__)
  // Static storage is a root that the leak checker scans, so the handle is found there whatever
  // the compiler does with registers and the stack.
  static void *held = nullptr;
  held = OS_CreateNode(0, NODEATTR_Name, "held", TAG_END);
  ASSERT_NE(held, nullptr);
  // This form of the check reports and returns instead of ending the process. It covers the whole
  // heap, so a leak from an earlier test in the same run would also make the result nonzero.
  const int reported = __lsan_do_recoverable_leak_check();
  OS_DestroyNode(held);
  held = nullptr;
  EXPECT_EQ(reported, 0) << "a held node reported as leaked";
#else
  GTEST_SKIP() << "only the sanitizer build has a leak checker";
#endif
}

TEST(List, ListUserData) {
  TagItem tags[] = {{LISTATTR_UserData, 5}, {TAG_END, 0}};
  List *list = OS_CreateListA(tags);
  EXPECT_EQ(OS_GetListAttr(list, LISTATTR_UserData), 5u);
  // The unknown tag comes first to show that it is skipped and does not stop the tags after it.
  OS_SetListAttr(list, TAG_USER + 9, 1, LISTATTR_UserData, 6, TAG_END);
  EXPECT_EQ(OS_GetListAttr(list, LISTATTR_UserData), 6u);
  EXPECT_EQ(OS_GetListAttr(list, TAG_USER + 9), 0u);
  OS_DestroyList(list);
}

// Each flag tag works on one bit of the flags word. Any nonzero data, here 7, sets the bit and 0
// clears it, and reading gives the bit's own value.
TEST(Node, FlagTagsSetAndReadSingleBits) {
  struct Case {
    uint32_t tag;
    uintptr_t bit;
  } cases[] = {{NODEATTR_Flag1, 0x01}, {NODEATTR_Flag2, 0x02},  {NODEATTR_Flag4, 0x04},
               {NODEATTR_Flag8, 0x08}, {NODEATTR_Flag16, 0x10}, {NODEATTR_Flag32, 0x20}};
  void *node = OS_CreateNode(0, NODEATTR_Flags, 0x0C, TAG_END);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flag4), 4u) << "the bit, not 1";
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flag1), 0u);
  for (const Case &c : cases) {
    // Tags apply in order: the whole word is written first, then the single bit. For
    // NODEATTR_Flag4 this gives 0xF00, then 0xF04. In the reverse order the bit would be lost.
    OS_SetNodeAttr(node, NODEATTR_Flags, 0xF00, c.tag, 7, TAG_END);
    EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flags), 0xF00u | c.bit) << c.tag;
    EXPECT_EQ(OS_GetNodeAttr(node, c.tag), c.bit) << c.tag;
    OS_SetNodeAttr(node, NODEATTR_Flags, 0xFFFFFFFFu, c.tag, 0, TAG_END);
    // c.bit may be wider than 32 bits, so ~c.bit can have high bits set; the mask drops them. For
    // bit 0x04 the result is 0xFFFFFFFB.
    EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flags), 0xFFFFFFFFu & ~c.bit) << c.tag;
    EXPECT_EQ(OS_GetNodeAttr(node, c.tag), 0u) << c.tag;
  }
  OS_DestroyNode(node);
}

// The add tags are actions with no stored value, so they read as 0 even though NODEATTR_AddTail
// did link the node, as the last check shows.
TEST(Node, UnknownAndSetOnlyTagsReadZero) {
  TestList t;
  void *node = OS_CreateNode(0, NODEATTR_UserData, 9, NODEATTR_AddTail, t.list, TAG_USER + 99, 3, TAG_END);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_UserData), 9u);
  for (uint32_t tag : {NODEATTR_AddTail, NODEATTR_AddHead, TAG_USER + 99, TAG_USER, 0u})
    EXPECT_EQ(OS_GetNodeAttr(node, tag), 0u) << tag;
  EXPECT_EQ(OS_FirstNode(t.list), node);
}

// A three-item record: a number, a text and an icon, with display fields set.
struct ThreeItems {
  char text[6] = "Alpha";
  // Zeroed first, so the fourth item, which the constructor leaves alone, ends the record.
  NodeRecord items[4] = {};
  ThreeItems() {
    // The cast wraps -3 into a large unsigned value. Narrowing to int32_t on reading brings -3
    // back.
    items[0] = {NRTYPE_NUMBER, 0, NRALIGN_RIGHT, NRFLAG_HIDDEN, 40, 0, static_cast<uintptr_t>(-3)};
    items[1] = {NRTYPE_TEXT, 0, NRALIGN_CENTER, NRFLAG_GREYHIGHLIGHT, 120, 0, reinterpret_cast<uintptr_t>(text)};
    items[2] = {NRTYPE_ICON, 0, NRALIGN_LEFT, NRFLAG_CONTENTWIDTH, 0, 0, 0x1234};
  }
};

TEST(NodeRecord, RecordIsADeepCopyOwnedByTheNode) {
  ThreeItems source;
  void *node = OS_CreateNode(0, NODEATTR_Record, source.items, TAG_END);
  const NodeRecord *record = recordOf(node);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record, source.items);
  ASSERT_EQ(recordLength(record), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record[i].type, source.items[i].type) << i;
    EXPECT_EQ(record[i].align, source.items[i].align) << i;
    EXPECT_EQ(record[i].flags, source.items[i].flags) << i;
    EXPECT_EQ(record[i].width, source.items[i].width) << i;
  }
  EXPECT_EQ(record[0].value, source.items[0].value);
  EXPECT_EQ(record[2].value, 0x1234u) << "icons are referenced, not copied";
  // The text must have a new address, while the icon value is carried over as it is. Changing the
  // source text next proves the node no longer depends on it.
  EXPECT_NE(record[1].value, source.items[1].value) << "texts are copied";
  source.text[0] = 'X';
  EXPECT_STREQ(reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)), "Alpha");
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Icon), 0x1234u);
  EXPECT_EQ(static_cast<int32_t>(OS_GetNodeAttr(node, NODEATTR_Number)), -3);
  OS_DestroyNode(node);
}

// Setting a name, icon or number builds a one-item record in place of all three items. Zero data
// for a name, icon or record removes the record, but zero is a valid number and keeps one.
TEST(NodeRecord, RecordTagsReplaceTheWholeRecord) {
  struct Case {
    const char *what;
    uint32_t tag;
    uintptr_t data;
    uint8_t type;  // NRTYPE_END: the node is left without a record
    uint8_t align;
  } cases[] = {
      {"name", NODEATTR_Name, reinterpret_cast<uintptr_t>("Beta"), NRTYPE_TEXT, NRALIGN_LEFT},
      {"icon", NODEATTR_Icon, 0x55, NRTYPE_ICON, NRALIGN_CENTER},
      {"number", NODEATTR_Number, 17, NRTYPE_NUMBER, NRALIGN_LEFT},
      {"number 0 is still a number", NODEATTR_Number, 0, NRTYPE_NUMBER, NRALIGN_LEFT},
      {"NULL name", NODEATTR_Name, 0, NRTYPE_END, 0},
      {"icon 0", NODEATTR_Icon, 0, NRTYPE_END, 0},
      {"NULL record", NODEATTR_Record, 0, NRTYPE_END, 0},
  };
  for (const Case &c : cases) {
    ThreeItems source;
    void *node = OS_CreateNode(0, NODEATTR_Record, source.items, TAG_END);
    OS_SetNodeAttr(node, c.tag, c.data, TAG_END);
    const NodeRecord *record = recordOf(node);
    if (c.type == NRTYPE_END) {
      EXPECT_EQ(record, nullptr) << c.what;
      // With the record gone the old "Alpha" must be gone too, since the name is read from the
      // record.
      EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Name), 0u) << c.what;
    } else {
      ASSERT_EQ(recordLength(record), 1u) << c.what;
      EXPECT_EQ(record[0].type, c.type) << c.what;
      // The default alignment depends on the type: an icon is centred, a text or number is
      // left-aligned. Flags and width start at 0, so nothing carries over from the replaced items.
      EXPECT_EQ(record[0].align, c.align) << c.what;
      EXPECT_EQ(record[0].flags, 0) << c.what;
      EXPECT_EQ(record[0].width, 0) << c.what;
      if (c.type == NRTYPE_TEXT)
        EXPECT_STREQ(reinterpret_cast<const char *>(OS_GetNodeAttr(node, c.tag)), "Beta") << c.what;
      else
        EXPECT_EQ(OS_GetNodeAttr(node, c.tag), c.data) << c.what;
    }
    OS_DestroyNode(node);
  }
}

TEST(NodeRecord, NameIsCopiedAndMayComeFromTheNodeItself) {
  char name[] = "Gamma";
  void *node = OS_CreateNode(0, NODEATTR_Name, name, TAG_END);
  auto *own = reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name));
  EXPECT_NE(own, name);
  name[0] = 'X';
  EXPECT_STREQ(own, "Gamma");
  // The new record is made before the old one is freed.
  OS_SetNodeAttr(node, NODEATTR_Name, own, TAG_END);
  // The pointer in own belonged to the replaced record, so the name is fetched afresh. The next
  // call hands the node its whole record, which needs the same order of copying before freeing.
  EXPECT_STREQ(reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)), "Gamma");
  OS_SetNodeAttr(node, NODEATTR_Record, recordOf(node), TAG_END);
  EXPECT_STREQ(reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)), "Gamma");
  OS_DestroyNode(node);
}

// The first text item decides. If its text is NULL the search does not go on to a later text, so
// "second" is not found in that case.
TEST(NodeRecord, NameIsTheFirstNonNullTextItem) {
  char first[] = "first", second[] = "second";
  struct Case {
    const char *what;
    std::vector<NodeRecord> items;
    const char *name;
  } cases[] = {
      {"text after a number",
       {{NRTYPE_NUMBER, 0, 0, 0, 0, 0, 1}, {NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)first}, {}},
       "first"},
      {"first of two texts",
       {{NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)first}, {NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)second}, {}},
       "first"},
      {"first text NULL",
       {{NRTYPE_TEXT, 0, 0, 0, 0, 0, 0}, {NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)second}, {}},
       nullptr},
      {"no text", {{NRTYPE_ICON, 0, 0, 0, 0, 0, 5}, {}}, nullptr},
      {"empty record", {{}}, nullptr},
  };
  for (const Case &c : cases) {
    TestList t;
    void *node = OS_CreateNode(0, NODEATTR_Record, c.items.data(), NODEATTR_AddTail, t.list, TAG_END);
    // An empty record is still a record: the node gets one holding just the terminator, unlike a
    // NULL record, which leaves none.
    ASSERT_NE(recordOf(node), nullptr) << c.what;
    int32_t pos = -1;
    if (c.name) {
      EXPECT_STREQ(reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)), c.name) << c.what;
      EXPECT_EQ(OS_FindNodeName(t.list, c.name, 1, &pos), node) << c.what;
      EXPECT_EQ(pos, 0) << c.what;
    } else {
      EXPECT_EQ(OS_FindNodeName(t.list, "second", 1, &pos), nullptr) << c.what;
    }
  }
}

// Four allocations are needed: the array and the texts a, b and c; the number needs none. With two
// allowed, the array and "a" succeed and "b" fails, so the partial copy has to be freed. The old
// name is lost as well.
TEST(NodeRecord, CopyThatRunsOutOfMemoryLeavesNoRecord) {
  char a[] = "a", b[] = "b", c[] = "c";
  NodeRecord items[] = {{NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)a},
                        {NRTYPE_NUMBER, 0, 0, 0, 0, 0, 4},
                        {NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)b},
                        {NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)c},
                        {}};
  // Allocations: the array, then one per text; every failure point loses the record.
  for (int32_t allowed = 0; allowed <= 4; ++allowed) {
    void *node = OS_CreateNode(0, NODEATTR_Name, "old", TAG_END);
    OS_TestFailAllocationsAfter(allowed);
    OS_SetNodeAttr(node, NODEATTR_Record, items, TAG_END);
    // Switched off before the checks, so that neither they nor the next round's node creation run
    // into the limit.
    OS_TestFailAllocationsAfter(-1);
    if (allowed < 4) {
      EXPECT_EQ(recordOf(node), nullptr) << allowed;
    } else {
      EXPECT_EQ(recordLength(recordOf(node)), 4u);
    }
    OS_DestroyNode(node);  // the sanitizer's leak check sees anything left behind
  }
}

// Ignoring case folds ASCII letters and leaves other bytes alone: the T between the two accented
// letters matches t, but the capital accented letters, with byte 89 for A9, do not match. Where
// two nodes fit, the first wins, so "ALPHA" gives 0 and not 4.
TEST(FindNode, ByNameWithAndWithoutCase) {
  // The entry with a NULL name still counts as a position, which is why "beta" is found at 2.
  // Searching for an empty or NULL name does not match it.
  TestList t{"Alpha", nullptr, "beta", "\xC3\xA9t\xC3\xA9", "alpha"};
  struct Case {
    const char *name;
    int16_t casesensitive;
    int32_t pos;  // -1: not found
  } cases[] = {
      {"ALPHA", 0, 0},
      {"ALPHA", 1, -1},
      {"alpha", 1, 4},
      {"Alpha", 1, 0},
      {"BETA", 0, 2},
      {"bet", 0, -1},
      {"\xC3\xA9T\xC3\xA9", 0, 3},
      {"\xC3\x89T\xC3\x89", 0, -1},
      {"", 0, -1},
      {nullptr, 0, -1},
  };
  for (const Case &c : cases) {
    // A value no search can return, so an unchanged -7 proves that a failed search leaves the
    // position alone.
    int32_t pos = -7;
    void *found = OS_FindNodeName(t.list, c.name, c.casesensitive, &pos);
    if (c.pos < 0) {
      EXPECT_EQ(found, nullptr) << (c.name ? c.name : "NULL") << c.casesensitive;
      EXPECT_EQ(pos, -7) << "position untouched";
    } else {
      EXPECT_EQ(found, t.nodes[c.pos]) << c.name << c.casesensitive;
      EXPECT_EQ(pos, c.pos) << c.name;
    }
  }
  EXPECT_EQ(OS_FindNodeName(t.list, "beta", 0, nullptr), t.nodes[2]);
}

TEST(FindNode, ByUserDataAndByTest) {
  TestList t{"a", "b", "c", "d"};
  int32_t pos = -1;
  EXPECT_EQ(OS_FindNodeUserData(t.list, 2, &pos), t.nodes[2]);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(OS_FindNodeUserData(t.list, 9, &pos), nullptr);

  // Only the low 16 bits of a test's result count.
  auto test = [](void *node) -> int32_t {
    // Node 1 returns 0x10000, whose low 16 bits are 0, so it is passed over. Node 3 returns 1 and
    // is the match. A test of all 32 bits would wrongly stop at node 1.
    return OS_GetNodeAttr(node, NODEATTR_UserData) == 1 ? 0x10000 : OS_GetNodeAttr(node, NODEATTR_UserData) == 3;
  };
  EXPECT_EQ(OS_FindNodeFunc(t.list, test, &pos), t.nodes[3]);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(OS_FindNodeFunc(t.list, nullptr, &pos), nullptr);
}

TEST(FindNode, IterateStopsAtTheFirstZero) {
  TestList t{"a", "b", "c", "d"};
  std::vector<uintptr_t> visited;
  auto visit = [](void *node, void *data) -> int32_t {
    static_cast<std::vector<uintptr_t> *>(data)->push_back(OS_GetNodeAttr(node, NODEATTR_UserData));
    return OS_GetNodeAttr(node, NODEATTR_UserData) == 2 ? 0x10000 : 1;  // low 16 bits 0: stop
  };
  // The node that stops the walk is the one returned, and it has been visited: user data 0 and 1
  // go on, 2 stops, and 3 is not reached.
  EXPECT_EQ(OS_IterateList(t.list, visit, &visited), t.nodes[2]);
  EXPECT_EQ(visited, (std::vector<uintptr_t>{0, 1, 2}));
  int calls = 0;
  // The counter is raised before the comparison, so the result is 1 each time and the walk runs to
  // the end. The count of 4 is checked as well, because a null result alone would not show that
  // the nodes were visited.
  auto count = [](void *, void *data) -> int32_t { return ++*static_cast<int *>(data) > 0; };
  EXPECT_EQ(OS_IterateList(t.list, count, &calls), nullptr) << "every node visited";
  EXPECT_EQ(calls, 4);
}

}  // namespace
