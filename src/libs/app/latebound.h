// Functions of a system library that a library of ours calls but does not
// link: the library is opened at the first call of one of them. Each such
// function is an entry of ours under the same hidden name, which jumps
// through a slot; a slot first holds a step that opens the function's
// library, finds the function, puts it in the slot and goes on into it with
// the caller's arguments untouched. Callers keep calling the functions as
// they were written, and the second call of a function costs one indirect
// jump. The framework (drawlibs.cpp) and the display library (fontlibs.cpp)
// each make their own set under a group name of their own.
//
// The entries are a few lines of x86-64 assembly, since they pass on any
// arguments of any function; elsewhere the libraries are linked.
#ifndef TALVENOR_LATEBOUND_H
#define TALVENOR_LATEBOUND_H

#if defined(__x86_64__) && defined(__ELF__)
#define TALVENOR_LATEBOUND 1
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace talvenor::latebound {

struct Function {
  uint8_t library;  // an index into the group's library files
  const char *name;
};

// A group's libraries: their files, by the names their version schemes
// keep, as the dynamic loader would have asked for them, and the handles
// of those opened.
struct Libraries {
  const char *const *files;
  void **handles;
  std::mutex &lock;
};

// Without its libraries the caller cannot go on: this is a broken
// installation, which the dynamic loader would have refused at start.
[[noreturn]] inline void missing(const char *file, const char *name) {
  std::fprintf(stderr, "cannot load %s for %s: %s\n", file, name, dlerror());
  std::abort();
}

// The address of `function`, its library opened at the first need.
inline void *find(const Function &function, Libraries libraries) {
  std::lock_guard<std::mutex> hold(libraries.lock);
  void *&handle = libraries.handles[function.library];
  const char *file = libraries.files[function.library];
  if (!handle) {
    handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) missing(file, function.name);
  }
  void *address = dlsym(handle, function.name);
  if (!address) missing(file, function.name);
  return address;
}

}  // namespace talvenor::latebound

// The group's C++ side: its slots (one a function, in the order of its
// list) and the step the first call of a function comes to with its slot,
// which finds the function's address once and keeps it in the slot.
// `functions` is the group's list of latebound::Function, `libraries` its
// latebound::Libraries.
#define TV_LATE_RESOLVER(group, functions, libraries)                                         \
  extern "C" void *group##_slots[];                                                           \
  extern "C" __attribute__((visibility("hidden"), used)) void *group##_resolve(void **slot) { \
    void *address = talvenor::latebound::find(functions[slot - group##_slots], libraries);    \
    __atomic_store_n(slot, address, __ATOMIC_RELEASE);                                        \
    return address;                                                                           \
  }

// The assembly of a group `group`: TV_LATE_SLOTS(group), then
// TV_LATE_ENTRY(group, name) for each function, then TV_LATE_FIRST(group),
// in one asm statement, beside TV_LATE_RESOLVER(group, ...).
//
// Each entry jumps through its slot; the slot starts at the entry's second
// half, which hands the slot to the group's common step in r11 (no argument
// register). The common step keeps every argument register (the vector ones
// too, for doubles, and rax, which a call with variable arguments sets),
// calls the resolver on an aligned stack and jumps to what it found.
// clang-format off
#define TV_LATE_SLOTS(group)                         \
  ".section .data.rel." #group "_slots, \"aw\"\n"    \
  ".balign 8\n"                                      \
  ".globl " #group "_slots\n"                        \
  ".hidden " #group "_slots\n"                       \
  #group "_slots:\n"

#define TV_LATE_ENTRY(group, name)                   \
  ".text\n"                                          \
  ".globl " #name "\n"                               \
  ".hidden " #name "\n"                              \
  ".type " #name ", @function\n"                     \
  #name ":\n"                                        \
  "  jmp *.L" #group "_slot_" #name "(%rip)\n"       \
  ".L" #group "_first_" #name ":\n"                  \
  "  lea .L" #group "_slot_" #name "(%rip), %r11\n"  \
  "  jmp " #group "_first\n"                         \
  ".size " #name ", . - " #name "\n"                 \
  ".section .data.rel." #group "_slots, \"aw\"\n"    \
  ".L" #group "_slot_" #name ":\n"                   \
  "  .quad .L" #group "_first_" #name "\n"

#define TV_LATE_FIRST(group)                         \
  ".text\n"                                          \
  ".type " #group "_first, @function\n"              \
  #group "_first:\n"                                 \
  "  push %rbp\n"                                    \
  "  mov %rsp, %rbp\n"                               \
  "  push %rdi\n"                                    \
  "  push %rsi\n"                                    \
  "  push %rdx\n"                                    \
  "  push %rcx\n"                                    \
  "  push %r8\n"                                     \
  "  push %r9\n"                                     \
  "  push %rax\n"                                    \
  "  push %r10\n"                                    \
  "  sub $128, %rsp\n"                               \
  "  movdqa %xmm0, 0(%rsp)\n"                        \
  "  movdqa %xmm1, 16(%rsp)\n"                       \
  "  movdqa %xmm2, 32(%rsp)\n"                       \
  "  movdqa %xmm3, 48(%rsp)\n"                       \
  "  movdqa %xmm4, 64(%rsp)\n"                       \
  "  movdqa %xmm5, 80(%rsp)\n"                       \
  "  movdqa %xmm6, 96(%rsp)\n"                       \
  "  movdqa %xmm7, 112(%rsp)\n"                      \
  "  mov %r11, %rdi\n"                               \
  "  call " #group "_resolve\n"                      \
  "  mov %rax, %r11\n"                               \
  "  movdqa 0(%rsp), %xmm0\n"                        \
  "  movdqa 16(%rsp), %xmm1\n"                       \
  "  movdqa 32(%rsp), %xmm2\n"                       \
  "  movdqa 48(%rsp), %xmm3\n"                       \
  "  movdqa 64(%rsp), %xmm4\n"                       \
  "  movdqa 80(%rsp), %xmm5\n"                       \
  "  movdqa 96(%rsp), %xmm6\n"                       \
  "  movdqa 112(%rsp), %xmm7\n"                      \
  "  add $128, %rsp\n"                               \
  "  pop %r10\n"                                     \
  "  pop %rax\n"                                     \
  "  pop %r9\n"                                      \
  "  pop %r8\n"                                      \
  "  pop %rcx\n"                                     \
  "  pop %rdx\n"                                     \
  "  pop %rsi\n"                                     \
  "  pop %rdi\n"                                     \
  "  pop %rbp\n"                                     \
  "  jmp *%r11\n"                                    \
  ".size " #group "_first, . - " #group "_first\n"   \
  ".text\n"
// clang-format on

#endif
#endif
