// What the tests of attribute commands and of the attributes at the
// selection share: byte strings of text items, an article whose text is
// given byte for byte with a box frame for each range, text selections made
// through the article's own event, and commands written by the program's
// own writers.
#ifndef VELLUMET_TESTS_TEXT_FIXTURE_H
#define VELLUMET_TESTS_TEXT_FIXTURE_H

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "object_fixture.h"
#include "objects/objects.h"
#include "text/text.h"

using Bytes = std::vector<uint8_t>;

inline Bytes chars(const std::string &text) { return Bytes(text.begin(), text.end()); }

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TextTest : public ObjectTest {
 protected:
  // The command a record states for a code, as the program writes it.
  static Bytes written(uint32_t code, const TextAttributes &record) {
    uint32_t length = 0;
    uint8_t *bytes = gd->textarrays->getcmd[code](&record, &length);
    EXPECT_NE(bytes, nullptr) << code;
    Bytes command = bytes ? Bytes(bytes, bytes + length) : Bytes{};
    TV_MFree(bytes);
    return command;
  }
  static Bytes bold(bool on) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    record.styleBits = on ? record.styleBits | TEXTSTYLE_BOLD : record.styleBits & ~TEXTSTYLE_BOLD;
    return written(TEXT_BOLD, record);
  }

  // An article holding `text`, with a box frame on page 1 for each range
  // given (one frame over the whole text when none is).
  Article *article(const Bytes &text, std::vector<std::pair<uint32_t, uint32_t>> ranges = {}) {
    if (ranges.empty()) ranges.emplace_back(0, static_cast<uint32_t>(text.size()));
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
    }
    if (TV_MHRealloc(made->text, TEXTSTREAM_HEADER + text.size()) != 1) return nullptr;
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(made->text->data, &length, sizeof length);
    if (!text.empty())
      std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
    return made;
  }

  static Object *lastFrame(const Article *article) {
    return static_cast<Container *>(TV_LastNode(article->containers))->frame;
  }

  static Bytes textOf(const Article *article) {
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(article->text);
    return Bytes(text.items, text.items + text.length);
  }

  // A selection of the article's text in the document's list.
  TextSelect *select(Article *article, uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    auto *made = reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    TV_MFree(edit);
    return made;
  }
};

#endif
