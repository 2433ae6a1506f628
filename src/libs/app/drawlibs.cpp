// The framework draws and sets text with cairo and pango, but a start
// without a display draws nothing: linking them would load some thirty
// libraries (pango, cairo, glib and, through cairo, X11) at every start.
// So the library does not link them. Each of their functions it calls
// (drawlibs.inc) is an entry of ours under the same name, which jumps through
// a slot; a slot first holds a step that opens the function's library, finds
// the function, puts it in the slot and goes on into it with the caller's
// arguments untouched. Callers keep calling cairo and pango as they were
// written, and the second call of a function costs one indirect jump.
//
// The entries are a few lines of x86-64 assembly, since they pass on any
// arguments of any function; elsewhere the library links the two libraries
// as before (CMakeLists.txt).
#if defined(__x86_64__) && defined(__ELF__)
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace talvenor::app {

namespace {

enum DrawLibrary : uint8_t { kDrawCairo, kDrawPango, kDrawPangoCairo, kDrawGObject, kDrawGLib, kDrawLibraryCount };

// By the names their version scheme has kept since their first stable
// releases, as the dynamic loader would have asked for them.
constexpr const char *kDrawLibraryFiles[kDrawLibraryCount] = {
    "libcairo.so.2", "libpango-1.0.so.0", "libpangocairo-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0"};

struct DrawFunction {
  DrawLibrary library;
  const char *name;
};

#define TV_DRAWSYM(library, name) {library, #name},
constexpr DrawFunction kDrawFunctions[] = {
#include "drawlibs.inc"
};
#undef TV_DRAWSYM

std::mutex drawLibraryLock;
void *drawLibraryHandles[kDrawLibraryCount];

// Without its libraries the framework cannot draw a pixel: this is a broken
// installation, which the dynamic loader would have refused at start.
[[noreturn]] void missingDrawFunction(const char *what, const char *name) {
  std::fprintf(stderr, "cannot load %s for %s: %s\n", what, name, dlerror());
  std::abort();
}

}  // namespace

}  // namespace talvenor::app

// The slots, one a function, in the order of drawlibs.inc.
extern "C" void *tv_drawlib_slots[];

// The first call of a function comes here with its slot: the function's
// address is found once and kept in the slot.
extern "C" __attribute__((visibility("hidden"), used)) void *tv_drawlib_resolve(void **slot) {
  using namespace talvenor::app;
  const DrawFunction &function = kDrawFunctions[slot - tv_drawlib_slots];
  std::lock_guard<std::mutex> hold(drawLibraryLock);
  void *&handle = drawLibraryHandles[function.library];
  if (!handle) {
    handle = dlopen(kDrawLibraryFiles[function.library], RTLD_NOW | RTLD_LOCAL);
    if (!handle) missingDrawFunction(kDrawLibraryFiles[function.library], function.name);
  }
  void *address = dlsym(handle, function.name);
  if (!address) missingDrawFunction(kDrawLibraryFiles[function.library], function.name);
  __atomic_store_n(slot, address, __ATOMIC_RELEASE);
  return address;
}

// Each entry jumps through its slot; the slot starts at the entry's second
// half, which hands the slot to the common step in r11 (no argument
// register). The common step keeps every argument register (the vector ones
// too, for doubles, and rax, which a call with variable arguments sets),
// calls the resolver on an aligned stack and jumps to what it found.
// clang-format off
#define TV_DRAWSYM(library, name)                 \
  ".text\n"                                       \
  ".globl " #name "\n"                            \
  ".hidden " #name "\n"                           \
  ".type " #name ", @function\n"                  \
  #name ":\n"                                     \
  "  jmp *.Ltv_drawslot_" #name "(%rip)\n"        \
  ".Ltv_drawfirst_" #name ":\n"                   \
  "  lea .Ltv_drawslot_" #name "(%rip), %r11\n"   \
  "  jmp tv_drawlib_first\n"                      \
  ".size " #name ", . - " #name "\n"              \
  ".section .data.rel.tv_drawlib_slots, \"aw\"\n" \
  ".Ltv_drawslot_" #name ":\n"                    \
  "  .quad .Ltv_drawfirst_" #name "\n"
// clang-format on

asm(".section .data.rel.tv_drawlib_slots, \"aw\"\n"
    ".balign 8\n"
    ".globl tv_drawlib_slots\n"
    ".hidden tv_drawlib_slots\n"
    "tv_drawlib_slots:\n"
#include "drawlibs.inc"
    ".text\n"
    ".type tv_drawlib_first, @function\n"
    "tv_drawlib_first:\n"
    "  push %rbp\n"
    "  mov %rsp, %rbp\n"
    "  push %rdi\n"
    "  push %rsi\n"
    "  push %rdx\n"
    "  push %rcx\n"
    "  push %r8\n"
    "  push %r9\n"
    "  push %rax\n"
    "  push %r10\n"
    "  sub $128, %rsp\n"
    "  movdqa %xmm0, 0(%rsp)\n"
    "  movdqa %xmm1, 16(%rsp)\n"
    "  movdqa %xmm2, 32(%rsp)\n"
    "  movdqa %xmm3, 48(%rsp)\n"
    "  movdqa %xmm4, 64(%rsp)\n"
    "  movdqa %xmm5, 80(%rsp)\n"
    "  movdqa %xmm6, 96(%rsp)\n"
    "  movdqa %xmm7, 112(%rsp)\n"
    "  mov %r11, %rdi\n"
    "  call tv_drawlib_resolve\n"
    "  mov %rax, %r11\n"
    "  movdqa 0(%rsp), %xmm0\n"
    "  movdqa 16(%rsp), %xmm1\n"
    "  movdqa 32(%rsp), %xmm2\n"
    "  movdqa 48(%rsp), %xmm3\n"
    "  movdqa 64(%rsp), %xmm4\n"
    "  movdqa 80(%rsp), %xmm5\n"
    "  movdqa 96(%rsp), %xmm6\n"
    "  movdqa 112(%rsp), %xmm7\n"
    "  add $128, %rsp\n"
    "  pop %r10\n"
    "  pop %rax\n"
    "  pop %r9\n"
    "  pop %r8\n"
    "  pop %rcx\n"
    "  pop %rdx\n"
    "  pop %rsi\n"
    "  pop %rdi\n"
    "  pop %rbp\n"
    "  jmp *%r11\n"
    ".size tv_drawlib_first, . - tv_drawlib_first\n"
    ".text\n");
#undef TV_DRAWSYM
#endif
