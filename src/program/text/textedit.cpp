// Raw text edits: the article's answers to the text-edit events with their
// raw undo, the primitive edits every editing command makes at the text
// selections, and the text-damage records that redraw edited text on undo.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

Container *firstContainer(const Article *article) {
  return static_cast<Container *>(TV_FirstNode(article->containers));
}
Container *nextContainer(Container *container) { return static_cast<Container *>(TV_NextNode(container)); }

uint8_t *itemsOf(MHandle text) { return static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER; }

void setLength(MHandle text, int32_t length) { std::memcpy(text->data, &length, sizeof(length)); }

// An offset moved by a signed change, kept within what an offset can hold.
uint32_t moved(uint32_t value, int64_t change) {
  return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{value} + change, 0, std::numeric_limits<uint32_t>::max()));
}

// An offset that goes back by `length`, never before `limit`.
uint32_t back(uint32_t value, uint32_t length, uint32_t limit) {
  return value - limit > length ? value - length : limit;
}

template <class Visit>
void eachLine(Container *container, Visit visit) {
  if (!container->lines || container->linecount <= 0) return;
  const size_t room = container->lines->size / sizeof(LineEntry);
  auto *lines = static_cast<LineEntry *>(container->lines->data);
  const size_t count = std::min(room, static_cast<size_t>(container->linecount));
  for (size_t i = 0; i < count; ++i) visit(lines[i]);
}

template <class Visit>
void eachSelection(Article *article, Visit visit) {
  Document *document = VLM_ParentDOC(article);
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    if (select->kind == TEXTKIND_ARTICLE && select->owner == article) visit(*select);
  }
}

bool deferShifts = true;

void moveWhole(Container *container, int64_t change) {
  container->textstart = moved(container->textstart, change);
  container->textend = moved(container->textend, change);
}

uint32_t greatestOffset(const Container *container) { return std::max(container->textstart, container->textend); }
uint32_t leastOffset(const Container *container) { return std::min(container->textstart, container->textend); }

// The container holding an insertion grows by it, with its lines from
// the offset on.
void grow(Container *container, uint32_t offset, int64_t change, bool mark) {
  if (mark) linesEdited(container, offset);
  container->textend = moved(container->textend, change);
  const uint32_t at = offset - container->textstart;
  eachLine(container, [&](LineEntry &line) {
    if (line.start > at) {
      line.start = moved(line.start, change);
      line.end = moved(line.end, change);
    } else if (line.end >= at) {
      line.end = moved(line.end, change);
    }
  });
}

// The container holding the start of a deletion shrinks by it, never
// before the offset.
void shrink(Container *container, uint32_t offset, uint32_t length) {
  linesEdited(container, offset);
  container->textend = back(container->textend, length, offset);
  const uint32_t at = offset - container->textstart;
  eachLine(container, [&](LineEntry &line) {
    if (line.start > at) {
      line.start = back(line.start, length, at);
      line.end = back(line.end, length, at);
    } else if (line.end >= at) {
      line.end = back(line.end, length, at);
    }
  });
}

// The containers after `holder` move by `change`: those between it and
// the lagging ones at once (the holder itself is read already, so they
// follow it), the lagging ones by a greater lag.
void lagAfter(ArticleCaches &caches, Container *holder, int64_t change) {
  if (!caches.lagging) {
    caches.lagging = nextContainer(holder);
    caches.laggingPosition = holder->position + 1;
    caches.lag = caches.lagging ? change : 0;
  } else {
    for (Container *next = nextContainer(holder); next && next != caches.lagging; next = nextContainer(next))
      moveWhole(next, change);
    caches.lag += change;
  }
  caches.floor = moved(caches.floor, change);
  caches.floorPastNext = moved(caches.floorPastNext, change);
}

#ifndef NDEBUG
// Checking builds hold what the kept move assumes to the chain: places
// are the order, the lagging ones follow the changed one, `before` is
// the greatest offset before it, `floor` no more than any after it and
// `floorPastNext` no more than any after the next one.
void checkGrown(Article *article, const ArticleCaches &caches) {
  int32_t place = 0;
  uint32_t before = 0;
  int32_t after = 0;  // containers met after the grown one
  bool grownMet = false, laggingMet = caches.lagging == nullptr, sound = true;
  for (Container *container = firstContainer(article); container; container = nextContainer(container), ++place) {
    sound = sound && container->position == place;
    if (container == caches.lagging) {
      laggingMet = true;
      sound = sound && grownMet && place == caches.laggingPosition;
    }
    if (grownMet) {
      const int64_t lag = laggingMet ? caches.lag : 0;
      const uint32_t least = ++after > 1 ? std::min(caches.floor, caches.floorPastNext) : caches.floor;
      sound = sound && int64_t{container->textstart} + lag >= least && int64_t{container->textend} + lag >= least;
    }
    if (container == caches.grown) grownMet = true;
    if (!grownMet) before = std::max(before, greatestOffset(container));
  }
  if (!sound || !grownMet || !laggingMet || before != caches.before) {
    std::fprintf(stderr, "the kept move of an article's offsets differs from its chain\n");
    std::abort();
  }
}
#endif

// The container holding an edit at `offset` past every offset of those
// before the one the last edit changed, found from that one: none of the
// others is touched. NULL when the walk is needed; `before` is then the
// greatest offset before the container found.
Container *holderFromGrown(Article *article, ArticleCaches &caches, uint32_t offset, uint32_t &before) {
  Container *container = caches.grown;
  if (!container || offset <= caches.before) return nullptr;
#ifndef NDEBUG
  checkGrown(article, caches);
#endif
  before = caches.before;
  for (; container; container = nextContainer(container)) {
    settleOffsets(article, container);
    if (offset < container->textstart) return nullptr;
    if (container->textend >= offset) return container;
    before = std::max(before, greatestOffset(container));
  }
  return nullptr;
}

void shiftSelections(Article *article, uint32_t offset, int64_t change) {
  eachSelection(article, [&](TextSelect &select) {
    if (select.start > offset) select.start = moved(select.start, change);
    if (select.end >= offset) select.end = moved(select.end, change);
  });
}

// The kept move, where edits may keep it: NULL when off, for a change
// too great, or when memory runs out.
ArticleCaches *keptMove(Article *article, int64_t change) {
  if (!deferShifts || change == 0 || change > std::numeric_limits<int32_t>::max() ||
      change < -int64_t{std::numeric_limits<int32_t>::max()} || !containersOf(article))
    return nullptr;
  return article->caches;
}

// Every stored offset after a change of `change` bytes at `offset`: the
// container holding the offset grows (an offset on a boundary belongs to
// the earlier container), every later one moves whole. An insertion that
// grows the text leaves the later ones lagging, to be moved when read.
void shiftForInsertion(Article *article, uint32_t offset, int64_t change, bool mark) {
  ArticleCaches *caches = change > 0 ? keptMove(article, change) : nullptr;
  uint32_t before = 0;
  if (Container *holder = caches ? holderFromGrown(article, *caches, offset, before) : nullptr) {
    lagAfter(*caches, holder, change);
    grow(holder, offset, change, mark);
    caches->grown = holder;
    caches->before = before;
    shiftSelections(article, offset, change);
    return;
  }
  settleOffsets(article);
  // The walk may move containers before the one last changed.
  if (article->caches) article->caches->grown = nullptr;
  // The walk: containers whose places are their order may be left lagging.
  bool passed = false, ordered = caches != nullptr, shiftedBefore = false;
  int32_t place = 0;
  uint32_t floor = std::numeric_limits<uint32_t>::max(), floorPastNext = floor;
  before = 0;
  Container *holder = nullptr;
  eachContainer(article, [&](Container *container) {
    ordered = ordered && container->position == place++;
    if (passed || offset < container->textstart) {
      if (!passed) shiftedBefore = true;
      moveWhole(container, change);
      floor = std::min(floor, leastOffset(container));
      if (holder && container != nextContainer(holder)) floorPastNext = std::min(floorPastNext, leastOffset(container));
    } else if (container->textend >= offset) {
      grow(container, offset, change, mark);
      passed = true;
      holder = container;
    } else {
      before = std::max(before, greatestOffset(container));
    }
  });
  if (caches && holder && ordered && !shiftedBefore) {
    // Walked in full so that the places are known to be the order; the
    // later containers moved already, and from now on lag instead.
    caches->grown = holder;
    caches->before = before;
    caches->floor = floor;
    caches->floorPastNext = floorPastNext;
  }
  shiftSelections(article, offset, change);
}

// Every stored offset after `length` bytes at `offset` went: what lay
// after them goes back, never before the offset. A later container whose
// text began inside them lost its first lines' text: it composes again
// even where the container before it ends as it did. A deletion within
// the container the last edit changed, ending before every later one,
// leaves them lagging; so does one that runs into the next container
// alone, which goes back on its own.
void shiftForDeletion(Article *article, uint32_t offset, uint32_t length) {
  ArticleCaches *caches = keptMove(article, -int64_t{length});
  uint32_t before = 0;
  Container *holder = caches ? holderFromGrown(article, *caches, offset, before) : nullptr;
  Container *next = holder ? nextContainer(holder) : nullptr;
  const int64_t end = int64_t{offset} + length;
  if (holder && end <= caches->floor) {
    lagAfter(*caches, holder, -int64_t{length});
    shrink(holder, offset, length);
    caches->grown = holder;
    caches->before = before;
  } else if (next && end <= caches->floorPastNext) {
    settleOffsets(article, next);
    lagAfter(*caches, next, -int64_t{length});
    // As the walk below moves a container after the one holding the
    // offset.
    if (next->textstart - offset < length) linesStale(next);
    next->textstart = back(next->textstart, length, offset);
    next->textend = back(next->textend, length, offset);
    shrink(holder, offset, length);
    caches->grown = holder;
    caches->before = before;
    caches->floor = std::min(leastOffset(next), caches->floorPastNext);
  } else {
    settleOffsets(article);
    if (article->caches) article->caches->grown = nullptr;
    bool passed = false;
    eachContainer(article, [&](Container *container) {
      if (passed || offset < container->textstart) {
        if (container->textstart - offset < length) linesStale(container);
        container->textstart = back(container->textstart, length, offset);
        container->textend = back(container->textend, length, offset);
      } else if (container->textend >= offset) {
        shrink(container, offset, length);
        passed = true;
      }
    });
  }
  eachSelection(article, [&](TextSelect &select) {
    if (select.start > offset) select.start = back(select.start, length, offset);
    if (select.end > offset) select.end = back(select.end, length, offset);
  });
}

void markContaining(Article *article, uint32_t offset) {
  settleOffsets(article);
  eachContainer(article, [offset](Container *container) {
    if (container->textstart <= offset && offset <= container->textend) linesEdited(container, offset);
  });
}

// ------------------------------------------------------------ raw records

// A raw record: the edit's place, then for a replace or a delete the
// bytes that were there.
struct RawRecord {
  Article *article;
  uint32_t offset, length;
};

const uint8_t *savedBytes(const RawRecord *record) { return reinterpret_cast<const uint8_t *>(record + 1); }

bool recordRaw(UndoCapture *capture, UndoFunc fn, Article *article, uint32_t offset, uint32_t length,
               const uint8_t *bytes) {
  if (!capture) return true;
  const uint32_t saved = bytes ? length : 0;
  if (saved > std::numeric_limits<uint32_t>::max() - sizeof(RawRecord)) return false;
  auto *record =
      static_cast<RawRecord *>(VLM_AddToUndoCapture(capture, fn, static_cast<uint32_t>(sizeof(RawRecord) + saved)));
  if (!record) return false;
  *record = RawRecord{article, offset, length};
  if (saved) std::memcpy(record + 1, bytes, saved);
  return true;
}

// The edits themselves, shared by the events and the undo records. Each
// checks its range against the text and records its inverse before it
// changes anything; 0 leaves the text as it was.
int32_t insertBytes(Article *article, uint32_t offset, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  const int32_t size = textBytes(article->text).length;
  if (!article->text || offset > static_cast<uint32_t>(size) || (length && !data)) return invalidParameter();
  if (!length) return 1;
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - size)) return 0;
  // The text grows before anything is recorded: a text that cannot grow
  // is left as it was, with no record of a change that never happened.
  const size_t needed = TEXTSTREAM_HEADER + static_cast<size_t>(size) + length;
  if (article->text->size < needed && !TV_MHRealloc(article->text, needed)) return 0;
  if (!recordRaw(capture, undorawinsertarticle, article, offset, length, nullptr)) return 0;
  figureMarksEdited(VLM_ParentDOC(article), data, length);
  uint8_t *items = itemsOf(article->text);
  std::memmove(items + offset + length, items + offset, static_cast<size_t>(size) - offset);
  std::memcpy(items + offset, data, length);
  setLength(article->text, size + static_cast<int32_t>(length));
  textEdited(article, offset, size);
  shiftForInsertion(article, offset, length, true);
  return 1;
}

// The range [offset, offset + length) cut to the text; false when the
// offset lies past it.
bool clipRange(Article *article, uint32_t offset, uint32_t &length) {
  const int32_t size = textBytes(article->text).length;
  if (!article->text || offset > static_cast<uint32_t>(size)) return false;
  length = std::min(length, static_cast<uint32_t>(size) - offset);
  return true;
}

int32_t replaceBytes(Article *article, uint32_t offset, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  if (!clipRange(article, offset, length) || (length && !data)) return invalidParameter();
  if (!length) return 1;
  uint8_t *items = itemsOf(article->text);
  if (!recordRaw(capture, undorawreplacearticle, article, offset, length, items + offset)) return 0;
  figureMarksEdited(VLM_ParentDOC(article), items + offset, length);
  figureMarksEdited(VLM_ParentDOC(article), data, length);
  std::memmove(items + offset, data, length);
  textEdited(article, offset, textBytes(article->text).length);
  markContaining(article, offset);
  return 1;
}

int32_t deleteBytes(Article *article, uint32_t offset, uint32_t length, UndoCapture *capture) {
  if (!clipRange(article, offset, length)) return invalidParameter();
  if (!length) return 1;
  const int32_t size = textBytes(article->text).length;
  uint8_t *items = itemsOf(article->text);
  if (!recordRaw(capture, undorawdeletearticle, article, offset, length, items + offset)) return 0;
  figureMarksEdited(VLM_ParentDOC(article), items + offset, length);
  std::memmove(items + offset, items + offset + length, static_cast<size_t>(size) - offset - length);
  // The text keeps its room: taking the deletion back then asks for no
  // memory, so that the undo of a half-done edit cannot itself fail.
  setLength(article->text, size - static_cast<int32_t>(length));
  textEdited(article, offset, size);
  shiftForDeletion(article, offset, length);
  return 1;
}

// ------------------------------------------------------ the edit events

void *pageOf(Article *article, uint32_t offset) {
  Container *last = nullptr;
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    last = container;
    settleOffsets(article, container);
    if (container->textend >= offset) break;
  }
  return last && last->frame ? VLM_TrueParentPG(last->frame) : nullptr;
}

void damageFrom(Article *article, uint32_t offset) {
  settleOffsets(article);
  eachContainer(article, [offset](Container *container) {
    if (container->textend <= offset) return;
    linesEdited(container, offset);
    if (container->frame) VLM_DamageObject(container->frame);
  });
}

// The positions of the containers of an article that hold `start` and `end`.
void estimatePositions(Article *article, uint32_t start, uint32_t end, int32_t &first, int32_t &last) {
  first = last = 0;
  bool endFound = false;
  settleOffsets(article);
  eachContainer(article, [&](Container *container) {
    if (container->textend < start) first = container->position;
    if (!endFound && container->textend >= end) {
      last = container->position;
      endFound = true;
    }
  });
}

uintptr_t addTextSelect(TextEdit *edit, Article *article, const TagItem *tags) {
  const uint32_t start = tagValue<uint32_t>(tags, TEETAG_Start, 0);
  const uint32_t end = tagValue<uint32_t>(tags, TEETAG_End, start);
  List *list = tagValue<List *>(tags, TEETAG_List);
  if (!list) {
    Document *document = VLM_ParentDOC(article);
    list = document ? document->textselections : nullptr;
  }
  if (!list) return 0;
  auto *select = static_cast<ArticleSelect *>(TV_CreateNode(vlmApp, sizeof(ArticleSelect), TAG_END));
  if (!select) return 0;
  select->common.kind = TEXTKIND_ARTICLE;
  select->common.start = start;
  select->common.end = end;
  select->common.text = edit->text;
  select->common.owner = article;
  if (const TagItem *position = tagItem(tags, TEETAG_Offset)) {
    select->startcontainer = select->endcontainer = static_cast<int32_t>(position->ti_Data);
  } else {
    estimatePositions(article, start, end, select->startcontainer, select->endcontainer);
  }
  TV_AddNodeTail(list, select);
  return reinterpret_cast<uintptr_t>(select);
}

}  // namespace

void talvenor::vlm::settleOffsets(Article *article, const Container *through) {
  ArticleCaches *caches = article ? article->caches : nullptr;
  if (!caches || !caches->lagging || (through && through->position < caches->laggingPosition)) return;
  Container *container = caches->lagging;
  int32_t place = caches->laggingPosition;
  for (bool reached = false; container && !reached; container = nextContainer(container), ++place) {
    moveWhole(container, caches->lag);
    reached = container == through;
  }
  caches->lagging = container;
  caches->laggingPosition = place;
  if (!container) caches->lag = 0;
}

void talvenor::vlm::deferOffsetShifts(bool on) { deferShifts = on; }

uintptr_t texteditevent_article(void *target, uint32_t event, const TagItem *tags) {
  auto *edit = static_cast<TextEdit *>(target);
  auto *article = static_cast<Article *>(edit->owner);
  if (!article) return 0;
  const TagItem *offset = tagItem(tags, TEETAG_Offset);
  const auto at = [&] { return static_cast<uint32_t>(offset->ti_Data); };
  const auto length = [&] { return tagValue<uint32_t>(tags, TEETAG_Length); };
  const auto data = [&] { return tagValue<const uint8_t *>(tags, TEETAG_Data); };
  const auto capture = [&] { return tagValue<UndoCapture *>(tags, TEETAG_Capture); };
  switch (event) {
    case TEE_DAMAGERANGE:
      if (!offset) return invalidParameter();
      // What shows the text from the offset on is stale; so is what walks
      // knew past it.
      textEdited(article, at(), textBytes(article->text).length);
      damageFrom(article, at());
      return 1;
    case TEE_ADJUSTOFFSETS: {
      const TagItem *change = tagItem(tags, TEETAG_Change);
      if (!offset || !change) return invalidParameter();
      // The sender rewrote an item before the event: the length it had then.
      textEdited(article, at(),
                 textBytes(article->text).length - static_cast<int32_t>(static_cast<uint32_t>(change->ti_Data)));
      shiftForInsertion(article, at(), static_cast<int32_t>(change->ti_Data), false);
      return 1;
    }
    case TEE_INSERTTEXT:
      if (!offset || !tagItem(tags, TEETAG_Data) || !tagItem(tags, TEETAG_Length)) return invalidParameter();
      return insertBytes(article, at(), data(), length(), capture());
    case TEE_REPLACETEXT:
      if (!offset || !tagItem(tags, TEETAG_Data) || !tagItem(tags, TEETAG_Length)) return invalidParameter();
      return replaceBytes(article, at(), data(), length(), capture());
    case TEE_DELETETEXT:
      if (!offset || !tagItem(tags, TEETAG_Length)) return invalidParameter();
      return deleteBytes(article, at(), length(), capture());
    case TEE_GETPAGE:
      if (!offset) return invalidParameter();
      return reinterpret_cast<uintptr_t>(pageOf(article, at()));
    case TEE_ADDTEXTSELECT: return addTextSelect(edit, article, tags);
    case TEE_GETOWNER: return reinterpret_cast<uintptr_t>(article);
    default: return 0;
  }
}

// The raw records take a change back with the same bookkeeping as the
// event that made it, recording the change again for redo.
int32_t undorawinsertarticle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const RawRecord *>(data);
  return deleteBytes(record->article, record->offset, record->length, redo);
}

int32_t undorawdeletearticle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const RawRecord *>(data);
  return insertBytes(record->article, record->offset, savedBytes(record), record->length, redo);
}

int32_t undorawreplacearticle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const RawRecord *>(data);
  return replaceBytes(record->article, record->offset, savedBytes(record), record->length, redo);
}

// ============================================================ raw edits

int16_t VLM_RawInsert(TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  return static_cast<int16_t>(VLM_TextEditEvent(edit, TEE_INSERTTEXT, TEETAG_Offset, offset, TEETAG_Data, data,
                                                TEETAG_Length, length, TEETAG_Capture, capture, TAG_END));
}

int16_t VLM_RawReplace(TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  return static_cast<int16_t>(VLM_TextEditEvent(edit, TEE_REPLACETEXT, TEETAG_Offset, offset, TEETAG_Data, data,
                                                TEETAG_Length, length, TEETAG_Capture, capture, TAG_END));
}

int16_t VLM_RawDelete(TextEdit *edit, uint32_t offset, uint32_t length, UndoCapture *capture) {
  return static_cast<int16_t>(VLM_TextEditEvent(edit, TEE_DELETETEXT, TEETAG_Offset, offset, TEETAG_Length, length,
                                                TEETAG_Capture, capture, TAG_END));
}

// ====================================================== text selections

namespace {

// Highlights are drawn in complement with the window's symbolic pen 2, so
// that drawing one twice takes it off.
constexpr uint32_t kHighlightPen = 0x2000000;
constexpr int16_t kDrawNormal = 1, kDrawComplement = 3;
constexpr uint16_t kSolidLine = 0xFFFF;

template <class Visit>
bool eachTextSelect(Document *document, Visit visit) {
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    if (!visit(static_cast<TextSelect *>(node))) return false;
  return true;
}

TextEdit *buildTextEdit(TextSelect *select) {
  return reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
}

// Where the last position item of [start, end) of the text ends; `start`
// when the range holds none.
uint32_t afterLastPosition(MHandle text, uint32_t start, uint32_t end) {
  const TextBytes bytes = textBytes(text);
  const uint32_t limit = std::min(end, static_cast<uint32_t>(bytes.length));
  if (start >= limit) return start;
  const uint8_t *cursor = bytes.items + start;
  int32_t remaining = static_cast<int32_t>(limit - start);
  uint32_t last = start;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item))
    if (isPositionItem(item)) last = static_cast<uint32_t>(cursor - bytes.items);
  return last;
}

// Pending attributes go to the inserted ranges; the selections then end
// after the last inserted position, not after commands the merge put
// behind it.
bool applyPending(Document *document, MHandle pending, UndoCapture *capture) {
  const TextBytes commands = textBytes(pending);
  const bool applied = eachTextSelect(document, [&](TextSelect *select) {
    if (select->start >= select->end) return true;
    TextEdit *edit = buildTextEdit(select);
    if (!edit) return false;
    uint32_t start = select->start, end = select->end;
    const int32_t done = VLM_SetCommand(edit, &start, &end, commands.items, commands.length, capture);
    TV_MFree(edit);
    return done != 0;
  });
  if (!applied) return false;
  eachTextSelect(document, [](TextSelect *select) {
    if (select->start < select->end) {
      const uint32_t last = afterLastPosition(select->text, select->start, select->end);
      if (last > select->start) select->end = last;
    }
    return true;
  });
  return true;
}

// A caret in an article is placed when something first reads where it
// lies, not after every insertion: placing it composes its frame, and a
// script that inserts paragraph after paragraph would compose each frame
// again and again for a caret nobody looks at. With a window, the redraw
// after the next edit reads the lines the caret was on before it, so
// carets are placed at once there, as are those of other texts.
void placeAfterInsertion(Document *document) {
  bool now = false;
  eachTextSelect(document, [&now](TextSelect *select) {
    if (!CurDWindow && select->kind == TEXTKIND_ARTICLE)
      select->flags |= TEXTSELECT_UNPLACED;
    else
      now = true;
    return true;
  });
  if (now) VLM_GetTSPositions(document);
}

}  // namespace

void talvenor::vlm::placeTS(TextSelect *select) {
  if (!select || !(select->flags & TEXTSELECT_UNPLACED)) return;
  if (gd && gd->measuringoutput) {
    VLM_GetTSPosition(select);
  } else {
    // Nothing can measure: it stays where it was, as a placing that
    // cannot begin leaves it.
    select->flags = static_cast<uint8_t>(select->flags & ~TEXTSELECT_UNPLACED);
  }
}

void talvenor::vlm::placeArticleTS(Article *article) {
  Document *document = article ? VLM_ParentDOC(article) : nullptr;
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    if (static_cast<TextSelect *>(node)->owner == article) placeTS(static_cast<TextSelect *>(node));
}

bool talvenor::vlm::readsPlace(uint32_t event, const TagItem *tags) {
  switch (event) {
    case TSE_DRAWHILIGHT:
    case TSE_INSELECTION:
    case TSE_EXTENDPOINT:
    case TSE_SELECTPOINT:
    case TSE_SETPOSITION:
    case TSE_COPYPOINT:
    case TSE_DAMAGE: return true;
    case TSE_GETPOSITION:
      // Asking only what holds the selection reads none of its place.
      for (const TagItem *tag = tags; tag && tag->ti_Tag != TAG_END; ++tag)
        if (tag->ti_Tag != TSETAG_KindName && tag->ti_Tag != TSETAG_Owner && tag->ti_Tag != TSETAG_Article &&
            tag->ti_Tag != TSETAG_Cell && tag->ti_Tag != TSETAG_ContainerCount)
          return true;
      return false;
    // TSE_REFRESH places an unplaced selection itself, after marking what
    // it showed for redrawing.
    default: return false;
  }
}

int32_t insert_data(Document *document, const uint8_t *data, uint32_t length, UndoCapture *capture, int16_t redraw) {
  return insert_data2(document, data, length, capture, redraw, 1);
}

int32_t insert_data2(Document *document, const uint8_t *data, uint32_t length, UndoCapture *capture, int16_t redraw,
                     int16_t replace) {
  if (!document) return 0;
  MHandle pending = document->commanddefaults;
  document->commanddefaults = nullptr;
  if (redraw) VLM_RefreshTextSelection(document);
  bool deleted = false;
  const bool inserted = eachTextSelect(document, [&](TextSelect *select) {
    if (replace && select->start != select->end) {
      if (!deleteTS(select, capture)) return false;
      deleted = true;
    }
    TextEdit *edit = buildTextEdit(select);
    if (!edit) return false;
    const int16_t done = VLM_RawInsert(edit, select->start, data, length, capture);
    TV_MFree(edit);
    return done != 0;
  });
  const bool ok = inserted && (!pending || applyPending(document, pending, capture));
  TV_MHFree(pending);
  if (!ok) return 0;
  eachTextSelect(document, [](TextSelect *select) {
    select->start = select->end;
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
    refreshTS(select, nullptr);
    return true;
  });
  placeAfterInsertion(document);
  if (redraw) {
    VLM_RefreshNewTextSelection(document);
    if (deleted) RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  }
  return 1;
}

namespace {

// What deleting a range keeps and what goes with it.
struct RangeParts {
  std::vector<uint8_t> kept;      // the attribute commands, whole, in order
  std::vector<Object *> inline_;  // the inline objects the range holds
};

Object *anchoredObject(const TextSelect *select, uint32_t id) {
  if (select->kind != TEXTKIND_ARTICLE || !select->owner || !id) return nullptr;
  for (void *node = TV_FirstNode(static_cast<Article *>(select->owner)->anchored); node; node = TV_NextNode(node))
    if (static_cast<Object *>(node)->id == id) return static_cast<Object *>(node);
  return nullptr;
}

RangeParts splitRange(const TextSelect *select, const uint8_t *from, uint32_t size) {
  RangeParts parts;
  parts.kept.reserve(size);
  const uint8_t *cursor = from;
  int32_t remaining = static_cast<int32_t>(size);
  TextItem item{};
  for (const uint8_t *at = cursor; nextTextItem(cursor, remaining, item); at = cursor) {
    if (item.character) continue;
    if (item.code == TEXT_INLINEOBJECT) {
      const uint8_t *payload = item.payload;
      int32_t left = static_cast<int32_t>(item.length);
      uint32_t id = 0;
      if (TV_GetVNumL(&payload, &left, &id))
        if (Object *object = anchoredObject(select, id)) parts.inline_.push_back(object);
    } else if (!(item.flags & TEXTFLAG_BOUND)) {
      parts.kept.insert(parts.kept.end(), at, cursor);
    }
  }
  return parts;
}

}  // namespace

int32_t deleteTS(TextSelect *select, UndoCapture *capture) {
  if (!select) return 0;
  if (select->start == select->end) return 1;
  const TextBytes bytes = textBytes(select->text);
  const uint32_t start = std::min({select->start, select->end, static_cast<uint32_t>(bytes.length)});
  const uint32_t end = std::min(std::max(select->start, select->end), static_cast<uint32_t>(bytes.length));
  try {
    const std::vector<uint8_t> before(bytes.items + start, bytes.items + end);
    RangeParts parts = splitRange(select, before.data(), static_cast<uint32_t>(before.size()));
    const uint32_t keep = static_cast<uint32_t>(parts.kept.size());
    const uint32_t drop = end - start - keep;
    TextEdit *edit = buildTextEdit(select);
    if (!edit) return 0;
    const uint32_t oldStart = select->start, oldEnd = select->end;
    select->start = select->end = start + keep;
    bool done = !keep || VLM_RawReplace(edit, start, parts.kept.data(), keep, capture);
    if (done && drop && !VLM_RawDelete(edit, start + keep, drop, capture)) {
      // The kept commands already stand at the front of the range: put the
      // bytes back as they were, so that a failed delete changes nothing.
      // The replace record already holds them, so undoing it rewrites the
      // same bytes.
      if (keep) VLM_RawReplace(edit, start, before.data(), keep, nullptr);
      done = false;
    }
    TV_MFree(edit);
    if (!done) {
      select->start = oldStart;
      select->end = oldEnd;
      return 0;
    }
    for (Object *object : parts.inline_)
      if (VLM_RemoveObject(object, capture)) VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int16_t refreshTS(TextSelect *select, TextSelect *before) {
  return static_cast<int16_t>(VLM_TextSelectEvent(select, TSE_REFRESH, TSETAG_Other, before, TAG_END));
}

void VLM_GetTSPositions(Document *document) {
  TVD_Output *output = gd ? gd->measuringoutput : nullptr;
  if (!document || TV_IsListEmpty(document->textselections) || !output) return;
  if (!TVD_BeginTileOutputA(output, nullptr)) return;
  eachTextSelect(document, [](TextSelect *select) {
    gettsposition(select);
    return true;
  });
  TVD_EndTileOutput(output);
}

void VLM_DrawTSHilight(DWindow *window, TextSelect *select) {
  if (!window || !select) return;
  TV_SetForePen(window->draw, kHighlightPen);
  TV_SetDrawMode(window->draw, kDrawComplement);
  TV_SetLineStyle(window->draw, kSolidLine);
  VLM_TextSelectEvent(select, TSE_DRAWHILIGHT, TSETAG_Other, window, TAG_END);
  TV_SetDrawMode(window->draw, kDrawNormal);
}

void VLM_DrawTextSelection(DWindow *window) {
  if (!window || !window->document) return;
  eachTextSelect(window->document, [window](TextSelect *select) {
    VLM_DrawTSHilight(window, select);
    return true;
  });
}

int32_t VLM_TextSelectIsRange(List *selections) {
  auto *first = static_cast<TextSelect *>(TV_FirstNode(selections));
  return first && !TV_NextNode(first) && first->start != first->end ? 1 : 0;
}

void VLM_ClearTextSelection(Document *document) {
  if (!document) return;
  while (void *node = TV_RemoveNodeHead(document->textselections)) TV_FreeNode(node);
}

void VLM_RemoveTSObject(Document *document, Object *object) {
  if (!document || !object) return;
  for (void *node = TV_FirstNode(document->textselections); node;) {
    void *next = TV_NextNode(node);
    auto *select = static_cast<TextSelect *>(node);
    if (select->kind != TEXTKIND_ARTICLE &&
        reinterpret_cast<Object *>(VLM_TextSelectEvent(select, TSE_GETOBJECTHANDLE, TAG_END)) == object) {
      TV_RemoveNode(node);
      TV_FreeNode(node);
    }
    node = next;
  }
  VLM_RemoveObjectFromSelection(object);
}

int32_t VLM_WordCount(const uint8_t *data, uint32_t length) {
  if (!data) return 0;
  const uint8_t *cursor = data;
  int32_t remaining = saturate(length);
  int32_t count = 0;
  bool inWord = false;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    if (item.character) {
      const bool letter = TV_UnicodeIsLetter(item.character);
      if (letter && !inWord) ++count;
      inWord = letter;
    } else if (item.flags & TEXTFLAG_POSITION) {
      inWord = false;
    }
  }
  return count;
}

// ========================================================== text damage

namespace {

struct DamageRecord {
  Document *document;
  int16_t phase;  // TEXTDAMAGE_
  List *copies;   // owned while not NULL
};

bool captureDamage(UndoCapture *capture, Document *document, int16_t phase, List *copies) {
  auto *record = static_cast<DamageRecord *>(VLM_AddToUndoCapture(capture, textdamageundo, sizeof(DamageRecord)));
  if (!record) return false;
  *record = DamageRecord{document, phase, copies};
  return true;
}

}  // namespace

int32_t VLM_TextDamageUndoCapture(UndoCapture *capture, Document *document, int16_t phase) {
  if (!capture || !document) return 1;
  List *copies = TV_CreateList(vlmApp, TAG_END);
  if (!copies) return 1;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    VLM_TextSelectEvent(node, TSE_DUPLICATE, TSETAG_Other, copies, TAG_END);
  if (!captureDamage(capture, document, phase, copies)) TV_FreeList(copies);
  return 1;
}

int32_t textdamageundo(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<DamageRecord *>(data);
  if (mode == UNDO_RELEASE) {
    TV_FreeList(record->copies);
    record->copies = nullptr;
    return 1;
  }
  if (mode != UNDO_TAKEBACK) return 1;
  Document *document = record->document;
  if (record->phase == TEXTDAMAGE_BEFORE) {
    for (void *node = TV_FirstNode(record->copies); node; node = TV_NextNode(node)) {
      auto *copy = static_cast<TextSelect *>(node);
      refreshTS(copy, nullptr);
      VLM_TextSelectEvent(copy, TSE_CHANGED, TAG_END);
    }
    VLM_GetTSPositions(document);
    VLM_RefreshNewTextSelection(document);
    RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  } else {
    VLM_RefreshTextSelection(document);
  }
  const int16_t mirrored = record->phase == TEXTDAMAGE_BEFORE ? TEXTDAMAGE_AFTER : TEXTDAMAGE_BEFORE;
  if (redo && captureDamage(redo, document, mirrored, record->copies)) record->copies = nullptr;
  TV_FreeList(record->copies);
  record->copies = nullptr;
  return 1;
}
