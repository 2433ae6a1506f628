// The program itself for the targets that feed it: started once for the
// whole process, without a display, and taken down at exit, so that what
// it holds is no leak. Scripts' commands run as a script runs them.
#ifndef TALVENOR_FUZZ_PROGRAM_H
#define TALVENOR_FUZZ_PROGRAM_H

#include <cstdlib>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "common/global.h"
#include "harness.h"

// fontconfig keeps what it matched for the font catalogue in blocks linked
// by offsets rather than pointers: the leak checker cannot follow those
// links and takes them for leaks, as in the program's tests.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace talvenor::fuzz {

struct Program {
  Program() {
    if (!std::getenv("TALVENOR_RESOURCES")) Fail("TALVENOR_RESOURCES names no run tree");
    if (!VLM_TestStartProgram(0, nullptr)) Fail("the program does not start");
  }
  ~Program() { VLM_TestEndProgram(); }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;
};

// A command line, its first word the command, run as a script runs it.
inline int32_t Command(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return executemacro(vlmApp, static_cast<int32_t>(words.size()), argv.data());
}

}  // namespace talvenor::fuzz

#endif
