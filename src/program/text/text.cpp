// The text stream, the text events that reach every kind of text
// container, and the walks over every text of a document; text editing as
// the rest of the program reaches it.
#include "text/text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "text/text_internal.h"
#include "objects/objects.h"
#include "pages/pages.h"

using namespace talvenor::vlm;

// ================================================================ stream

TextBytes talvenor::vlm::textBytes(MHandle text) {
  if (!text || !text->data || text->size < TEXTSTREAM_HEADER) return {nullptr, 0};
  int32_t length = 0;
  std::memcpy(&length, text->data, sizeof(length));
  const size_t room = text->size - TEXTSTREAM_HEADER;
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) > room) length = static_cast<int32_t>(room);
  return {static_cast<const uint8_t *>(text->data) + TEXTSTREAM_HEADER, length};
}

namespace {

// A byte from 1 to 127 is a whole number of its own: a character.
bool isPlainCharacter(uint8_t byte) { return static_cast<uint8_t>(byte - 1) < 0x7F; }

}  // namespace

bool talvenor::vlm::readTextItem(const uint8_t *&cursor, int32_t &remaining, TextItem &item) {
  // Most of a text is such characters: read them here, without the general
  // number reader.
  if (cursor && remaining > 0 && isPlainCharacter(*cursor)) {
    item = TextItem{};
    item.character = *cursor++;
    --remaining;
    return true;
  }
  const uint8_t *at = cursor;
  int32_t left = remaining;
  uint32_t first = 0;
  if (!TV_GetVNumL(&at, &left, &first)) return false;
  item = TextItem{};
  if (first) {
    item.character = first;
  } else {
    uint32_t length = 0;
    if (!TV_GetVNumL(&at, &left, &item.code) || !TV_GetVNumL(&at, &left, &item.flags) ||
        !TV_GetVNumL(&at, &left, &length) || length > static_cast<uint32_t>(left))
      return false;
    item.payload = at;
    item.length = length;
    at += length;
    left -= static_cast<int32_t>(length);
  }
  cursor = at;
  remaining = left;
  return true;
}

int32_t talvenor::vlm::skipPlainCharacters(const uint8_t *&cursor, int32_t &remaining) {
  if (!cursor || remaining <= 0) return 0;
  // Eight bytes at a time: a byte of 0 borrows, and sets its top bit after
  // the subtraction; a byte of 128 or more has it already. Without a 0 byte
  // there is no borrow between bytes, so the test is exact.
  constexpr uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
  int32_t run = 0;
  while (remaining - run >= 8) {
    uint64_t word = 0;
    std::memcpy(&word, cursor + run, sizeof word);
    if (((word - kOnes) | word) & kTops) break;
    run += 8;
  }
  while (run < remaining && isPlainCharacter(cursor[run])) ++run;
  cursor += run;
  remaining -= run;
  return run;
}

void talvenor::vlm::figureMarksEdited(Document *document, const uint8_t *items, uint32_t length) {
  // Once stale the cache is walked anyway: the items need no reading.
  if (!document || !items || (document->figurecache & FIGURECACHE_STALE)) return;
  auto remaining = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
  TextItem item{};
  for (;;) {
    skipPlainCharacters(items, remaining);
    if (!nextTextItem(items, remaining, item)) return;
    if (!item.character && item.code == TEXT_FIGUREMARK) {
      document->figurecache |= FIGURECACHE_STALE;
      return;
    }
  }
}

// ================================================================ events

// clang-format off
const TextEventRow textselectevent_func[] = {
    {TEXTKIND_ARTICLE, textselectevent_article},
    {TEXTKIND_TEXTOBJ, textselectevent_textobj},
    {TEXTKIND_CELL, textselectevent_cell},
    {0, nullptr}};
const TextEventRow textstructevent_func[] = {
    {TEXTKIND_ARTICLE, textstructevent_article},
    {TEXTKIND_TEXTOBJ, textstructevent_textobj},
    {TEXTKIND_CELL, textstructevent_cell},
    {0, nullptr}};
const TextEventRow texteditevent_func[] = {
    {TEXTKIND_ARTICLE, texteditevent_article},
    {TEXTKIND_TEXTOBJ, texteditevent_textobj},
    {TEXTKIND_CELL, texteditevent_cell},
    {0, nullptr}};
// clang-format on

namespace {

// Every target record starts with its container kind.
uintptr_t dispatch(const TextEventRow *table, void *target, uint32_t event, const TagItem *tags) {
  if (!target) return 0;
  const uint8_t kind = *static_cast<const uint8_t *>(target);
  for (const TextEventRow *row = table; row->kind; ++row)
    if (row->kind == kind) return row->handler(target, event, tags);
  return 0;
}

}  // namespace

uintptr_t VLM_TextSelectEventA(void *select, uint32_t event, const TagItem *tags) {
  if (select && readsPlace(event, tags)) {
    placeTS(static_cast<TextSelect *>(select));
    if (event == TSE_EXTENDPOINT || event == TSE_COPYPOINT || event == TSE_DAMAGE)
      placeTS(tagValue<TextSelect *>(tags, TSETAG_Other));
  }
  return dispatch(textselectevent_func, select, event, tags);
}

uintptr_t(VLM_TextSelectEvent)(void *select, uint32_t event, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, event,
                 TV_dprintf(vlmApp, "VLM_TextSelectEvent buffer overflow %d\n", TAGARRAY_SIZE));
  return VLM_TextSelectEventA(select, event, tags);
}

uintptr_t VLM_TextStructEventA(void *view, uint32_t event, const TagItem *tags) {
  return dispatch(textstructevent_func, view, event, tags);
}

uintptr_t(VLM_TextStructEvent)(void *view, uint32_t event, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, event,
                 TV_dprintf(vlmApp, "VLM_TextStructEvent buffer overflow %d\n", TAGARRAY_SIZE));
  return VLM_TextStructEventA(view, event, tags);
}

uintptr_t VLM_TextEditEventA(TextEdit *edit, uint32_t event, const TagItem *tags) {
  return dispatch(texteditevent_func, edit, event, tags);
}

uintptr_t(VLM_TextEditEvent)(TextEdit *edit, uint32_t event, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, event,
                 TV_dprintf(vlmApp, "VLM_TextEditEvent buffer overflow %d\n", TAGARRAY_SIZE));
  return VLM_TextEditEventA(edit, event, tags);
}

// ================================================================= walks

namespace {

// One walk over the texts of a tree: articles are handed to `article`,
// the texts objects hold reach `callback` through object event 4 with
// `data` as its tag list. `stopped` ends the walk.
template <class ArticleText>
class TextWalker {
 public:
  TextWalker(ArticleText article, TextProcessFunc callback, const TagItem *data, const bool &stopped)
      : article_(article), stopped_(stopped) {
    eventTags_[0] = {OBJTAG_Callback, reinterpret_cast<uintptr_t>(callback)};
    eventTags_[1] = {OBJTAG_Data, reinterpret_cast<uintptr_t>(data)};
    eventTags_[2] = {TAG_END, 0};
  }

  void element(LayoutElement *element) {
    for (void *chapter = TV_FirstNode(element->chapters); chapter && !stopped_; chapter = TV_NextNode(chapter))
      this->element(static_cast<LayoutElement *>(chapter));
    for (void *node = TV_FirstNode(element->articles); node && !stopped_; node = TV_NextNode(node)) {
      TextEdit *edit = createtextedit_ARTICLE(static_cast<Article *>(node));
      if (!edit) continue;
      article_(edit);
      TV_MFree(edit);
    }
    for (void *master = TV_FirstNode(element->masterpages); master && !stopped_; master = TV_NextNode(master))
      for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg && !stopped_; mpg = TV_NextNode(mpg))
        page(mpg);
    for (void *node = TV_FirstNode(element->pages); node && !stopped_; node = TV_NextNode(node)) page(node);
    objects(element->pasteboard);
  }

 private:
  // A spread's pages before its own objects.
  void page(void *node) {
    for (void *child = TV_FirstNode(get_pghlisthandle(node)); child && !stopped_; child = TV_NextNode(child))
      page(child);
    objects(get_obhlisthandle(node));
  }

  void objects(List *list) {
    for (void *object = TV_FirstNode(list); object && !stopped_; object = TV_NextNode(object))
      VLM_ObjectEventA(static_cast<Object *>(object), OBJEVENT_TEXTCALLBACK, eventTags_);
  }

  ArticleText article_;
  const bool &stopped_;
  TagItem eventTags_[3];
};

struct RecursiveWalk {
  TextWalk *walk;
  bool stopped;

  void visit(TextEdit *edit) {
    if (!stopped && !walk->callback(edit, walk)) stopped = true;
  }
};

// What object kinds call for each text they hold.
int32_t recursiveTextObject(TextEdit *edit, const TagItem *tags) {
  auto *state = reinterpret_cast<RecursiveWalk *>(tagData(tags, TEXTWALKTAG_Data));
  if (!state || !edit) return 0;
  state->visit(edit);
  return state->stopped ? 0 : 1;
}

}  // namespace

int32_t VLM_RecursiveText(LayoutElement *element, TextWalk *walk) {
  if (!element || !walk || !walk->callback) return 0;
  RecursiveWalk state{walk, false};
  const TagItem data[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(&state)}, {TAG_END, 0}};
  TextWalker walker([&state](TextEdit *edit) { state.visit(edit); }, recursiveTextObject, data, state.stopped);
  walker.element(element);
  return state.stopped ? 0 : 1;
}

void VLM_ProcessText(LayoutElement *element, TextProcessFunc callback, void *userdata) {
  if (!element || !callback) return;
  const TagItem data[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(userdata)}, {TAG_END, 0}};
  const bool never = false;
  TextWalker walker([&](TextEdit *edit) { callback(edit, data); }, callback, data, never);
  walker.element(element);
}

// ========================================================= text editing

// Hides the document's text cursor or selection; there is none yet.
// STAND-IN: text editing
void VLM_RefreshTextSelection(Document *) {}

// Shows the document's text cursor or selection again.
// STAND-IN: text editing
void VLM_RefreshNewTextSelection(Document *) {}

// Scrolls the caret into view; there is no window to scroll yet.
// STAND-IN: text editing
void VLM_CursorOnScreen(Document *) {}

TextEdit *talvenor::vlm::followingText(TextEdit *edit, bool &failed) {
  auto *next = reinterpret_cast<TextEdit *>(VLM_TextEditEvent(edit, TEE_NEXTTEXTEDIT, TAG_END));
  if (!next && edit && edit->kind == TEXTKIND_CELL && edit->cell && TV_NextNode(edit->cell)) failed = true;
  return next;
}

TextEdit *talvenor::vlm::firstObjectText(Object *object, bool &failed) {
  auto *edit = reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
  if (!edit && object && object->kind == KIND_TABLE && TABLE_CellFSD(object, 0, 0, 0)) failed = true;
  return edit;
}
