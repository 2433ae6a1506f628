// Memory blocks and memory handles.
//
// A handle is a small record {data, size, lock count}: the platform has no
// relocatable blocks, so nothing needs pinning, and a resize is a reallocation
// that may move the data whatever the lock count, as callers expect anyway.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

int32_t allocationsLeft = -1;  // < 0: no failure injected
uint32_t allocationsAsked = 0;

// A refusal says so in errno as the platform's allocator does, so that a
// caller can tell a step that ran short of memory from one that failed for
// another reason.
bool allocationAllowed() {
  ++allocationsAsked;
  if (allocationsLeft < 0) return true;
  if (allocationsLeft == 0) {
    errno = ENOMEM;
    return false;
  }
  --allocationsLeft;
  return true;
}

// Data of size 0 still gets a distinct, lockable address.
size_t storageSize(size_t size) { return size ? size : 1; }

}  // namespace

void OS_TestFailAllocationsAfter(int32_t count) { allocationsLeft = count < 0 ? -1 : count; }

uint32_t OS_TestAllocationCount(void) { return allocationsAsked; }

void *OS_AllocateMemory(size_t size) {
  if (!allocationAllowed()) return nullptr;
  return std::calloc(1, storageSize(size));
}

void OS_FreeMemory(void *block) { std::free(block); }

void OS_GuardMemory(void *) {}

size_t OS_GetAvailableMemory(void) { return 0; }

MHandle OS_AllocateMemoryHandle(size_t size) {
  if (!allocationAllowed()) return nullptr;
  auto *handle = static_cast<MemoryHandle *>(std::calloc(1, sizeof(MemoryHandle)));
  if (!handle) return nullptr;
  handle->data = std::calloc(1, storageSize(size));
  if (!handle->data) {
    std::free(handle);
    return nullptr;
  }
  handle->size = size;
  return handle;
}

void OS_FreeMemoryHandle(MHandle handle) {
  if (!handle) return;
  std::free(handle->data);
  std::free(handle);
}

void *OS_LockMemoryHandle(MHandle handle) {
  if (!handle) return nullptr;
  ++handle->locks;
  return handle->data;
}

void OS_UnlockMemoryHandle(MHandle handle) {
  if (handle && handle->locks > 0) --handle->locks;
}

int32_t OS_ReAllocateMemoryHandle(MHandle handle, size_t size) {
  if (!handle || !allocationAllowed()) return 0;
  void *data = std::realloc(handle->data, storageSize(size));
  if (!data) return 0;
  if (size > handle->size) std::memset(static_cast<char *>(data) + handle->size, 0, size - handle->size);
  handle->data = data;
  handle->size = size;
  return 1;
}

int32_t OS_GrowMemoryHandle(MHandle handle, size_t amount) {
  if (!handle || amount > SIZE_MAX - handle->size) return 0;
  return OS_ReAllocateMemoryHandle(handle, handle->size + amount);
}

int32_t OS_ShrinkMemoryHandle(MHandle handle, size_t amount) {
  if (!handle || handle->size == 0) return 0;
  return OS_ReAllocateMemoryHandle(handle, amount >= handle->size ? 0 : handle->size - amount);
}

void OS_GuardMemoryHandle(MHandle) {}

uintptr_t OS_GetMemoryHandleAttr(MHandle, uint32_t) { return 0; }

void OS_SetMemoryHandleAttr(MHandle, uint32_t, uintptr_t) {}
