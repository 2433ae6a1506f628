// Memory blocks and resizable handles.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

// Copies the contents out between a lock and its unlock, so the handle's lock count ends where it
// began. The size is read from the handle itself, so a null handle must not be passed. With size 0
// both pointers are equal and the vector is empty.
std::vector<uint8_t> bytesOf(MHandle handle) {
  auto *data = static_cast<uint8_t *>(OS_LockMemoryHandle(handle));
  std::vector<uint8_t> bytes(data, data + handle->size);
  OS_UnlockMemoryHandle(handle);
  return bytes;
}

// Byte i becomes first + i, cut to 8 bits, so up to 256 bytes all differ and a moved or lost one
// shows. With first 0xA0 and 16 bytes the run is 0xA0 to 0xAF.
void fill(MHandle handle, uint8_t first) {
  auto *data = static_cast<uint8_t *>(OS_LockMemoryHandle(handle));
  for (size_t i = 0; i < handle->size; ++i) data[i] = static_cast<uint8_t>(first + i);
  OS_UnlockMemoryHandle(handle);
}

TEST(Memory, BlocksAreZeroedAndSizeZeroIsABlock) {
  for (size_t size : {0u, 1u, 7u, 4096u}) {
    auto *block = static_cast<uint8_t *>(OS_AllocateMemory(size));
    ASSERT_NE(block, nullptr) << size;
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << size;
    OS_FreeMemory(block);
  }
  void *a = OS_AllocateMemory(0);
  void *b = OS_AllocateMemory(0);
  EXPECT_NE(a, b);
  OS_FreeMemory(a);
  OS_FreeMemory(b);
  OS_FreeMemory(nullptr);
  EXPECT_EQ(OS_GetAvailableMemory(), 0u);
}

TEST(Memory, RefusedAllocationsGiveNull) {
  // The argument is how many more requests are granted: 1 lets the next one through and refuses
  // the block and the handle after it. The setting lives in the library, so it has to be lifted
  // with -1 or it would reach into later tests.
  OS_TestFailAllocationsAfter(1);
  void *granted = OS_AllocateMemory(8);
  EXPECT_NE(granted, nullptr);
  EXPECT_EQ(OS_AllocateMemory(8), nullptr);
  EXPECT_EQ(OS_AllocateMemoryHandle(8), nullptr);
  OS_TestFailAllocationsAfter(-1);
  OS_FreeMemory(granted);
}

// Every request counts, refused ones too, so that a test can fail each of a
// call's allocations in turn.
TEST(Memory, AllocationsAreCountedRefusedOrNot) {
  // Other tests in the same process make requests too, so only the difference from this starting
  // value means anything.
  const uint32_t before = OS_TestAllocationCount();
  void *block = OS_AllocateMemory(8);
  MHandle handle = OS_AllocateMemoryHandle(8);
  OS_GrowMemoryHandle(handle, 8);
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(OS_AllocateMemory(8), nullptr);
  OS_TestFailAllocationsAfter(-1);
  OS_FreeMemory(block);
  OS_FreeMemoryHandle(handle);
  // Block, handle, growth and the refused block make 4: a new handle counts as one request, its
  // growth as another, and the frees add nothing.
  EXPECT_EQ(OS_TestAllocationCount() - before, 4u);
}

// A refusal leaves errno as the platform's allocator leaves it out of
// memory, so that a caller can tell a step that ran short of memory.
TEST(Memory, ARefusalSaysOutOfMemoryInErrno) {
  MHandle handle = OS_AllocateMemoryHandle(8);
  ASSERT_NE(handle, nullptr);
  const struct {
    const char *what;
    std::function<bool()> refused;
  } cases[] = {
      {"a block", [] { return OS_AllocateMemory(8) == nullptr; }},
      {"a handle", [] { return OS_AllocateMemoryHandle(8) == nullptr; }},
      {"a handle's growth", [&] { return OS_GrowMemoryHandle(handle, 8) == 0; }},
  };
  for (const auto &c : cases) {
    // A successful call need not reset errno, so an ENOMEM left by the case before would satisfy
    // the check below.
    errno = 0;
    OS_TestFailAllocationsAfter(0);
    const bool refused = c.refused();
    OS_TestFailAllocationsAfter(-1);
    EXPECT_TRUE(refused) << c.what;
    EXPECT_EQ(errno, ENOMEM) << c.what;
  }
  OS_FreeMemoryHandle(handle);
}

TEST(MemoryHandle, NewHandlesAreZeroAndUnlocked) {
  for (size_t size : {0u, 1u, 64u}) {
    MHandle handle = OS_AllocateMemoryHandle(size);
    ASSERT_NE(handle, nullptr) << size;
    EXPECT_EQ(handle->locks, 0u);
    EXPECT_NE(OS_LockMemoryHandle(handle), nullptr) << "even an empty handle locks";
    OS_UnlockMemoryHandle(handle);
    EXPECT_EQ(bytesOf(handle), std::vector<uint8_t>(size, 0)) << size;
    OS_FreeMemoryHandle(handle);
  }
}

TEST(MemoryHandle, LocksNestAndExtraUnlocksAreHarmless) {
  MHandle handle = OS_AllocateMemoryHandle(8);
  void *first = OS_LockMemoryHandle(handle);
  EXPECT_EQ(OS_LockMemoryHandle(handle), first);
  EXPECT_EQ(handle->locks, 2u);
  OS_UnlockMemoryHandle(handle);
  EXPECT_EQ(handle->locks, 1u);
  OS_UnlockMemoryHandle(handle);
  // One unlock more than there were locks: the count has to stop at 0, or the next lock would not
  // bring it to 1.
  OS_UnlockMemoryHandle(handle);
  EXPECT_EQ(handle->locks, 0u);
  OS_LockMemoryHandle(handle);
  OS_FreeMemoryHandle(handle);  // freed whatever the lock count
}

TEST(MemoryHandle, NullHandlesAreNoOps) {
  EXPECT_EQ(OS_LockMemoryHandle(nullptr), nullptr);
  OS_UnlockMemoryHandle(nullptr);
  OS_FreeMemoryHandle(nullptr);
  EXPECT_EQ(OS_ReAllocateMemoryHandle(nullptr, 8), 0);
  EXPECT_EQ(OS_GrowMemoryHandle(nullptr, 8), 0);
  EXPECT_EQ(OS_ShrinkMemoryHandle(nullptr, 8), 0);
}

TEST(MemoryHandle, ResizesKeepDataAndZeroWhatTheyAdd) {
  enum Op { ReAllocate, Grow, Shrink };
  // Taking away more than there is stops at 0 and counts as success, but an empty handle has
  // nothing to give and answers 0. In the last row 8 + SIZE_MAX would wrap to 7, so the growth is
  // refused and the size stays 8.
  struct Case {
    const char *what;
    size_t size;
    Op op;
    size_t amount;
    int32_t result;
    size_t newSize;
  } cases[] = {
      {"grow 8 by 8", 8, Grow, 8, 1, 16},
      {"grow by 0", 8, Grow, 0, 1, 8},
      {"grow an empty handle", 0, Grow, 5, 1, 5},
      {"shrink 16 by 4", 16, Shrink, 4, 1, 12},
      {"shrink 16 by exactly 16", 16, Shrink, 16, 1, 0},
      {"shrink 16 by 100", 16, Shrink, 100, 1, 0},
      {"shrink an empty handle", 0, Shrink, 1, 0, 0},
      {"reallocate larger", 3, ReAllocate, 40, 1, 40},
      {"reallocate smaller", 40, ReAllocate, 3, 1, 3},
      {"reallocate to 0", 40, ReAllocate, 0, 1, 0},
      {"grow past the address space", 8, Grow, SIZE_MAX, 0, 8},
  };
  for (const Case &c : cases) {
    MHandle handle = OS_AllocateMemoryHandle(c.size);
    // Starting at 1 keeps the old bytes nonzero at these sizes, so they cannot pass for added
    // ones.
    fill(handle, 1);
    std::vector<uint8_t> before = bytesOf(handle);
    int32_t result = c.op == Grow     ? OS_GrowMemoryHandle(handle, c.amount)
                     : c.op == Shrink ? OS_ShrinkMemoryHandle(handle, c.amount)
                                      : OS_ReAllocateMemoryHandle(handle, c.amount);
    EXPECT_EQ(result, c.result) << c.what;
    ASSERT_EQ(handle->size, c.newSize) << c.what;
    std::vector<uint8_t> expected = before;
    // Covers both directions: 3 to 40 keeps 1, 2, 3 and adds 37 zeros, 40 to 3 keeps 1, 2, 3
    // alone.
    expected.resize(c.newSize, 0);
    EXPECT_EQ(bytesOf(handle), expected) << c.what;
    OS_FreeMemoryHandle(handle);
  }
}

TEST(MemoryHandle, BytesRegainedAfterAShrinkAreZero) {
  MHandle handle = OS_AllocateMemoryHandle(16);
  fill(handle, 0xA0);
  ASSERT_EQ(OS_ShrinkMemoryHandle(handle, 12), 1);
  // 16 - 12 leaves 4 bytes. The 12 that come back held 0xA4 to 0xAF before, so they must be
  // cleared even if the block still has its old contents there.
  ASSERT_EQ(OS_GrowMemoryHandle(handle, 12), 1);
  EXPECT_EQ(bytesOf(handle), (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  OS_FreeMemoryHandle(handle);
}

TEST(MemoryHandle, ResizeKeepsTheLockCount) {
  MHandle handle = OS_AllocateMemoryHandle(8);
  OS_LockMemoryHandle(handle);
  ASSERT_EQ(OS_GrowMemoryHandle(handle, 1000), 1);
  EXPECT_EQ(handle->locks, 1u);
  auto *data = static_cast<uint8_t *>(OS_LockMemoryHandle(handle));
  // 8 + 1000 = 1008 bytes, so 1007 is the last one.
  data[1007] = 7;  // the address taken again after the resize reaches the new bytes
  EXPECT_EQ(handle->locks, 2u);
  OS_FreeMemoryHandle(handle);
}

TEST(MemoryHandle, RefusedResizeLeavesTheHandleIntact) {
  MHandle handle = OS_AllocateMemoryHandle(8);
  fill(handle, 10);
  const std::vector<uint8_t> before = bytesOf(handle);
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(OS_GrowMemoryHandle(handle, 100), 0);
  // Making a handle smaller also asks for memory and can be refused, so callers cannot take a
  // shrink for granted.
  EXPECT_EQ(OS_ShrinkMemoryHandle(handle, 4), 0);
  EXPECT_EQ(OS_ReAllocateMemoryHandle(handle, 2), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(handle->size, 8u);
  EXPECT_EQ(bytesOf(handle), before);
  OS_FreeMemoryHandle(handle);
}

TEST(MemoryHandle, HasNoAttributes) {
  MHandle handle = OS_AllocateMemoryHandle(4);
  for (uint32_t tag : {0u, 1u, TAG_USER, TAG_USER + 1, 0xFFFFFFFFu}) {
    OS_SetMemoryHandleAttr(handle, tag, 99);
    EXPECT_EQ(OS_GetMemoryHandleAttr(handle, tag), 0u) << tag;
  }
  EXPECT_EQ(OS_GetMemoryHandleAttr(nullptr, TAG_USER), 0u);
  OS_GuardMemoryHandle(handle);
  OS_GuardMemory(nullptr);
  OS_FreeMemoryHandle(handle);
}

}  // namespace
