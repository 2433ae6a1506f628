// Native documents opened by the program itself: the payload is a file
// opened with OpenDocument through the native filter into the program's
// own document tree (started once, without a display), where page layout,
// spreads, articles and paint see what the file brings. A file that opens
// is saved again, and what was saved opens too.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "program.h"

namespace talvenor::fuzz {

namespace {

int32_t open(const std::string &path) {
  return Command({"OpenDocument", "FILE", path, "FILTER", "iff-doc", "NOSTATUS"});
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
  if (opened && CurDocument && Command({"SaveDocument", "FILE", saved, "FILTER", "iff-doc", "FORCE", "NOSTATUS"})) {
    if (!open(saved)) Fail("a document the program saved does not open");
  }
  closeAll();
}

}  // namespace talvenor::fuzz
