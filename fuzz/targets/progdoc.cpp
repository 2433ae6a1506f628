// Native documents opened by the program itself: the payload is a file
// opened with OpenDocument through the native filter into the program's
// own document tree (started once, without a display), where page layout,
// spreads, articles and paint see what the file brings. A file that opens
// is saved again, and what was saved opens too.
#include <cstdlib>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "harness.h"

// fontconfig keeps what it matched for the font catalogue in blocks linked
// by offsets rather than pointers: the leak checker cannot follow those
// links and takes them for leaks, as in the program's tests.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace talvenor::fuzz {

namespace {

// The program for the whole process; taken down at exit, so that what it
// holds is no leak.
struct Program {
  Program() {
    if (!std::getenv("TALVENOR_RESOURCES")) Fail("TALVENOR_RESOURCES names no run tree");
    if (!VLM_TestStartProgram(0, nullptr)) Fail("the program does not start");
  }
  ~Program() { VLM_TestEndProgram(); }
};

// A command line run as a script runs it.
int32_t command(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return executemacro(vlmApp, static_cast<int32_t>(words.size()), argv.data());
}

int32_t open(const std::string &path) {
  return command({"OpenDocument", "FILE", path, "FILTER", "iff-doc", "NOSTATUS"});
}

void closeAll() {
  while (auto *document = static_cast<Document *>(TV_FirstNode(gd->documents))) VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string input = WriteFile("input.vlm", payload);
  const std::string saved = Folder() + "/saved.vlm";
  int32_t opened = 0;
  {
    FailingAllocations failing;
    opened = open(input);
  }
  if (opened && CurDocument && command({"SaveDocument", "FILE", saved, "FILTER", "iff-doc", "FORCE", "NOSTATUS"})) {
    if (!open(saved)) Fail("a document the program saved does not open");
  }
  closeAll();
}

}  // namespace talvenor::fuzz
