// What the leak checker must not count in this test program. fontconfig
// keeps the patterns it matches for pango (the requesters the framework
// shows measure their texts with it) in blocks linked by offsets rather than
// pointers: the checker cannot follow those links and takes the cached
// patterns for leaks.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
