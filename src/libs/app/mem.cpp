// The framework's memory functions: the operating-system layer's blocks and
// handles under framework names.
#include "TalvenorApp.h"

void *TV_MAlloc(apphandle, size_t size) { return OS_AllocateMemory(size); }
void TV_MFree(void *block) { OS_FreeMemory(block); }
MHandle TV_MHAlloc(apphandle, size_t size, uint32_t) { return OS_AllocateMemoryHandle(size); }
void TV_MHFree(MHandle handle) { OS_FreeMemoryHandle(handle); }
int32_t TV_MHRealloc(MHandle handle, size_t size) { return OS_ReAllocateMemoryHandle(handle, size); }
int32_t TV_MHGrow(MHandle handle, size_t amount) { return OS_GrowMemoryHandle(handle, amount); }
int32_t TV_MHShrink(MHandle handle, size_t amount) { return OS_ShrinkMemoryHandle(handle, amount); }
void *TV_MHLock(MHandle handle) { return OS_LockMemoryHandle(handle); }
void TV_MHUnlock(MHandle handle) { OS_UnlockMemoryHandle(handle); }
uintptr_t TV_GetMHAttr(MHandle handle, uint32_t tag) { return OS_GetMemoryHandleAttr(handle, tag); }
void TV_SetMHAttr(MHandle, const TagItem *) {}
void TV_MGuard(void *block) { OS_GuardMemory(block); }
void TV_MHGuard(MHandle handle) { OS_GuardMemoryHandle(handle); }
size_t TV_GetAvailableMemory(void) { return OS_GetAvailableMemory(); }
size_t TV_MAvail(void) { return OS_GetAvailableMemory(); }
// Locked handles are not tracked, so there is never one to report.
int32_t TV_AppDebugFindLockedMH(void) { return 0; }
