// Article text selections: where a selection's ends lie in the article's
// frames and their line tables, its highlight across frames, hit tests, and
// the redraw of what an edit changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Tested in the article's flags. inOverflow answers yes only while it is set, autoColumn keeps
// making room until it is clear, and refresh reads it before and after composing the last
// container.
constexpr uint32_t kOverset = 0x1;
// The window's complement pen: a second drawing takes the highlight off.
constexpr uint32_t kHighlightPen = 0x2000000;
// The overflow marker's square, in output units left of and below the
// frame's bottom-right corner.
constexpr int32_t kMarkerSize = 10;

// The word passes through the signed pointer-sized type before it is narrowed, so a negative
// coordinate stored in a tag comes back negative: the word holding -5 gives -5.
COORD coordOf(uintptr_t word) { return static_cast<COORD>(static_cast<intptr_t>(word)); }

Container *firstContainer(const Article *article) {
  return static_cast<Container *>(TV_FirstNode(article->containers));
}
Container *nextContainer(Container *container) { return static_cast<Container *>(TV_NextNode(container)); }
Container *previousContainer(Container *container) { return static_cast<Container *>(TV_PrevNode(container)); }
Container *lastContainer(const Article *article) { return static_cast<Container *>(TV_LastNode(article->containers)); }

// The article composed up to and including the container (no page: each
// frame's own).
void composeTo(Article *article, Container *container) { VLM_FormatTextContainer(nullptr, article, container); }

// A container's line table, locked while the object lives.
class Lines {
 public:
  // The count is the smaller of what the container claims and what the block has room for, so that
  // a linecount ahead of its table does not lead past the block's end: room for 3 entries and a
  // linecount of 5 give 3. Without a table, or with a count of zero, nothing is locked and at()
  // answers null for each index.
  explicit Lines(Container *container) : container_(container) {
    if (container->lines && container->linecount > 0) {
      const auto room = static_cast<int32_t>(container->lines->size / sizeof(LineEntry));
      entries_ = static_cast<const LineEntry *>(TV_MHLock(container->lines));
      count_ = std::min(room, container->linecount);
    }
  }
  // The handle is read from the container again here, so the container must keep the same table
  // while this object lives. Composing the container or replacing its lines belongs outside that
  // scope.
  ~Lines() {
    if (entries_) TV_MHUnlock(container_->lines);
  }
  // A copy would unlock the same table a second time, so copying is ruled out.
  Lines(const Lines &) = delete;
  Lines &operator=(const Lines &) = delete;
  int32_t count() const { return count_; }
  // Null for an index outside the table. Loops over a range from linesIn dereference the result
  // unchecked, which holds because that range is clamped to the count they pass.
  const LineEntry *at(int32_t index) const { return index >= 0 && index < count_ ? &entries_[index] : nullptr; }

 private:
  Container *container_;
  const LineEntry *entries_ = nullptr;
  int32_t count_ = 0;
};

// ------------------------------------------------------------ the ends

Article *articleOf(const ArticleSelect *select) { return static_cast<Article *>(select->common.owner); }

// The moving end swaps to the other side when the ends cross.
void sortSelect(ArticleSelect *select) {
  // Equal offsets count as sorted and leave the flag alone. The flag is toggled, not set, so a
  // backwards selection whose ends cross again turns forwards. With start 12 and end 5 the result
  // is 5 to 12, and the container, line and x of each end travel with its offset.
  if (select->common.end >= select->common.start) return;
  select->common.flags ^= TEXTSELECT_BACKWARDS;
  std::swap(select->common.start, select->common.end);
  std::swap(select->startcontainer, select->endcontainer);
  std::swap(select->startline, select->endline);
  std::swap(select->startx, select->endx);
}

// The four values that place one end, moved as a unit between sides or selections so that an
// offset is not left with another end's container, line or x.
struct End {
  uint32_t offset;
  int32_t container, line;
  COORD x;
};

// Reads by value, so selectPoint can copy one side of a selection onto the other side of the same
// selection through setEnd.
End endOf(const ArticleSelect *select, bool start) {
  if (start) return {select->common.start, select->startcontainer, select->startline, select->startx};
  return {select->common.end, select->endcontainer, select->endline, select->endx};
}

void setEnd(ArticleSelect *select, bool start, const End &end) {
  if (start) {
    select->common.start = end.offset;
    select->startcontainer = end.container;
    select->startline = end.line;
    select->startx = end.x;
  } else {
    select->common.end = end.offset;
    select->endcontainer = end.container;
    select->endline = end.line;
    select->endx = end.x;
  }
}

// Container positions and line numbers count within one article, so an end may be taken from
// another selection only when both have the same owner. A null selection does not match.
bool sameArticle(const ArticleSelect *select, const TextSelect *other) {
  return other && other->kind == TEXTKIND_ARTICLE && other->owner == select->common.owner;
}

// ------------------------------------------------------------ columns

// The column of a multi-column frame under a point of the frame's space:
// with custom widths the first whose right edge plus half the gutter after
// it reaches the point, else the first of equal pitch that does; the last
// when none does.
uint16_t columnAt(const Container *container, COORD x) {
  // The count must be above zero: the pitch is divided by it and the fallback is count - 1.
  // setPointArticle asks only when the container uses two or more columns.
  const uint16_t count = container->columnsused;
  const CBBox &box = container->textbox;
  if (const ColumnWidths *widths = container->widthsused) {
    for (uint16_t k = 0; k < count; ++k) {
      COORD left = 0, right = 0;
      columnEdges(container, k, &left, &right);
      // A column beyond the custom widths' own count has no gutter, so its right edge alone is the
      // limit.
      const COORD gutter = k < widths->count ? widths->columns[k].gutter : 0;
      // The sum is taken in 64 bits so that a large edge cannot overflow. With a right edge of 100
      // and a gutter of 20, a point up to x 110 belongs to this column and 111 goes on to the
      // next.
      if (int64_t{right} + (gutter >> 1) >= x) return k;
    }
    return static_cast<uint16_t>(count - 1);
  }
  // With a box from 0 to 300 and three columns the pitch is 100: x 100 is still column 0 and 101
  // is column 1. What the division drops falls to the last column through the final return, so a
  // box 301 wide still places x 301 in column 2.
  const int64_t pitch = (int64_t{box.right} - box.left) / count;
  for (uint16_t k = 0; k < count; ++k)
    if (x <= box.left + (k + 1) * pitch) return k;
  return static_cast<uint16_t>(count - 1);
}

// Places one end of the selection at a point, in the container at the
// given position: mode 0 takes page coordinates, 1 the frame's own.
void setPointArticle(ArticleSelect *select, int32_t position, COORD x, COORD y, uint16_t mode, bool start) {
  // An end whose container or measuring output is missing keeps its old place, and the callers are
  // not told.
  Article *article = articleOf(select);
  Container *container = article ? containerAt(article, position) : nullptr;
  TVD_Output *output = gd->measuringoutput;
  if (!container || !output) return;
  // Composition comes before the view is filled, because the view takes over the container's
  // offsets, line table and line count as they stand at that moment.
  composeTo(article, container);
  ContainerView view{};
  articleView(view, article, container, nullptr);
  uint16_t column = 0;
  // Columns are compared in the frame's own space, so a page point is first taken back through the
  // inverse of the frame's map. Mode then becomes 1, because SetTS receives the converted point
  // and must not read it as a page point. With a single column the point and the mode go to SetTS
  // as given.
  if (container->columnsused >= 2) {
    if (mode == 0 && container->frame) {
      if (TM2D *map = VLM_CreateObjectTM2D(container->frame)) {
        TV_InverseApplyTM2D(map, &x, &y, x, y);
        TV_FreeTM2D(map);
      }
      mode = 1;
    }
    column = columnAt(container, x);
  }
  // The position is worked out inside a tile on the measuring output. Once the tile has begun,
  // each path reaches the matching end, also when no PositionStruct can be made.
  if (!TVD_BeginTileOutputA(output, nullptr)) return;
  if (PositionStruct *p = VLM_CreatePositionStruct(output, &view)) {
    SetTS(p, &select->common, x, y, column, mode, start ? 1 : 0);
    VLM_FreePositionStruct(p);
  }
  TVD_EndTileOutput(output);
}

// ------------------------------------------------------ positions

// The container that shows an offset, composed: the first whose text ends
// past it (or the last), stepped back over empty ones.
//
// Each step composes one container, those before it being composed: a
// container that fails stays stale, and so do all after it. Once one ends
// at the text's end, those after it hold nothing that could be stepped
// back to: they stay as they are, and an edit at the end of a long chain
// composes no empty frames after it.
//
// The containers before the last walk's stop that nothing marked stale
// since are passed over as the walk would pass them, without composing
// anything: their offsets rise along the chain, so the first of them that
// would end the walk is found by halving. Typing and scripts edit at one
// place, and each edit's walk starts near it rather than at the chain's
// first container.
Container *holderOf(Article *article, uint32_t offset) {
  // The text's length lets the walk stop at the container that reaches the end of the text, where
  // an offset equal to the length has no container ending past it.
  const auto length = static_cast<uint32_t>(textBytes(article->text).length);
  // An offset on a boundary belongs to the later container: with containers 0 to 10 and 10 to 25,
  // offset 10 is held by the second. The test against the text's length counts only while
  // composition has succeeded so far, since a stale container's end says nothing about where the
  // text stops.
  const auto ends = [&](const Container *each, bool composing) {
    return each->textend > offset || (composing && each->textend >= length);
  };
  Container *container = nullptr;
  const std::vector<Container *> *list = containersOf(article);
  // Without a list of the chain there is nothing to halve, so the walk takes the containers one at
  // a time from the first. It follows the same rules as the loop over the list below.
  if (!list) {
    bool composing = true;
    eachContainerUntil(article, [&](Container *each, bool last) {
      container = each;
      // A lagging container has its offsets settled before composeNext and the comparison with its
      // end use them.
      if (article->caches && each == article->caches->lagging) settleOffsets(article, each);
      // Once a step fails, composing stays false and the short circuit keeps composeNext from
      // being called on the containers after it.
      composing = composing && composeNext(nullptr, article, each);
      return ends(each, composing) || last;
    });
  } else if (!list->empty()) {
    const std::vector<Container *> &chain = *list;
    const size_t lead = composedLead(article, chain);
    // Halving needs every container that passes to stand before every one that does not, which
    // rising ends give. With ends 10, 25 and 40, a lead of 3 and offset 12, the result is index 1.
    // When none in the lead ends the walk, the result is the lead itself, the first container
    // still to be composed.
    const auto passed = std::partition_point(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(lead),
                                             [&](const Container *each) { return !ends(each, true); });
    // When the lead is the whole chain and none of it ends the walk, the index would lie one past
    // the end. It is held at the last container, which then answers.
    size_t at = std::min(static_cast<size_t>(passed - chain.begin()), chain.size() - 1);
#ifndef NDEBUG
    // Checking builds hold what was passed over to the walk that starts
    // at the first container.
    for (size_t i = 0; i < at; ++i)
      if ((chain[i]->flags & (CONTAINER_LINES | CONTAINER_SHAPE)) || ends(chain[i], true)) {
        std::fprintf(stderr, "a container passed over by the holder's walk is stale or holds the offset\n");
        std::abort();
      }
#endif
    bool composing = true;
    // Counts the containers from the front that are known to be composed. It starts at those
    // passed over and moves on only while composing holds, so a container that failed is not
    // recorded in the lead kept for the next walk.
    size_t composed = at;
    for (;; ++at) {
      container = chain[at];
      if (article->caches && container == article->caches->lagging) settleOffsets(article, container);
      composing = composing && composeNext(nullptr, article, container);
      if (composing) composed = at + 1;
      // The last container ends the walk whatever its offsets are, so a chain that is not empty
      // always gives a container.
      if (ends(container, composing) || at + 1 == chain.size()) break;
    }
    keepComposedLead(article, composed);
  }
  // A container is empty when its start is not before its end. The step back stops at the first
  // container even if that one is empty too, and an article without containers gives null.
  while (container && container != firstContainer(article) && container->textstart >= container->textend)
    container = previousContainer(container);
  return container;
}

uintptr_t updatePosition(ArticleSelect *select, const TagItem *tags) {
  auto *output = tagValue<TVD_Output *>(tags, TSETAG_Other);
  // Lines and x positions are measured on the caller's output, so the tag is required here, unlike
  // in setPointArticle, which uses the shared measuring output.
  if (!output) return invalidParameter();
  Article *article = articleOf(select);
  Container *start = article ? holderOf(article, select->common.start) : nullptr;
  if (!start) return 0;
  // The offsets are what counts here: container, line and x are derived from them again, which is
  // how a selection finds its place after its offsets were changed.
  select->startcontainer = start->position;
  ContainerView view{};
  articleView(view, article, start, nullptr);
  PositionStruct *p = VLM_CreatePositionStruct(output, &view);
  if (!p) return 0;
  GetTSStart(p, &select->common);
  // A caret has both ends in one place, so the start's result is copied and no second walk is
  // made.
  if (select->common.start == select->common.end) {
    select->endcontainer = select->startcontainer;
    select->endline = select->startline;
    select->endx = select->startx;
  } else {
    // The same PositionStruct serves both ends. If the end lies in another container, the view it
    // was created on is refilled in place and its line index reset; if it lies in the same one,
    // the walk simply goes on from the start's line.
    Container *end = holderOf(article, select->common.end);
    if (end && end != start) {
      select->endcontainer = end->position;
      articleView(view, article, end, nullptr);
      // The walk goes on from where the start left it, in another table.
      p->lineindex = -1;
    }
    GetTSEnd(p, &select->common);
  }
  VLM_FreePositionStruct(p);
  return 1;
}

uintptr_t selectPoint(ArticleSelect *select, const TagItem *tags) {
  const auto mode = tagValue<uint16_t>(tags, TSETAG_Other);
  const bool collapse = tagValue<uintptr_t>(tags, TSETAG_Offset) != 0;
  const TagItem *startX = tagItem(tags, TSETAG_StartX), *endX = tagItem(tags, TSETAG_EndX);
  const TagItem *startY = tagItem(tags, TSETAG_StartY), *endY = tagItem(tags, TSETAG_EndY);
  // An x without its y is refused before either end has moved. A y without its x is ignored.
  if ((startX && !startY) || (endX && !endY)) return invalidParameter();
  // The point is looked up in the container the selection already names for that end, so the
  // container positions must be right beforehand, for instance through setPosition.
  if (startX)
    setPointArticle(select, select->startcontainer, coordOf(startX->ti_Data), coordOf(startY->ti_Data), mode, true);
  if (endX) setPointArticle(select, select->endcontainer, coordOf(endX->ti_Data), coordOf(endY->ti_Data), mode, false);
  if (collapse) {
    // With both ends in one place there is no moving side, so the next extension begins as a
    // forward one.
    select->common.flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
    // The end that was given a point wins, and the other takes its place. With an end point the
    // start moves to the end; with only a start point the end moves to the start; with both, the
    // end's point is kept.
    const bool atEnd = endX != nullptr;
    setEnd(select, atEnd, endOf(select, !atEnd));
  } else {
    sortSelect(select);
  }
  return 1;
}

uintptr_t extendPoint(ArticleSelect *select, const TagItem *tags) {
  // In a backwards selection the start is the end that moves, and the other one stays as the
  // anchor.
  const bool movingStart = select->common.flags & TEXTSELECT_BACKWARDS;
  auto *other = tagValue<ArticleSelect *>(tags, TSETAG_Other);
  if (other && sameArticle(select, &other->common)) {
    // Only the other selection's start is used. A forward selection 5 to 12 extended to 3 becomes
    // 5 to 3, which sorting turns into 3 to 5 marked backwards, so the next extension moves the
    // start and 5 stays fixed.
    setEnd(select, movingStart, endOf(other, true));
    sortSelect(select);
    return 1;
  }
  // The point is in page coordinates, as mode 0 says, and is looked up in the container that
  // already holds the moving end.
  if (const auto *point = tagValue<const COORD *>(tags, TSETAG_Point)) {
    setPointArticle(select, movingStart ? select->startcontainer : select->endcontainer, point[0], point[1], 0,
                    movingStart);
    sortSelect(select);
  }
  return 1;
}

// In the FromEnd and ToEnd tags zero names the start and any other value the end. Sorting is left
// to the caller, because copying both ends takes two calls and a swap after the first would put
// the second on the wrong side. A selection of another article is passed over without an error.
uintptr_t copyPoint(ArticleSelect *select, const TagItem *tags) {
  auto *other = tagValue<ArticleSelect *>(tags, TSETAG_Other);
  if (other && sameArticle(select, &other->common)) {
    const TagItem *from = tagItem(tags, TSETAG_FromEnd), *to = tagItem(tags, TSETAG_ToEnd);
    if (!from || !to) return invalidParameter();
    setEnd(select, to->ti_Data == 0, endOf(other, from->ti_Data == 0));
  }
  // The presence of the tag is enough; its value is not looked at.
  if (tagItem(tags, TSETAG_Sort)) sortSelect(select);
  return 1;
}

// Writes just the fields whose tags are present, without checking or sorting them. The text
// offsets are not touched, so the caller must keep these places in step with them or have
// updatePosition derive them again.
uintptr_t setPosition(ArticleSelect *select, const TagItem *tags) {
  if (const TagItem *t = tagItem(tags, TSETAG_StartContainer))
    select->startcontainer = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndContainer)) select->endcontainer = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_StartLine)) select->startline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndLine)) select->endline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_StartX)) select->startx = coordOf(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndX)) select->endx = coordOf(t->ti_Data);
  return 1;
}

// The tag's data is the address the answer is written to; an absent tag or a null address is
// skipped. T sets how many bytes are written, so it must match the variable the asker points to.
template <class T>
void put(const TagItem *tags, uint32_t tag, const T &value) {
  if (const TagItem *t = tagItem(tags, tag))
    if (auto *to = reinterpret_cast<T *>(t->ti_Data)) *to = value;
}

// What the tags of one end ask of its container and line.
void putEnd(Article *article, int32_t position, int32_t line, const TagItem *tags, bool start) {
  // Each end tag must be numbered directly after its start tag, since the end's tag is found by
  // adding one. New pairs have to keep to this.
  const auto tag = [start](uint32_t startTag) { return start ? startTag : startTag + 1; };
  // Looking up the container is skipped when no tag of this end needs it, so asking for plain
  // positions stays cheap.
  const bool asked = tagItem(tags, tag(TSETAG_StartBaseline)) || tagItem(tags, tag(TSETAG_StartLineBox)) ||
                     tagItem(tags, tag(TSETAG_StartPlace)) || tagItem(tags, tag(TSETAG_StartFrame)) ||
                     tagItem(tags, tag(TSETAG_StartTextStart)) || tagItem(tags, tag(TSETAG_StartLineTable)) ||
                     tagItem(tags, tag(TSETAG_StartLineCount));
  Container *container = asked ? containerAt(article, position) : nullptr;
  if (!container) return;
  put(tags, tag(TSETAG_StartFrame), container->frame);
  // The frame is known without composing. If nothing else is asked of this end, the work stops
  // here and the article's lines are left as they are.
  const bool composed = tagItem(tags, tag(TSETAG_StartBaseline)) || tagItem(tags, tag(TSETAG_StartLineBox)) ||
                        tagItem(tags, tag(TSETAG_StartPlace)) || tagItem(tags, tag(TSETAG_StartTextStart)) ||
                        tagItem(tags, tag(TSETAG_StartLineTable)) || tagItem(tags, tag(TSETAG_StartLineCount));
  if (!composed) return;
  // Composing and settling both come before the reads below, as they can change the container's
  // start, its table and its line count.
  composeTo(article, container);
  settleOffsets(article, container);
  put(tags, tag(TSETAG_StartTextStart), container->textstart);
  put(tags, tag(TSETAG_StartLineTable), container->lines);
  put(tags, tag(TSETAG_StartLineCount), container->linecount);
  Lines lines(container);
  const LineEntry *entry = lines.at(line);
  // A line outside the table leaves the baseline, box and place variables as the caller had them,
  // although the container's own answers are already written.
  if (!entry) return;
  put(tags, tag(TSETAG_StartBaseline), entry->baseline);
  // The caller's array must hold four coordinates, in the order left, top, right, bottom.
  if (const TagItem *t = tagItem(tags, tag(TSETAG_StartLineBox)))
    if (auto *box = reinterpret_cast<COORD *>(t->ti_Data)) {
      box[0] = entry->linebox.left;
      box[1] = entry->linebox.top;
      box[2] = entry->linebox.right;
      box[3] = entry->linebox.bottom;
    }
  // The caller's array must hold two coordinates, x and then the baseline.
  if (const TagItem *t = tagItem(tags, tag(TSETAG_StartPlace)))
    if (auto *place = reinterpret_cast<COORD *>(t->ti_Data)) {
      place[0] = entry->x;
      place[1] = entry->baseline;
    }
}

uintptr_t getPosition(ArticleSelect *select, const TagItem *tags) {
  Article *article = articleOf(select);
  // Eight bytes are the seven letters and the closing zero, so the caller's buffer must have room
  // for at least eight.
  if (const TagItem *t = tagItem(tags, TSETAG_KindName))
    if (auto *name = reinterpret_cast<char *>(t->ti_Data)) std::memcpy(name, "ARTICLE", 8);
  put(tags, TSETAG_Owner, static_cast<void *>(article));
  put(tags, TSETAG_Article, static_cast<void *>(article));
  put(tags, TSETAG_Cell, int32_t{0});
  put(tags, TSETAG_StartContainer, select->startcontainer);
  put(tags, TSETAG_EndContainer, select->endcontainer);
  put(tags, TSETAG_StartLine, select->startline);
  put(tags, TSETAG_EndLine, select->endline);
  put(tags, TSETAG_StartX, select->startx);
  put(tags, TSETAG_EndX, select->endx);
  // Without an article the stored positions above are still reported, and the variables for what
  // depends on it stay untouched.
  if (!article) return 1;
  put(tags, TSETAG_ContainerCount, article->containercount);
  putEnd(article, select->startcontainer, select->startline, tags, true);
  putEnd(article, select->endcontainer, select->endline, tags, false);
  return 1;
}

// ------------------------------------------------------ lines of a range

// The containers and lines a selection covers, widened by another's.
struct Span {
  int32_t firstContainer, firstLine, lastContainer, lastLine;
};

Span spanOf(const ArticleSelect *select, const ArticleSelect *other) {
  Span span{select->startcontainer, select->startline, select->endcontainer, select->endline};
  if (!other) return span;
  if (other->startcontainer < span.firstContainer ||
      (other->startcontainer == span.firstContainer && other->startline < span.firstLine)) {
    span.firstContainer = other->startcontainer;
    span.firstLine = other->startline;
  }
  if (other->endcontainer > span.lastContainer ||
      (other->endcontainer == span.lastContainer && other->endline > span.lastLine)) {
    span.lastContainer = other->endcontainer;
    span.lastLine = other->endline;
  }
  return span;
}

bool inSpan(const Span &span, const Container *container) {
  return container->position >= span.firstContainer && container->position <= span.lastContainer;
}

// The lines of a container a span covers, first to last.
std::pair<int32_t, int32_t> linesIn(const Span &span, const Container *container, int32_t count) {
  const int32_t first = container->position == span.firstContainer ? span.firstLine : 0;
  const int32_t last = container->position == span.lastContainer ? span.lastLine : count - 1;
  return {std::max(first, 0), std::min(last, count - 1)};
}

// The horizontal bounds of a line in the selection: the start's x on its
// first line, the end's x on its last, the line box elsewhere.
std::pair<COORD, COORD> boundsOf(const ArticleSelect *select, const Container *container, int32_t index,
                                 const LineEntry &entry) {
  // When both ends lie on one line both tests match, and the bounds are the two x positions.
  COORD left = entry.linebox.left, right = entry.linebox.right;
  if (container->position == select->startcontainer && index == select->startline) left = select->startx;
  if (container->position == select->endcontainer && index == select->endline) right = select->endx;
  return {left, right};
}

// A copy of a container's line table, NULL when memory runs out.
MHandle copyOfLines(const Container *container) {
  // A container without a table gives an empty block, not null, so that null is left to mean that
  // memory ran out. The caller owns the copy.
  const size_t bytes = container->lines ? container->lines->size : 0;
  MHandle copy = TV_MHAlloc(vlmApp, bytes, 0);
  if (copy && bytes) std::memcpy(copy->data, container->lines->data, bytes);
  return copy;
}

// The article offset where a span's first line starts in the container,
// 0 where the line is not in its table.
uint32_t spanStart(const Span &span, Container *container) {
  // Containers after the span's first are covered from their beginning, so they answer 0. Line
  // starts count from the container's start, so a container starting at 100 and a line starting at
  // 30 give 130.
  if (container->position != span.firstContainer) return 0;
  Lines lines(container);
  const LineEntry *entry = lines.at(span.firstLine);
  return entry ? container->textstart + entry->start : 0;
}

uintptr_t damage(ArticleSelect *select, const TagItem *tags) {
  Article *article = articleOf(select);
  if (!article) return 1;
  const Span span = spanOf(select, tagValue<ArticleSelect *>(tags, TSETAG_Other));
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    // A copy kept since an earlier edit is not replaced: it holds the lines as they were before
    // the first of the edits, which is what refresh has to compare with.
    if (!inSpan(span, container) || container->savedlines) continue;
    MHandle copy = copyOfLines(container);
    if (!copy) continue;
    // The container keeps the copy until refresh takes it over and frees it. If no copy could be
    // made, refresh copies the table as it finds it.
    container->savedlines = copy;
    container->savedlinecount = container->linecount;
    const auto lines = linesIn(span, container, container->linecount);
    container->damagedfirst = lines.first;
    container->damagedlast = lines.second;
  }
  return 1;
}

// --------------------------------------------------------- the window

bool onWindow(const DWindow *window, const Container *container) {
  // A container without a frame is on no page and so on no window.
  return container->frame && VLM_TopParentPG(container->frame) == window->toppage;
}

uintptr_t drawHighlight(ArticleSelect *select, const TagItem *tags) {
  auto *window = tagValue<DWindow *>(tags, TSETAG_Other);
  if (!window) return invalidParameter();
  // The span and the line bounds below take the start as the earlier end, so sorting comes first.
  sortSelect(select);
  Article *article = articleOf(select);
  if (!article || !window->output) return 1;
  TV_SetForePen(window->draw, kHighlightPen);
  // A caret is a line through the full height of its line box at the start's x. When its container
  // is on another page or its line is not in the table there is nothing to draw, which is not an
  // error.
  if (select->common.start == select->common.end) {
    Container *container = containerAt(article, select->startcontainer);
    if (!container || !onWindow(window, container)) return 1;
    Lines lines(container);
    const LineEntry *entry = lines.at(select->startline);
    if (!entry) return 1;
    drawInObjectTile(window, container->frame, [&](TVD_Output *output) {
      highlightCaret(window, output, select->startx, entry->linebox.top, entry->linebox.bottom);
    });
    return 1;
  }
  const Span span = spanOf(select, nullptr);
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    if (!inSpan(span, container) || !onWindow(window, container)) continue;
    Lines lines(container);
    const auto range = linesIn(span, container, lines.count());
    // The function runs once for each strip of the tile, so the line table stays locked around the
    // whole call and drawing a line must not change anything the next strip reads.
    drawInObjectTile(window, container->frame, [&](TVD_Output *output) {
      for (int32_t i = range.first; i <= range.second; ++i) {
        const LineEntry &entry = *lines.at(i);
        const auto bounds = boundsOf(select, container, i, entry);
        highlightBox(window, output, bounds.first, entry.linebox.top, bounds.second, entry.linebox.bottom);
      }
    });
  }
  return 1;
}

uintptr_t inSelection(ArticleSelect *select, const TagItem *tags) {
  void *page = tagValue<void *>(tags, TSETAG_TopPage);
  const auto *point = tagValue<const COORD *>(tags, TSETAG_Point);
  Article *article = articleOf(select);
  if (!page || !point || !article) return 0;
  const COORD x = point[0], y = point[1];
  const Span span = spanOf(select, nullptr);
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    if (!inSpan(span, container) || !container->frame || VLM_TopParentPG(container->frame) != page) continue;
    const CBBox &box = container->frame->displaybox;
    // The frame's box is tested first, which saves locking the line tables of frames the point is
    // not in. Its edges count as inside.
    if (x < box.left || x > box.right || y < box.top || y > box.bottom) continue;
    Lines lines(container);
    const auto range = linesIn(span, container, lines.count());
    for (int32_t i = range.first; i <= range.second; ++i) {
      const LineEntry &entry = *lines.at(i);
      const auto bounds = boundsOf(select, container, i, entry);
      if (y >= entry.linebox.top && y <= entry.linebox.bottom && x >= bounds.first && x <= bounds.second) return 1;
    }
  }
  return 0;
}

// Whether an output point lies on the overflow marker of a frame: the
// square left of and below its display box's bottom-right corner.
bool onMarker(TVD_Output *output, const Object *frame, int32_t x, int32_t y) {
  // The corner is turned into output units before the square is laid out, so the marker keeps its
  // size at any zoom. With the corner at 200, 300 it covers x 190 to 200 and y 300 to 310, edges
  // included.
  int32_t corner[2] = {};
  TVD_ApplyTM2D(output, corner, frame->displaybox.right, frame->displaybox.bottom);
  return x >= corner[0] - kMarkerSize && x <= corner[0] && y >= corner[1] && y <= corner[1] + kMarkerSize;
}

uintptr_t inOverflow(ArticleSelect *select, const TagItem *tags) {
  void *page = tagValue<void *>(tags, TSETAG_TopPage);
  auto *output = tagValue<TVD_Output *>(tags, TSETAG_Other);
  // This point is in output units, unlike the one inSelection takes, because the marker is
  // measured on the output.
  const auto *point = tagValue<const int32_t *>(tags, TSETAG_Point);
  Article *article = articleOf(select);
  if (!page || !output || !point || !article || !(article->flags & kOverset)) return 0;
  Container *last = lastContainer(article);
  if (!last || !last->frame || VLM_TopParentPG(last->frame) != page) return 0;
  return onMarker(output, last->frame, point[0], point[1]) ? 1 : 0;
}

// The overflow marker of the article's last frame is drawn again.
void damageMarker(DWindow *window, const Object *frame) {
  int32_t corner[2] = {};
  // This is the same square as in onMarker, and the two must change together, or clicks and
  // redrawing would no longer agree.
  TVD_ApplyTM2D(window->output, corner, frame->displaybox.right, frame->displaybox.bottom);
  VLM_DamageDWindowLRect(window, corner[0] - kMarkerSize, corner[1], corner[0], corner[1] + kMarkerSize);
}

// Redraws the lines of one recomposed container that differ from its old
// table.
bool redrawContainer(DWindow *window, Article *article, Container *container, ArticleSelect *select, MHandle old,
                     int32_t oldCount, bool overset) {
  // When page drawing cannot begin, this answers true, so refresh goes on to the next container.
  // False means drawing had begun but the tile or the PositionStruct could not be had, and refresh
  // then stops.
  if (!VLM_BeginPageDraw(window)) return true;
  bool made = false;
  // The tile's origin is the visible area's corner negated, so that this corner falls on the
  // window's origin: a visible left of 500 places the tile at -500.
  if (TVD_BeginTileOutput(window->output, BRKTAG_Gathering, uintptr_t{0}, BRKTAG_Left,
                          coordOf(static_cast<uintptr_t>(-int64_t{window->visible.left})), BRKTAG_Top,
                          coordOf(static_cast<uintptr_t>(-int64_t{window->visible.top})), BRKTAG_ScaleX,
                          uintptr_t{window->zoom}, BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END)) {
    ContainerView view{};
    articleView(view, article, container, window->currentpage);
    // articleView has set the element from the page's parent; here the window's own layout element
    // takes its place, so this must come after it.
    view.element = window->layoutelement;
    if (PositionStruct *p = VLM_CreatePositionStruct(window->output, &view)) {
      made = true;
      RefreshTSLTable(p, &select->common, old, oldCount, static_cast<uint32_t>(select->startline),
                      static_cast<uint32_t>(select->endline));
      VLM_FreePositionStruct(p);
    }
    // The marker's corner is mapped through the window's output, so it is damaged while the tile
    // is still open.
    if (made && overset && container->frame) damageMarker(window, container->frame);
    TVD_EndTileOutput(window->output);
  }
  VLM_EndDraw(window);
  return made;
}

// An unplaced selection no longer tells which lines showed it before the
// edits made since: the article's frames on the window are drawn again
// whole, and it is placed now.
void placeForRefresh(DWindow *window, Article *article, ArticleSelect *select) {
  if (!select || !(select->common.flags & TEXTSELECT_UNPLACED)) return;
  for (Container *container = firstContainer(article); container; container = nextContainer(container))
    if (onWindow(window, container)) VLM_DamageObject(container->frame);
  placeTS(&select->common);
}

uintptr_t refresh(ArticleSelect *select, const TagItem *tags) {
  DWindow *window = CurDWindow;
  Article *article = articleOf(select);
  if (!window || !article) return 1;
  auto *other = tagValue<ArticleSelect *>(tags, TSETAG_Other);
  // Both selections are placed before spanOf reads their containers and lines.
  placeForRefresh(window, article, select);
  placeForRefresh(window, article, other);
  const Span span = spanOf(select, other);
  // The last container on the window. The composing walk below stops there, as nothing after it is
  // shown here.
  Container *noted = nullptr;
  // The span's lines compose again; those before its first line's
  // paragraph stay as they are.
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    // Settled first, since spanStart adds a line's start to the container's own.
    settleOffsets(article, container);
    if (inSpan(span, container)) linesEdited(container, spanStart(span, container));
    if (onWindow(window, container)) noted = container;
  }
  if (!noted) return 1;
  Container *last = lastContainer(article);
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    if (container->flags & CONTAINER_LINES) {
      // A changed shape is dealt with before the lines: the container's table of room is
      // calculated anew, and then its lines are marked stale because they were set in the old
      // shape.
      if (container->flags & CONTAINER_SHAPE) {
        CalculateQTable(article->containers, container);
        containerStale(container, CONTAINER_LINES);
      }
      // A container off the window is composed without being drawn, because the text of the
      // containers after it begins where it ends.
      if (!onWindow(window, container)) {
        calculate_ltable(window->currentpage, article, container);
      } else {
        // Read before composing, which can change the flag. The marker has to be redrawn both when
        // it appears and when it goes away, so the state before and after are joined below.
        const bool wasOverset = container == last && (article->flags & kOverset);
        // The table is composed in place, so that composition takes it up
        // where the edit began; the lines drawn so far are compared from a
        // copy.
        MHandle old = container->savedlines;
        int32_t oldCount = container->savedlinecount;
        // The saved table changes hands here: the container lets go of it, so the next damage can
        // save a new one, and each path from here on frees it.
        container->savedlines = nullptr;
        container->savedlinecount = 0;
        if (!old) {
          old = copyOfLines(container);
          oldCount = container->linecount;
          if (!old) return 0;
        }
        // A container that has no table yet gets an empty one before it is composed.
        if (!container->lines && !(container->lines = TV_MHAlloc(vlmApp, 0, 0))) {
          TV_MHFree(old);
          return 0;
        }
        calculate_ltable(window->currentpage, article, container);
        const bool overset = wasOverset || (container == last && (article->flags & kOverset));
        const bool drawn = redrawContainer(window, article, container, select, old, oldCount, overset);
        TV_MHFree(old);
        if (!drawn) return 0;
      }
    }
    if (container == noted) break;
  }
  return 1;
}

// ------------------------------------------------------------ the rest

uintptr_t autoColumn(ArticleSelect *select, const TagItem *tags) {
  Article *article = articleOf(select);
  if (!article) return 0;
  auto *capture = tagValue<UndoCapture *>(tags, TSETAG_Capture);
  // A frame that takes no text would have pages added for ever.
  uint32_t lastEnd = UINT32_MAX;
  for (;;) {
    // Each round composes again after room was added and then looks at whether text is still left
    // over.
    composeTo(article, nullptr);
    Container *last = lastContainer(article);
    if (last) linesStale(last);
    if (!(article->flags & kOverset)) return 1;
    settleOffsets(article, last);
    const uint32_t reached = last ? last->textend : 0;
    // Room was added but the text reached no further, so more would not help either. If the ends
    // reached are 500, 900 and 900 again, the third round gives up. The starting value lets the
    // first round through.
    if (reached == lastEnd) return 0;
    lastEnd = reached;
    // The last frame gets the first chance to make room by itself. Only if it does not handle the
    // event does autocolumn add to the article, and when that fails too the answer is 0.
    if (last && last->frame && gd->autocolumnslike &&
        VLM_ObjectEvent(last->frame, OBJEVENT_AUTOTEXTFRAME, OBJTAG_Capture, capture, TAG_END))
      continue;
    if (!autocolumn(article, capture)) return 0;
  }
}

uintptr_t objectHandle(ArticleSelect *select, const TagItem *tags) {
  Article *article = articleOf(select);
  if (!article) return 0;
  const auto offset = tagValue<uint32_t>(tags, TSETAG_Offset, select->common.start);
  Container *found = nullptr;
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    found = container;
    settleOffsets(article, container);
    // An offset on a boundary belongs to the earlier container here, unlike in holderOf: with
    // containers 0 to 10 and 10 to 25, offset 10 gives the first one's frame. Nothing is composed,
    // and an offset past all ends gives the last container's frame.
    if (container->textend >= offset) break;
  }
  return reinterpret_cast<uintptr_t>(found ? found->frame : nullptr);
}

// The range takes the offsets as they are now and does not follow later changes of the selection.
// Style tags and variables stay null when the article has no document.
uintptr_t makeRange(ArticleSelect *select) {
  Article *article = articleOf(select);
  auto *range = static_cast<TextRange *>(TV_CreateNode(vlmApp, sizeof(TextRange), TAG_END));
  if (!range) return 0;
  LayoutElement *element = VLM_ParentLE(article);
  Document *document = VLM_ParentDOC(article);
  range->nodetype = NODETYPE_TEXTRANGE;
  range->element = element;
  range->kind = TEXTKIND_ARTICLE;
  range->text = select->common.text;
  range->start = select->common.start;
  range->end = select->common.end;
  range->styletags = document ? document->le.styletags : nullptr;
  range->variables = document ? document->le.variables : nullptr;
  range->owner = article;
  return reinterpret_cast<uintptr_t>(range);
}

}  // namespace

// Draws on the window's output in one tile placed at the frame's page,
// strip after strip, inside the frame's rotation.
void talvenor::vlm::drawInObjectTile(DWindow *window, Object *frame, const std::function<void(TVD_Output *)> &draw) {
  COORD x = 0, y = 0;
  // The window's current page is the reference for the offset; a window without one uses the page
  // the frame itself lies on.
  VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(frame), frame, &x, &y);
  TVD_Output *output = window->output;
  if (!TVD_BeginTileOutput(output, BRKTAG_Gathering, uintptr_t{1}, BRKTAG_Left,
                           coordOf(static_cast<uintptr_t>(int64_t{x} - window->visible.left)), BRKTAG_Top,
                           coordOf(static_cast<uintptr_t>(int64_t{y} - window->visible.top)), BRKTAG_ScaleX,
                           uintptr_t{window->zoom}, BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END))
    return;
  int16_t more = 0;
  // The drawing function is called once per strip and must draw the same each time. A strip that
  // fails to begin or end leaves the loop, but the tile is still closed after it.
  do {
    if (!TVD_BeginStripOutput(output)) break;
    if (TVD_BeginObjectOutput(output)) {
      TVD_RotateAbout(output, frame->angle1, frame->angle2, frame->centerx, frame->centery);
      draw(output);
      TVD_EndObjectOutput(output);
    }
    // Cleared before each strip's end, so that a value from the strip before cannot keep the loop
    // going.
    more = 0;
    if (!TVD_EndStripOutput(output, &more)) break;
  } while (more);
  TVD_EndTileOutput(output);
}

talvenor::vlm::HighlightPixel talvenor::vlm::highlightPixel(TVD_Output *output, COORD x, COORD y) {
  int32_t point[2] = {};
  TVD_ApplyTM2D(output, point, x, y);
  // Pixels are held in 16 bits. A far point is pinned to the limit, so 40000 becomes 32767; a
  // plain cast would wrap it to -25536 and throw the highlight to the opposite side.
  const auto clamp = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  return {clamp(point[0]), clamp(point[1])};
}

void talvenor::vlm::highlightBox(DWindow *window, TVD_Output *output, COORD left, COORD top, COORD right,
                                 COORD bottom) {
  // All four corners are mapped because the frame may be rotated, and then any of them can be the
  // outermost. What is filled is the upright box around them.
  const HighlightPixel corners[] = {highlightPixel(output, left, top), highlightPixel(output, right, top),
                                    highlightPixel(output, right, bottom), highlightPixel(output, left, bottom)};
  int16_t x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
  for (const HighlightPixel &c : corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  // The right and bottom edges are the next glyphs' first pixels.
  if (x1 > x0) --x1;
  // Boxes that share an edge must not overlap, as the complement pen would turn the shared pixels
  // back. Rows 10 to 20 fill 10 to 19, and a box without height keeps its single row.
  if (y1 > y0) --y1;
  TV_DrawFilledBoxXY(window->draw, x0, y0, x1, y1);
}

void talvenor::vlm::highlightCaret(DWindow *window, TVD_Output *output, COORD x, COORD top, COORD bottom) {
  // Both ends are mapped separately, so in a rotated frame the caret slants with the text.
  const HighlightPixel from = highlightPixel(output, x, top), to = highlightPixel(output, x, bottom);
  TV_DrawLine(window->draw, from.x, from.y, to.x, to.y);
}

uintptr_t talvenor::vlm::cleanupSelectionRange(const TagItem *tags) {
  auto *range = tagValue<TextRange *>(tags, TSETAG_Other);
  if (!range) return invalidParameter();
  // The cell is taken over only from a range of the cell kind; for other kinds the edit gets null
  // in its place.
  TextEdit edit{range->kind, range->element, range->text, range->owner,
                range->kind == TEXTKIND_CELL ? range->cell : nullptr};
  const TagItem cleanup[] = {{TEETAG_Capture, tagValue<uintptr_t>(tags, TSETAG_Capture)}, {TAG_END, 0}};
  return static_cast<uintptr_t>(cleanup_textcallback(&edit, cleanup));
}

uintptr_t talvenor::vlm::duplicateSelection(const void *select, size_t size, const TagItem *tags) {
  void *copy = TV_CreateNode(vlmApp, size, TAG_END);
  if (!copy) return 0;
  // The whole node is overwritten, links included, so the copy must come before it is added to a
  // list. The size has to be that of the complete selection of its kind. Pointers such as the
  // owner are shared with the original, and without a list the new node is the caller's to keep.
  std::memcpy(copy, select, size);
  if (auto *list = tagValue<List *>(tags, TSETAG_Other)) TV_AddNodeTail(list, copy);
  return reinterpret_cast<uintptr_t>(copy);
}

uintptr_t talvenor::vlm::sameSelection(const TextSelect *select, const TagItem *tags) {
  const auto *other = tagValue<const TextSelect *>(tags, TSETAG_Other);
  if (!other) return invalidParameter();
  // Offsets decide, not containers, lines or x, so two selections of the same text compare equal
  // even if only one of them has been placed.
  return select->kind == other->kind && select->start == other->start && select->end == other->end &&
         select->text == other->text;
}

// Without a page the frame's true parent page is used, and a container without a frame gives a
// null page.
void talvenor::vlm::articleView(ContainerView &view, Article *article, Container *container, void *page) {
  articleViewOn(view, article, container,
                page ? page : (container->frame ? VLM_TrueParentPG(container->frame) : nullptr));
}

void talvenor::vlm::articleViewOn(ContainerView &view, Article *article, Container *container, void *on) {
  view.kind = TEXTKIND_ARTICLE;
  view.shiftlines = 1;
  view.element = VLM_ParentLE(on);
  view.page = on;
  view.owner = container->frame;
  view.text = article->text;
  // Settled before the start and end are read. The view holds plain copies of the container's
  // values, so it must be filled again once the container has been composed anew.
  settleOffsets(article, container);
  view.start = container->textstart;
  view.end = container->textend;
  view.lines = container->lines;
  view.linecount = container->linecount;
  view.row = container->carryover[0];
  view.paragraphs = container->carryover[1];
  view.paragraphline = container->carryover[2];
  // The three slots are container, article and the container's position, the last being a number
  // stored as a pointer and not to be followed.
  view.ownerdata[0] = container;
  view.ownerdata[1] = article;
  view.ownerdata[2] = reinterpret_cast<void *>(static_cast<intptr_t>(container->position));
}

// The target must be a complete ArticleSelect, since it is cast without a check of its kind. An
// event not listed here answers 0, which is also what several handlers answer on failure.
uintptr_t textselectevent_article(void *target, uint32_t event, const TagItem *tags) {
  auto *select = static_cast<ArticleSelect *>(target);
  Article *article = articleOf(select);
  switch (event) {
    case TSE_BUILDTEXTEDIT: return reinterpret_cast<uintptr_t>(article ? createtextedit_ARTICLE(article) : nullptr);
    case TSE_CHANGED: return static_cast<uintptr_t>(VLM_ArticleChanged(article));
    case TSE_GETOBJECTHANDLE: return objectHandle(select, tags);
    case TSE_AUTOCOLUMN: return autoColumn(select, tags);
    case TSE_MAKERANGE: return makeRange(select);
    case TSE_CLEANUPRANGE: return cleanupSelectionRange(tags);
    case TSE_DRAWHILIGHT: return drawHighlight(select, tags);
    case TSE_REFRESH: return refresh(select, tags);
    // The size is that of the whole article selection, so the places of its ends are copied along
    // with the part common to all kinds.
    case TSE_DUPLICATE: return duplicateSelection(select, sizeof *select, tags);
    case TSE_INSELECTION: return inSelection(select, tags);
    case TSE_EXTENDPOINT: return extendPoint(select, tags);
    case TSE_UPDATEPOSITION: return updatePosition(select, tags);
    case TSE_SELECTPOINT: return selectPoint(select, tags);
    case TSE_SETPOSITION: return setPosition(select, tags);
    case TSE_GETPOSITION: return getPosition(select, tags);
    case TSE_INOVERFLOW: return inOverflow(select, tags);
    case TSE_COPYPOINT: return copyPoint(select, tags);
    case TSE_DAMAGE: return damage(select, tags);
    case TSE_COMPARE: return sameSelection(&select->common, tags);
    default: return 0;
  }
}
