// Tag list walks and the variable-argument copy.
#include <gtest/gtest.h>

#include <vector>

#include "TalvenorOS.h"

namespace {

constexpr uint32_t T(uint32_t n) { return TAG_USER + n; }

// Steps a local cursor through the list until OS_NextTagItem returns null. Only tags are kept, so
// cases compare which items are met and in what order.
std::vector<uint32_t> walk(const TagItem *list) {
  std::vector<uint32_t> tags;
  const TagItem *cursor = list;
  while (const TagItem *item = OS_NextTagItem(&cursor)) tags.push_back(item->ti_Tag);
  return tags;
}

TEST(TagList, EmptyAndNullListsYieldNothing) {
  TagItem end[] = {{TAG_END, 0}};
  EXPECT_EQ(OS_FindTagItem(T(1), nullptr), nullptr);
  EXPECT_EQ(OS_FindTagItem(T(1), end), nullptr);
  EXPECT_TRUE(walk(end).empty());
  EXPECT_TRUE(walk(nullptr).empty());
  // Here the cursor's address itself is null; the line before passes a valid address of a null
  // cursor.
  EXPECT_EQ(OS_NextTagItem(nullptr), nullptr);
}

// Each case is walked, then every tag the walk met is looked up with OS_FindTagItem, so the two
// functions must agree on control tags. A skip counts the items after itself: with data 1, T(1) is
// passed over and T(2) is the first one met.
TEST(TagList, ControlTagsShapeTheWalk) {
  TagItem tail[] = {{T(7), 70}, {TAG_END, 0}};
  struct Case {
    const char *what;
    std::vector<TagItem> items;
    std::vector<uint32_t> walked;
  } cases[] = {
      {"skip 0 passes over itself", {{TAG_SKIP, 0}, {T(1), 1}, {TAG_END, 0}}, {T(1)}},
      {"skip 1 passes over one more", {{TAG_SKIP, 1}, {T(1), 1}, {T(2), 2}, {TAG_END, 0}}, {T(2)}},
      {"ignore is passed over", {{T(1), 1}, {TAG_IGNORE, 9}, {T(2), 2}, {TAG_END, 0}}, {T(1), T(2)}},
      {"more continues elsewhere", {{T(1), 1}, {TAG_MORE, (uintptr_t)tail}, {T(2), 2}, {TAG_END, 0}}, {T(1), T(7)}},
      {"more with NULL ends", {{T(1), 1}, {TAG_MORE, 0}, {T(2), 2}, {TAG_END, 0}}, {T(1)}},
      {"user tags below the convention are ordinary", {{4, 1}, {0x7FFFFFFF, 2}, {TAG_END, 0}}, {4, 0x7FFFFFFF}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(walk(c.items.data()), c.walked) << c.what;
    for (uint32_t tag : c.walked) EXPECT_NE(OS_FindTagItem(tag, c.items.data()), nullptr) << c.what;
  }
}

// A lookup compares the tag before acting on it, so control items can be found themselves. TAG_END
// is the exception: it ends the search.
TEST(TagList, FindMatchesBeforeInterpreting) {
  TagItem tail[] = {{T(7), 70}, {TAG_END, 0}};
  TagItem list[] = {{TAG_SKIP, 1}, {TAG_IGNORE, 0}, {T(1), 11}, {TAG_IGNORE, 5}, {TAG_MORE, (uintptr_t)tail},
                    {TAG_END, 0}};
  EXPECT_EQ(OS_FindTagItem(TAG_END, list), nullptr);
  EXPECT_EQ(OS_FindTagItem(TAG_SKIP, list), &list[0]);
  // Starting at list[0], the skip of 1 passes over list[1], so the search goes on at list[2] and
  // first meets TAG_IGNORE at list[3].
  EXPECT_EQ(OS_FindTagItem(TAG_IGNORE, list), &list[3]) << "the skipped IGNORE is not met";
  EXPECT_EQ(OS_FindTagItem(TAG_MORE, list), &list[4]);
  EXPECT_EQ(OS_FindTagItem(T(7), list), &tail[0]);
  EXPECT_EQ(OS_FindTagItem(T(1), list)->ti_Data, 11u);
}

TEST(TagList, CursorPointsIntoContinuation) {
  TagItem tail[] = {{T(7), 70}, {T(8), 80}, {TAG_END, 0}};
  // The list has no TAG_END of its own because TAG_MORE leaves it for good; stepping past that
  // item would read outside the array.
  TagItem list[] = {{TAG_MORE, (uintptr_t)tail}};
  const TagItem *cursor = list;
  EXPECT_EQ(OS_NextTagItem(&cursor), &tail[0]);
  EXPECT_EQ(cursor, &tail[1]);
}

// A variable-argument form built on the collector, with the large array.
int32_t collectLarge(TagItem *items, ...) {
  va_list args;
  va_start(args, items);
  // The size passed here must match the caller's array, since the collector gets only a pointer to
  // it. The result is 0 when all pairs and the end tag fit.
  int32_t overflow = OS_CollectTagArgs(&args, items, TAGARRAY_SIZE_LARGE);
  va_end(args);
  return overflow;
}

// Mixes int, unsigned and pointer values, since each must fill a whole ti_Data. Item i holds tag
// T(i + 1), so T(7) with -1 lands in items[6] with every bit set, and the eight pairs leave
// TAG_END at items[8].
TEST(TagList, VariableArgumentsCarryFullWords) {
  TagItem items[TAGARRAY_SIZE_LARGE];
  int negative = -5;
  static int target;
  // Enough pairs that some travel on the stack, where an int leaves the upper half undefined.
  EXPECT_EQ(0, collectLarge(items, TV_TAGWORDS(T(1), negative, T(2), &target, T(3), 7u, T(4), 8, T(5), 9, T(6), 10,
                                               T(7), -1, T(8), nullptr, TAG_END)));
  EXPECT_EQ(static_cast<int32_t>(items[0].ti_Data), -5);
  EXPECT_EQ(items[0].ti_Data, static_cast<uintptr_t>(intptr_t{-5}));
  EXPECT_EQ(items[1].ti_Data, reinterpret_cast<uintptr_t>(&target));
  EXPECT_EQ(items[6].ti_Data, UINTPTR_MAX);
  EXPECT_EQ(items[7].ti_Data, 0u);
  EXPECT_EQ(items[8].ti_Tag, TAG_END);
}

// Eighteen filler pairs plus one attribute make nineteen, and TAG_END takes the twentieth place.
// With one pair more the overflow line is printed, yet the node is still made from the pairs
// before the twentieth.
TEST(TagList, NineteenPairsPassTwentyOverflow) {
  testing::internal::CaptureStdout();
  void *node19 = OS_CreateNode(0, T(20), 1, T(20), 2, T(20), 3, T(20), 4, T(20), 5, T(20), 6, T(20), 7, T(20), 8, T(20),
                               9, T(20), 10, T(20), 11, T(20), 12, T(20), 13, T(20), 14, T(20), 15, T(20), 16, T(20),
                               17, T(20), 18, NODEATTR_UserData, 19, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(OS_GetNodeAttr(node19, NODEATTR_UserData), 19u);

  testing::internal::CaptureStdout();
  void *node20 = OS_CreateNode(0, T(20), 1, T(20), 2, T(20), 3, T(20), 4, T(20), 5, T(20), 6, T(20), 7, T(20), 8, T(20),
                               9, T(20), 10, T(20), 11, T(20), 12, T(20), 13, T(20), 14, T(20), 15, T(20), 16, T(20),
                               17, T(20), 18, NODEATTR_Flags, 5, NODEATTR_UserData, 20, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OS_CreateNode buffer overflow 20\n");
  EXPECT_EQ(OS_GetNodeAttr(node20, NODEATTR_Flags), 5u) << "the 19th pair passes";
  EXPECT_EQ(OS_GetNodeAttr(node20, NODEATTR_UserData), 0u) << "the 20th pair is lost";
  OS_DestroyNode(node19);
  OS_DestroyNode(node20);
}

// Eighteen ordinary pairs; the forms below add one or two of their own.
#define EIGHTEEN_PAIRS                                                                                            \
  T(20), 1, T(20), 2, T(20), 3, T(20), 4, T(20), 5, T(20), 6, T(20), 7, T(20), 8, T(20), 9, T(20), 10, T(20), 11, \
      T(20), 12, T(20), 13, T(20), 14, T(20), 15, T(20), 16, T(20), 17, T(20), 18

// The lambdas capture nothing so that they fit a plain function pointer; list and node come in as
// arguments. In both calls the twentieth pair sets user data, which must still read 0 afterwards.
TEST(TagList, EachFormNamesItselfInTheOverflowLine) {
  List *list = OS_CreateListA(nullptr);
  void *node = OS_CreateNode(0, TAG_END);
  struct Case {
    const char *line;
    void (*call)(List *, void *);
  } cases[] = {
      {"OS_SetNodeAttr buffer overflow 20\n",
       [](List *, void *n) { OS_SetNodeAttr(n, EIGHTEEN_PAIRS, NODEATTR_Flags, 5, NODEATTR_UserData, 6, TAG_END); }},
      {"OS_SetListAttr buffer overflow 20\n",
       [](List *l, void *) { OS_SetListAttr(l, EIGHTEEN_PAIRS, T(20), 19, LISTATTR_UserData, 6, TAG_END); }},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    c.call(list, node);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flags), 5u);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_UserData), 0u);
  EXPECT_EQ(OS_GetListAttr(list, LISTATTR_UserData), 0u);
  OS_DestroyNode(node);
  OS_DestroyList(list);
}

// TAG_MORE needs just one place, as TAG_END does: eighteen pairs and the flags fill nineteen, the
// continuation takes the twentieth, and no overflow line appears.
TEST(TagList, TwentiethPlaceTakesEndOrMore) {
  TagItem more[] = {{NODEATTR_UserData, 42}, {TAG_END, 0}};
  testing::internal::CaptureStdout();
  void *node = OS_CreateNode(0, EIGHTEEN_PAIRS, NODEATTR_Flags, 3, TAG_MORE, more);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flags), 3u);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_UserData), 42u) << "a continuation after 19 pairs is kept";
  OS_DestroyNode(node);
}

// No TAG_END follows TAG_MORE in the call, so collecting must stop there; reading another pair
// would go past the arguments given.
TEST(TagList, VariableArgumentsMayEndInMore) {
  TagItem more[] = {{NODEATTR_UserData, 42}, {TAG_END, 0}};
  void *node = OS_CreateNode(0, NODEATTR_Flags, 3, TAG_MORE, more);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_Flags), 3u);
  EXPECT_EQ(OS_GetNodeAttr(node, NODEATTR_UserData), 42u);
  OS_DestroyNode(node);
}

}  // namespace
