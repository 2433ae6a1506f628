// The article and text-frame commands: making objects text frames and back,
// their columns, gutters, custom widths and margins, linking frames into
// chains and breaking chains apart, and the commands and plug-in functions
// that name, describe and read articles.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// A COLUMNS value is checked against this before it is narrowed to the container's 16-bit count,
// so the limit must stay below 65536.
constexpr int32_t kMostColumns = 10000;
constexpr uint16_t kRecomputeBoth = CONTAINER_LINES | CONTAINER_SHAPE;
constexpr uint32_t kRefreshRouting = REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
constexpr uint32_t kArticleOverset = 0x1;
// The layout-element part of an ARTICLE word, as paths of chapters are kept.
constexpr size_t kLongestElementPath = 200;
// Attribute commands and style toggles: codes up to 199 without a
// structural bit.
constexpr uint32_t kLastAttributeCode = 199;
// An item with either bit set counts as structure, not as an attribute in force, and
// attributesBefore leaves it out whatever its code.
constexpr uint32_t kStructureBits = 0x3;

Container *firstContainer(const Article *article) {
  return static_cast<Container *>(TV_FirstNode(article->containers));
}
Container *nextContainer(Container *container) { return static_cast<Container *>(TV_NextNode(container)); }
// The tree parent of an article is the layout element that lists it. It can be NULL, which
// deleteArticle allows for.
LayoutElement *elementOf(const Article *article) { return static_cast<LayoutElement *>(article->node.parent); }

int32_t fail(uint32_t error, const char *text) { return SetError(vlmApp, error, 0, text); }

// A failed step taken back, then the error it failed with.
int32_t failStepWith(Document *document, UndoCapture *capture, uint32_t error, const char *text) {
  // The step is taken back first and the error set last, so the error left standing is the one the
  // caller chose, whatever the undoing did on its way.
  group::failStep(document, capture);
  return fail(error, text);
}

// The frame's article and container, asked only of text frames, so that
// a plain object sets no error.
Container *frameContainer(Object *object, Article **article = nullptr) {
  // The article pointer is left as it was when the object is NULL or a plain object, so callers
  // set theirs to nullptr before they ask.
  Container *container = nullptr;
  if (!object || !(object->flags & OBFLAG_TEXTFRAME) || !VLM_FindArticle2(object, article, &container)) return nullptr;
  return container;
}

uint8_t *textData(MHandle text) { return static_cast<uint8_t *>(text->data); }

// Writes just the length word at the start of the stream and does not resize the block; callers
// keep the two in step themselves.
void setTextLength(MHandle text, int32_t length) { std::memcpy(text->data, &length, sizeof length); }

// A text's whole stream, length word included.
std::vector<uint8_t> streamOf(MHandle text) {
  // The length word in the text itself is rewritten from textBytes before the copy, so the copied
  // header agrees with the bytes that follow it. A text of 5 bytes gives a vector of
  // TEXTSTREAM_HEADER + 5.
  const TextBytes bytes = textBytes(text);
  std::vector<uint8_t> stream(TEXTSTREAM_HEADER + bytes.length);
  setTextLength(text, bytes.length);
  std::memcpy(stream.data(), text->data, stream.size());
  return stream;
}

// The stream must carry its length word, since it replaces the block from the first byte. When the
// block cannot be resized nothing is copied, and textRewritten is not called.
bool setStream(Article *article, const std::vector<uint8_t> &stream) {
  if (!TV_MHRealloc(article->text, static_cast<uint32_t>(stream.size()))) return false;
  std::memcpy(article->text->data, stream.data(), stream.size());
  textRewritten(article);
  return true;
}

// Composition takes the container again from the start of its text.
void recompose(Container *container) {
  // The lines are marked stale even for a container without a frame; there is then just nothing to
  // redraw.
  linesStale(container);
  if (container->frame) VLM_DamageObject(container->frame);
}

}  // namespace

// ===================================================== column settings

namespace {

// An entry's kind is kept in the node's user data and not in the record, so this works for both
// record types without knowing their layout.
void *settingsEntry(const Container *container, uintptr_t kind) {
  for (void *entry = TV_FirstNode(container->settings); entry; entry = TV_NextNode(entry))
    if (TV_GetNodeAttr(entry, NODEATTR_UserData) == kind) return entry;
  return nullptr;
}

// Nodes do not carry their size here, so it is worked out from the kind. Widths for 3 columns take
// sizeof(ColumnWidths) plus 3 times sizeof(ColumnWidth), the same sum customEntry allocates by;
// change both together, or copySettings will copy too much or too little.
uint32_t entrySize(void *entry) {
  switch (TV_GetNodeAttr(entry, NODEATTR_UserData)) {
    case COLUMNSET_MARGINS: return sizeof(ColumnMargins);
    case COLUMNSET_WIDTHS:
      return sizeof(ColumnWidths) + static_cast<ColumnWidths *>(entry)->count * sizeof(ColumnWidth);
    default: return 0;
  }
}

// A copy of a settings list; NULL for none, and false when memory runs out.
bool copySettings(List *from, List **to) {
  *to = nullptr;
  // An empty list is copied as NULL. Restoring it leaves the container without a list, and
  // replaceSetting makes one again when it is next needed.
  if (TV_IsListEmpty(from)) return true;
  List *copy = TV_CreateList(vlmApp, TAG_END);
  if (!copy) return false;
  for (void *entry = TV_FirstNode(from); entry; entry = TV_NextNode(entry)) {
    const uint32_t size = entrySize(entry);
    // A kind that entrySize does not know has size 0 and makes the whole copy fail, rather than
    // leaving an entry out of the undo record unnoticed. A new kind must therefore be added to
    // entrySize first.
    void *node = size
                     ? TV_CreateNode(vlmApp, size, NODEATTR_UserData, TV_GetNodeAttr(entry, NODEATTR_UserData), TAG_END)
                     : nullptr;
    if (!node) {
      TV_FreeList(copy);
      return false;
    }
    std::memcpy(node, entry, size);
    TV_AddNodeTail(copy, node);
  }
  *to = copy;
  return true;
}

// Entries composition last used may go: it must look again.
void settingsChanged(Container *container) {
  // Both pointers are cleared whichever entry changed, so that callers need not work out which of
  // them pointed at the entry they freed or replaced.
  container->widthsused = nullptr;
  container->marginsused = nullptr;
  containerStale(container, kRecomputeBoth);
}

// Holds the values to go back to. The list belongs to the record until undo hands it to the
// container or the record is discarded, and the pointer is set to NULL in both cases so that it
// has one owner at a time.
struct SettingsRecord {
  Article *article;
  Container *container;
  uint16_t columns;
  COORD gutter;
  List *settings;  // owned
};

int32_t undo_columnsettings(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<SettingsRecord *>(data);
  // Any mode but taking back means the record is being dropped unused, so the list it still owns
  // is freed and the container is not touched.
  if (mode != UNDO_TAKEBACK) {
    TV_FreeList(record.settings);
    record.settings = nullptr;
    return 1;
  }
  Container *container = record.container;
  // The redo record must be made before the fields are overwritten; afterwards it would hold the
  // very values that are being restored.
  captureundo_columnsettings(record.article, container, redo);
  container->columns = record.columns;
  container->gutter = record.gutter;
  TV_FreeList(container->settings);
  // The container takes over the recorded list itself, not a copy, after its present list has been
  // freed. The present list lives on as the copy in the redo record.
  container->settings = record.settings;
  record.settings = nullptr;
  settingsChanged(container);
  if (container->frame) VLM_DamageContainers(container->frame, 1);
  return 1;
}

}  // namespace

// Without a capture there is nothing to record and the call succeeds, so callers can pass NULL
// through. The result 0 tells them to stop before they change the container.
int32_t captureundo_columnsettings(Article *article, Container *container, UndoCapture *capture) {
  if (!capture) return 1;
  if (!container) return 0;
  List *settings = nullptr;
  if (!copySettings(container->settings, &settings)) return 0;
  if (captureRecord(capture, undo_columnsettings,
                    SettingsRecord{article, container, container->columns, container->gutter, settings}))
    return 1;
  // The record was not made, so nobody else owns the copied list and it is freed here.
  TV_FreeList(settings);
  return 0;
}

void removeColumnSetting(Container *container, uintptr_t kind) {
  if (!container) return;
  // Searches again from the head after each removal until no entry of the kind is left, so
  // duplicates go too. The container is marked stale only if something was removed.
  while (void *entry = settingsEntry(container, kind)) {
    TV_RemoveNode(entry);
    TV_FreeNode(entry);
    settingsChanged(container);
  }
}

namespace {

// Replaces the entry of its kind; false when the settings list cannot be
// made (the entry is then freed).
bool replaceSetting(Container *container, void *entry) {
  // The entry belongs to this function from the call on: it ends up in the list or is freed, and
  // the caller must not free it after a failure. The list is made on first use.
  if (!container->settings && !(container->settings = TV_CreateList(vlmApp, TAG_END))) {
    TV_FreeNode(entry);
    return false;
  }
  // The old entry goes before the new one is added. The other way round the removal, which looks
  // by kind, would take out the new entry as well.
  removeColumnSetting(container, TV_GetNodeAttr(entry, NODEATTR_UserData));
  TV_AddNodeTail(container->settings, entry);
  settingsChanged(container);
  return true;
}

}  // namespace

// The result is the live entry in the list, not a copy. It is no longer valid once a setting of
// the same kind is set or removed.
void *talvenor::vlm::columnSetting(const Container *container, uintptr_t kind) {
  return container ? settingsEntry(container, kind) : nullptr;
}

// The size must be the one entrySize gives for this kind, because later copies of the list read
// that many bytes from the node. The record is copied, so the caller keeps its own; the container
// must not be NULL.
bool talvenor::vlm::setColumnSetting(Container *container, uintptr_t kind, const void *record, uint32_t size) {
  void *entry = TV_CreateNode(vlmApp, size, NODEATTR_UserData, kind, TAG_END);
  if (!entry) return false;
  std::memcpy(entry, record, size);
  return replaceSetting(container, entry);
}

// ==================================================== routing snapshots

namespace {

// The chains and texts of the articles a link or a break touches, as they
// were: undo puts every container back in its article, in its place with
// its number, and every text back byte for byte. The article records of
// the step make and unmake the articles themselves; this record runs
// first on undo and last on redo. A chain's first containers and a text's
// first bytes that the step leaves as they are stay where they are and
// are not copied: linking a frame to the end of a long chain costs what
// the frame costs.
struct ArticleState {
  // The containers and numbers vectors run in parallel. When keptBytes is set the stream holds raw
  // text bytes without a length word, otherwise it is a complete stream with one; streamFor turns
  // both into a complete stream.
  Article *article;
  std::vector<Container *> containers;  // after the kept ones
  std::vector<int32_t> numbers;
  std::vector<uint8_t> stream;  // the whole stream, or the bytes after the kept ones
  size_t keptContainers = 0;
  std::optional<uint32_t> keptBytes;  // the text's first bytes kept, when only those are
};

struct RouteState {
  std::vector<ArticleState> articles;
};

// The record is plain memory handed out by the undo capture, where no constructor runs, so it
// holds a bare pointer. Keeping the state apart also lets RouteStep::made add to it after the
// record exists.
struct RouteRecord {
  RouteState *state;  // owned
};

// What a step leaves of an article: its first containers and, when set,
// the first bytes of its text.
struct Kept {
  // A promise by the caller about what the step will not touch. Linking from position 2, for
  // example, keeps 3 containers, and all of the article's own text because new text is only
  // appended.
  Article *article;
  size_t containers = 0;
  std::optional<uint32_t> bytes;
};

// The container after the chain's first `kept`, found from the chain's end:
// a frame linked to a long chain's end is found without a walk along it.
Container *firstAfter(Article *article, size_t kept) {
  // Counts back from the end by the article's own count. With 5 containers and 3 kept, two come
  // after, so one step back from the last gives the fourth; with none kept the walk ends at the
  // first. The count must match the list, as the assertion says, or the wrong container is
  // returned.
  const auto count = static_cast<size_t>(std::max(article->containercount, 0));
  assert(count == static_cast<size_t>(TV_CountNodes(article->containers)));
  if (kept >= count) return nullptr;
  auto *container = static_cast<Container *>(TV_LastNode(article->containers));
  for (size_t after = count - kept; container && after > 1; --after)
    container = static_cast<Container *>(TV_PrevNode(container));
  return container;
}

// The whole of an article, none of it kept.
Kept whole(Article *article) { return Kept{article, 0, std::nullopt}; }

ArticleState stateOf(const Kept &kept) {
  Article *article = kept.article;
  ArticleState state{article, {}, {}, {}, kept.containers, kept.bytes};
  if (kept.bytes) {
    const TextBytes bytes = textBytes(article->text);
    // A promise to keep more bytes than the text has is cut to its length: 40 kept of a 30-byte
    // text records 30 and an empty tail. The cut value is stored, so undo does not take in bytes
    // added later.
    const uint32_t from = std::min(*kept.bytes, static_cast<uint32_t>(bytes.length));
    state.keptBytes = from;
    state.stream.assign(bytes.items + from, bytes.items + bytes.length);
  } else {
    state.stream = streamOf(article->text);
  }
  for (Container *container = firstAfter(article, kept.containers); container; container = nextContainer(container)) {
    state.containers.push_back(container);
    state.numbers.push_back(container->number);
  }
  return state;
}

std::unique_ptr<RouteState> snapshot(const std::vector<Kept> &articles) {
  auto state = std::make_unique<RouteState>();
  for (const Kept &kept : articles) state->articles.push_back(stateOf(kept));
  return state;
}

// The stream an article's state stands for, its kept bytes read from the
// text as it is now.
std::vector<uint8_t> streamFor(const ArticleState &state) {
  // Without kept bytes the saved stream is complete already. Otherwise the kept start is read from
  // the live text and the saved tail put after it: if 100 bytes were kept and 20 appended since,
  // undo takes the first 100 of the 120 and adds the empty tail. This holds only while the step
  // leaves those first bytes alone.
  if (!state.keptBytes) return state.stream;
  const TextBytes bytes = textBytes(state.article->text);
  const uint32_t kept = std::min(*state.keptBytes, static_cast<uint32_t>(bytes.length));
  std::vector<uint8_t> stream(TEXTSTREAM_HEADER);
  stream.insert(stream.end(), bytes.items, bytes.items + kept);
  stream.insert(stream.end(), state.stream.begin(), state.stream.end());
  const auto length = static_cast<int32_t>(stream.size() - TEXTSTREAM_HEADER);
  // The header was left as zeros while the body was put together; its length is written now that
  // the body's size is known.
  std::memcpy(stream.data(), &length, sizeof length);
  return stream;
}

// The chain a state stands for: the kept containers as the chain holds
// them now, with their numbers, then the others.
void chainFor(const ArticleState &state, std::vector<Container *> &containers, std::vector<int32_t> &numbers) {
  // Reads the kept containers from the live chain, so it must run before applyState empties the
  // chains.
  for (Container *container = firstContainer(state.article); container && containers.size() < state.keptContainers;
       container = nextContainer(container)) {
    containers.push_back(container);
    numbers.push_back(container->number);
  }
  containers.insert(containers.end(), state.containers.begin(), state.containers.end());
  numbers.insert(numbers.end(), state.numbers.begin(), state.numbers.end());
}

bool applyState(const RouteState &state) {
  std::vector<std::vector<Container *>> chains(state.articles.size());
  std::vector<std::vector<int32_t>> numbers(state.articles.size());
  for (const ArticleState &each : state.articles) settleOffsets(each.article);
  // All target chains are worked out and all texts set before any chain is emptied. Setting a text
  // is what can fail here, and a failure at this point leaves the containers where they are.
  for (size_t i = 0; i < state.articles.size(); ++i) {
    chainFor(state.articles[i], chains[i], numbers[i]);
    if (!setStream(state.articles[i].article, streamFor(state.articles[i]))) return false;
  }
  // Every chain is emptied before the first is filled. A container may sit in one article now and
  // belong to another in the state, and it must be out of its old list before it is added to a new
  // one. The pointers are held in chains meanwhile.
  for (const ArticleState &each : state.articles) {
    while (TV_RemoveNodeHead(each.article->containers)) {
    }
    containersChanged(each.article);
  }
  for (size_t a = 0; a < state.articles.size(); ++a) {
    Article *article = state.articles[a].article;
    const std::vector<Container *> &chain = chains[a];
    article->containercount = static_cast<int32_t>(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      Container *container = chain[i];
      TV_AddNodeTail(article->containers, container);
      // The damage below may look frames up in the chain as it grows.
      containersChanged(article);
      // Position is the container's place in the chain, while number is the recorded value, which
      // need not be equal to it.
      container->position = static_cast<int32_t>(i);
      container->number = numbers[a][i];
      containerStale(container, kRecomputeBoth);
      // The text range and line count belong to the routing being undone. They are cleared so that
      // composition works them out again from the restored text.
      container->textstart = container->textend = 0;
      container->linecount = 0;
      // An article deleted on the way took the line table with it.
      if (!container->lines) container->lines = TV_MHAlloc(vlmApp, 0, 0);
      if (container->frame) {
        // An object in a chain must carry this flag, since frameContainer returns NULL for any
        // object without it.
        container->frame->flags |= OBFLAG_TEXTFRAME;
        VLM_DamageObject(container->frame);
      }
    }
    VLM_ArticleChanged(article);
  }
  return true;
}

// Declared ahead because the two functions need each other: addRouteRecord registers undo_route,
// and undo_route adds a record for redo.
int32_t undo_route(void *data, int32_t mode, UndoCapture *redo);

bool addRouteRecord(UndoCapture *capture, std::unique_ptr<RouteState> state) {
  auto *record = static_cast<RouteRecord *>(VLM_AddToUndoCapture(capture, undo_route, sizeof(RouteRecord)));
  // The state is released only once a record exists to hold it; until then the unique_ptr frees it
  // on the way out.
  if (!record) return false;
  record->state = state.release();
  return true;
}

// The handler around the whole function keeps a bad_alloc from leaving through the host's undo
// machinery; it becomes the result 0.
int32_t undo_route(void *data, int32_t mode, UndoCapture *redo) try {
  auto &record = *static_cast<RouteRecord *>(data);
  // Taking ownership at once means that every way out, including a record dropped unused, frees
  // the state. The record's pointer is cleared so that a second call finds nothing to do.
  std::unique_ptr<RouteState> state(record.state);
  record.state = nullptr;
  if (mode != UNDO_TAKEBACK || !state) return 1;
  if (redo) {
    std::vector<Kept> articles;
    // The redo state copies each article whole instead of relying on kept parts, and it is taken
    // before applyState changes anything.
    for (const ArticleState &each : state->articles) articles.push_back(whole(each.article));
    addRouteRecord(redo, snapshot(articles));
  }
  return applyState(*state) ? 1 : 0;
} catch (const std::bad_alloc &) {
  return 0;
}

// The record is made before the change, holding the state before it, and
// moved to the newest place when the change is done or taken back.
class RouteStep {
 public:
  // Without a capture the object does nothing: ready() is true, and made() and close() return
  // without effect, so the callers need no separate path.
  RouteStep(UndoCapture *capture, const std::vector<Kept> &articles) : capture_(capture) {
    if (!capture) return;
    std::vector<Kept> unique;
    // An article named twice is recorded once, with its first entry. In link FROM and TO can be
    // the same article, and the first entry, which keeps part of the chain, is then the one used.
    // Two states for one article would fill its chain twice on undo.
    for (const Kept &kept : articles)
      if (std::none_of(unique.begin(), unique.end(), [&](const Kept &each) { return each.article == kept.article; }))
        unique.push_back(kept);
    // state_ borrows the state that the undo record owns, so that made() can still add to it. It
    // is valid as long as the record stays in the capture.
    std::unique_ptr<RouteState> state = snapshot(unique);
    state_ = state.get();
    if (!addRouteRecord(capture, std::move(state)))
      state_ = nullptr;
    else
      record_ = TV_FirstNode(capture->records);
  }
  // False when a capture was given but the record could not be made. Callers check this before
  // their first change, because without the record the change could not be taken back.
  bool ready() const { return !capture_ || record_; }
  // An article made by the step had no containers and no text before it.
  void made(Article *article) {
    if (state_)
      state_->articles.push_back(
          ArticleState{article, {}, {}, std::vector<uint8_t>(TEXTSTREAM_HEADER, 0), 0, std::nullopt});
  }
  // Creating or deleting an article in the step adds newer records of its own. Without the move
  // those would be undone first, while the containers still sat in the wrong article.
  void close() {
    if (!record_) return;
    TV_RemoveNode(record_);
    TV_AddNodeHead(capture_->records, record_);
  }

 private:
  UndoCapture *capture_;
  RouteState *state_ = nullptr;
  void *record_ = nullptr;
};

// Moves a container to the end of another article's chain.
void moveContainer(Container *container, Article *from, Article *to) {
  // Does the list work and the counting together: the list calls know nothing of containercount,
  // and firstAfter and the bounds in break_article rely on it being exact. Positions and numbers
  // are left for renumberFrom.
  settleOffsets(from);
  settleOffsets(to);
  TV_RemoveNode(container);
  --from->containercount;
  TV_AddNodeTail(to->containers, container);
  ++to->containercount;
  containersChanged(from);
  containerAppended(to, container);
  // Its number came from the other chain.
  if (to->caches) to->caches->numbersRise = false;
}

void renumberFrom(Article *article, Container *from, int32_t place) {
  // Numbers from the place on need not rise from those before it.
  if (article->caches) article->caches->numbersRise = false;
  // Gives every container from here to the end its place as both position and number, and has it
  // composed again. After a link at position 2 the call starts at 3, so the frames that follow get
  // 3, 4 and so on; a NULL start renumbers nothing.
  for (Container *container = from; container; container = nextContainer(container), ++place) {
    container->position = container->number = place;
    recompose(container);
  }
}

}  // namespace

// ============================================================ breaking

namespace {

// The article is taken out of its element's list before it is deleted. If the first part fails the
// second is not tried, so a listed article is not deleted.
bool deleteArticle(Article *article, UndoCapture *capture) {
  LayoutElement *element = elementOf(article);
  return VLM_RemoveHNode(element ? element->articles : nullptr, article, capture) &&
         VLM_DeleteArticle(article, capture);
}

// The last attribute command and style toggle of each code before the
// offset, in ascending code order: what is in force there.
std::vector<uint8_t> attributesBefore(MHandle text, uint32_t offset) {
  // The map keeps one span for each code and a later item replaces an earlier one. With code 5 at
  // offset 0, code 3 at 4 and code 5 again at 10, the result is code 3 and then the second code 5.
  // The spans point into the text, so they are copied out before the text can move.
  std::map<uint32_t, std::pair<const uint8_t *, size_t>> last;
  const TextBytes bytes = textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = static_cast<int32_t>(std::min<uint32_t>(offset, static_cast<uint32_t>(bytes.length)));
  TextItem item{};
  // nextTextItem moves the cursor past the item it reads, so the start is remembered to measure
  // the whole item with its parameters.
  for (const uint8_t *start = cursor; nextTextItem(cursor, remaining, item); start = cursor)
    if (!item.character && item.code <= kLastAttributeCode && !(item.flags & kStructureBits))
      last[item.code] = {start, static_cast<size_t>(cursor - start)};
  std::vector<uint8_t> prefix;
  for (const auto &[code, span] : last) prefix.insert(prefix.end(), span.first, span.first + span.second);
  return prefix;
}

// Selections in the moved frames go with them; a range that runs across
// the split ends where the old text now ends.
void moveSelections(Article *from, Article *to, int32_t position, uint32_t split, uint32_t prefix) {
  Document *document = VLM_ParentDOC(from);
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<ArticleSelect *>(node);
    TextSelect &common = select->common;
    // Only selections in the article being split can lie in the moved frames; selections in other
    // text kinds or articles keep their places.
    if (common.kind != TEXTKIND_ARTICLE || common.owner != from) continue;
    if (select->startcontainer >= position) {
      common.owner = to;
      common.text = to->text;
      // A selection in a moved frame becomes a caret. Its offset loses the text left behind and
      // gains the attribute bytes put in front: with a split at 100 and a prefix of 6, offset 130
      // becomes 36. A start before the split goes right after the prefix.
      common.start = common.end = common.start >= split ? common.start - split + prefix : prefix;
      // Container places count from the start of the chain. After a break at 2, the frame at place
      // 3 is at place 1 of the new article.
      select->startcontainer -= position;
      select->endcontainer = select->startcontainer;
      select->endline = select->startline;
      select->endx = select->startx;
    } else if (common.end > split) {
      // The range starts in a frame that stays, so it is shortened rather than moved: it ends at
      // the split, in the last remaining frame at the latest.
      common.end = split;
      select->endcontainer = std::min(select->endcontainer, position - 1);
    }
  }
}

}  // namespace

// The new text is built whole before the old one is cut, so that running
// out of memory changes nothing.
int32_t break_article(Article *article, int32_t position, UndoCapture *capture) try {
  // A break before the first frame or after the last has nothing to separate and counts as done.
  // breakAt relies on this when it breaks after a frame that ends its chain.
  if (!article || position <= 0 || position >= article->containercount) return 1;
  Container *first = containerAt(article, position);
  if (!first) return 1;
  // The selections move with the frames they lie in: where they lie is
  // read before the text is cut.
  placeArticleTS(article);
  settleOffsets(article);
  const TextBytes bytes = textBytes(article->text);
  const uint32_t length = static_cast<uint32_t>(bytes.length);
  // The first moved frame may start beyond the end of the text. The split is then the text's
  // length, the old article keeps all its text and the new one starts out empty.
  const uint32_t split = std::min(first->textstart, length);
  std::vector<uint8_t> moved;
  uint32_t prefix = 0;
  if (split < length) {
    // The moved text would lose the formatting set before the split, so the attributes in force
    // there are repeated at its start. With 500 bytes split at 300 and 12 bytes of attributes, the
    // new text has 212 bytes and the old one keeps 300.
    moved = attributesBefore(article->text, split);
    prefix = static_cast<uint32_t>(moved.size());
    moved.insert(moved.end(), bytes.items + split, bytes.items + length);
  }
  // The state is taken before the new article is made, so that close() has a record of the
  // untouched chain and text to move to the newest place.
  RouteStep step(capture, {whole(article)});
  if (!step.ready()) return 0;
  Article *made = VLM_CreateArticle(elementOf(article), capture);
  if (!made) return 0;
  // Recorded as empty, so that undo takes all containers out of the new article before the article
  // itself is unmade.
  step.made(made);
  if (!TV_MHRealloc(made->text, static_cast<uint32_t>(TEXTSTREAM_HEADER + moved.size()))) {
    // With a step the caller takes it back; without one the article goes.
    step.close();
    if (!capture) deleteArticle(made, nullptr);
    return 0;
  }
  setTextLength(made->text, static_cast<int32_t>(moved.size()));
  if (!moved.empty()) std::memcpy(textData(made->text) + TEXTSTREAM_HEADER, moved.data(), moved.size());
  if (split < length) {
    // The length word is set before the block shrinks, so the text reads as cut whatever becomes
    // of the resizing. textEdited gets the place of the change and the length the text had before
    // it, as in appendText.
    setTextLength(article->text, static_cast<int32_t>(split));
    TV_MHRealloc(article->text, TEXTSTREAM_HEADER + split);
    textEdited(article, split, static_cast<int32_t>(length));
  }
  // Read before the loop, because moving the first container takes away its link to the one
  // before. The position is above 0, so there is one.
  Container *previous = static_cast<Container *>(TV_PrevNode(first));
  for (Container *container = first; container;) {
    // The next container must be read before the move; afterwards this node is the last one in the
    // new chain and has none.
    Container *next = nextContainer(container);
    moveContainer(container, article, made);
    container->textstart = container->textend = 0;
    container = next;
  }
  renumberFrom(made, firstContainer(made), 0);
  // This frame is now the last of its chain, with its text cut after it, so its old lines no
  // longer hold.
  recompose(previous);
  moveSelections(article, made, position, split, prefix);
  VLM_ArticleChanged(article);
  VLM_ArticleChanged(made);
  step.close();
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

namespace {

// FROMFRAME breaks after the frame, TOFRAME before it.
bool breakAt(Article *article, int32_t position, bool after, bool before, UndoCapture *capture) {
  // The order matters. Breaking after the frame leaves it at the same place in the same article,
  // so the second break still finds it. For frames A B C D and position 1 the first break gives A
  // B and C D, the second A, B and C D. Breaking before it first would move it to another article.
  if (after && !break_article(article, position + 1, capture)) return false;
  if (before && position > 0 && !break_article(article, position, capture)) return false;
  return true;
}

bool breakSelectedFrames(Document *document, bool after, bool before, UndoCapture *capture) {
  if (!VLM_ObjectDamageUndoCapture(capture, document, document->selection, 0)) return false;
  VLM_DamageOBList(document->selection);
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    Article *article = nullptr;
    // Looked up afresh for each object, since an earlier break in this loop may have moved the
    // frame to a new article with a new position.
    Container *container = frameContainer(object, &article);
    if (!container) continue;
    if (!breakAt(article, container->position, after, before, capture)) return false;
    VLM_PageChanged(VLM_ParentPG(object));
  }
  VLM_DamageOBList(document->selection);
  return VLM_ObjectDamageUndoCapture(capture, document, document->selection, 0) != 0;
}

bool breakAtSelections(Document *document, bool after, bool before, UndoCapture *capture) {
  // All article selections are reduced to their start before the first break, so that no range
  // runs across a split made for another selection. placeTS comes first because the end is copied
  // from the start's container, line and x.
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<ArticleSelect *>(node);
    if (select->common.kind != TEXTKIND_ARTICLE) continue;
    placeTS(&select->common);
    select->common.end = select->common.start;
    select->endcontainer = select->startcontainer;
    select->endline = select->startline;
    select->endx = select->startx;
  }
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<ArticleSelect *>(node);
    if (select->common.kind != TEXTKIND_ARTICLE) continue;
    // Owner and container are read here and not collected in advance: each break runs
    // moveSelections, which updates both for the selections still to come.
    auto *article = static_cast<Article *>(select->common.owner);
    if (!breakAt(article, select->startcontainer, after, before, capture)) return false;
  }
  return true;
}

}  // namespace

int32_t break_textrouting(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_BREAKROUTING));
  if (!capture) return 0;
  VLM_RefreshTextSelection(document);
  VLM_RefreshSelectionHandles(document);
  // With neither keyword no frame is broken, and the command still ends its undo step and
  // succeeds.
  const bool after = hasKeyword(count, words, "FROMFRAME"), before = hasKeyword(count, words, "TOFRAME");
  const bool broken = hasKeyword(count, words, "FRAME") ? breakSelectedFrames(document, after, before, capture)
                                                        : breakAtSelections(document, after, before, capture);
  // Takes back the whole step, including the breaks that succeeded for earlier frames or
  // selections of the same command.
  if (!broken) return group::failStep(document, capture);
  VLM_GetTSPositions(document);
  VLM_RefreshSelectionHandles(document);
  VLM_RefreshNewTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshRouting;
  return 1;
}

// ============================================================= linking

namespace {

// The frontmost text frame under the point, or with BACKMOST the backmost:
// child pages first, then the node's own objects back to front, then at
// the top the pasteboard. Each frame is asked on the measuring output.
struct RouteSearch {
  // The walk goes from back to front. A frontmost search runs to the end and each hit replaces the
  // last, so the final one is in front; a backmost search sets done at its first hit and stops.
  void *top;
  COORD x, y;
  bool frontmost;
  Object *found = nullptr;
  bool done = false;
};

void tryFrame(RouteSearch &search, Object *object) {
  TVD_Output *output = gd ? gd->compositionoutput : nullptr;
  if (!output || !(object->flags & OBFLAG_TEXTFRAME)) return;
  COORD ox = 0, oy = 0;
  VLM_GetObjectOffset(search.top, object, &ox, &oy);
  // The search point is given in the top node's coordinates and the frame expects its own, so the
  // object's offset is taken off: x 300 with an offset of 120 gives 180. The box has no width or
  // height and stands for the point alone.
  const CBBox box{TV_DiffCOORD(search.x, ox), TV_DiffCOORD(search.y, oy), TV_DiffCOORD(search.x, ox),
                  TV_DiffCOORD(search.y, oy)};
  if (!TVD_BeginTileOutputA(output, nullptr)) return;
  const uintptr_t hit =
      VLM_ObjectEvent(object, OBJEVENT_INRANGE, OBJTAG_Box, &box, OBJTAG_Mode, 1, OBJTAG_Output, output, TAG_END);
  // The output is ended before the hit is looked at, so that both ways out leave it closed.
  TVD_EndTileOutput(output);
  if (!hit) return;
  search.found = object;
  search.done = !search.frontmost;
}

void searchObjects(RouteSearch &search, Object *object) {
  for (; object && !search.done; object = static_cast<Object *>(TV_NextNode(object))) tryFrame(search, object);
}

void searchNode(RouteSearch &search, void *node) {
  // Child pages come before the node's own objects, so in a frontmost search an object of the node
  // itself wins over one on a page inside it.
  for (void *page = VLM_GetChildPG(node); page && !search.done; page = TV_NextNode(page)) searchNode(search, page);
  searchObjects(search, VLM_GetChildOB(node));
}

}  // namespace

Object *recursive_gettextroute(void *top, void *node, COORD x, COORD y, int16_t frontmost) {
  RouteSearch search{top, x, y, frontmost != 0};
  searchNode(search, node);
  // The pasteboard belongs to the layout element and not to a page, so the recursive search does
  // not reach it. Coming last, it wins a frontmost search; a backmost search that has found a
  // frame skips it.
  if (LayoutElement *element = VLM_ParentLE(top))
    if (!search.done) searchObjects(search, static_cast<Object *>(TV_FirstNode(element->pasteboard)));
  return search.found;
}

namespace {

// One half of SetTextRouting: OBJECTID id, or a point on a page named by
// the half's own page keywords.
Object *routeEnd(int32_t count, char **words) {
  // words[0] is FROM or TO itself. OBJECTID counts only right behind it; otherwise the next two
  // words are the x and y of a point, and set_textrouting has made sure that both are there.
  if (TV_FindArg(count, words, "OBJECTID") == 1) return objectOfId(words[2]);
  void *page = VLM_GetPage(count, words);
  if (!page) return nullptr;
  void *top = VLM_TopParentPG(page);
  const COORD x = VLM_FromPageHCOORD(page, VLM_AtoHC(words[1], nullptr, nullptr));
  const COORD y = VLM_FromPageVCOORD(page, VLM_AtoVC(words[2], nullptr, nullptr));
  // Looked for in this half's words, so that one end can ask for the backmost frame and the other
  // for the frontmost.
  const int16_t frontmost = TV_FindArg(count, words, "BACKMOST") > 0 ? 0 : 1;
  return recursive_gettextroute(top, top, x, y, frontmost);
}

// A request to continue the frame at place f of one chain with the frame at place t of another or
// the same one. Places count from 0.
struct Link {
  Article *from;
  int32_t f;
  Article *to;
  int32_t t;
  Container *fromContainer;  // at f, where it stays
};

// The text of an absorbed article, ready to append: read before anything
// moves, so that a failure changes nothing.
bool absorbedText(Document *document, const Link &link, MHandle out, uint32_t &length) {
  length = 0;
  const int32_t size = textBytes(link.to->text).length;
  // No text is carried over when both ends are in one article, when TO is not the first frame of
  // its chain, whose article then keeps its text with the frames before TO, or when the text is
  // empty.
  if (link.from == link.to || link.t != 0 || size == 0) return true;
  return readlocaltextdata(document, link.to->text, 0, static_cast<uint32_t>(size), out, &length) != 0;
}

bool appendText(Article *article, MHandle data, uint32_t length) {
  if (!length) return true;
  // The new bytes go right behind the old ones: 100 bytes with 20 appended give a length of 120.
  // Bytes before the old end are untouched, which is what lets link record them as kept.
  const uint32_t old = static_cast<uint32_t>(textBytes(article->text).length);
  if (!TV_MHRealloc(article->text, TEXTSTREAM_HEADER + old + length)) return false;
  std::memcpy(textData(article->text) + TEXTSTREAM_HEADER + old, data->data, length);
  setTextLength(article->text, static_cast<int32_t>(old + length));
  textEdited(article, old, static_cast<int32_t>(old));
  return true;
}

// The frames between FROM and TO, or every frame after FROM when TO is in
// another article, leave for a new article of their own.
std::vector<Container *> cutOut(const Link &link) {
  std::vector<Container *> cut;
  // In one article with f 1 and t 4, the frames at 2 and 3 are cut out. With TO elsewhere and 5
  // frames in FROM's chain, those at 2, 3 and 4 go. They are collected before anything moves,
  // since every move shifts the places behind it.
  const int32_t end = link.from == link.to ? link.t : link.from->containercount;
  for (int32_t position = link.f + 1; position < end; ++position) cut.push_back(containerAt(link.from, position));
  return cut;
}

// The objects anchored in an absorbed article's text go with the text,
// which names them by id.
bool moveAnchored(Article *from, Article *to, UndoCapture *capture) {
  // The loop ends both when the list is empty and when an object cannot be removed. The emptiness
  // test at the end tells the two apart.
  while (Object *object = VLM_RemoveOBHead(from, capture))
    if (!VLM_AddOBTail(to, object, capture)) return false;
  return TV_IsListEmpty(from->anchored);
}

bool link(Document *document, const Link &link, UndoCapture *capture) {
  MHandle data = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  const bool ready = data && absorbedText(document, link, data, length);
  const std::vector<Container *> cut = cutOut(link);
  // FROM keeps its frames up to the link, and its text, which at most
  // grows at its end.
  const Kept from{link.from, static_cast<size_t>(link.f) + 1, static_cast<uint32_t>(textBytes(link.from->text).length)};
  // When both ends are in the same article the first entry counts, so just the containers after
  // the link are recorded.
  RouteStep step(capture, {from, whole(link.to)});
  Article *made = nullptr;
  // Reading the text, recording the state and making the new article can all fail, so they are
  // done before the first container moves. The new article is made only when there are frames to
  // cut, and after the record is known to exist.
  if (!ready || !step.ready() || (!cut.empty() && !(made = VLM_CreateArticle(elementOf(link.from), capture)))) {
    TV_MHFree(data);
    return false;
  }
  if (made) step.made(made);
  // The cut frames leave first, so that TO's frames can be appended straight behind FROM. Linking
  // A in A B C to Y in X Y Z moves B C to a new article and Y Z behind A, and leaves X with its
  // own article.
  for (Container *container : cut) moveContainer(container, link.from, made);
  // Asks for the same place each time: when a container leaves, the next one moves up into it,
  // until nothing is left from there on.
  if (link.from != link.to)
    while (Container *container = containerAt(link.to, link.t)) moveContainer(container, link.to, link.from);
  // With f 1 and t 4 in one article, the frame that was at 4 is now at 2. Everything behind FROM
  // gets a new number and is composed again.
  renumberFrom(link.from, nextContainer(link.fromContainer), link.f + 1);
  bool done = true;
  // TO was the first frame, so its article has no frames left. Its text and anchored objects are
  // taken over before it is deleted, and a failure in any of the three stops the rest and is
  // reported.
  if (link.from != link.to && link.t == 0) {
    done = appendText(link.from, data, length) && moveAnchored(link.to, link.from, capture) &&
           deleteArticle(link.to, capture);
  } else if (link.from != link.to) {
    // TO's article goes on with the frames before the link and with all of its text, which now has
    // fewer frames to run through.
    VLM_ArticleChanged(link.to);
  }
  TV_MHFree(data);
  VLM_ArticleChanged(link.from);
  if (made) {
    // The new article receives the cut frames but none of the text; that stays with FROM, so these
    // frames begin empty at offset 0.
    renumberFrom(made, firstContainer(made), 0);
    if (Container *first = firstContainer(made)) first->textstart = 0;
  }
  // Closed after a failure too: the caller then takes the step back, and the containers must
  // return to their chains before the article records are undone.
  step.close();
  return done;
}

}  // namespace

int32_t set_textrouting(int32_t count, char **words) {
  const int32_t fromAt = TV_FindArg(count, words, "FROM"), toAt = TV_FindArg(count, words, "TO");
  // Both keywords must be present with at least two words after them, because routeEnd reads those
  // two without checking.
  if (fromAt <= 0 || toAt <= 0 || fromAt + 2 >= count || toAt + 2 >= count) return invalidParameter();
  // The words before TO belong to FROM, those from TO on to TO.
  const int32_t fromEnd = toAt > fromAt ? toAt : count;
  Object *from = routeEnd(fromEnd - fromAt, words + fromAt);
  Object *to = routeEnd(count - toAt, words + toAt);
  Document *document = from ? VLM_ParentDOC(from) : nullptr;
  // A chain cannot run between documents: the articles, the anchored objects and the undo step all
  // belong to one.
  if (from && to && VLM_ParentDOC(to) != document) return invalidParameter();
  if (!from || !to) return fail(ERR_NOOBJECT, ERRSTR_NOOBJECT);
  if (from == to) return invalidParameter();
  Link chain{};
  if (!VLM_FindArticle2(from, &chain.from, &chain.fromContainer) || !VLM_FindArticle(to, &chain.to, &chain.t)) return 0;
  chain.f = chain.fromContainer->position;
  // Within one chain TO must lie at least two places behind FROM. At f + 1 it follows FROM
  // already, and at f or before it the chain would turn back on itself. For f 1 the first valid t
  // is 3.
  if (chain.from == chain.to && chain.t <= chain.f + 1) return invalidParameter();
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTROUTING));
  if (!capture) return 0;
  VLM_RefreshTextSelection(document);
  // The selection is dropped before the link because link, unlike break_article, does not carry
  // selections along with the frames and text it moves.
  VLM_ClearTextSelection(document);
  bool linked = false;
  // An allocation failure is treated like any other, so the step that was begun is taken back and
  // not left open.
  try {
    linked = link(document, chain, capture);
  } catch (const std::bad_alloc &) {
    linked = false;
  }
  if (!linked) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshRouting;
  return 1;
}

// ========================================================== text frames

namespace {

// Each group has a flag that tells whether its value was given and usable. The value fields mean
// nothing while their flag is false, and a value out of range is treated as not given.
struct FrameSettings {
  bool on, off, toggle, force, alert;
  bool columns, gutter, custom, margins;
  uint16_t columnCount;
  COORD gutterWidth;
  int32_t customAt;  // the word after CUSTOMWIDTHS
  COORD insets[4];
};

FrameSettings readFrameSettings(int32_t count, char **words) {
  FrameSettings s{};
  // The words exclude each other in a fixed order: ON goes before OFF and OFF before TOGGLE, and
  // FORCE makes ALERT pointless.
  s.on = hasKeyword(count, words, "ON");
  s.off = !s.on && hasKeyword(count, words, "OFF");
  s.toggle = !s.on && !s.off && hasKeyword(count, words, "TOGGLE");
  s.force = hasKeyword(count, words, "FORCE");
  s.alert = !s.force && hasKeyword(count, words, "ALERT");
  if (const char *value = keywordValue(count, words, "COLUMNS")) {
    const int32_t n = VLM_AtoI(value, nullptr, nullptr);
    // The range is checked on the full integer. Narrowed first, 70000 would become 4464 and pass
    // for a valid count.
    s.columns = n >= 1 && n <= kMostColumns;
    s.columnCount = s.columns ? static_cast<uint16_t>(n) : 0;
  }
  const char *gutter = keywordValue(count, words, "GUTTER");
  if (gutter) {
    s.gutterWidth = VLM_AtoHC(gutter, nullptr, nullptr);
    s.gutter = s.gutterWidth >= 0;
  }
  const int32_t custom = TV_FindArg(count, words, "CUSTOMWIDTHS");
  // One gutter for all columns and a gutter for each column contradict each other, so GUTTER
  // switches custom widths off, even when its own value is negative and ignored.
  s.custom = !gutter && custom > 0;
  s.customAt = custom + 1;
  // The four words after MARGINS are read below without another check, so the test for the keyword
  // must also cover its four values. They alternate between horizontal and vertical measures.
  if (hasKeyword(count, words, "MARGINS", 4)) {
    char **m = words + TV_FindArg(count, words, "MARGINS") + 1;
    s.margins = true;
    s.insets[0] = VLM_AtoHC(m[0], nullptr, nullptr), s.insets[1] = VLM_AtoVC(m[1], nullptr, nullptr);
    s.insets[2] = VLM_AtoHC(m[2], nullptr, nullptr), s.insets[3] = VLM_AtoVC(m[3], nullptr, nullptr);
  }
  return s;
}

// The values that follow a keyword: words that read as numbers, up to the
// next keyword.
int32_t valueWords(int32_t count, char **words, int32_t at) {
  // Judged by the first character alone, so "12", "-3" and ".5pt" count while a keyword or an
  // empty word ends the run. For "12 3 12 MARGINS" the result is 3.
  int32_t values = 0;
  for (int32_t i = at; i < count; ++i, ++values) {
    const char c = words[i][0];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) break;
  }
  return values;
}

// A custom-widths entry from 2n - 1 words: a width and a gutter for each
// column, the last without one; NULL when the words are too few or memory
// runs out.
void *customEntry(int32_t count, char **words, int32_t at, uint16_t columns) {
  // For 3 columns 5 words are needed: width, gutter, width, gutter, width. Column i takes its
  // width from word 2i and its gutter from word 2i + 1; the last column gets gutter 0 without a
  // word being read for it.
  if (valueWords(count, words, at) < 2 * int32_t(columns) - 1) return nullptr;
  const uint32_t size = sizeof(ColumnWidths) + columns * sizeof(ColumnWidth);
  void *entry = TV_CreateNode(vlmApp, size, NODEATTR_UserData, COLUMNSET_WIDTHS, TAG_END);
  if (!entry) return nullptr;
  auto *widths = static_cast<ColumnWidths *>(entry);
  widths->count = columns;
  for (uint16_t i = 0; i < columns; ++i) {
    widths->columns[i].width = VLM_AtoHC(words[at + 2 * i], nullptr, nullptr);
    widths->columns[i].gutter = i + 1 < columns ? VLM_AtoHC(words[at + 2 * i + 1], nullptr, nullptr) : 0;
  }
  return entry;
}

void *marginsEntry(const COORD insets[4]) {
  void *entry = TV_CreateNode(vlmApp, sizeof(ColumnMargins), NODEATTR_UserData, COLUMNSET_MARGINS, TAG_END);
  if (entry) *static_cast<ColumnMargins *>(entry) = {insets[0], insets[1], insets[2], insets[3]};
  return entry;
}

// The new settings of one frame, recorded first; false when the record or
// an entry cannot be made. `changed` tells whether anything changed.
bool applySettings(const FrameSettings &s, int32_t count, char **words, Article *article, Container *container,
                   UndoCapture *capture, bool &changed) {
  // Column count and gutter are compared with the present values, but custom widths and margins
  // count as a change without comparison. A frame that nothing applies to gets no undo record.
  const bool differs = (s.columns && s.columnCount != container->columns) ||
                       (s.gutter && s.gutterWidth != container->gutter) || s.custom || s.margins;
  if (!differs) return true;
  if (!captureundo_columnsettings(article, container, capture)) return false;
  if (s.columns && s.columnCount != container->columns) {
    container->columns = s.columnCount;
    // Custom widths were given for the old number of columns and no longer fit. A changed gutter
    // drops them below as well, as they carry gutters of their own.
    removeColumnSetting(container, COLUMNSET_WIDTHS);
    changed = true;
  }
  if (s.gutter && s.gutterWidth != container->gutter) {
    container->gutter = s.gutterWidth;
    removeColumnSetting(container, COLUMNSET_WIDTHS);
    changed = true;
  }
  // Runs after the column count is set, so COLUMNS 3 with CUSTOMWIDTHS asks for 5 values. With
  // fewer the keyword is passed over and the command goes on; with enough, a missing entry means
  // that memory ran out.
  if (s.custom && valueWords(count, words, s.customAt) >= 2 * int32_t(container->columns) - 1) {
    void *entry = customEntry(count, words, s.customAt, container->columns);
    if (!entry || !replaceSetting(container, entry)) return false;
    changed = true;
  }
  if (s.margins) {
    void *entry = marginsEntry(s.insets);
    if (!entry || !replaceSetting(container, entry)) return false;
    changed = true;
  }
  // `changed` may come in true for an object just made a text frame, and it is not cleared here.
  // Such a frame is marked as well when this point is reached.
  if (changed) containerStale(container, CONTAINER_SHAPE);
  return true;
}

// Asks before a frame's removal drops its article's only text; the first
// button goes ahead.
bool removalAgreed() {
  DWindow *window = CurDWindow;
  return TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_WARNING, programText(STR_REMOVEFRAMETEXT),
                            programText(STR_DELETEPAGEBUTTONS), nullptr) == 1;
}

// Refused is kept apart from Failed because set_textframe reports it with an error of its own,
// while a failure keeps the error the failing call set.
enum class FrameStep { Done, Failed, Refused };

FrameStep removeFrame(Document *document, Object *object, FrameSettings &s, UndoCapture *capture) {
  if (!s.force) {
    Article *article = nullptr;
    if (!frameContainer(object, &article)) return FrameStep::Failed;
    // Text is lost only with the last frame of an article that has some; any other frame goes
    // without a question. Without ALERT such a removal is refused straight away.
    if (article->containercount == 1 && textBytes(article->text).length > 0) {
      if (!s.alert || !removalAgreed()) return FrameStep::Refused;
      // The settings are shared by all frames of the command, so one agreement holds for the rest
      // and the user is not asked again.
      s.force = true;
    }
  }
  VLM_RefreshTextSelection(document);
  VLM_ClearTextSelection(document);
  return VLM_DeleteContainer(object, capture) ? FrameStep::Done : FrameStep::Failed;
}

FrameStep frameTarget(Document *document, Object *object, FrameSettings &s, int32_t count, char **words,
                      UndoCapture *capture) {
  bool changed = false;
  const bool frame = (object->flags & OBFLAG_TEXTFRAME) != 0;
  // ON for an object that is a frame already, and OFF for one that is not, convert nothing; a
  // frame then just gets the other settings. A new frame starts an article of its own in the
  // object's layout element.
  if (!frame && (s.on || s.toggle)) {
    Article *article = VLM_CreateArticle(VLM_ParentLE(object), capture);
    if (!article || !VLM_AddContainer(article, object, nullptr, capture)) return FrameStep::Failed;
    changed = true;
  } else if (frame && (s.off || s.toggle)) {
    const FrameStep removed = removeFrame(document, object, s, capture);
    if (removed != FrameStep::Done) return removed;
    changed = true;
  }
  Article *article = nullptr;
  // Looked up after the conversion, so an object made a frame a moment ago gets its columns,
  // gutter and margins in the same command.
  if (Container *container = frameContainer(object, &article))
    if (!applySettings(s, count, words, article, container, capture, changed)) return FrameStep::Failed;
  if (changed) {
    VLM_DamageObject(object);
    VLM_PageChanged(VLM_ParentPG(object));
  }
  return FrameStep::Done;
}

}  // namespace

// Undo takes back the articles and containers made and removed, and the
// column settings with the custom widths and margins they replaced.
int32_t set_textframe(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTFRAME));
  // Recorded once before the changes and again after them with the same targets, so the list must
  // stay alive until the second call is done.
  if (!capture || !VLM_ObjectDamageUndoCapture(capture, document, targets, 0)) {
    if (capture) VLM_AbortUndoCapture(capture);
    VLM_FreeOBList(targets);
    return 0;
  }
  FrameSettings settings = readFrameSettings(count, words);
  OBEntry *cursor = nullptr;
  FrameStep step = FrameStep::Done;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && step == FrameStep::Done;
       object = VLM_NextObject(&cursor))
    step = frameTarget(document, object, settings, count, words, capture);
  const bool recorded = step == FrameStep::Done && VLM_ObjectDamageUndoCapture(capture, document, targets, 0);
  VLM_FreeOBList(targets);
  // The frames that were changed before the refused one are taken back with the step, so the
  // command applies to all targets or to none.
  if (step == FrameStep::Refused) return failStepWith(document, capture, ERR_INVALIDPARAMETER, ERRSTR_INVALIDPARAMETER);
  if (!recorded) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t get_textframe(int32_t count, char **words) {
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 1);
  if (!targets) return 0;
  OBEntry *cursor = nullptr;
  // Only the first target is described. The list is a clone and is freed before the object is
  // used; the object belongs to the document, not to the list.
  Object *object = VLM_FirstObject(targets, &cursor);
  VLM_FreeOBList(targets);
  const Container *container = frameContainer(object);
  // For anything but a text frame the answer is OFF, and the variables named by COLUMNS and GUTTER
  // stay as they were.
  if (!container) return TV_SetCmdResultStr(vlmApp, "OFF");
  if (const char *name = keywordValue(count, words, "COLUMNS")) TV_SetMacroVarInt(vlmApp, name, container->columns);
  if (const char *name = keywordValue(count, words, "GUTTER")) VLM_SetMacroVarHCOORD(vlmApp, name, container->gutter);
  return TV_SetCmdResultStr(vlmApp, "ON");
}

// ====================================================== naming articles

namespace {

Article *articleInTree(LayoutElement *element, uint32_t id) {
  // The element's own articles are tried before its chapters, which are searched in depth one
  // after the other.
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node))
    if (static_cast<Article *>(node)->id == id) return static_cast<Article *>(node);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    if (Article *article = articleInTree(static_cast<LayoutElement *>(chapter), id)) return article;
  return nullptr;
}

// Only an article linked into an open document is live: one an undo step
// holds as deleted is not found.
Article *articleOfId(const char *word) {
  const int32_t id = VLM_AtoI(word, nullptr, nullptr);
  // Checked before the cast to unsigned, where -1 would turn into a large id.
  if (id <= 0 || !gd) return nullptr;
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    if (Article *article = articleInTree(&static_cast<Document *>(node)->le, static_cast<uint32_t>(id))) return article;
  return nullptr;
}

// Sets the error and returns NULL, so that a lookup can report and leave in one statement.
Article *noArticle() {
  fail(ERR_NOARTICLE, ERRSTR_NOARTICLE);
  return nullptr;
}

Article *articleNamed(const char *word) {
  const std::string_view text(word);
  // The word is split at its first dash: "2-Body" looks for Body in the element "2", and
  // "2-Sub-Body" for "Sub-Body" there. Without a dash the whole word is a name, looked for from
  // the current element or, when there is none, from the document itself.
  const size_t dash = text.find('-');
  LayoutElement *start = nullptr;
  std::string name(text);
  if (dash != std::string_view::npos) {
    if (dash > kLongestElementPath) {
      fail(ERR_NOCHAPTER, ERRSTR_NOCHAPTER);
      return nullptr;
    }
    start = getlehandle(std::string(text.substr(0, dash)).c_str());
    if (!start) return nullptr;
    name = std::string(text.substr(dash + 1));
  } else {
    if (!CurDocument) {
      fail(ERR_NODOCUMENT, ERRSTR_NODOCUMENT);
      return nullptr;
    }
    start = CurDocument->currentle ? CurDocument->currentle : &CurDocument->le;
  }
  Article *article = SearchArticle(start, name.c_str());
  return article ? article : noArticle();
}

Document *documentOf(Article *article) { return VLM_ParentDOC(article); }

}  // namespace

Article *VLM_GetArticle(int32_t count, char **words) {
  // An id goes before a name and a name before the selection. A keyword whose article is not found
  // is an error and does not fall back to the next way.
  if (const char *id = keywordValue(count, words, "ARTICLEID")) {
    Article *article = articleOfId(id);
    return article ? article : noArticle();
  }
  if (const char *name = keywordValue(count, words, "ARTICLE")) return articleNamed(name);
  Document *document = VLM_GetDocument(count, words);
  if (!document) return nullptr;
  void *only = TV_FirstNode(document->textselections);
  // The selection names an article only when there is exactly one; with two or more it would not
  // be clear which is meant.
  if (!only || TV_NextNode(only)) return noArticle();
  const auto *select = static_cast<const TextSelect *>(only);
  if (select->kind != TEXTKIND_ARTICLE || !select->owner) return noArticle();
  return static_cast<Article *>(select->owner);
}

int32_t VLM_GetArticleOverset(Article *article) {
  if (!article) return 0;
  // The whole article is composed first, since the flag tells the state of the last composition
  // and the text or frames may have changed since.
  VLM_FormatTextContainer(nullptr, article, nullptr);
  return (article->flags & kArticleOverset) ? 1 : 0;
}

// ------------------------------------------------------- undo of names

namespace {

// What SetArticleName, SetArticleDesc and SetArticle change.
struct ArticleFieldsRecord {
  // The names are held by value and need no care; the path is the one field with memory of its
  // own. The link's format, date and time are not recorded, as the three commands leave them
  // alone.
  Article *article;
  VStr64 name;
  VStr256 description;
  VStr64 author;
  VStr256 copyright;
  uint32_t linkflags;
  char *linkpath;  // owned copy, or NULL
};

int32_t undo_articlefields(void *data, int32_t mode, UndoCapture *redo);

bool captureFields(Article *article, UndoCapture *capture) {
  char *path = article->linkpath ? TV_DuplicatePath(vlmApp, article->linkpath) : nullptr;
  // Tells an article without a path from a path that could not be copied. The second must fail, or
  // undo would take the path away.
  if (article->linkpath && !path) return false;
  const ArticleFieldsRecord record{
      article, article->name, article->description, article->author, article->copyright, article->linkflags, path};
  if (captureRecord(capture, undo_articlefields, record)) return true;
  TV_FreePath(path);
  return false;
}

int32_t undo_articlefields(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<ArticleFieldsRecord *>(data);
  if (mode == UNDO_TAKEBACK) {
    Article *article = record.article;
    // Captured before the fields are overwritten, so that redo gets the values undo is about to
    // replace.
    if (redo) captureFields(article, redo);
    article->name = record.name;
    article->description = record.description;
    article->author = record.author;
    article->copyright = record.copyright;
    article->linkflags = record.linkflags;
    TV_FreePath(article->linkpath);
    // The record's path moves to the article. Clearing the record's pointer keeps the call below,
    // which also serves records dropped unused, from freeing it.
    article->linkpath = record.linkpath;
    record.linkpath = nullptr;
    VLM_ArticleChanged(article);
  }
  TV_FreePath(record.linkpath);
  record.linkpath = nullptr;
  return 1;
}

// The setting commands: one undo step that records the fields first.
template <typename Change>
int32_t changeArticle(Article *article, Change change) {
  // The change runs only after the fields are recorded; when that fails the step is dropped with
  // the article untouched. Its result tells whether the article must be marked as changed. The
  // command's result is the article's id.
  Document *document = documentOf(article);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_ARTICLE));
  if (!capture) return 0;
  if (!captureFields(article, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  const bool marked = change();
  VLM_EndUndoCapture(capture);
  if (marked) VLM_ArticleChanged(article);
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(article->id));
}

}  // namespace

int32_t get_articleids(int32_t count, char **words) {
  // words[1] names the variable that receives the array. The result is the number of ids, and 0
  // articles give an empty array. Only the element's own articles are listed, not those of its
  // chapters.
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  int32_t listed = 0;
  bool built = array != nullptr;
  for (void *node = TV_FirstNode(element->articles); node && built; node = TV_NextNode(node), ++listed)
    built = TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(static_cast<Article *>(node)->id)) != 0;
  built = built && TV_SetMacroVarArray(vlmApp, words[1], array);
  // Freed on both ways, as the array is still this function's after the variable has been set from
  // it.
  TV_FreeMacroArray(array);
  return built ? TV_SetCmdResultInt(vlmApp, listed) : 0;
}

int32_t get_articleid(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  return article ? TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(article->id)) : 0;
}

int32_t get_articlename(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  return article ? TV_SetCmdResultStr(vlmApp, nameText(article->name).c_str()) : 0;
}

int32_t get_articledesc(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  return article ? TV_SetCmdResultStr(vlmApp, pageText(article->description).c_str()) : 0;
}

int32_t set_articlename(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  return changeArticle(article, [&] { return VLM_SetArticleName(article, words[1]) != 0; });
}

int32_t set_articledesc(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  return changeArticle(article, [&] {
    setPageText(article->description, words[1]);
    return true;
  });
}

int32_t set_article(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  return changeArticle(article, [&] {
    // Bit 0 of the link flags is set for EXTERNAL and clear for INTERNAL, and fillFileInfo reads
    // it the same way. Other bits are left alone, and with both words given EXTERNAL wins.
    const uint32_t before = article->linkflags;
    if (hasKeyword(count, words, "EXTERNAL"))
      article->linkflags |= 1u;
    else if (hasKeyword(count, words, "INTERNAL"))
      article->linkflags &= ~1u;
    if (const char *file = keywordValue(count, words, "FILE")) {
      // The new path is made before the old one is freed, so a string that gives no path leaves
      // the article with the path it had.
      if (char *path = TV_CreatePathFromString(vlmApp, file)) {
        TV_FreePath(article->linkpath);
        article->linkpath = path;
      }
    }
    if (const char *name = keywordValue(count, words, "NAME")) setName(article->name, name);
    if (const char *desc = keywordValue(count, words, "DESC")) setPageText(article->description, desc);
    if (const char *author = keywordValue(count, words, "AUTHOR")) setName(article->author, author);
    if (const char *copyright = keywordValue(count, words, "COPYRIGHT")) setPageText(article->copyright, copyright);
    // Only a switch of the link mode marks the article as changed; a new name, text or file alone
    // does not.
    return before != article->linkflags;
  });
}

namespace {

bool fillFileInfo(MacroArray *array, const Article *article) {
  if (!TV_AddMacroArrayStr(array, "MODE", (article->linkflags & 1u) ? "EXTERNAL" : "INTERNAL")) return false;
  if (article->linkpath) {
    char *text = TV_CreateStringFromPath(vlmApp, article->linkpath);
    // The outcome is kept aside so that the string can be freed before leaving, whether it was
    // added or not. FILE and FORMAT are missing from the array when the article has none.
    const bool added = text && TV_AddMacroArrayStr(array, "FILE", text);
    TV_FreeString(text);
    if (!added) return false;
  }
  if (article->linkformat && !TV_AddMacroArrayStr(array, "FORMAT", article->linkformat)) return false;
  return TV_AddMacroArrayInt(array, "DATE", static_cast<int32_t>(article->linkdate)) &&
         TV_AddMacroArrayInt(array, "TIME", static_cast<int32_t>(article->linktime));
}

bool fillFrames(MacroArray *array, const Article *article) {
  // The ids come in chain order under running indexes, with 0 for a container without a frame so
  // that the places still match. COUNT is added by name behind them.
  for (Container *container = firstContainer(article); container; container = nextContainer(container))
    if (!TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(container->frame ? container->frame->id : 0)))
      return false;
  return TV_AddMacroArrayInt(array, "COUNT", article->containercount) != 0;
}

}  // namespace

int32_t get_article(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  // In this command the word after a keyword is the variable to fill, not a value. Variables
  // already set stay set when a later array fails.
  if (const char *name = keywordValue(count, words, "NAME"))
    TV_SetMacroVarStr(vlmApp, name, nameText(article->name).c_str());
  if (const char *name = keywordValue(count, words, "DESC"))
    TV_SetMacroVarStr(vlmApp, name, pageText(article->description).c_str());
  if (const char *name = keywordValue(count, words, "AUTHOR"))
    TV_SetMacroVarStr(vlmApp, name, nameText(article->author).c_str());
  if (const char *name = keywordValue(count, words, "COPYRIGHT"))
    TV_SetMacroVarStr(vlmApp, name, pageText(article->copyright).c_str());
  if (const char *name = keywordValue(count, words, "FILEINFO"))
    if (!setArray(name, [&](MacroArray *array) { return fillFileInfo(array, article); })) return 0;
  if (const char *name = keywordValue(count, words, "FRAMES"))
    if (!setArray(name, [&](MacroArray *array) { return fillFrames(array, article); })) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(article->id));
}

int32_t get_articlewordcount(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  const TextBytes bytes = textBytes(article->text);
  return TV_SetCmdResultInt(vlmApp, VLM_WordCount(bytes.items, static_cast<uint32_t>(bytes.length)));
}

int32_t get_articleoverset(int32_t count, char **words) {
  Article *article = VLM_GetArticle(count, words);
  if (!article) return 0;
  return TV_SetCmdResultStr(vlmApp, VLM_GetArticleOverset(article) ? "TRUE" : "FALSE");
}

// ====================================================== host functions

namespace {

Article *articleOfNode(void *node) {
  if (!node) return nullptr;
  // The node type is read through the common TreeNode start that ranges and articles share, before
  // the pointer is taken for either. A range over another kind of text has no article and gives
  // NULL, as does any other node.
  const uint16_t type = static_cast<TreeNode *>(node)->nodetype;
  if (type == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    return range->kind == TEXTKIND_ARTICLE ? static_cast<Article *>(range->owner) : nullptr;
  }
  return type == NODETYPE_ARTICLE ? static_cast<Article *>(node) : nullptr;
}

// Names from outside are cut to their field, never past it.
void copyName(VStr64 &field, uintptr_t value) {
  // A value of 0 leaves the field as it is; it does not clear it.
  if (value) VStrCopy(reinterpret_cast<VStr *>(&field), reinterpret_cast<const VStr *>(value), VSTR_NAMESIZE);
}
void copyText(VStr256 &field, uintptr_t value) {
  if (value) VStrCopy(reinterpret_cast<VStr *>(&field), reinterpret_cast<const VStr *>(value), VSTR_TEXTSIZE);
}

void setFileLink(Article *article, const VLMFileLink *link) {
  if (!link) return;
  uint32_t first = 0;
  // The first four bytes are read as one word: the low half gives the flags and the high half the
  // form of the path. The word 0x00030001 means flags 1 and form 3. Mget_articleattr fills the
  // same two fields in that order.
  std::memcpy(&first, link, sizeof first);
  article->linkflags = first & 0xFFFFu;
  article->linkpathform = static_cast<uint16_t>(first >> 16);
  article->linkdate = link->date;
  article->linktime = link->time;
  // No path in the link, or one that cannot be copied, leaves the old path in place while the
  // other fields are still taken over.
  if (link->path) {
    if (char *copy = TV_DuplicatePath(vlmApp, link->path)) {
      TV_FreePath(article->linkpath);
      article->linkpath = copy;
    }
  }
  VLM_MakeNativeFilePath(&article->linkpath, &article->linkpathform);
}

// The host keeps the last copy of each name it handed out until the next
// request for the same name.
VStr *handedOut[4] = {};

bool handOut(int index, const void *name, uintptr_t where) {
  // The new copy is made before the last one is freed, so after a failure the pointer the host
  // holds is still good. There is one slot for each name field, shared by all articles: asking for
  // a second article's name frees the copy of the first one's.
  VStr *copy = VStrClone(static_cast<const VStr *>(name));
  if (!copy) return false;
  VStrFree(handedOut[index]);
  handedOut[index] = copy;
  std::memcpy(reinterpret_cast<void *>(where), &copy, sizeof copy);
  return true;
}

Object *anchoredWith(const Article *article, uintptr_t key) {
  for (void *node = TV_FirstNode(article->anchored); node; node = TV_NextNode(node))
    if (static_cast<Object *>(node)->attachment == key) return static_cast<Object *>(node);
  return nullptr;
}

}  // namespace

Article *Mnew_article(void *node, const TagItem *tags) {
  void *level = node;
  // Articles are held only by documents and chapters, so the search climbs from the given node to
  // the nearest of these. A node with neither above it is an invalid parameter.
  while (level && static_cast<TreeNode *>(level)->nodetype != NODETYPE_DOCUMENT &&
         static_cast<TreeNode *>(level)->nodetype != NODETYPE_CHAPTER)
    level = static_cast<TreeNode *>(level)->parent;
  if (!level) {
    invalidParameter();
    return nullptr;
  }
  Article *article = VLM_CreateArticle(static_cast<LayoutElement *>(level), nullptr);
  if (article) Mset_articleattr(article, tags);
  return article;
}

int32_t Mset_articleattr(void *node, const TagItem *tags) {
  Article *article = articleOfNode(node);
  if (!article) return 0;
  const TagItem *cursor = tags;
  // Tags are applied in the order given and unknown ones are passed over. When a string cannot be
  // copied the call stops with 0, and the tags before it stay applied.
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    const uintptr_t value = item->ti_Data;
    switch (item->ti_Tag) {
      case ARTATTR_LinkFormat: {
        // The copy is made before the old string is freed. A value of 0 is valid here and removes
        // the format, unlike the name tags, where it changes nothing.
        char *copy = value ? TV_DuplicateString(vlmApp, reinterpret_cast<const char *>(value)) : nullptr;
        if (value && !copy) return 0;
        TV_FreeString(article->linkformat);
        article->linkformat = copy;
        break;
      }
      case ARTATTR_Name: copyName(article->name, value); break;
      case ARTATTR_Desc: copyText(article->description, value); break;
      case ARTATTR_Author: copyName(article->author, value); break;
      case ARTATTR_Copyright: copyText(article->copyright, value); break;
      case ARTATTR_FileLink: setFileLink(article, reinterpret_cast<const VLMFileLink *>(value)); break;
      case ARTATTR_Number: article->number = static_cast<int32_t>(value); break;
      default: break;
    }
  }
  return 1;
}

int32_t Mget_articleattr(void *node, const TagItem *tags) {
  Article *article = articleOfNode(node);
  if (!article) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    // Each tag's data is the address the answer is written to, and a tag without one is skipped.
    // The results are copied in with memcpy because the address comes as a plain integer.
    const uintptr_t where = item->ti_Data;
    if (!where) continue;
    switch (item->ti_Tag) {
      case ARTATTR_LinkFormat:
        // The host gets the article's own string here, and the article's own path in FileLink
        // below, not copies as with the names. Both pointers end when the article's value is
        // replaced.
        std::memcpy(reinterpret_cast<void *>(where), &article->linkformat, sizeof(char *));
        break;
      case ARTATTR_Name:
        if (!handOut(0, &article->name, where)) return 0;
        break;
      case ARTATTR_Desc:
        if (!handOut(1, &article->description, where)) return 0;
        break;
      case ARTATTR_Author:
        if (!handOut(2, &article->author, where)) return 0;
        break;
      case ARTATTR_Copyright:
        if (!handOut(3, &article->copyright, where)) return 0;
        break;
      case ARTATTR_FileLink: {
        VLMFileLink link{static_cast<uint16_t>(article->linkflags), article->linkpathform, article->linkdate,
                         article->linktime, article->linkpath};
        std::memcpy(reinterpret_cast<void *>(where), &link, sizeof link);
        break;
      }
      case ARTATTR_Number: std::memcpy(reinterpret_cast<void *>(where), &article->number, sizeof(int32_t)); break;
      case ARTATTR_Containers:
        std::memcpy(reinterpret_cast<void *>(where), &article->containercount, sizeof(int32_t));
        break;
      case ARTATTR_Anchored: {
        // The address serves both ways: it holds the attachment key on entry and the object found,
        // or NULL, on return.
        uintptr_t key = 0;
        std::memcpy(&key, reinterpret_cast<const void *>(where), sizeof key);
        Object *object = anchoredWith(article, key);
        std::memcpy(reinterpret_cast<void *>(where), &object, sizeof object);
        break;
      }
      default: break;
    }
  }
  return 1;
}

// A range stands for its place in the article's text; an article for its
// whole text. Text data from a plug-in goes in at the range's start followed
// by the attributes in force there, or is appended to the article as it is.
int32_t write_articledata(void *node, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  Article *article = articleOfNode(node);
  // A NULL pointer is accepted only together with length 0.
  if (!article || (!data && length)) return invalidParameter();
  TextEdit *edit = createtextedit_ARTICLE(article);
  if (!edit) return 0;
  int32_t done = 0;
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    // writetextdata moves the offset it is given, and the range's start is set to the result.
    // Several writes through one range therefore follow each other in the text.
    uint32_t at = range->start;
    done = writetextdata(VLM_ParentDOC(article), edit, &at, data, length, capture);
    range->start = at;
  } else {
    // The text's current length is the place behind its last byte, so this appends.
    done = VLM_RawInsert(edit, static_cast<uint32_t>(textBytes(article->text).length), data, length, capture);
  }
  TV_MFree(edit);
  return done == 1 ? 1 : 0;
}

int32_t Mwrite_articledata(void *node, const uint8_t *data, uint32_t length) {
  return write_articledata(node, data, length, nullptr);
}

int32_t Mread_articledata(void *node, MHandle out, uint32_t *length) {
  Article *article = articleOfNode(node);
  if (!article) return invalidParameter();
  // The default is the whole text; for a range both ends are replaced by its own offsets.
  uint32_t start = 0, end = static_cast<uint32_t>(textBytes(article->text).length);
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    start = static_cast<TextRange *>(node)->start;
    end = static_cast<TextRange *>(node)->end;
  }
  return readgeneraltextdata(VLM_ParentDOC(article), article->text, start, end, out, length);
}
