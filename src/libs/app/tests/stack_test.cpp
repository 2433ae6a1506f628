// Stacks of fixed-size items copied in and out by value.
#include <gtest/gtest.h>

#include "TalvenorApp.h"
#include "TalvenorOS_testing.h"

namespace {

// The tests push numbered items by value, then read them back by popping, by index from the
// bottom, or through a pointer to the top. An item's number is its place from the bottom, so one
// value shows both order and survival across growth. Some tests make allocations fail through a
// switch that outlives a single test, so it must be set back to -1.
struct Item {
  int32_t number;
  char tag[6];
};

class StackTest : public testing::Test {
 protected:
  // The stack is created by its member initializer before this runs, and a failed assertion here
  // keeps the test body from running on a null stack.
  void SetUp() override { ASSERT_NE(stack, nullptr); }
  void TearDown() override {
    // Allocation is restored first, because a test may have left early through an assertion while
    // failures were still switched on.
    OS_TestFailAllocationsAfter(-1);
    TV_FreeStack(stack);
  }

  // Each item is numbered by its place from the bottom.
  void push(int32_t count) {
    for (int32_t n = 0; n < count; ++n) {
      // The count before the push is the new item's index, so numbering continues over several
      // calls: after push(64), push(1) adds number 64.
      const Item item{static_cast<int32_t>(TV_GetStackCount(stack)), "item"};
      ASSERT_EQ(TV_PushStack(stack, &item), 1) << item.number;
    }
  }

  Stack *stack = TV_CreateStack(nullptr, sizeof(Item));
};

TEST_F(StackTest, LastPushedComesOffFirst) {
  push(3);
  EXPECT_EQ(TV_GetStackCount(stack), 3u);
  Item out{};
  for (int32_t expected : {2, 1, 0}) {
    ASSERT_EQ(TV_PopStack(stack, &out), 1);
    EXPECT_EQ(out.number, expected);
  }
  EXPECT_EQ(TV_PopStack(stack, &out), 0) << "empty";
  EXPECT_EQ(TV_GetCurrentStack(stack), nullptr);
}

TEST_F(StackTest, TopItemChangesInPlace) {
  push(2);
  // The pointer leads into the stack's own buffer, so the change shows up in the copy read from
  // index 1, the top of two.
  auto *top = static_cast<Item *>(TV_GetCurrentStack(stack));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->number, 1);
  top->number = 99;
  Item out{};
  ASSERT_EQ(TV_GetStackByIndex(stack, 1, &out), 1);
  EXPECT_EQ(out.number, 99);
}

TEST_F(StackTest, GrowsBySixtyFourItemsKeepingTheOldOnes) {
  push(STACK_GROWTH);
  EXPECT_EQ(stack->buffersize, STACK_GROWTH * sizeof(Item));
  EXPECT_EQ(stack->free, 0u);
  push(1);
  EXPECT_EQ(stack->buffersize, 2 * STACK_GROWTH * sizeof(Item)) << "grown once";
  // Free space is counted in items, not bytes: 128 places less 65 items leaves 63.
  EXPECT_EQ(stack->free, STACK_GROWTH - 1u);
  Item out{};
  ASSERT_EQ(TV_GetStackByIndex(stack, 0, &out), 1);
  EXPECT_EQ(out.number, 0) << "the bottom is the first pushed";
  EXPECT_STREQ(out.tag, "item");
  ASSERT_EQ(TV_GetStackByIndex(stack, STACK_GROWTH, &out), 1);
  EXPECT_EQ(out.number, STACK_GROWTH);
  EXPECT_EQ(TV_GetStackByIndex(stack, STACK_GROWTH + 1, &out), 0) << "past the count";
}

TEST_F(StackTest, FullStackThatCannotGrowKeepsItsItems) {
  push(STACK_GROWTH);
  // With no allocation allowed, the push that needs a larger buffer fails and must leave the count
  // and the top item, number 63, as they were.
  OS_TestFailAllocationsAfter(0);
  const Item extra{-1, "x"};
  EXPECT_EQ(TV_PushStack(stack, &extra), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(TV_GetStackCount(stack), static_cast<uint32_t>(STACK_GROWTH));
  Item out{};
  ASSERT_EQ(TV_PopStack(stack, &out), 1);
  EXPECT_EQ(out.number, STACK_GROWTH - 1);
}

TEST_F(StackTest, ClearKeepsTheBuffer) {
  // One item past the first 64 forces a growth, so the test can tell the grown buffer from a fresh
  // one after clearing.
  push(STACK_GROWTH + 1);
  const uint32_t size = stack->buffersize;
  EXPECT_EQ(TV_ClearStack(stack), stack);
  EXPECT_EQ(TV_GetStackCount(stack), 0u);
  EXPECT_EQ(stack->buffersize, size);
  push(1);
  Item out{};
  ASSERT_EQ(TV_PopStack(stack, &out), 1);
  EXPECT_EQ(out.number, 0);
}

TEST_F(StackTest, NullArgumentsFail) {
  Item item{};
  EXPECT_EQ(TV_PushStack(nullptr, &item), 0);
  EXPECT_EQ(TV_PushStack(stack, nullptr), 0);
  push(1);
  EXPECT_EQ(TV_PopStack(stack, nullptr), 0);
  EXPECT_EQ(TV_GetStackCount(stack), 1u) << "nothing was taken off";
  EXPECT_EQ(TV_PopStack(nullptr, &item), 0);
  EXPECT_EQ(TV_GetStackByIndex(stack, 0, nullptr), 0);
  EXPECT_EQ(TV_GetStackCount(nullptr), 0u);
  EXPECT_EQ(TV_GetCurrentStack(nullptr), nullptr);
  EXPECT_EQ(TV_ClearStack(nullptr), nullptr);
  TV_FreeStack(nullptr);
}

TEST(StackCreate, RefusesEmptyItemsAndMissingMemory) {
  EXPECT_EQ(TV_CreateStack(nullptr, 0), nullptr);
  // Allowing none and then one allocation makes creation fail at its first and at its second
  // request; both must give null.
  for (int32_t allowed : {0, 1}) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(TV_CreateStack(nullptr, 8), nullptr) << allowed << " allocations allowed";
  }
  // There is no fixture to do this here, so the test itself switches failures off for those that
  // follow.
  OS_TestFailAllocationsAfter(-1);
}

}  // namespace
