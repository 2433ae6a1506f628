// What the leak checker must not count in the engine tests: Python, which a
// test starts to run a script, keeps much of what it allocates until the
// process ends; only its own blocks are passed over.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libpython3\n";
}
