// Stacks of fixed-size items copied in and out by value.
#include <cstring>

#include "TalvenorApp.h"

namespace {

// Keeps the derived fields in step with the count.
void settle(Stack &stack) {
  // The order matters: next is computed from used, and current from next. With 3 items of 8 bytes,
  // used is 24 and current points at byte 16.
  stack.used = stack.count * stack.itemsize;
  stack.next = stack.buffer + stack.used;
  stack.current = stack.count ? stack.next - stack.itemsize : nullptr;
  stack.free = stack.buffersize / stack.itemsize - stack.count;
}

// Room for STACK_GROWTH more items; the items move to the new buffer.
bool grow(Stack &stack) {
  // The sum is taken in 64 bits so that a size past 32 bits is refused rather than wrapped.
  const uint64_t size = uint64_t{stack.buffersize} + uint64_t{STACK_GROWTH} * stack.itemsize;
  if (size > UINT32_MAX) return false;
  auto *buffer = static_cast<uint8_t *>(TV_MAlloc(stack.app, size));
  if (!buffer) return false;
  if (stack.used) std::memcpy(buffer, stack.buffer, stack.used);
  // The old buffer goes only after its items are copied, so a failed allocation leaves the stack
  // as it was. Pointers into the old buffer end here.
  TV_MFree(stack.buffer);
  stack.buffer = buffer;
  stack.buffersize = static_cast<uint32_t>(size);
  settle(stack);
  return true;
}

}  // namespace

Stack *TV_CreateStack(apphandle app, uint32_t itemsize) {
  if (itemsize == 0) return nullptr;
  auto *stack = static_cast<Stack *>(TV_MAlloc(app, sizeof(Stack)));
  if (!stack) return nullptr;
  stack->app = app;
  stack->itemsize = itemsize;
  // The first buffer comes from grow, which reads the count and buffer size not set here, so it
  // relies on the record starting zeroed.
  if (!grow(*stack)) {
    TV_MFree(stack);
    return nullptr;
  }
  return stack;
}

int32_t TV_PushStack(Stack *stack, const void *item) {
  // Growth is tried only when no slot is free.
  if (!stack || !item || (stack->free == 0 && !grow(*stack))) return 0;
  std::memcpy(stack->next, item, stack->itemsize);
  ++stack->count;
  settle(*stack);
  return 1;
}

int32_t TV_PopStack(Stack *stack, void *out) {
  if (!stack || !out || stack->count == 0) return 0;
  std::memcpy(out, stack->current, stack->itemsize);
  --stack->count;
  settle(*stack);
  return 1;
}

// The pointer leads into the stack's own buffer, so a push that grows the stack ends its validity.
void *TV_GetCurrentStack(Stack *stack) { return stack ? stack->current : nullptr; }

// Index 0 is the oldest item.
int32_t TV_GetStackByIndex(Stack *stack, uint32_t index, void *out) {
  if (!stack || !out || index >= stack->count) return 0;
  std::memcpy(out, stack->buffer + index * stack->itemsize, stack->itemsize);
  return 1;
}

uint32_t TV_GetStackCount(Stack *stack) { return stack ? stack->count : 0; }

Stack *TV_ClearStack(Stack *stack) {
  if (stack) {
    // The buffer is kept for reuse.
    stack->count = 0;
    settle(*stack);
  }
  return stack;
}

void TV_FreeStack(Stack *stack) {
  if (!stack) return;
  TV_MFree(stack->buffer);
  TV_MFree(stack);
}
