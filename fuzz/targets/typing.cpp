// Typing with the text tool: the payload is a run of keys, qualifiers and
// ticks given to a document window on a text frame with a caret, as the
// framework gives them. Whatever was typed, the article's text stays a
// run of whole items, and undoing every step leaves the text it started
// with.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "program.h"
#include "text/text.h"
#include "windows/windows.h"

namespace talvenor::fuzz {

namespace {

using talvenor::vlm::TextBytes;
using talvenor::vlm::TextItem;

// Every byte of the text is in one whole item.
bool wholeItems(MHandle text) {
  const TextBytes bytes = talvenor::vlm::textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = bytes.length;
  TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, remaining, item)) {
  }
  return remaining == 0;
}

std::vector<uint8_t> textOf(MHandle text) {
  const TextBytes bytes = talvenor::vlm::textBytes(text);
  return {bytes.items, bytes.items + bytes.length};
}

// An article of "Text" in a frame on page 1, with a caret after it.
Article *caretArticle(Document *document) {
  Page *page = VLM_FindPage(&document->le, 1);
  Article *article = page ? VLM_CreateArticle(&document->le, nullptr) : nullptr;
  Object *frame = article ? VLM_NewObject(page, sizeof(Box), 1, nullptr) : nullptr;
  if (!frame) return nullptr;
  frame->kind = KIND_BOX;
  if (!VLM_AddContainer(article, frame, nullptr, nullptr)) return nullptr;
  static const char kText[] = "Text";
  const int32_t length = sizeof kText - 1;
  if (TV_MHRealloc(article->text, TEXTSTREAM_HEADER + length) != 1) return nullptr;
  std::memcpy(article->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, kText, length);
  static_cast<Container *>(TV_LastNode(article->containers))->textend = length;
  TextEdit *edit = createtextedit_ARTICLE(article);
  if (!edit) return nullptr;
  const auto at = static_cast<uintptr_t>(length);
  VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, at, TEETAG_End, at, TAG_END);
  TV_MFree(edit);
  return article;
}

void send(DWindow *window, uint16_t type, uint16_t qualifiers, uintptr_t data) {
  WinMsg message{};
  message.window = window->window;
  message.type = type;
  message.qualifiers = qualifiers;
  message.data = data;
  dwindow_event(&message);
}

}  // namespace

// Four bytes a step: what it is (a character key, a special key, a tick or
// a press), its qualifiers, and two bytes of character or code.
void Run(Bytes payload) {
  static Program program;
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) Fail("no document");
  DWindow *window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  Article *article = window ? caretArticle(document) : nullptr;
  if (!article) Fail("no window on a text with a caret");
  window->toolmode = window->mousemode = TOOL_TEXT;
  const std::vector<uint8_t> before = textOf(article->text);
  for (size_t at = 0; at + 4 <= payload.size(); at += 4) {
    const uint16_t qualifiers = payload[at + 1];
    const uint32_t value = payload[at + 2] | (static_cast<uint32_t>(payload[at + 3]) << 8);
    switch (payload[at] % 4) {
      case 0: send(window, WINMSG_KEY, qualifiers, value); break;
      case 1: send(window, WINMSG_SYSKEY, qualifiers, (value & 0x8000u) ? 0x80000000u | (value & 0xFF) : value); break;
      case 2: send(window, WINMSG_TICK, 0, 0); break;
      default: send(window, WINMSG_BUTTONDOWN, qualifiers, 0); break;
    }
    if (!wholeItems(article->text)) Fail("typing cut an item of the text");
  }
  VLM_FlushTextBuffer(window);
  if (!wholeItems(article->text)) Fail("the flush cut an item of the text");
  // Every step undone gives the text back as it was.
  for (int32_t steps = 0; steps < 10000 && Command({"Undo"}); ++steps) {
  }
  if (textOf(article->text) != before) Fail("undoing every step does not give the text back");
  VLM_TestCloseDWindow(window);
  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
