// The table of contents: the paragraphs whose style tag is marked for the
// contents, collected in reading order with where they stand, written as
// styled text at the text cursor (GenerateTOC) and handed to the PDF
// writer's outline.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/index_internal.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kPasteboardAnchors = OBFLAG_PASTEBOARDV | OBFLAG_PASTEBOARDH;

struct TocWalk {
  OrderWalk order;
  List *list;
  void *progress;
  int32_t counter, limit;
};

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

void appendBytes(CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length) {
  if (length) TV_AddCommandDATA(builder, bytes, length);
}

// The text a name field of a captured heading stands for, as the field
// shows it on the entry's page; file names and article names give nothing
// here.
void appendNameField(CommandStringBuilder *builder, const TocEntry &entry, const TextItem &item) {
  const uint8_t *cursor = item.payload;
  auto remaining = static_cast<int32_t>(item.length);
  uint16_t kind = 0;
  {
    const uint8_t *peek = cursor;
    int32_t left = remaining;
    if (!TV_GetVNumW(&peek, &left, &kind)) return;
  }
  if (kind < 2 || kind > 9 || kind == 5) return;
  ContainerView view{};
  view.page = entry.place;
  view.owner = entry.frame;
  FieldText text{};
  string_TEXT_NAME(&view, nullptr, &cursor, &remaining, &text, FIELDTEXT_SIZE);
  appendBytes(builder, text.text, text.length);
}

bool isTocTag(LayoutElement *element, const VStr64 &style, StyleTag *&tag) {
  tag = VLM_SearchTag(element, nullptr, nullptr, asVStr(style));
  return tag && (tag->flags & STYLEFLAG_TOC);
}

int32_t toc_walk_text(void *node, void *data) {
  toc_text_callback(static_cast<TextEdit *>(node), static_cast<TocWalk *>(data));
  return 1;
}

int32_t placeOrderCompare(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

void dropPasteboardEntries(List *list) {
  void *node = TV_FirstNode(list);
  while (node) {
    void *next = TV_NextNode(node);
    auto *entry = static_cast<TocEntry *>(node);
    if (entry->frame && (entry->frame->flags & kPasteboardAnchors)) {
      TV_RemoveNode(entry);
      free_tocnode(entry);
    }
    node = next;
  }
}

}  // namespace

// ========================================================= the entry list

TocEntry *save_toc_start(void *walkdata, TextEdit *edit, StyleTag *tag, void *owner, uint32_t offset) {
  auto *walk = static_cast<TocWalk *>(walkdata);
  auto *entry = static_cast<TocEntry *>(TV_CreateNode(vlmApp, sizeof(TocEntry), TAG_END));
  if (!entry) return nullptr;
  *entry = TocEntry{};
  entry->owner = owner;
  entry->offset = offset;
  entry->tag = tag;
  TV_AddNodeTail(walk->list, entry);
  const TextPlace where = placeOfOffset(edit, offset);
  entry->place = where.place;
  entry->frame = where.frame;
  entry->x = where.x;
  entry->y = where.y;
  return entry;
}

int32_t save_toc_end(TocEntry *entry, CommandStringBuilder *builder) {
  uint32_t length = 0;
  uint8_t *text = TV_EndCommandString(builder, &length);
  if (!entry) {
    TV_MFree(text);
    return 1;
  }
  entry->text = text;
  entry->textlength = text ? length : 0;
  return 1;
}

void toc_text_callback(TextEdit *edit, void *walkdata) {
  auto *walk = static_cast<TocWalk *>(walkdata);
  if (walk->progress && walk->counter < walk->limit)
    TV_SetProgressRequesterAttr(walk->progress, PROGREQ_Current, walk->counter++, TAG_END);
  VStr64 style{};
  if (gd && gd->textdefaults) style = gd->textdefaults->paragraphTag;
  void *owner = reinterpret_cast<void *>(VLM_TextEditEvent(edit, TEE_GETOWNER, TAG_END));
  bool paragraphStart = true;
  CommandStringBuilder *builder = nullptr;
  TocEntry *entry = nullptr;
  const auto finish = [&] {
    if (builder) save_toc_end(entry, builder);
    builder = nullptr;
  };
  const auto lookAtFirst = [&](uint32_t offset) {
    StyleTag *tag = nullptr;
    if (isTocTag(edit->element, style, tag) && !builder) {
      entry = save_toc_start(walk, edit, tag, owner, offset);
      builder = TV_BeginCommandString();
    }
    paragraphStart = false;
  };
  const TextBytes bytes = textBytes(edit->text);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = bytes.length;
  TextItem item{};
  while (true) {
    const uint8_t *at = cursor;
    const auto offset = static_cast<uint32_t>(at - bytes.items);
    if (!nextTextItem(cursor, remaining, item)) break;
    if (item.character) {
      if (paragraphStart && item.character != ' ') lookAtFirst(offset);
      if (builder) TV_AddCommandVNUM(builder, item.character);
      continue;
    }
    switch (item.code) {
      case STYLETAG_PARAGRAPH: {
        const uint8_t *name = item.payload;
        auto left = static_cast<int32_t>(item.length);
        uint32_t length = 0;
        style.length = 0;
        if (TV_GetVNumL(&name, &left, &length) && length <= static_cast<uint32_t>(left)) {
          style.length = std::min<uint32_t>(length, VSTR_NAMESIZE);
          std::memcpy(style.text, name, style.length);
        }
        continue;
      }
      case TEXT_NEWPARA:
      case TEXT_EOC:
      case TEXT_EOP:
        finish();
        paragraphStart = true;
        continue;
      case TEXT_NEWLINE: finish(); continue;
      default: break;
    }
    if (!(item.flags & TEXTFLAG_POSITION)) continue;
    if (paragraphStart && (item.flags & TEXTFLAG_POSITION) == TEXTFLAG_FIELD) lookAtFirst(offset);
    if (!builder) continue;
    if (item.code == TEXT_NAME && entry)
      appendNameField(builder, *entry, item);
    else
      appendBytes(builder, at, static_cast<uint32_t>(cursor - at));
  }
  finish();
}

int32_t tocsort(void *a, void *b) {
  const auto *x = static_cast<TocEntry *>(a);
  const auto *y = static_cast<TocEntry *>(b);
  if (const int32_t order = placeOrderCompare(walkOrderOf(x->place), walkOrderOf(y->place))) return order;
  if (x->owner == y->owner) return x->offset < y->offset ? -1 : 1;
  if (x->y != y->y) return x->y < y->y ? -1 : 1;
  if (x->x != y->x) return x->x < y->x ? -1 : 1;
  return placeOrderCompare(x->offset, y->offset);
}

void free_tocnode(TocEntry *entry) {
  if (!entry) return;
  TV_MFree(entry->text);
  TV_FreeNode(entry);
}

void free_toclist(List *list) {
  if (!list) return;
  while (void *node = TV_RemoveNodeHead(list)) free_tocnode(static_cast<TocEntry *>(node));
  TV_FreeList(list);
}

List *build_toclist(Document *document, void *progress, int32_t base, int32_t span) {
  if (!document) return nullptr;
  if (progress) TV_SetProgressRequesterAttr(progress, PROGREQ_Current, base, TAG_END);
  if (!walkInReadingOrder(document, nullptr, nullptr)) return nullptr;
  if (progress) TV_SetProgressRequesterAttr(progress, PROGREQ_Current, base + 1, TAG_END);
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  TocWalk walk{{document, 1, nullptr}, list, progress, base + 2, base + span};
  if (!walkInReadingOrder(document, toc_walk_text, &walk.order)) {
    free_toclist(list);
    return nullptr;
  }
  TV_SortListFunc(list, tocsort);
  dropPasteboardEntries(list);
  if (progress) TV_SetProgressRequesterAttr(progress, PROGREQ_Current, base + span, TAG_END);
  return list;
}

// ============================================================ commands

int32_t Cset_toc(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  ContentsSettings &settings = document->contents;
  if (const char *value = keywordValue(count, words, "TITLE")) setName(settings.title, value);
  if (const char *value = keywordValue(count, words, "TITLESTYLE")) setName(settings.titlestyle, value);
  if (const char *value = keywordValue(count, words, "STYLEPREFIX")) setName(settings.styleprefix, value);
  if (const char *value = keywordValue(count, words, "LANGUAGE")) setLanguageSetting(settings.language, value);
  return 1;
}

namespace {

// The contents as styled text: the title, then per entry its style (the
// prefix before the entry's tag name), its text, a tab and its page label.
uint8_t *contentsText(Document *document, List *list, uint32_t &length) {
  const ContentsSettings &settings = document->contents;
  const VStr64 &own = settings.language.length ? settings.language : document->le.pagenumbering.language;
  const std::string language = nameText(own);
  Writer out(TV_BeginCommandString());
  const auto style = [&](const VStr64 &first, const VStr64 *second) {
    out.command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, [&] {
      out.block([&] {
        out.name(first);
        if (second) out.name(*second);
      });
    });
  };
  const auto paragraphEnd = [&] { out.command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL, [] {}); };
  style(settings.titlestyle, nullptr);
  out.name(settings.title);
  paragraphEnd();
  while (auto *entry = static_cast<TocEntry *>(TV_RemoveNodeHead(list))) {
    style(settings.styleprefix, entry->tag ? &entry->tag->name : nullptr);
    out.data(entry->text, entry->textlength);
    out.command(TEXT_TAB, TEXTFLAG_STRUCTURAL, [] {});
    VStr64 label{};
    BuildPageNum(entry->place, language.c_str(), reinterpret_cast<VStr *>(&label), VSTR_NAMESIZE);
    out.name(label);
    paragraphEnd();
    free_tocnode(entry);
  }
  return finishGeneratedText(out, length);
}

}  // namespace

int32_t Cgenerate_toc(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return generateAtCursors(document, STR_UNDO_GENERATETOC, [&](uint32_t &length) -> uint8_t * {
    List *list = build_toclist(document, nullptr, 0, 0);
    uint8_t *text = list ? contentsText(document, list, length) : nullptr;
    free_toclist(list);
    return text;
  });
}
