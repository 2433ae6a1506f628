// What the tests of text commands share: articles built from raw items on
// the test document's first page, their text read back, text selections,
// and the bytes of characters and commands.
#ifndef VELLUMET_TESTS_TEXTDOC_FIXTURE_H
#define VELLUMET_TESTS_TEXTDOC_FIXTURE_H

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "object_fixture.h"
#include "objects/objects.h"
#include "text/text.h"

// Kept in a namespace of its own: the attribute tests' fixture has helpers
// of the same names.
namespace textdoc {

using TextData = std::vector<uint8_t>;

inline TextData chars(const std::string &text) { return TextData(text.begin(), text.end()); }

// A command with a payload under 128 bytes (every VNUM one byte).
inline TextData command(uint8_t code, uint8_t flags, const TextData &payload = {}) {
  TextData bytes = {0, code, flags, static_cast<uint8_t>(payload.size())};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Characters of any code point.
inline TextData unicode(const std::u32string &text) {
  TextData bytes;
  for (char32_t code : text) {
    uint8_t buffer[VNUM_MAXBYTES];
    const int32_t count = TV_MakeVNUM(buffer, code);
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  return bytes;
}

inline TextData operator+(TextData a, const TextData &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TextDocumentTest : public ObjectTest {
 protected:
  // An article holding the items, with one frame on page 1 per range given
  // (one frame over everything when none is).
  Article *article(const TextData &items, std::vector<std::pair<uint32_t, uint32_t>> ranges = {}) {
    if (ranges.empty()) ranges.emplace_back(0, static_cast<uint32_t>(items.size()));
    Article *made = VLM_CreateArticle(&document->le, nullptr);
    if (!made) return nullptr;
    for (const auto &[start, end] : ranges) {
      Object *frame = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
      if (!frame) return nullptr;
      frame->kind = KIND_BOX;
      if (!VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
      auto *container = static_cast<Container *>(TV_LastNode(made->containers));
      container->textstart = start;
      container->textend = end;
      container->flags = 0;
    }
    if (!TV_MHRealloc(made->text, TEXTSTREAM_HEADER + items.size())) return nullptr;
    const auto length = static_cast<int32_t>(items.size());
    std::memcpy(made->text->data, &length, sizeof length);
    if (!items.empty())
      std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
    return made;
  }

  // A box on the parent (page 1 when none) painted with the stream, filled
  // and stroked as the switches say.
  Object *painted(const TextData &stream, void *parent = nullptr, uint32_t switches = OBFLAG_FILLED | OBFLAG_STROKED) {
    Object *box = VLM_NewObject(parent ? parent : page1, sizeof(Box), 1, nullptr);
    if (!box) return nullptr;
    box->kind = KIND_BOX;
    box->flags = (box->flags & ~(OBFLAG_FILLED | OBFLAG_STROKED)) | switches;
    MHandle fsd = TV_MHAlloc(vlmApp, 8 + stream.size(), 0);
    if (!fsd) return nullptr;
    const uint32_t words[2] = {0, static_cast<uint32_t>(stream.size())};
    std::memcpy(fsd->data, words, sizeof words);
    if (!stream.empty()) std::memcpy(static_cast<uint8_t *>(fsd->data) + 8, stream.data(), stream.size());
    TV_MHFree(box->fsd);
    box->fsd = fsd;
    return box;
  }

  static TextData textOf(const Article *article) {
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(article->text);
    return TextData(text.items, text.items + text.length);
  }

  // A selection of the article's text in the document's list.
  static TextSelect *select(Article *article, uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    auto *made = reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    TV_MFree(edit);
    return made;
  }

  TextSelect *firstSelection() const { return static_cast<TextSelect *>(TV_FirstNode(document->textselections)); }

  // The byte range of the document's first text selection; {0, 0} for none.
  std::pair<uint32_t, uint32_t> selectedRange() const {
    const TextSelect *first = firstSelection();
    return first ? std::make_pair(first->start, first->end) : std::make_pair(0u, 0u);
  }
};

}  // namespace textdoc

using namespace textdoc;

#endif
