// What the leak checker must not count in this test program. fontconfig
// keeps the patterns it matches for pango in blocks linked by offsets rather
// than pointers, and pango matches on threads of its own: the checker
// cannot follow those links and takes the cached patterns for leaks. Python
// keeps much of what it allocates until the process ends, and more when it
// starts again; only its own blocks are passed over.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpython3\n";
}
