// What the leak checker must not count in this test program: the requesters
// these tests run draw their texts through pango, and fontconfig keeps the
// patterns it matches for pango in blocks linked by offsets rather than
// pointers, which the checker cannot follow.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
