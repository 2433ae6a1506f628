// ExportPDF's words and page ranges: the payload's lines are the words of
// an ExportPDF command run on a new document of five pages, two of them a
// spread, in the program (started once, without a display). The words that
// choose the file, ask for an alert or name a script are passed over; the
// file is always one of the private folder. An export answered as done
// leaves a whole PDF file there; one answered as failed leaves nothing.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "program.h"

namespace talvenor::fuzz {

namespace {

bool passedOver(const std::string &word) {
  for (const char *keyword : {"FILE", "DEFAULT", "ALERT", "SCRIPTPOST"})
    if (TV_stricmp(word.c_str(), keyword) == 0) return true;
  return false;
}

std::vector<std::string> wordsOf(Bytes payload) {
  std::vector<std::string> words;
  const std::string text = Text(payload);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string word = text.substr(start, end - start);
    if (!passedOver(word)) words.push_back(std::move(word));
    start = end + 1;
  }
  return words;
}

std::string contentsOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The target or a file of the export's own beside it.
bool leftBehind(const std::string &target) {
  std::error_code error;
  if (std::filesystem::exists(target, error)) return true;
  for (const auto &entry : std::filesystem::directory_iterator(Folder(), error))
    if (entry.path().filename().string().rfind(".tvpdf-", 0) == 0) return true;
  return false;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string target = Folder() + "/out.pdf";
  std::vector<std::string> words = {"ExportPDF", "FILE", target};
  for (std::string &word : wordsOf(payload)) words.push_back(std::move(word));
  Document *document = VLM_TestCreateDocument(5, 1);
  if (!document) Fail("no document");
  int32_t exported = 0;
  {
    FailingAllocations failing;
    exported = Command(words);
  }
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
  if (!exported) {
    if (leftBehind(target)) Fail("a failed export left a file behind");
    return;
  }
  const std::string pdf = contentsOf(target);
  if (pdf.rfind("%PDF-", 0) != 0) Fail("an export without the PDF header");
  if (pdf.find("%%EOF", pdf.size() < 8 ? 0 : pdf.size() - 8) == std::string::npos) Fail("an export cut short");
}

}  // namespace talvenor::fuzz
