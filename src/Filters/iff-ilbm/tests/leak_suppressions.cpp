// What the leak checker must not count in this test program: fontconfig
// keeps the patterns it matches for the progress requester's text in blocks
// linked by offsets rather than pointers, which the checker takes for leaks.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
