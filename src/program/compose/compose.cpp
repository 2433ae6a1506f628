// Composition: the driver that brings an article's containers up to date,
// their free areas with run-around, the composition contexts, the line
// composer and the glyph composer.
#include "compose/compose.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {
// Where a pre-scan stands: past a paragraph's first attribute after its
// first character, at a paragraph start, or past that first character.
enum PreScanState { kAttributeSeen, kParagraphStart, kCharacterSeen };

}  // namespace

namespace {

int32_t composeContainer(void *page, Article *article, Container *container);

// A place where composition can take a container up again: the start of a
// paragraph's first row, the entry composed from there, and what the
// composer held there.
struct RestartPoint {
  int32_t index;
  uint32_t start;  // from the container's start
  COORD linetop;
  uint16_t column, columnlines, row, paragraphs, restartnumbering;
  size_t state, size;  // the kept attributes, in RestartTable::bytes
};

// The places of a container's last composition, good while its line table
// and page are those that composition made.
struct RestartTable {
  void *page = nullptr;
  MHandle lines = nullptr;
  int32_t linecount = -1;
  uint64_t forgotten = 0;  // of the article's walk states: tags, defaults and rewrites
  std::vector<RestartPoint> points;
  std::vector<uint8_t> bytes;
};

// Places closer than this many entries are not kept: composing a few lines
// again costs less than keeping the state of each.
constexpr int32_t kRestartSpacing = 4;

// The entries a line table has room for beyond those kept when a
// composition starts.
constexpr size_t kLinesAhead = 64;

RestartTable *restartsOf(const Container *container) { return static_cast<RestartTable *>(container->restarts); }

int32_t composeLines(FormatStruct *format, const RestartPoint *from, RestartTable *table);

}  // namespace

namespace {

// Free areas are shapes of the 266-dpi composition output.
constexpr int32_t kShapeDPI = 266;
constexpr COORD kCoordPerInch = 1828800;
// Paragraph rules reach 2 points past the offset they are drawn at.
constexpr COORD kRuleReach = 50800;
constexpr uint32_t kFarSide = 0x7FFFFFFF;

// Wrap modes and wrap shapes of the objects in front of a frame.
constexpr uint32_t kWrapLeft = 1, kWrapRight = 2, kWrapJump = 3, kWrapAround = 4, kWrapInside = 5;
constexpr uint32_t kWrapBoundingBox = 0x10, kWrapFence = 0x20;

// Tags of the text-structure events.
constexpr uint32_t kTagFormat = 0x80000002u, kTagGrid = 0x80000004u, kTagLeftIndent = 0x80000005u,
                   kTagRightIndent = 0x80000006u, kTagColumn = 0x80000003u, kTagFlag = 0x80000002u;

// Bit 0 of an article's flags: its text does not fit its frames.
constexpr uint32_t kArticleOverset = 0x1;

int64_t wide(COORD value) { return value; }

COORD toCoord(int32_t pixels) { return mulDivCOORD(pixels, kCoordPerInch, kShapeDPI); }

// ------------------------------------------------------- break character sets

constexpr uint32_t kOpening[] = {0x0022, 0x0027, 0x0028, 0x005B, 0x007B, 0x00A3, 0x00A5, 0x2018, 0x201C,
                                 0x2035, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x301D,
                                 0xFE35, 0xFE37, 0xFE39, 0xFE3B, 0xFE3D, 0xFE3F, 0xFE41, 0xFE43, 0xFE59,
                                 0xFE5B, 0xFE5D, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5};
constexpr uint32_t kClosing[] = {
    0x0021, 0x0022, 0x0027, 0x0029, 0x002C, 0x002D, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00B7,
    0x02C7, 0x02C9, 0x2015, 0x2016, 0x2019, 0x201D, 0x2022, 0x2032, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D,
    0x300F, 0x3011, 0x3015, 0x3017, 0x301E, 0xFE30, 0xFE31, 0xFE33, 0xFE34, 0xFE36, 0xFE38, 0xFE3A, 0xFE3C, 0xFE3E,
    0xFE40, 0xFE42, 0xFE44, 0xFE4F, 0xFE50, 0xFE52, 0xFE54, 0xFE55, 0xFE56, 0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01,
    0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF5C, 0xFF5D, 0xFF5E, 0xFF64, 0xFFE0};
struct Range {
  uint32_t first, last;
};
constexpr Range kIdeographic[] = {{0x2E80, 0x2FFF}, {0x3040, 0x309F}, {0x30A0, 0x30FF},   {0x3400, 0x4DB5},
                                  {0x4E00, 0x9FBB}, {0xA000, 0xA48F}, {0xA490, 0xA4CF},   {0xF900, 0xFAD9},
                                  {0xFE62, 0xFE66}, {0xFF10, 0xFF19}, {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1D}};

template <size_t N>
bool among(const uint32_t (&set)[N], uint32_t c) {
  return std::binary_search(set, set + N, c);
}
bool opening(uint32_t c) { return among(kOpening, c); }
bool closing(uint32_t c) { return among(kClosing, c); }
bool breakAfterHyphen(uint32_t c) { return c == 0x002D || c == 0x2010 || c == 0x2014; }
// Asked for every glyph composed: most lie below the first range.
bool ideographic(uint32_t c) {
  static_assert(std::is_sorted(std::begin(kIdeographic), std::end(kIdeographic),
                               [](const Range &a, const Range &b) { return a.first < b.first; }),
                "the ranges in their order");
  if (c < kIdeographic[0].first) return false;
  return std::any_of(std::begin(kIdeographic), std::end(kIdeographic),
                     [c](const Range &r) { return c >= r.first && c <= r.last; });
}
bool breakSpace(uint32_t c) { return c == 0x0020 || c == 0x3000; }

// ------------------------------------------------------------ containers

Container *firstContainer(Article *article) {
  return article ? static_cast<Container *>(TV_FirstNode(article->containers)) : nullptr;
}
Container *nextContainer(Container *container) { return static_cast<Container *>(TV_NextNode(container)); }

bool overlaps(const CBBox &a, const CBBox &b) {
  return a.left < b.right && a.top < b.bottom && a.right > b.left && a.bottom > b.top;
}

// The column-settings entry of a kind, or NULL.
void *settingsEntry(Container *container, uintptr_t kind) {
  return container->settings ? TV_FindNodeUserData(container->settings, kind, nullptr) : nullptr;
}

// The run-around area of an object in front of the frame, taken out of (or
// intersected with) the free area.
void wrapAround(TVD_Output *output, TVD_Shape *free, Object *object) {
  const uint32_t mode = object->flags & OBFLAG_WRAPMODE;
  const uint32_t shapeKind = object->flags & OBFLAG_WRAPSHAPE;
  const int32_t dx = TV_RatioCOORD(kShapeDPI, object->standoffx, kCoordPerInch);
  const int32_t dy = TV_RatioCOORD(kShapeDPI, object->standoffy, kCoordPerInch);
  TVD_Newpath(output);
  if (shapeKind == kWrapBoundingBox) {
    const CBBox &b = object->displaybox;
    TVD_Moveto(output, b.left, b.top);
    TVD_Lineto(output, b.right, b.top);
    TVD_Lineto(output, b.right, b.bottom);
    TVD_Lineto(output, b.left, b.bottom);
    TVD_Closepath(output);
  } else if (shapeKind != kWrapFence) {
    VLM_ObjectEvent(object, OBJEVENT_FILLPATH, OBJTAG_Output, output, TAG_END);
  }
  const void *path = reinterpret_cast<const void *>(TVD_GetOutputAttrTag(output, OUTATTR_PathData));
  const auto count = static_cast<int32_t>(TVD_GetOutputAttrTag(output, OUTATTR_PathCount));
  TVD_Shape *shape = TVD_CreateShapeFromPath(vlmApp, path, count, nullptr);
  if (!shape) return;
  switch (mode) {
    case kWrapLeft:
      TVD_ExpandShape(shape, dx, dy, kFarSide, dy);
      TVD_NAndShapeShape(shape, free);
      break;
    case kWrapRight:
      TVD_ExpandShape(shape, kFarSide, dy, dx, dy);
      TVD_NAndShapeShape(shape, free);
      break;
    case kWrapJump:
      TVD_ExpandShape(shape, kFarSide, dy, kFarSide, dy);
      TVD_NAndShapeShape(shape, free);
      break;
    case kWrapAround:
      TVD_ExpandShape(shape, dx, dy, dx, dy);
      TVD_NAndShapeShape(shape, free);
      break;
    case kWrapInside: TVD_AndShapeShape(shape, free); break;
    default: break;
  }
  TVD_FreeShape(shape);
}

// How deep compositions are nested: only the outermost may walk the
// figure cache.
int compositionDepth = 0;
struct ComposingNow {
  ComposingNow() { ++compositionDepth; }
  ~ComposingNow() { --compositionDepth; }
  ComposingNow(const ComposingNow &) = delete;
  ComposingNow &operator=(const ComposingNow &) = delete;
};

void releaseQTable(Container *container) {
  TVD_FreeShape(container->shape);
  container->shape = nullptr;
  TV_MHFree(container->spans);
  container->spans = nullptr;
  container->spancount = 0;
}

}  // namespace

// ------------------------------------------------------------------ driver

int32_t VLM_FormatTextContainer(void *page, Article *article, Container *last) {
  if (!compositionDepth) refreshFigureCache(VLM_ParentDOC(article));
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    if (!composeNext(page, article, container)) return 0;
    if (container == last) break;
  }
  return 1;
}

int32_t talvenor::vlm::composeNext(void *page, Article *article, Container *container) {
  if (!(container->flags & (CONTAINER_SHAPE | CONTAINER_LINES))) return 1;
  // Figure-number fields read the figure cache, whose walk composes every
  // article: it runs before a composition, never inside one.
  if (!compositionDepth) refreshFigureCache(VLM_ParentDOC(article));
  const ComposingNow now;
  if (container->flags & CONTAINER_SHAPE) {
    if (!CalculateQTable(article->containers, container)) return 0;
    linesStale(container);
  }
  if (container->flags & CONTAINER_LINES) {
    void *on = page ? page : VLM_ParentPG(container->frame);
    if (!composeContainer(on, article, container)) return 0;
  }
  return 1;
}

int32_t CalculateQTable(void *, Container *container) {
  TVD_Output *output = gd->compositionoutput;
  Object *frame = container->frame;
  if (!output || !frame || !TVD_BeginTileOutputA(output, nullptr)) return 0;
  container->flags &= ~CONTAINER_SHAPE;
  container->editedfrom = 0;
  // Outlines land in the frame's own, unrotated space.
  TVD_RotateAbout(output, -frame->angle1, -frame->angle2, frame->centerx, frame->centery);
  TVD_Newpath(output);
  VLM_ObjectEvent(frame, OBJEVENT_FILLPATH, OBJTAG_Output, output, TAG_END);
  const void *path = reinterpret_cast<const void *>(TVD_GetOutputAttrTag(output, OUTATTR_PathData));
  const auto count = static_cast<int32_t>(TVD_GetOutputAttrTag(output, OUTATTR_PathCount));
  int32_t box[4] = {};
  TVD_GetOutputAttr(output, OUTATTR_PathBox, box, TAG_END);

  container->columnsused = container->columns;
  container->gutterused = container->gutter;
  container->widthsused = static_cast<ColumnWidths *>(settingsEntry(container, COLUMNSET_WIDTHS));
  container->marginsused = static_cast<ColumnMargins *>(settingsEntry(container, COLUMNSET_MARGINS));
  std::copy(box, box + 4, container->pixelbox);
  // The whole pixel value: a box beyond 16 bits of pixels is 123 in out.
  container->textbox = {toCoord(box[0]), toCoord(box[1]), toCoord(box[2]), toCoord(box[3])};

  releaseQTable(container);
  container->spantop = container->spanbottom = SPANBAND_NONE;
  container->spans = TV_MHAlloc(vlmApp, 4, 0);
  if (!container->spans) {
    TVD_EndTileOutput(output);
    return 0;
  }
  container->shape = TVD_CreateShapeFromPath(vlmApp, path, count, nullptr);
  if (!container->shape) {
    releaseQTable(container);
    TVD_EndTileOutput(output);
    return 0;
  }
  TVD_ExpandShape(container->shape, -1, 0, -1, 0);
  for (auto *object = static_cast<Object *>(TV_NextNode(frame)); object;
       object = static_cast<Object *>(TV_NextNode(object))) {
    if (!(object->flags & OBFLAG_WRAPMODE) || !overlaps(object->displaybox, frame->displaybox)) continue;
    wrapAround(output, container->shape, object);
  }
  TVD_EndTileOutput(output);
  return 1;
}

int32_t calculate_ltable(void *page, Article *article, Container *container) {
  return composeContainer(page, article, container);
}

namespace {

// The time of day as TV_GetTime packs it, converted from the calendar once
// a second: the conversion to local time costs more than composing a short
// container, and the stamps it makes have whole seconds.
uint32_t timeOfDay() {
  static time_t second = -1;
  static uint32_t packed = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != second) {
    second = now.tv_sec;
    packed = TV_GetTime();
  }
  return packed;
}

// The last kept place before the container's first edit, when only its
// text changed since the lines were made for this page.
const RestartPoint *restartFor(Article *article, const Container *container, void *page) {
  const RestartTable *table = restartsOf(container);
  if (!table || !(container->flags & CONTAINER_LINES) || container->editedfrom == 0 || table->page != page ||
      table->lines != container->lines || table->linecount != container->linecount)
    return nullptr;
  const TextCheckpoints *marks = textCheckpoints(article);
  if (!marks || marks->forgotten() != table->forgotten) return nullptr;
  // A place at the edit itself is not taken: the entry before it ends
  // there, and an insertion there has grown it.
  const auto after = std::lower_bound(table->points.begin(), table->points.end(), container->editedfrom,
                                      [](const RestartPoint &point, uint32_t offset) { return point.start < offset; });
  if (after == table->points.begin()) return nullptr;
  const RestartPoint &point = *(after - 1);
  return point.index <= container->linecount ? &point : nullptr;
}

#ifndef NDEBUG
bool sameBox(const CBBox &a, const CBBox &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool sameEntry(const LineEntry &a, const LineEntry &b) {
  return a.flags == b.flags && a.row == b.row && a.paragraphs == b.paragraphs && a.paragraphline == b.paragraphline &&
         a.column == b.column && a.wordextra == b.wordextra && a.glyphextra == b.glyphextra && a.start == b.start &&
         a.end == b.end && sameBox(a.linebox, b.linebox) && sameBox(a.extentbox, b.extentbox) && a.x == b.x &&
         a.baseline == b.baseline && a.width == b.width && a.available == b.available;
}

// Checking builds compose every container taken up at a kept place again
// from its start: the two must not differ in any entry or count.
void checkRestart(ContainerView view, const ContainerView &made, int32_t from) {
  view.lines = TV_MHAlloc(vlmApp, 0, 0);
  FormatStruct *format = view.lines ? VLM_CreateFormatStruct(&view) : nullptr;
  const bool composed = format && CalculateLTable(format);
  VLM_FreeFormatStruct(format);
  bool same = composed && view.linecount == made.linecount && view.end == made.end && view.row == made.row &&
              view.paragraphs == made.paragraphs && view.paragraphline == made.paragraphline;
  if (same) {
    const auto *whole = static_cast<const LineEntry *>(TV_MHLock(view.lines));
    const auto *taken = static_cast<const LineEntry *>(TV_MHLock(made.lines));
    for (int32_t i = 0; same && i < view.linecount; ++i) same = sameEntry(whole[i], taken[i]);
    TV_MHUnlock(made.lines);
    TV_MHUnlock(view.lines);
  }
  TV_MHFree(view.lines);
  if (composed && !same) {
    std::fprintf(stderr, "composition taken up at entry %d differs from composing the container anew\n", from);
    std::abort();
  }
}
#endif

int32_t composeContainer(void *page, Article *article, Container *container) {
  gd->formatstart = timeOfDay();
  ContainerView view{};
  articleViewOn(view, article, container, page);
  if (!container->restarts) container->restarts = new (std::nothrow) RestartTable;
  RestartTable *table = restartsOf(container);
  const RestartPoint *from = restartFor(article, container, view.page);
  const int32_t fromIndex = from ? from->index : 0;
#ifndef NDEBUG
  const ContainerView asked = view;
#endif
  if (table) table->linecount = -1;  // until this composition ends well
  FormatStruct *format = VLM_CreateFormatStruct(&view);
  if (!format) return 0;
  if (!composeLines(format, from, table)) {
    // The container stays marked: the next drawing tries again.
    VLM_FreeFormatStruct(format);
    return 0;
  }
  const bool overset = format->result & LINERESULT_OVERSET;
  VLM_FreeFormatStruct(format);
  if (table) {
    const TextCheckpoints *marks = textCheckpoints(article);
    table->page = view.page;
    table->lines = view.lines;
    table->linecount = marks ? view.linecount : -1;
    table->forgotten = marks ? marks->forgotten() : 0;
  }
#ifndef NDEBUG
  if (fromIndex) checkRestart(asked, view, fromIndex);
#endif
  container->textend = view.end;
  container->linecount = view.linecount;
  container->flags &= ~CONTAINER_LINES;
  container->editedfrom = 0;
  article->flags &= ~kArticleOverset;
  if (ArticleCaches *caches = article->caches) {
    ++caches->composed;
    caches->lines += static_cast<uint64_t>(std::max(view.linecount - fromIndex, 0));
  }
  if (ArticleCaches *caches = article->caches; caches && caches->grown) {
    // An offset before the container the last edit changed moved: it
    // goes; after it, the least offset there may be this one.
    if (container->position < caches->grown->position) {
      caches->grown = nullptr;
    } else {
      caches->floor = std::min(caches->floor, view.end);
      // This one's end, and the next one's start, lie past the one after
      // the changed one.
      if (container->position > caches->grown->position)
        caches->floorPastNext = std::min(caches->floorPastNext, view.end);
    }
  }
  if (Container *next = nextContainer(container)) {
    settleOffsets(article, next);
    // The next container is stale when it starts elsewhere or its counters
    // (rows, paragraphs, the line of its paragraph) go on from other values.
    if (next->textstart != container->textend || next->carryover[0] != view.row ||
        next->carryover[1] != view.paragraphs || next->carryover[2] != view.paragraphline)
      linesStale(next);
    next->textstart = container->textend;
    next->carryover[0] = view.row;
    next->carryover[1] = view.paragraphs;
    next->carryover[2] = view.paragraphline;
  } else if (overset) {
    article->flags |= kArticleOverset;
  }
  gd->formatend = timeOfDay();
  return 1;
}

}  // namespace

namespace {

// The containers marked stale since the last walk kept its composed lead,
// with the places they had then: a walk's lead holds while none of them
// is before it. A round that marked more than a few holds no lead.
struct StaleMarks {
  static constexpr size_t kRoom = 8;
  uint64_t round = 1;
  std::pair<const Container *, int32_t> marked[kRoom];
  size_t count = 0;
  bool overflowed = false;
};
StaleMarks staleMarks;

void noteStale(const Container *container) {
  StaleMarks &marks = staleMarks;
  for (size_t i = 0; i < marks.count; ++i)
    if (marks.marked[i].first == container && marks.marked[i].second == container->position) return;
  if (marks.count == StaleMarks::kRoom) {
    marks.overflowed = true;
    return;
  }
  marks.marked[marks.count++] = {container, container->position};
}

}  // namespace

void talvenor::vlm::linesEdited(Container *container, uint32_t offset) {
  const uint32_t at = offset > container->textstart ? offset - container->textstart : 0;
  container->editedfrom = container->flags & CONTAINER_LINES ? std::min(container->editedfrom, at) : at;
  container->flags |= CONTAINER_LINES;
  noteStale(container);
}

void talvenor::vlm::linesStale(Container *container) {
  container->flags |= CONTAINER_LINES;
  container->editedfrom = 0;
  noteStale(container);
}

void talvenor::vlm::containerStale(Container *container, uint16_t bits) {
  container->flags |= bits;
  noteStale(container);
}

// The marks name containers by pointer and place and are never read
// through: one gone since is met in no list.
size_t talvenor::vlm::composedLead(Article *article, const std::vector<Container *> &list) {
  const ArticleCaches *caches = article ? article->caches : nullptr;
  const StaleMarks &marks = staleMarks;
  if (!caches || caches->leadRound != marks.round || marks.overflowed) return 0;
  size_t lead = std::min(caches->composedLead, list.size());
  for (size_t i = 0; i < marks.count; ++i) {
    const auto [container, place] = marks.marked[i];
    // A container not where its place says, here or in another article:
    // where it stands is not known.
    if (place < 0 || static_cast<size_t>(place) >= list.size() || list[static_cast<size_t>(place)] != container)
      return 0;
    lead = std::min(lead, static_cast<size_t>(place));
  }
  // Lagging containers hold offsets still to move.
  if (caches->lagging) {
    const auto place = static_cast<size_t>(std::max(caches->laggingPosition, 0));
    if (place >= list.size() || list[place] != caches->lagging) return 0;
    lead = std::min(lead, place);
  }
  return lead;
}

void talvenor::vlm::keepComposedLead(Article *article, size_t lead) {
  StaleMarks &marks = staleMarks;
  ++marks.round;
  marks.count = 0;
  marks.overflowed = false;
  if (!article || !article->caches) return;
  article->caches->composedLead = lead;
  article->caches->leadRound = marks.round;
}

void talvenor::vlm::freeRestarts(Container *container) {
  delete restartsOf(container);
  container->restarts = nullptr;
}

// --------------------------------------------------------------- contexts

namespace {

// Frees a saved-attribute buffer unless another context of the struct
// holds it too.
void releaseShared(FormatStruct *format, FormatContext *owner, FormatAttributes *buffer) {
  if (!buffer) return;
  for (FormatContext *other : {&format->current, &format->breakat, &format->hyphen})
    if (other != owner && (other->savedparagraph == buffer || other->savedcharacter == buffer)) return;
  TV_MFree(buffer);
}

bool changed(const FormatAttributes &a) { return a.mixedBits[0] || a.mixedBits[1]; }

// The line state is the context's leading part, up to its available width.
constexpr size_t kLineState = offsetof(FormatContext, attributes);

}  // namespace

FormatStruct *VLM_CreateFormatStruct(ContainerView *view) {
  auto *format = static_cast<FormatStruct *>(TV_MAlloc(vlmApp, sizeof(FormatStruct)));
  if (!format) return nullptr;
  format->view = view;
  format->output = gd->measuringoutput;
  Document *document = view->element ? VLM_ParentDOC(view->element) : nullptr;
  // Fonts missing here are measured as the document substitutes them.
  TVD_SetOutputAttr(format->output, OUTATTR_FontSubstitution, document ? document->fontsubstitution : nullptr, TAG_END);
  TVD_BeginTileOutputA(format->output, nullptr);
  format->metricsstale = 1;
  format->current.linex = format->current.linetop = COORD_UNSET;
  VLM_DefaultFormatTextAttributes(&format->current.attributes);
  format->paragraphtop = COORD_UNSET;
  format->tabcharx = COORD_UNSET;
  return format;
}

void VLM_FreeFormatStruct(FormatStruct *format) {
  if (!format) return;
  FormatAttributes *freed[6] = {};
  size_t count = 0;
  for (FormatContext *context : {&format->current, &format->breakat, &format->hyphen})
    for (FormatAttributes *buffer : {context->savedparagraph, context->savedcharacter}) {
      if (!buffer || std::find(freed, freed + count, buffer) != freed + count) continue;
      freed[count++] = buffer;
      TV_MFree(buffer);
    }
  TVD_EndTileOutput(format->output);
  TV_MFree(format);
}

void CopyFDContext(FormatStruct *format, FormatContext *destination, FormatContext *source) {
  if (destination == source) return;
  if (!changed(source->attributes) && !changed(destination->attributes)) {
    std::memcpy(static_cast<void *>(destination), source, kLineState);
    return;
  }
  releaseShared(format, destination, destination->savedparagraph);
  if (destination->savedcharacter != destination->savedparagraph)
    releaseShared(format, destination, destination->savedcharacter);
  source->attributes.mixedBits[0] = source->attributes.mixedBits[1] = 0;
  *destination = *source;
}

namespace {

void releasePositionBuffers(PositionStruct *position, PositionContext *owner) {
  const PositionContext *other = owner == &position->current ? &position->saved : &position->current;
  const auto heldElsewhere = [other](const TextAttributes *buffer) {
    return buffer == other->savedparagraph || buffer == other->savedcharacter;
  };
  if (owner->savedparagraph && !heldElsewhere(owner->savedparagraph)) TV_MFree(owner->savedparagraph);
  if (owner->savedcharacter && owner->savedcharacter != owner->savedparagraph && !heldElsewhere(owner->savedcharacter))
    TV_MFree(owner->savedcharacter);
  owner->savedparagraph = owner->savedcharacter = nullptr;
}

}  // namespace

PositionStruct *VLM_CreatePositionStruct(TVD_Output *output, ContainerView *view) {
  auto *position = static_cast<PositionStruct *>(TV_MAlloc(vlmApp, sizeof(PositionStruct)));
  if (!position) return nullptr;
  position->output = output;
  position->view = view;
  Document *document = view && view->element ? VLM_ParentDOC(view->element) : nullptr;
  TVD_SetOutputAttr(output, OUTATTR_FontSubstitution, document ? document->fontsubstitution : nullptr, TAG_END);
  VLM_DefaultTextAttributes(&position->current.attributes);
  resetPaintTargets(position);
  position->lineindex = -1;
  position->metricsstale = 1;
  return position;
}

void VLM_FreePositionStruct(PositionStruct *position) {
  if (!position) return;
  releasePositionBuffers(position, &position->current);
  releasePositionBuffers(position, &position->saved);
  TV_MFree(position);
}

void CopyPDContext(PositionStruct *position, PositionContext *destination, const PositionContext *source) {
  if (destination == source) return;
  const PositionContext *other = destination == &position->current ? &position->saved : &position->current;
  for (TextAttributes *buffer : {destination->savedparagraph, destination->savedcharacter})
    if (buffer && buffer != other->savedparagraph && buffer != other->savedcharacter &&
        buffer != source->savedparagraph && buffer != source->savedcharacter)
      TV_MFree(buffer);
  *destination = *source;
}

// ------------------------------------------------------------ line table

namespace {

LineEntry *lockEntries(MHandle lines) { return static_cast<LineEntry *>(TV_MHLock(lines)); }

uint32_t offsetOf(const FormatStruct *format, const uint8_t *position) {
  return static_cast<uint32_t>(position - format->itembase);
}

// The attributes in force where the container starts, and those of the
// first character of the paragraph it starts in, scanned from `from`.
PreScanState preScan(FormatStruct *format, const uint8_t *from, const uint8_t *to, PreScanState state) {
  const uint8_t *cursor = from;
  auto left = static_cast<int32_t>(to - from);
  TextItem item;
  while (nextTextItem(cursor, left, item)) {
    if (item.character) {
      if (state == kParagraphStart) state = kCharacterSeen;
    } else if (item.flags & 0xF) {
      if (item.code == TEXT_NEWPARA || item.code == TEXT_EOC || item.code == TEXT_EOP) state = kParagraphStart;
    } else {
      if (state == kCharacterSeen) {
        format->paragraph = format->current.attributes;
        state = kAttributeSeen;
      }
      formatCommand(format, item);
    }
  }
  return state;
}

// Grows the extent box by the paragraph's rules above and below.
void extendForRules(const FormatAttributes &p, LineEntry &entry) {
  const COORD top = entry.linebox.top, bottom = entry.linebox.bottom, height = bottom - top;
  if ((entry.flags & LINE_PARAGRAPHSTART) && p.ruleAboveMode) {
    if (p.ruleAboveMode == 3)
      entry.extentbox.top =
          std::min(entry.extentbox.top, saturateAboveMarks(wide(top) - p.ruleAboveOffset - kRuleReach));
    else if (p.ruleAboveMode == 2)
      entry.extentbox.top = std::min(entry.extentbox.top,
                                     static_cast<COORD>(top - wide(height) * p.ruleAboveOffset / 10000 - kRuleReach));
  }
  if ((entry.flags & LINE_HARDEND) && p.ruleBelowMode) {
    if (p.ruleBelowMode == 3)
      entry.extentbox.bottom =
          std::max(entry.extentbox.bottom, saturateAboveMarks(wide(bottom) + p.ruleBelowOffset + kRuleReach));
    else if (p.ruleBelowMode == 2)
      entry.extentbox.bottom = std::max(
          entry.extentbox.bottom, static_cast<COORD>(bottom + wide(height) * p.ruleBelowOffset / 10000 + kRuleReach));
  }
}

// Stores the entry being built as the next of the table, with a zeroed
// entry after it; false when the table cannot grow. `room` counts the
// entries the table has room for: it grows by half again, so that a
// container of many lines is not copied over once a line.
bool storeEntry(FormatStruct *format, size_t &room) {
  ContainerView *view = format->view;
  const auto needed = static_cast<size_t>(format->entrycount) + 2;
  if (needed > room) {
    const size_t grown = std::max(needed, room + room / 2);
    if (!TV_MHRealloc(view->lines, sizeof(LineEntry) * grown)) return false;
    room = grown;
  }
  LineEntry entry = format->entry;
  entry.start -= view->start;
  entry.end -= view->start;
  entry.column = format->current.column;
  extendForRules(format->paragraph, entry);
  LineEntry *entries = lockEntries(view->lines);
  const bool newRow = format->entrycount == 0 || entries[format->entrycount - 1].linebox.top != entry.linebox.top;
  entries[format->entrycount] = entry;
  TV_MHUnlock(view->lines);
  if (format->result & LINERESULT_PARAGRAPHEND) {
    ++format->paragraphs;
    format->paragraphline = 0;
    format->paragraphstart = 1;
  } else {
    ++format->paragraphline;
  }
  if (newRow && format->dropcaplines) --format->dropcaplines;
  ++format->entrycount;
  ++format->columnlines;
  return true;
}

}  // namespace

namespace {

// The pre-scan kept where a container starts: its state, the attributes
// in force, those of the paragraph's first character and the buffers the
// paragraph and character tags saved, each as it differs from the
// defaults.
enum SavedBuffers : uint8_t { kSavedParagraph = 1, kSavedCharacter = 2, kSameBuffer = 4 };

TextCheckpoints::State keptScan(const FormatStruct *format, PreScanState state) {
  FormatAttributes defaults;
  VLM_DefaultFormatTextAttributes(&defaults);
  const FormatContext &c = format->current;
  TextCheckpoints::State out;
  out.push_back(static_cast<uint8_t>(state));
  uint8_t saved = (c.savedparagraph ? kSavedParagraph : 0) | (c.savedcharacter ? kSavedCharacter : 0);
  if (c.savedcharacter && c.savedcharacter == c.savedparagraph) saved |= kSameBuffer;
  out.push_back(saved);
  appendDifference(out, &c.attributes, &defaults, sizeof defaults);
  appendDifference(out, &format->paragraph, &defaults, sizeof defaults);
  if (c.savedparagraph) appendDifference(out, c.savedparagraph, &defaults, sizeof defaults);
  if (c.savedcharacter && !(saved & kSameBuffer)) appendDifference(out, c.savedcharacter, &defaults, sizeof defaults);
  return out;
}

FormatAttributes *readBuffer(const uint8_t *&cursor, const uint8_t *end, const FormatAttributes &defaults) {
  auto *buffer = static_cast<FormatAttributes *>(TV_MAlloc(vlmApp, sizeof(FormatAttributes)));
  if (buffer && readDifference(cursor, end, buffer, &defaults, sizeof defaults)) return buffer;
  TV_MFree(buffer);
  return nullptr;
}

// Takes up a kept pre-scan into the fresh struct; false, the struct as it
// was, when the state cannot be read back.
bool resumeScan(FormatStruct *format, const TextCheckpoints::State &kept, PreScanState &state) {
  if (kept.size() < 2) return false;
  FormatAttributes defaults;
  VLM_DefaultFormatTextAttributes(&defaults);
  const uint8_t *cursor = kept.data() + 2, *end = kept.data() + kept.size();
  const uint8_t saved = kept[1];
  FormatAttributes current, paragraph;
  if (!readDifference(cursor, end, &current, &defaults, sizeof defaults) ||
      !readDifference(cursor, end, &paragraph, &defaults, sizeof defaults))
    return false;
  FormatAttributes *savedParagraph = nullptr, *savedCharacter = nullptr;
  bool ok = true;
  if (saved & kSavedParagraph) ok = (savedParagraph = readBuffer(cursor, end, defaults)) != nullptr;
  if (ok && (saved & kSavedCharacter))
    ok = (savedCharacter = saved & kSameBuffer ? savedParagraph : readBuffer(cursor, end, defaults)) != nullptr;
  if (!ok) {
    TV_MFree(savedParagraph);
    return false;
  }
  FormatContext &c = format->current;
  c.attributes = current;
  c.savedparagraph = savedParagraph;
  c.savedcharacter = savedCharacter;
  format->paragraph = paragraph;
  state = static_cast<PreScanState>(kept[0]);
  return true;
}

// The pre-scan up to the container's start, taken up where one of an
// earlier container stopped; the state there is kept for the next.
PreScanState scanTo(FormatStruct *format, const uint8_t *items, uint32_t start) {
  ContainerView *view = format->view;
  TextCheckpoints *marks =
      view->kind == TEXTKIND_ARTICLE ? textCheckpoints(static_cast<Article *>(view->ownerdata[1])) : nullptr;
  uint32_t from = 0;
  PreScanState state = kParagraphStart;
  if (marks)
    if (const TextCheckpoints::State *kept = marks->nearest(TextCheckpoints::kPreScan, view->element, start, from))
      if (!resumeScan(format, *kept, state)) from = 0;
  state = preScan(format, items + from, items + start, state);
  if (marks && start > 0 && from != start)
    marks->keep(TextCheckpoints::kPreScan, view->element, start, keptScan(format, state));
  return state;
}

}  // namespace

namespace {

// A row that ended a paragraph leaves the composer in a state a few numbers
// and the attributes in force tell whole: no break held, no tab, indent mark
// or drop cap pending, the next line not placed.
bool restartable(const FormatStruct *format, uint16_t result, const RestartTable &table) {
  const FormatContext &c = format->current;
  if (!(result & LINERESULT_ENTRY) || (result & (LINERESULT_LAST | LINERESULT_BREAKSAVED)) ||
      !(format->entry.flags & LINE_HARDEND) || format->paragraphline != 0 || c.lineheight != 0 ||
      c.linex != COORD_UNSET || format->tabstate || format->indentmark || format->dropcaplines)
    return false;
  return table.points.empty() || format->entrycount - table.points.back().index >= kRestartSpacing;
}

void keepRestart(const FormatStruct *format, uint32_t start, RestartTable &table) {
  const FormatContext &c = format->current;
  const TextCheckpoints::State state = keptScan(format, kParagraphStart);
  RestartPoint point{format->entrycount,  offsetOf(format, c.position) - start,
                     c.linetop,           c.column,
                     format->columnlines, format->row,
                     format->paragraphs,  format->restartnumbering,
                     table.bytes.size(),  state.size()};
  try {
    table.bytes.insert(table.bytes.end(), state.begin(), state.end());
    table.points.push_back(point);
  } catch (const std::bad_alloc &) {
    // Without the place, later edits compose from an earlier one.
    table.bytes.resize(point.state);
  }
}

// The composer brought to a kept place: the attributes it held there, its
// counters and where the row below the paragraph before starts. The places
// after it go.
bool resumeAt(FormatStruct *format, const RestartPoint &point, RestartTable &table) {
  if (point.state + point.size > table.bytes.size()) return false;
  const TextCheckpoints::State kept(table.bytes.begin() + static_cast<ptrdiff_t>(point.state),
                                    table.bytes.begin() + static_cast<ptrdiff_t>(point.state + point.size));
  PreScanState state = kParagraphStart;
  if (!resumeScan(format, kept, state)) return false;
  const auto last = std::find_if(table.points.begin(), table.points.end(),
                                 [&point](const RestartPoint &each) { return each.index > point.index; });
  table.points.erase(last, table.points.end());
  table.bytes.resize(point.state + point.size);
  FormatContext &c = format->current;
  c.linetop = point.linetop;
  c.column = point.column;
  format->columnlines = point.columnlines;
  format->row = point.row;
  format->paragraphs = point.paragraphs;
  format->paragraphline = 0;
  format->restartnumbering = point.restartnumbering;
  format->entrycount = point.index;
  return true;
}

// Composes the view's lines from its start, or from a kept place of the
// table; with a table, the places of this composition are kept in it.
int32_t composeLines(FormatStruct *format, const RestartPoint *from, RestartTable *table) {
  ContainerView *view = format->view;
  TV_MHLock(view->text);
  const TextBytes text = textBytes(view->text);
  const uint8_t *items = text.items;
  const int32_t length = items ? text.length : 0;
  format->itembase = items;
  const uint32_t start = std::min<uint32_t>(view->start, static_cast<uint32_t>(length));
  uint32_t at = start;
  if (from && table && resumeAt(format, *from, *table)) {
    at = std::min<uint32_t>(start + from->start, static_cast<uint32_t>(length));
  } else {
    from = nullptr;
    if (table) {
      table->points.clear();
      table->bytes.clear();
    }
    const PreScanState state = scanTo(format, items, start);
    if (state != kAttributeSeen) format->paragraph = format->current.attributes;
    format->row = view->row;
    format->paragraphs = view->paragraphs;
    format->paragraphline = view->paragraphline;
    format->restartnumbering = 0;
    format->entrycount = 0;
    format->columnlines = 0;
  }
  format->current.position = items + at;
  format->current.left = length - static_cast<int32_t>(at);
  // A break context holds what was in force at its break: taken up, the
  // composer's own changes stay marked, as they were there.
  format->breakat.attributes = format->current.attributes;
  FormatAttributes &unmarked = from ? format->breakat.attributes : format->current.attributes;
  unmarked.mixedBits[0] = unmarked.mixedBits[1] = 0;
  size_t room = static_cast<size_t>(format->entrycount) + 1;
  if (!TV_MHRealloc(view->lines, sizeof(LineEntry) * room)) {
    TV_MHUnlock(view->text);
    return 0;
  }
  // Room for a frame's worth of lines at once, zeroed as the table grows:
  // each step of growth may move the table, and the allocator's search for
  // a block costs more than the lines' own composition of a short frame.
  if (TV_MHRealloc(view->lines, sizeof(LineEntry) * (room + kLinesAhead))) room += kLinesAhead;
  format->paragraphstart = format->paragraphline == 0;
  format->dropcaplines = 0;
  uint16_t result = 0;
  do {
    result = formatline(format);
    if ((result & LINERESULT_ENTRY) && !storeEntry(format, room)) {
      TV_MHUnlock(view->text);
      return 0;
    }
    if (result & LINERESULT_NEXTCOLUMN) {
      format->indentmark = 0;
      ++format->current.column;
      format->current.linex = format->current.linetop = COORD_UNSET;
      format->columnlines = 0;
    }
    if (table && restartable(format, result, *table)) keepRestart(format, start, *table);
  } while (!(result & LINERESULT_LAST));
  TV_MHUnlock(view->text);
  // The table ends with the one zeroed entry after the last, as it grew.
  const size_t used = static_cast<size_t>(format->entrycount) + 1;
  if (room > used) TV_MHRealloc(view->lines, sizeof(LineEntry) * used);
  view->linecount = format->entrycount;
  view->end = offsetOf(format, format->current.position);
  view->row = format->row;
  view->paragraphs = format->paragraphs;
  view->paragraphline = format->paragraphline;
  return 1;
}

}  // namespace

int32_t CalculateLTable(FormatStruct *format) { return composeLines(format, nullptr, nullptr); }

// ------------------------------------------------------------------- lines

namespace {

// Command flags: a bit of kPositionFlags takes a text position; a command
// with neither bit of kPlaceBound is an attribute.
constexpr uint32_t kPositionFlags = 0xC, kPlaceBound = 0x3;

uintptr_t word(COORD value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// The attribute snapshots a line starts with.
void snapshotAttributes(FormatStruct *format) {
  if (format->paragraphline == 0) format->paragraph = format->current.attributes;
  format->line = format->current.attributes;
  format->linestartpending = 0;
  format->placementneeded = 1;
}

// The left indent of the line being placed; a paragraph's first line below
// others of its column also gets the space above it.
COORD placeIndent(FormatStruct *format) {
  const FormatAttributes &p = format->paragraph;
  FormatContext &c = format->current;
  if (format->paragraphline != 0) {
    COORD indent = format->tabstate       ? 0
                   : format->dropcaplines ? format->dropcapwidth
                                          : saturateAboveMarks(p.leftIndent);
    return std::max(indent, format->indentmark);
  }
  const COORD indent = saturateAboveMarks(std::max<int64_t>(0, wide(p.firstLineIndent) + p.leftIndent));
  if (format->columnlines > 0) {
    if (format->paragraphtop == COORD_UNSET)
      format->paragraphtop = c.linetop;
    else
      c.linetop = format->paragraphtop;
    if (p.spaceBeforeMode == 1)
      c.linetop = saturateAboveMarks(wide(format->paragraphtop) + p.spaceBefore);
    else if (p.spaceBeforeMode == 2)
      c.linetop = saturateAboveMarks(c.linetop + wide(c.lineheight) * static_cast<int16_t>(p.spaceBefore) / 10000);
  }
  return indent;
}

COORD columnEdge(FormatStruct *format, uint32_t event) {
  const TagItem tags[] = {{kTagColumn, format->current.column}, {kTagFlag, 0}, {TAG_END, 0}};
  return static_cast<COORD>(VLM_TextStructEventA(format->view, event, tags));
}

// The tab stop after x: the attributes' own stops, else the default ones.
void nextTabStop(FormatStruct *format, COORD x) {
  const FormatAttributes &a = format->current.attributes;
  const COORD left = columnEdge(format, TSTR_GETHLEFTEDGE);
  const int32_t count = std::min<int32_t>(a.tabCount, TEXT_TABSTOPS);
  if (count && x < wide(left) + a.tabStops[count - 1].position) {
    for (int32_t i = 0; i < count; ++i)
      if (x < wide(left) + a.tabStops[i].position) {
        format->tabstate = static_cast<uint16_t>(std::max<int16_t>(a.tabStops[i].kind, 0));
        format->tabposition = saturateAboveMarks(wide(left) + a.tabStops[i].position);
        format->tabchar = a.tabStops[i].alignChar;
        return;
      }
  }
  format->tabstate = 1;
  format->tabchar = 0;
  const auto step = saturate(a.defaultTabStop);
  if (step <= 0) {
    format->tabposition = x;
    return;
  }
  const int64_t k = std::max<int64_t>(1, (wide(x) - left) / step + 1);
  format->tabposition = saturateAboveMarks(left + k * step);
}

// After a line that broke at a space or a hyphen, what begins the next is
// dropped: spaces and tabs; a line break or paragraph end is taken into
// this line.
void skipAfterBreak(FormatStruct *format) {
  FormatContext &c = format->current;
  TextItem item;
  for (;;) {
    const uint8_t *next = c.position;
    int32_t left = c.left;
    if (!nextTextItem(next, left, item)) return;
    bool last = false;
    if (item.character) {
      if (item.character != 0x20) return;
    } else if (item.code == TEXT_NEWLINE) {
      last = true;
    } else if (item.code == TEXT_NEWPARA) {
      format->result |= LINERESULT_PARAGRAPHEND;
      last = true;
    } else if (item.code != TEXT_TAB) {
      if (item.flags & kPlaceBound) return;
      formatCommand(format, item);
    }
    c.position = next;
    c.left = left;
    if (last) return;
  }
}

// Moves an aligned entry back inside its span.
COORD keepInSpan(COORD x, COORD spanx, COORD available, COORD width) {
  const int64_t end = wide(spanx) + available;
  return wide(x) + width > end ? saturateAboveMarks(end - width) : x;
}

void justify(FormatStruct *format, COORD &width) {
  FormatContext &c = format->current;
  LineEntry &e = format->entry;
  if (!format->view->shiftlines) {
    e.paragraphline = 3;
    e.wordextra = c.spaces;
    e.glyphextra = c.glyphs;
    return;
  }
  // Half the gap goes to the spaces, the rest between the glyphs.
  if (c.spaces) {
    e.wordextra = ((c.available - width) >> 1) / c.spaces;
    width += c.spaces * e.wordextra;
  }
  if (c.glyphs >= 2) {
    e.glyphextra = (c.available - width) / (c.glyphs - 1);
    width += (c.glyphs - 1) * e.glyphextra;
  }
}

COORD baselineOf(const FormatAttributes &line, COORD top, COORD height, COORD size) {
  const int64_t v = line.baselineLead;
  switch (line.baselineLeadMode) {
    case 1: return static_cast<COORD>(top + v);
    case 2: return static_cast<COORD>(top + wide(height) * v / 10000);
    case 3: return static_cast<COORD>(top + v + wide(size) * 28 / 32);
    case 4: return static_cast<COORD>(top + wide(height) * v / 10000 + wide(size) * 28 / 32);
    default: return 0;
  }
}

}  // namespace

int32_t GetNewlineH(FormatStruct *format, COORD height) {
  if (format->linestartpending) snapshotAttributes(format);
  FormatContext &c = format->current;
  c.largestsize = std::max(c.largestsize, height);
  COORD grid = 0;
  c.leading = leadingOf(format->line.leadingMode, format->line.leading, c.largestsize, &grid);
  c.lineheight = std::max(c.lineheight, c.leading);
  if (!format->line.maintainLeading) grid = 0;
  const COORD indent = placeIndent(format);
  const TagItem tags[] = {{kTagFormat, reinterpret_cast<uintptr_t>(format)},
                          {kTagGrid, word(grid)},
                          {kTagLeftIndent, word(indent)},
                          {kTagRightIndent, word(saturateAboveMarks(format->paragraph.rightIndent))},
                          {TAG_END, 0}};
  const auto width = static_cast<COORD>(VLM_TextStructEventA(format->view, TSTR_GETHHOLE, tags));
  if (width) {
    c.available = width;
    format->previous = 0;
    format->pairkern = 0;
    format->placementneeded = 0;
    return 1;
  }
  format->result = (format->result & LINERESULT_BREAKSAVED) | LINERESULT_OVERSET | LINERESULT_LAST;
  format->stop = 1;
  format->breakkind = BREAK_NONE;
  return 0;
}

int32_t GetNewline(FormatStruct *format) {
  return GetNewlineH(format, format->dropcapchars ? format->savedsize : format->current.attributes.typeSize);
}

uint16_t formatline(FormatStruct *format) {
  FormatContext &c = format->current;
  LineEntry &e = format->entry;
  e = LineEntry{};
  e.start = e.end = offsetOf(format, c.position);
  e.paragraphs = format->paragraphs;
  e.paragraphline = format->paragraphline;
  VLM_ClearCBBox(&e.linebox);
  // The line height stays: the entries of one row share it.
  c.inkright = c.penx = c.available = c.leading = c.largestsize = 0;
  c.spaces = c.glyphs = 0;
  format->dropcapchars = 0;
  format->paragraphtop = COORD_UNSET;
  format->previous = 0;
  format->pairkern = 0;
  format->linestartpending = 1;
  format->placementneeded = 1;
  format->breaksallowed = 1;
  format->tabcharx = COORD_UNSET;
  format->tabkind = 0;
  format->result = (format->result & LINERESULT_BREAKSAVED) | LINERESULT_ENTRY | LINERESULT_LAST;
  format->stop = 0;
  format->breakkind = BREAK_NONE;

  TextItem item;
  while (!format->stop && c.left > 0) {
    const uint8_t *next = c.position;
    int32_t left = c.left;
    if (!nextTextItem(next, left, item)) {
      c.left = 0;
      break;
    }
    if (item.character) {
      // The break before a glyph is where the glyph starts: the context
      // moves past it only once it was composed.
      FormatGlyph(format, &next, &left, item.character);
      c.position = next;
      c.left = left;
      continue;
    }
    c.position = next;
    c.left = left;
    if (item.flags & kPositionFlags) format->result &= ~LINERESULT_AFTERSPACE;
    formatCommand(format, item);
  }
  if (format->placementneeded) {
    GetNewline(format);
    format->result &= ~LINERESULT_BREAKSAVED;
  }
  if ((format->result & LINERESULT_BREAKSAVED) && format->stop) {
    CopyFDContext(format, &format->current, &format->breakat);
    format->result &= ~LINERESULT_BREAKSAVED;
  }
  if (format->breakkind == BREAK_SPACE && format->current.attributes.autoHyphenate == 1 && gd->languagemodules &&
      autohyphenate(format) && (format->result & LINERESULT_BREAKSAVED) && format->stop) {
    CopyFDContext(format, &format->current, &format->breakat);
    format->result &= ~LINERESULT_BREAKSAVED;
  }
  if (format->result & LINERESULT_ENTRY) {
    gotnewline(format);
    e.end = offsetOf(format, c.position);
  } else {
    const uint8_t *start = format->itembase + e.start;
    c.left += static_cast<int32_t>(c.position - start);
    c.position = start;
  }
  e.column = c.column;
  return format->result;
}

namespace {

// Where the line entry stands in its span: by the paragraph's alignment
// (justified, which may change its width, or left to the entry when lines
// are not shifted) or by the pending tab; the gap before a tab stop goes to
// the entry before it.
COORD placeEntry(FormatStruct *format, COORD &width) {
  FormatContext &c = format->current;
  LineEntry &e = format->entry;
  const FormatAttributes &line = format->line;
  const bool shift = format->view->shiftlines != 0;
  const COORD available = c.available, spanx = c.linex;
  COORD x = c.linex;
  const bool justified = line.alignment == 3 && ((format->result & LINERESULT_CONTINUES) ||
                                                 wide(available) - width < static_cast<int64_t>(line.lastLineFlush));
  const COORD tab = format->tabposition;
  switch (format->tabstate) {
    case 0:
      if (format->tabkind != 0) break;
      if (justified)
        justify(format, width);
      else if (!shift)
        e.paragraphline = line.alignment == 3 ? 0 : line.alignment;
      else if (line.alignment == 1)
        x += (available - width) >> 1;
      else if (line.alignment == 2)
        x += available - width;
      break;
    case 1:
      if (justified)
        justify(format, width);
      else if (!shift)
        e.paragraphline = 0;
      break;
    case 2:
      if (tab - x >= width / 2) x = keepInSpan(tab - width / 2, spanx, available, width);
      break;
    case 3:
      if (tab - x >= width) x = keepInSpan(tab - width, spanx, available, width);
      break;
    default:
      if (format->tabcharx == COORD_UNSET) {
        if (tab - x >= width) x = keepInSpan(tab - width, spanx, available, width);
      } else if (tab - x >= format->tabcharx) {
        x = keepInSpan(tab - format->tabcharx, spanx, available, width);
      }
      break;
  }
  if (!shift && format->tabstate >= 2) e.paragraphline = 0;
  if (format->tabstate >= 1 && format->tabstate <= 6 && format->entrycount > 0) {
    LineEntry *entries = lockEntries(format->view->lines);
    entries[format->entrycount - 1].linebox.right = x - 1;
    entries[format->entrycount - 1].extentbox.right = x - 1;
    TV_MHUnlock(format->view->lines);
  }
  return x;
}

// The row goes on after an entry that did not end it: the next entry
// starts past this one's span, at its tab stop or at the right-indent tab.
void continueRow(FormatStruct *format, COORD x, COORD width) {
  FormatContext &c = format->current;
  if (format->tabkind == 0) {
    c.linex = saturateAboveMarks(wide(x) + c.available);
    format->tabstate = 0;
  } else if (format->tabkind == 2) {
    c.linex = saturateAboveMarks(wide(x) + width);
    format->tabstate = 3;
    format->tabposition = columnEdge(format, TSTR_GETHRIGHTEDGE);
    format->tabchar = 0;
  } else {
    c.linex = saturateAboveMarks(wide(x) + width);
    nextTabStop(format, c.linex);
    if (format->tabstate == 1) c.linex = format->tabposition;
  }
  if (format->breakkind == BREAK_SPACE || format->breakkind == BREAK_HYPHEN)
    skipAfterBreak(format);
  else if (format->breakkind == BREAK_AUTOHYPHEN)
    format->entry.flags |= LINE_AUTOHYPHEN;
}

// The row ends: the next starts below it, after the paragraph's space when
// the paragraph ended too.
void endRow(FormatStruct *format, COORD height) {
  FormatContext &c = format->current;
  format->tabstate = 0;
  format->indentmark = 0;
  c.linex = COORD_UNSET;
  c.linetop = format->entry.linebox.bottom;
  if (format->result & LINERESULT_PARAGRAPHEND) {
    const FormatAttributes &p = format->paragraph;
    if (p.spaceAfterMode == 1)
      c.linetop = saturateAboveMarks(wide(c.linetop) + p.spaceAfter);
    else if (p.spaceAfterMode == 2)
      c.linetop = saturateAboveMarks(c.linetop + wide(height) * p.spaceAfter / 10000);
  }
  format->entry.flags |= LINE_HARDEND;
  c.lineheight = 0;
  ++format->row;
}

}  // namespace

void gotnewline(FormatStruct *format) {
  FormatContext &c = format->current;
  LineEntry &e = format->entry;
  e.row = format->row;
  const COORD top = c.linetop, height = c.lineheight;
  COORD width = c.inkright;
  const COORD x = placeEntry(format, width);
  e.x = x;
  e.baseline = baselineOf(format->line, top, height, c.largestsize);
  e.width = width;
  e.available = c.available;
  e.linebox = {x, top, saturateAboveMarks(wide(x) + width), saturateAboveMarks(wide(top) + height)};
  e.extentbox = e.linebox;
  if (format->result & LINERESULT_CONTINUES)
    continueRow(format, x, width);
  else
    endRow(format, height);
}

// ------------------------------------------------------------------ glyphs

namespace {

// The record the measuring output's attributes are written from: only its
// format part is read. One composition runs at a time.
TextAttributes metricsRecord;

// The output measures with the attributes in force.
void refreshMetrics(FormatStruct *format) {
  uint32_t length = 0;
  static_cast<FormatAttributes &>(metricsRecord) = format->current.attributes;
  if (uint8_t *string = VLM_BuildFormatTextAttr(&metricsRecord, &length)) {
    TVD_SetOutputAttr(format->output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
  }
  format->metricsstale = 0;
  format->placementneeded = 1;
}

void saveBreak(FormatStruct *format) {
  CopyFDContext(format, &format->breakat, &format->current);
  format->result |= LINERESULT_BREAKSAVED;
}

// A break after the glyph just composed: with a cursor the text goes on
// after it (and after what a ligature took).
void saveBreakAfter(FormatStruct *format, const uint8_t *const *cursor, const int32_t *left) {
  saveBreak(format);
  if (cursor) {
    format->breakat.position = *cursor;
    format->breakat.left = *left;
  }
  format->result |= LINERESULT_AFTERSPACE;
  format->breakkind = BREAK_HYPHEN;
}

// The type's horizontal size: the size scaled by the type width.
COORD horizontal(const FormatAttributes &a) { return scaled(a.typeSize, a.typeWidth); }

// A font name put in for a bullet, number or drop cap, marked changed.
void putFont(FormatStruct *format, const char *name) {
  FormatAttributes &a = format->current.attributes;
  TV_strncpy(a.fontName, name, sizeof a.fontName - 1);
  a.mixedBits[TEXTBIT_WORD(TABIT_FONT)] |= TEXTBIT_MASK(TABIT_FONT);
  format->metricsstale = 1;
}

void putSize(FormatStruct *format, COORD size) {
  FormatAttributes &a = format->current.attributes;
  a.typeSize = size;
  a.mixedBits[TEXTBIT_WORD(TABIT_SIZE)] |= TEXTBIT_MASK(TABIT_SIZE);
  format->metricsstale = 1;
}

// Composes generated characters (a bullet, a number) in their own font.
void composeInFont(FormatStruct *format, const char *font, const uint32_t *codes, size_t count) {
  char body[TEXT_NAMESIZE];
  TV_strncpy(body, format->current.attributes.fontName, sizeof body - 1);
  if (font[0]) putFont(format, font);
  for (size_t i = 0; i < count; ++i) FormatGlyph(format, nullptr, nullptr, codes[i]);
  if (font[0]) putFont(format, body);
}

}  // namespace

void formatglyph_linestart(FormatStruct *format, uint32_t character) {
  snapshotAttributes(format);
  const FormatAttributes &p = format->paragraph;
  bool decorated = false;
  if (format->paragraphstart) {
    format->paragraphstart = 0;
    if (p.bulletChar) {
      format->lefthang = 0;
      const uint32_t codes[] = {p.bulletChar, 0x20};
      composeInFont(format, p.bulletFont, codes, 2);
      format->entry.flags |= LINE_BULLET;
      decorated = true;
    }
    if (p.numbering) {
      if (format->restartnumbering) {
        format->paragraphs = format->entry.paragraphs = 0;
        format->restartnumbering = 0;
      }
      format->lefthang = 0;
      char digits[12];
      const int count = std::snprintf(digits, sizeof digits, "%d", format->paragraphs + 1);
      uint32_t codes[sizeof digits];
      for (int i = 0; i < count; ++i) codes[i] = static_cast<uint8_t>(digits[i]);
      codes[count] = 0x20;
      composeInFont(format, p.numberFont, codes, static_cast<size_t>(count) + 1);
      format->entry.flags |= LINE_NUMBER;
      decorated = true;
    }
    format->entry.flags |= LINE_PARAGRAPHSTART;
    if (p.dropCapChars) {
      FormatAttributes &a = format->current.attributes;
      format->dropcapchars = p.dropCapChars;
      const uint16_t lines = dropCapLines(p.dropCapLines);
      format->dropcaplines = lines;
      format->savedfont[0] = 0;
      if (p.dropCapFont[0]) {
        TV_strncpy(format->savedfont, a.fontName, sizeof format->savedfont - 1);
        putFont(format, p.dropCapFont);
      }
      format->savedsize = a.typeSize;
      const COORD leading = leadingOf(a.leadingMode, a.leading, a.typeSize);
      putSize(format, static_cast<COORD>(wide(leading) * dropcapsizearray[lines] / 100));
    }
    if (decorated) {
      format->lefthang = 0;
      return;
    }
  }
  const FormatAttributes &line = format->line;
  if (format->metricsstale) refreshMetrics(format);
  const COORD size = horizontal(format->current.attributes);
  int32_t overhang = 0;
  if (line.hangingPunctuation && TVD_IsLeftHangPunctuation(format->output, character))
    overhang = TVD_GetCharWidth(format->output, character);
  else if (line.opticalAlign)
    overhang = TVD_GetLeftOverhang(format->output, character);
  format->lefthang = static_cast<COORD>(wide(size) * overhang / 10000);
}

namespace {

// A break space is a break opportunity unless an opening mark stands before
// it or a closing one after; the result says whether the line now ends in
// spaces.
void noteSpace(FormatStruct *format, const uint8_t *const *cursor, const int32_t *left, uint32_t code) {
  FormatContext &c = format->current;
  if (!breakSpace(code)) {
    format->result &= ~LINERESULT_AFTERSPACE;
    return;
  }
  const bool opportunity =
      !opening(format->previous) && !(cursor && closing(formatglyph_getnextchar(format, *cursor, *left, code)));
  if (!opportunity) {
    format->result &= ~LINERESULT_AFTERSPACE;
    return;
  }
  if (format->breaksallowed) {
    if (!(format->result & LINERESULT_AFTERSPACE)) saveBreak(format);
    format->breakkind = BREAK_SPACE;
    format->result |= LINERESULT_AFTERSPACE;
  }
  ++c.spaces;
}

// The line ends at the glyph: the entry goes on in the next span.
void stopInEntry(FormatStruct *format) {
  format->result = (format->result & LINERESULT_BREAKSAVED) | LINERESULT_CONTINUES | LINERESULT_ENTRY;
  format->stop = 1;
}

// The pen over the glyph: its width at the size and width of its script,
// with tracking and pair kerning; the ink's right edge without a hanging
// mark, or with the optical overhang that may let the glyph into the
// margin.
void advancePen(FormatStruct *format, uint32_t code) {
  FormatContext &c = format->current;
  const FormatAttributes &a = c.attributes;
  COORD size = a.typeSize, across = horizontal(a);
  if (a.styleBits & TEXTSTYLE_SUPERSCRIPT) {
    size = scaled(size, a.superscriptSize);
    across = scaled(across, a.superscriptWidth);
  } else if (a.styleBits & TEXTSTYLE_SUBSCRIPT) {
    size = scaled(size, a.subscriptSize);
    across = scaled(across, a.subscriptWidth);
  }
  int32_t track = a.tracking;
  if (a.trackTable) track += trackAmount(format->output, size, a.trackTable, code);
  int32_t width = TVD_GetCharWidth(format->output, code);
  if (a.kernAuto == 1 && size >= static_cast<int64_t>(a.kernAboveSize) && format->pairkern)
    width += TVD_GetKernAmount(format->output, format->previous, code);
  c.inkright = static_cast<COORD>(c.penx + wide(across) * width / 10000);
  c.penx = static_cast<COORD>(c.penx + wide(across) * penAdvance(width, track) / 10000);

  const COORD body = horizontal(a);
  if (a.hangingPunctuation && TVD_IsRightHangPunctuation(format->output, code)) {
    c.inkright -= static_cast<COORD>(wide(body) * TVD_GetCharWidth(format->output, code) / 10000);
  } else if (a.opticalAlign) {
    if (const int16_t overhang = TVD_GetRightOverhang(format->output, code)) {
      const auto reach = static_cast<COORD>(wide(body) * overhang / 10000);
      if (c.inkright - reach > c.available) {
        c.available += reach;
        stopInEntry(format);
      }
    }
  }
}

// The longest ligature a glyph may begin: a drop cap's stays inside the
// drop cap.
int32_t ligatureReach(uint16_t dropcapleft) { return std::min(dropcapleft ? dropcapleft - 1 : 100, 10); }

// A drop cap counts its characters down; complete, the rest of its line
// goes on beside it in the text's own font and size.
void countDropCap(FormatStruct *format, int32_t extra) {
  if (extra + 1 < format->dropcapchars) {
    format->dropcapchars = static_cast<uint16_t>(format->dropcapchars - extra - 1);
    return;
  }
  FormatContext &c = format->current;
  format->dropcapchars = 0;
  if (format->savedfont[0]) putFont(format, format->savedfont);
  putSize(format, format->savedsize);
  format->dropcapwidth = c.inkright;
  format->stop = 1;
  format->result = LINERESULT_CONTINUES | LINERESULT_ENTRY;
  c.available = c.inkright;
}

}  // namespace

int32_t FormatGlyph(FormatStruct *format, const uint8_t **cursor, int32_t *left, uint32_t character) {
  FormatContext &c = format->current;
  if (format->linestartpending) formatglyph_linestart(format, character);
  if (format->metricsstale) refreshMetrics(format);
  if (format->placementneeded) {
    if (!GetNewlineH(format, format->dropcapchars ? format->savedsize : c.attributes.typeSize)) return 0;
    c.available += format->lefthang;
    c.linex -= format->lefthang;
  }
  // Until a real opportunity comes, the line may break before any glyph
  // but its first: a glyph wider than the line still moves the text on.
  if (format->breakkind == BREAK_NONE && format->breaksallowed && c.glyphs > 0) saveBreak(format);
  uint32_t code = changeCase(c.attributes, character, format->previous);
  int32_t extra = 0;
  // What formatglyph_getlig does, without its call: asked for every glyph.
  if (cursor)
    code = longestLigature(format->output, c.attributes, code, cursor, left, ligatureReach(format->dropcapchars),
                           &extra, &format->ligaturestarts);
  noteSpace(format, cursor, left, code);
  c.glyphs = static_cast<uint16_t>(c.glyphs + extra + 1);
  if (format->tabstate && code == format->tabchar) format->tabcharx = c.penx;
  advancePen(format, code);
  format->previous = code;
  format->pairkern = 1;

  if (c.inkright > c.available) {
    stopInEntry(format);
  } else if (!format->stop && format->breaksallowed) {
    bool breaksAfter = breakAfterHyphen(code);
    if (!breaksAfter && ideographic(code)) {
      const uint32_t next = cursor ? formatglyph_getnextchar(format, *cursor, *left, code) : 0;
      breaksAfter = !(cursor && (closing(next) || next == 0x2060));
    }
    if (breaksAfter) saveBreakAfter(format, cursor, left);
  }
  if (format->dropcapchars) countDropCap(format, extra);
  return extra;
}

uint32_t formatglyph_getlig(FormatStruct *format, const uint8_t **cursor, int32_t *left, uint16_t dropcapleft,
                            int32_t *extra, uint32_t character) {
  if (!cursor) return character;
  return longestLigature(format->output, format->current.attributes, character, cursor, left,
                         ligatureReach(dropcapleft), extra, &format->ligaturestarts);
}

uint32_t formatglyph_getnextchar(FormatStruct *format, const uint8_t *cursor, int32_t left, uint32_t previous) {
  TextItem item;
  while (nextTextItem(cursor, left, item)) {
    if (item.character) return changeCase(format->current.attributes, item.character, previous);
    if (item.flags & kPositionFlags) return 0;
  }
  return 0;
}

void format_object(FormatStruct *format, COORD width, COORD height) {
  FormatContext &c = format->current;
  if (format->linestartpending) {
    snapshotAttributes(format);
    if (format->paragraphstart) {
      format->paragraphstart = 0;
      format->dropcapchars = 0;
    }
    format->lefthang = 0;
  }
  if (!GetNewlineH(format, height)) return;
  c.available += format->lefthang;
  c.linex -= format->lefthang;
  c.penx += width;
  c.inkright = c.penx;
  if (c.inkright > c.available) {
    format->result = (format->result & LINERESULT_BREAKSAVED) | LINERESULT_CONTINUES | LINERESULT_ENTRY;
    format->stop = 1;
  }
}

void format_string(FormatStruct *format, const uint8_t *items, int32_t length) {
  if (!items || length <= 0 || !items[0]) return;
  format->breaksallowed = 0;
  const uint8_t *cursor = items;
  int32_t left = length;
  TextItem item;
  while (!format->stop && nextTextItem(cursor, left, item)) {
    if (item.character) {
      FormatGlyph(format, &cursor, &left, item.character);
      continue;
    }
    if (item.flags & kPositionFlags) format->result &= ~LINERESULT_AFTERSPACE;
    formatCommand(format, item);
  }
  format->breaksallowed = 1;
}

// --------------------------------------------------------------- helpers

namespace {

// The face behind the starts learnt: a walk that changes face starts
// again.
bool sameFace(const LigatureStarts &starts, const glyphdata &data) {
  return starts.glyphdata == &data && starts.fontdata == data.fontdata && starts.ligatures == data.ligatures &&
         starts.ligaturecount == data.fontdata->ligaturecount &&
         starts.synthetic == (data.synthetic & TVD_FONTSTYLE_SMALLCAPS) && starts.smallcapscase == data.smallcapscase;
}

// Whether the character begins a ligature in the output's current face:
// asked of the face when not yet learnt.
[[gnu::noinline]] bool askBeginsLigature(TVD_Output *output, uint32_t character, LigatureStarts *starts) {
  uint32_t glyph = 0;
  const glyphdata *data = output ? output->glyphdata : nullptr;
  if (!starts || !data || !data->fontdata || character >= TVD_WIDTHTABLE_SIZE)
    return TVD_GetLigatureArray(output, 1, &character, &glyph) != 0;
  if (!sameFace(*starts, *data)) {
    *starts = {};
    starts->glyphdata = data;
    starts->fontdata = data->fontdata;
    starts->ligatures = data->ligatures;
    starts->ligaturecount = data->fontdata->ligaturecount;
    starts->synthetic = data->synthetic & TVD_FONTSTYLE_SMALLCAPS;
    starts->smallcapscase = data->smallcapscase;
  }
  const uint64_t bit = uint64_t{1} << (character % 64);
  starts->asked[character / 64] |= bit;
  if (TVD_GetLigatureArray(output, 1, &character, &glyph)) starts->begins[character / 64] |= bit;
  return (starts->begins[character / 64] & bit) != 0;
}

// Asked once a glyph in each walk: what was learnt is answered inline.
inline bool beginsLigature(TVD_Output *output, uint32_t character, LigatureStarts *starts) {
  const glyphdata *data = output ? output->glyphdata : nullptr;
  if (starts && data && character < TVD_WIDTHTABLE_SIZE && sameFace(*starts, *data) &&
      (starts->asked[character / 64] >> (character % 64) & 1))
    return (starts->begins[character / 64] >> (character % 64) & 1) != 0;
  return askBeginsLigature(output, character, starts);
}

// The longest ligature the character begins, from the characters after the
// cursor.
[[gnu::noinline]] uint32_t formLigature(TVD_Output *output, const FormatAttributes &a, uint32_t character,
                                        const uint8_t **cursor, int32_t *left, int32_t longest, int32_t *extra) {
  uint32_t glyph = 0;
  uint32_t codes[10] = {character};
  longest = std::min<int32_t>(longest, 10);
  int32_t count = 1, best = 0;
  const uint8_t *scan = *cursor, *bestcursor = nullptr;
  int32_t scanleft = *left, bestleft = 0;
  uint32_t found = 0;
  while (count < longest) {
    uint32_t next = 0;
    const uint8_t *p = scan;
    int32_t l = scanleft;
    // A command or the end of the text ends the run.
    if (!TV_GetVNumL(&p, &l, &next) || !next) break;
    codes[count] = changeCase(a, next, codes[count - 1]);
    ++count;
    scan = p;
    scanleft = l;
    glyph = 0;
    const int32_t more = TVD_GetLigatureArray(output, count, codes, &glyph);
    if (glyph) {
      best = count;
      found = glyph;
      bestcursor = scan;
      bestleft = scanleft;
    }
    if (!more) break;
  }
  if (!best) return character;
  *cursor = bestcursor;
  *left = bestleft;
  *extra += best - 1;
  return found;
}

}  // namespace

uint32_t talvenor::vlm::longestLigature(TVD_Output *output, const FormatAttributes &a, uint32_t character,
                                        const uint8_t **cursor, int32_t *left, int32_t longest, int32_t *extra,
                                        LigatureStarts *starts) {
  if (a.ligatures != 1 || a.tracking < a.ligatureTrackMin || a.tracking > a.ligatureTrackMax || longest < 2)
    return character;
  // Most characters begin no ligature at all.
  if (!beginsLigature(output, character, starts)) return character;
  return formLigature(output, a, character, cursor, left, longest, extra);
}

const uint16_t talvenor::vlm::dropcapsizearray[10] = {0, 125, 250, 375, 500, 625, 750, 875, 1000, 1125};

COORD talvenor::vlm::leadingOf(uint8_t mode, int32_t value, COORD size, COORD *gridstep) {
  COORD leading = size;
  switch (mode) {
    case 1: leading = saturateAboveMarks(wide(size) + value); break;
    case 2: leading = value; break;
    case 3: leading = static_cast<COORD>(wide(size) * static_cast<uint16_t>(value) / 10000); break;
    case 4:
    case 5:
      if (value > 0) leading = static_cast<COORD>(std::max<int64_t>(1, (wide(size) + value - 1) / value) * value);
      break;
    default: break;
  }
  if (gridstep) *gridstep = (mode == 4 || mode == 5) && value > 0 ? value : leading;
  return leading;
}
