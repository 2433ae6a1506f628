// Colours plug-ins hand over for editing: the payload is read as a colour
// stream into a colour record of a document whose colour styles name each
// other, and written back as the program writes a colour for a plug-in.
// Whatever the bytes, reading stays within them and a written colour reads
// back as the same kind (a definition in the same model): writing it again
// gives the same bytes.
#include <cstring>
#include <vector>

#include "documents/documents.h"
#include "paint/paint.h"
#include "program.h"

namespace talvenor::fuzz {

namespace {

// A document with colour styles, two of them naming each other, made once.
LayoutElement *styledDocument() {
  static LayoutElement *element = [] {
    Document *document = VLM_TestCreateDocument(1, 0);
    if (!document) Fail("no document");
    for (const char *line : {"NewStyleTag Red COLOR", "BEGINSTYLETAG", "SetColor CMYK 0 100 100 0 STYLETAG",
                             "ENDSTYLETAG", "NewStyleTag Ping COLOR", "NewStyleTag Pong COLOR"}) {
      std::vector<std::string> words;
      for (const char *at = line; *at;) {
        const char *end = std::strchr(at, ' ');
        words.emplace_back(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
        at = end ? end + 1 : at + std::strlen(at);
      }
      Command(words);
    }
    return &document->le;
  }();
  return element;
}

std::vector<uint8_t> written(const ColorEdit &color) {
  uint32_t length = 0;
  uint8_t *bytes = talvenor::vlm::colorEditStream(color, &length);
  if (!bytes) return {};
  std::vector<uint8_t> copy(bytes, bytes + length);
  TV_MFree(bytes);
  return copy;
}

ColorEdit read(LayoutElement *element, const uint8_t *bytes, uint32_t length, int32_t *answer) {
  ColorEdit color{};
  VLM_DefaultColorEdit(&color);
  *answer = ParseColorEdit(element, &color, bytes, length);
  return color;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  LayoutElement *element = styledDocument();
  // An exact copy, so that a read past the payload is caught.
  std::vector<uint8_t> input(payload.begin(), payload.end());
  int32_t answer = 0;
  ColorEdit first{};
  std::vector<uint8_t> once;
  {
    FailingAllocations failing;
    first = read(element, input.data(), static_cast<uint32_t>(input.size()), &answer);
    once = written(first);
  }
  if (!answer || once.empty() || FailsAllocations()) return;
  int32_t again = 0;
  const ColorEdit second = read(element, once.data(), static_cast<uint32_t>(once.size()), &again);
  if (!again) Fail("a written colour is refused");
  if (second.flags != first.flags) Fail("a written colour reads as another kind");
  // A named colour is written as its reference alone: its model comes from
  // the style when read back, not from a definition the stream held too.
  if (!(first.flags & FSCOLOR_NAMED) && second.model != first.model) Fail("a written definition changes its model");
  if (written(second) != once) Fail("a written colour does not write back the same");
}

}  // namespace talvenor::fuzz
