// Style-tag files: the payload is a file appended, every kind of tag asked
// for, to a new document of the program (started once, without a display).
// A file read to its end is saved again and appended to the same document,
// which then gains no tag: each tag it brings is equal to one it has.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "program.h"
#include "styles/styles.h"

namespace talvenor::fuzz {

namespace {

// Every kind: paragraph, character, object, colour, fill and line pattern.
constexpr uint32_t kEveryKind = 0x7Eu;

int32_t tagCount(const Document *document) { return TV_CountNodes(document->le.styletags); }

// SaveStyleTags as a script runs it, every kind the command writes.
bool save(const std::string &path) {
  const std::string words[] = {"SaveStyleTags", "FILE", path};
  char *argv[] = {const_cast<char *>(words[0].c_str()), const_cast<char *>(words[1].c_str()),
                  const_cast<char *>(words[2].c_str()), nullptr};
  return save_styletags(3, argv) != 0;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string input = WriteFile("input.tags", payload);
  const std::string saved = Folder() + "/saved.tags";
  Document *document = VLM_TestCreateDocument(0, 0);
  if (!document) Fail("no document");
  int32_t read = 0;
  {
    FailingAllocations failing;
    read = talvenor::vlm::appendStyleTags(&document->le, input.c_str(), kEveryKind);
  }
  if (read && save(saved)) {
    const int32_t before = tagCount(document);
    if (!talvenor::vlm::appendStyleTags(&document->le, saved.c_str(), kEveryKind)) Fail("a saved file does not read");
    if (tagCount(document) != before) Fail("appending the document's own tags added tags");
  }
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
