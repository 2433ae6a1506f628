// What the text command tests share: an article of a given text shown by
// box frames on page 1, text selections in it, and its items read back.
#ifndef VELLUMET_TESTS_TEXTCMD_FIXTURE_H
#define VELLUMET_TESTS_TEXTCMD_FIXTURE_H

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "compose/compose.h"
#include "kinds/kinds.h"
#include "object_fixture.h"
#include "objects/objects.h"
#include "text/text.h"

class TextCommandTest : public ObjectTest {
 public:
  using Bytes = std::vector<uint8_t>;

  static Bytes chars(const std::string &text) { return Bytes(text.begin(), text.end()); }

  // A command whose numbers are below 128, each one byte.
  static Bytes command(uint8_t code, uint8_t flags, const Bytes &payload = {}) {
    Bytes bytes = {0, code, flags, static_cast<uint8_t>(payload.size())};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  }

  static Bytes vnum(uint32_t number) {
    uint8_t encoded[VNUM_MAXBYTES];
    return Bytes(encoded, encoded + TV_MakeVNUM(encoded, number));
  }

  static Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes &part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  }

 protected:
  // An article holding `text`, with a box frame on page 1 for each range.
  Article *article(const Bytes &text, const std::vector<std::pair<uint32_t, uint32_t>> &ranges = {{0, 0}}) {
    Article *made = VLM_CreateArticle(&document->le, nullptr);
    if (!made) return nullptr;
    for (const auto &[start, end] : ranges) {
      Object *frame = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
      if (!frame) return nullptr;
      frame->kind = KIND_BOX;
      if (!VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
      auto *container = static_cast<Container *>(TV_LastNode(made->containers));
      container->textstart = start;
      container->textend = end ? end : static_cast<uint32_t>(text.size());
    }
    if (TV_MHRealloc(made->text, TEXTSTREAM_HEADER + text.size()) != 1) return nullptr;
    const int32_t length = static_cast<int32_t>(text.size());
    std::memcpy(made->text->data, &length, sizeof(length));
    if (!text.empty())
      std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
    return made;
  }

  static Bytes textOf(const Article *article) {
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(article->text);
    return Bytes(text.items, text.items + text.length);
  }

  // A selection of the article appended to the document's list.
  TextSelect *select(Article *article, uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    auto *made = reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    TV_MFree(edit);
    return made;
  }

  // The items of a text: characters as themselves, commands by code.
  static std::vector<talvenor::vlm::TextItem> itemsOf(const Bytes &text) {
    std::vector<talvenor::vlm::TextItem> items;
    const uint8_t *cursor = text.data();
    int32_t remaining = static_cast<int32_t>(text.size());
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, remaining, item)) items.push_back(item);
    return items;
  }
  static Bytes payloadOf(const talvenor::vlm::TextItem &item) {
    return Bytes(item.payload, item.payload + item.length);
  }
};

#endif
