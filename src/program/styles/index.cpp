// Index topics, their cross-references and the cache of their marks; the
// walk that numbers the document's places in reading order, and the page
// labels under which the index, the contents and the figure lists cite
// those places.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/index_internal.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// The user word of the topic list and of every mark list asks for a sort.
constexpr uintptr_t kSortWanted = 1;

// The cast lets the VStr functions work on a fixed-size name in place, so both types must keep
// their length and text at the same offsets. VStr does not carry the size of the field; writers
// have to pass it, as VLM_CreateIndexTopic does with VSTR_NAMESIZE.
VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// Only leaves a flag on the list; VLM_SortIndex does the sorting later, so many additions in a row
// cost one sort. A null list is passed over.
void wantSort(List *list) {
  if (list) TV_SetListAttr(list, LISTATTR_UserData, kSortWanted, TAG_END);
}

// Reading the wish also clears it, so a caller that gets true must sort the list, or the wish is
// lost until the next change.
bool takeSortWish(List *list) {
  if (!list || TV_GetListAttr(list, LISTATTR_UserData) != kSortWanted) return false;
  TV_SetListAttr(list, LISTATTR_UserData, uintptr_t{0}, TAG_END);
  return true;
}

IndexTopic *topicNamed(Document *document, const VStr *name) {
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node)) {
    auto *topic = static_cast<IndexTopic *>(node);
    if (VStrsEqual(asVStr(topic->name), name)) return topic;
  }
  return nullptr;
}

// Whether another topic than this one carries an equal name.
bool nameTaken(Document *document, const IndexTopic *topic) {
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node))
    if (node != topic && VStrsEqual(asVStr(static_cast<IndexTopic *>(node)->name), asVStr(topic->name))) return true;
  return false;
}

// The pointers are cleared because the lists hang off the topic by pointer alone, and a second
// call on the same topic must not find them again.
void freeTopicLists(IndexTopic *topic) {
  TV_FreeList(topic->xrefs);
  TV_FreeList(topic->marks);
  topic->xrefs = topic->marks = nullptr;
}

// ----------------------------------------------------------- sorting

int32_t indextopicsort(void *a, void *b) {
  return compareLowered(static_cast<IndexTopic *>(a)->name, static_cast<IndexTopic *>(b)->name);
}

// Compares instead of subtracting, since the orders are unsigned and a difference could wrap.
// Marks without a numbered place have order 0 and come before the rest.
int32_t indexmarksort(void *a, void *b) {
  const uint32_t x = walkOrderOf(static_cast<IndexMarkEntry *>(a)->place);
  const uint32_t y = walkOrderOf(static_cast<IndexMarkEntry *>(b)->place);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Cross-reference nodes keep a pointer to the target topic in their user word, whereas topics and
// marks keep their own number there. VLM_SortIndex refreshes the pointer from the target id before
// it sorts, which is what makes reading through it valid.
IndexTopic *xrefTarget(void *xref) { return reinterpret_cast<IndexTopic *>(TV_GetNodeAttr(xref, NODEATTR_UserData)); }

// A cross-reference whose target was not found sorts ahead of those with one, and two such count
// as equal, which keeps the order consistent for the sort.
int32_t indexxrefsort(void *a, void *b) {
  const IndexTopic *x = xrefTarget(a), *y = xrefTarget(b);
  if (!x || !y) return !x && y ? -1 : x && !y ? 1 : 0;
  return compareLowered(x->name, y->name);
}

// ------------------------------------------------------------ walks

int32_t setorder_layout_callback(void *node, void *data) {
  // Layout elements and pages draw on one counter, so their numbers interleave as visited: a
  // chapter met first gets 1, its first page 2, and a chapter after that page 3.
  static_cast<TreeNode *>(node)->walkorder = static_cast<OrderWalk *>(data)->next++;
  return 1;
}

int32_t setorder_page_callback(void *node, void *data) {
  static_cast<TreeNode *>(node)->walkorder = static_cast<OrderWalk *>(data)->next++;
  return 1;
}

// Text positions have frames and pages only once their article is laid out.
int32_t format_article_callback(void *node, void *) {
  VLM_FormatTextContainer(nullptr, static_cast<Article *>(node), nullptr);
  return 1;
}

// Reads the document from the walk state, so this callback works only under a walk whose data is
// an OrderWalk. Returning true from the visitor goes on to the next mark in the same text.
int32_t cacheindex_textedit_callback(void *node, void *data) {
  auto *edit = static_cast<TextEdit *>(node);
  Document *document = static_cast<OrderWalk *>(data)->document;
  eachTextCommand(edit->text, TEXT_INDEXMARK, [&](const TextItem &item, uint32_t offset, uint32_t) {
    void *place = reinterpret_cast<void *>(VLM_TextEditEvent(edit, TEE_GETPAGE, TEETAG_Offset, offset, TAG_END));
    VLM_UpdateIndexMarkCache(document, item.payload, item.length, place);
    return true;
  });
  return 1;
}

// ------------------------------------------------------------ deleting

struct MarkRemoval {
  // Must stay the first member: removeIndexMarks is handed a pointer to this walk and casts it
  // back to the whole MarkRemoval.
  TextWalk walk;
  UndoCapture *capture;
  uint32_t topic;       // every mark of this topic, when the number is 0
  uint32_t number;      // the first mark of this number
  uint32_t foundtopic;  // the topic of the mark taken out
  bool found, failed;
};

// The payload holds the mark's number first and its topic's id second, each of variable length. A
// payload that ends before both are read gives false, and the removal then leaves that mark alone.
bool readIndexMark(const TextItem &item, uint32_t &number, uint32_t &topic) {
  const uint8_t *cursor = item.payload;
  auto remaining = static_cast<int32_t>(item.length);
  return TV_GetVNumL(&cursor, &remaining, &number) > 0 && TV_GetVNumL(&cursor, &remaining, &topic) > 0;
}

// The matching marks of one text, from the back so that offsets found
// stay true; 0 ends the walk once a numbered mark went.
int16_t removeIndexMarks(TextEdit *edit, TextWalk *walk) {
  auto *removal = reinterpret_cast<MarkRemoval *>(walk);
  std::vector<std::pair<uint32_t, uint32_t>> found;
  // Offsets are only gathered here, because deleting while eachTextCommand is still stepping
  // through the bytes would pull the text from under its cursor. A search by number stops at its
  // first match and notes the topic, so that VLM_DeleteIndexMark can find the cached entry.
  eachTextCommand(edit->text, TEXT_INDEXMARK, [&](const TextItem &item, uint32_t offset, uint32_t size) {
    uint32_t number = 0, topic = 0;
    if (!readIndexMark(item, number, topic)) return true;
    if (removal->number ? number != removal->number : topic != removal->topic) return true;
    found.emplace_back(offset, size);
    if (!removal->number) return true;
    removal->foundtopic = topic;
    return false;
  });
  // With marks of 5 bytes at offsets 10 and 30, taking out the one at 30 first leaves 10 correct;
  // the other way round, the second would have moved to 25.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (!VLM_RawDelete(edit, it->first, it->second, removal->capture)) {
      removal->failed = true;
      return 0;
    }
    removal->found = true;
  }
  return removal->number && removal->found ? 0 : 1;
}

// ------------------------------------------------------------ undo

// Topics and cross-references taken out are kept by the step that took
// them, so that undoing it gives back the marks and what they name.
struct RemovedXRef {
  uint32_t source;  // the topic whose list held it
  IndexXRef *xref;
};

struct IndexRecord {
  Document *document;
  IndexTopic *topic;  // may be NULL
  RemovedXRef *xrefs;
  uint32_t count;
  int32_t out;  // 1: the record holds them, out of the document; 0: they are in it
};

int32_t undo_index(void *data, int32_t mode, UndoCapture *capture);

// The counterpart of putBack. The current topic is cleared because the record may later free the
// topic, and the document must not go on pointing to it.
void takeOut(IndexRecord &record) {
  Document *document = record.document;
  for (uint32_t i = 0; i < record.count; ++i) TV_RemoveNode(record.xrefs[i].xref);
  if (record.topic) {
    if (document->currentindextopic == record.topic) document->currentindextopic = nullptr;
    TV_RemoveNode(record.topic);
  }
}

void putBack(IndexRecord &record) {
  Document *document = record.document;
  if (record.topic) {
    TV_AddNodeTail(document->indextopics, record.topic);
    wantSort(document->indextopics);
  }
  // A cross-reference whose source went another way goes with the step.
  uint32_t kept = 0;
  // Sources are looked up by id, as a topic may be gone by now. Survivors are packed to the front:
  // if the second of three has lost its source, the third moves to slot 1 and count becomes 2, so
  // the opposite record names only nodes that are really in a list.
  for (uint32_t i = 0; i < record.count; ++i) {
    IndexTopic *source = VLM_FindIndexTopic(document, record.xrefs[i].source);
    if (source && (source->xrefs || (source->xrefs = TV_CreateList(vlmApp, TAG_END)))) {
      TV_AddNodeTail(source->xrefs, record.xrefs[i].xref);
      record.xrefs[kept++] = record.xrefs[i];
    } else {
      TV_FreeNode(record.xrefs[i].xref);
    }
  }
  record.count = kept;
}

// Frees the topic and cross-references only while the record holds them; with out at 0 they belong
// to the document and just the array goes.
void freeHeld(IndexRecord &record) {
  if (record.out) {
    for (uint32_t i = 0; i < record.count; ++i) TV_FreeNode(record.xrefs[i].xref);
    if (record.topic) {
      freeTopicLists(record.topic);
      TV_FreeNode(record.topic);
    }
  }
  TV_MFree(record.xrefs);
}

// A record of what was taken out (or put back), which then owns the
// caller's array; false, the array still the caller's, when the record
// cannot be made.
bool recordIndexChange(UndoCapture *capture, Document *document, IndexTopic *topic, RemovedXRef *xrefs, uint32_t count,
                       int32_t out) {
  // The record's memory comes from the capture, and undo_index gets it back as its data, both for
  // undoing and for the release.
  auto *record = static_cast<IndexRecord *>(VLM_AddToUndoCapture(capture, undo_index, sizeof(IndexRecord)));
  if (!record) return false;
  *record = IndexRecord{document, topic, xrefs, count, out};
  return true;
}

// Taking a change back hands what the record held to the opposite record in
// the other list; a record taken back owns nothing, as the undo list frees
// it without a release.
int32_t undo_index(void *data, int32_t mode, UndoCapture *capture) {
  auto &record = *static_cast<IndexRecord *>(data);
  if (mode == UNDO_RELEASE) {
    freeHeld(record);
    return 1;
  }
  // The flag says where the things are now, so the same function serves undo and redo: each pass
  // moves them across and records the opposite state.
  if (record.out)
    putBack(record);
  else
    takeOut(record);
  VLM_DocumentChanged(record.document);
  IndexRecord opposite{record.document, record.topic, record.xrefs, record.count, record.out ? 0 : 1};
  record = IndexRecord{record.document, nullptr, nullptr, 0, 0};
  if (capture &&
      recordIndexChange(capture, opposite.document, opposite.topic, opposite.xrefs, opposite.count, opposite.out))
    return 1;
  // Reached when there is no capture or no record could be made. After takeOut the opposite has
  // out at 1 and the detached nodes are freed here; after putBack only the array is. The result is
  // 0 only if a capture was given and the record failed.
  freeHeld(opposite);
  return capture ? 0 : 1;
}

}  // namespace

// ============================================================== topics

IndexTopic *VLM_CreateIndexTopic(Document *document, const VStr *name) {
  if (!document) return nullptr;
  // A name already in use returns the existing topic, so callers may ask for a topic by name
  // without checking first. A null name always goes on to make a new, unnamed one.
  if (name)
    if (IndexTopic *topic = topicNamed(document, name)) return topic;
  // The new id is one above the highest in the list: ids 1, 2 and 5 give 6, and an empty list
  // gives 1. Zero is left free, as VLM_FindIndexTopic takes it for no topic. The id also goes into
  // the node's user word, which is what that lookup searches.
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<IndexTopic *>(node)->id);
  auto *topic =
      static_cast<IndexTopic *>(TV_CreateNode(vlmApp, sizeof(IndexTopic), NODEATTR_UserData, highest + 1, TAG_END));
  if (!topic) return nullptr;
  topic->id = highest + 1;
  if (name) VStrCopy2(asVStr(topic->name), name, VSTR_NAMESIZE);
  TV_AddNodeTail(document->indextopics, topic);
  wantSort(document->indextopics);
  return topic;
}

IndexTopic *VLM_FindIndexTopic(Document *document, uint32_t id) {
  if (!document || !id) return nullptr;
  return static_cast<IndexTopic *>(TV_FindNodeUserData(document->indextopics, id, nullptr));
}

// Alters the topic's name in place for as long as another topic has an equal one. With 3 topics in
// the list the loop makes at most 5 attempts.
int32_t VLM_UniqueIndexTopicName(Document *document, IndexTopic *topic) {
  // A name can only grow so often before its number repeats another's.
  for (int32_t round = TV_CountNodes(document->indextopics) + 2; round > 0 && nameTaken(document, topic); --round)
    XK_VStrUnique2(asVStr(topic->name), VSTR_NAMESIZE);
  return 1;
}

// The lists inside each topic go first, since the only pointers to them are in the nodes that
// TV_FreeList then frees.
void VLM_DeleteIndexTopicList(Document *document) {
  if (!document) return;
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node))
    freeTopicLists(static_cast<IndexTopic *>(node));
  TV_FreeList(document->indextopics);
  document->indextopics = nullptr;
  document->currentindextopic = nullptr;
}

// Removes the topic's marks from the text, then the topic itself. Cross-references that other
// topics hold to it stay; VLM_DeleteIndexXRefsTo takes those out, and it must be called while the
// topic still exists because it reads the topic's id.
int32_t VLM_DeleteIndexTopic(Document *document, IndexTopic *topic, UndoCapture *capture) {
  if (!document || !topic) return 0;
  if (document->currentindextopic == topic) document->currentindextopic = nullptr;
  MarkRemoval removal{{removeIndexMarks}, capture, topic->id, 0, 0, false, false};
  VLM_RecursiveText(&document->le, &removal.walk);
  // If a mark could not be deleted, the topic stays in the list, so the marks left in the text
  // still name something.
  if (removal.failed) return 0;
  TV_RemoveNode(topic);
  // With a record made, the step owns the topic along with its mark and cross-reference lists, and
  // undoing puts the same node back. Otherwise nobody else holds it, and it is freed here.
  if (!capture || !recordIndexChange(capture, document, topic, nullptr, 0, 1)) {
    freeTopicLists(topic);
    TV_FreeNode(topic);
  }
  VLM_DocumentChanged(document);
  return 1;
}

// ====================================================== cross-references

IndexXRef *VLM_CreateIndexXRef(Document *document, IndexTopic *source, IndexTopic *target) {
  if (!document || !source || !target) return nullptr;
  // One pass does two jobs: it finds an existing link from this source to this target, which is
  // returned instead of a duplicate, and the highest xrefid across all topics, so that the new id
  // is unique in the document and not just in the source's list.
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node)) {
    for (void *xref = TV_FirstNode(static_cast<IndexTopic *>(node)->xrefs); xref; xref = TV_NextNode(xref)) {
      auto *record = static_cast<IndexXRef *>(xref);
      if (node == source && record->target == target->id) return record;
      highest = std::max(highest, record->xrefid);
    }
  }
  if (!source->xrefs && !(source->xrefs = TV_CreateList(vlmApp, TAG_END))) return nullptr;
  auto *xref = static_cast<IndexXRef *>(
      TV_CreateNode(vlmApp, sizeof(IndexXRef), NODEATTR_UserData, reinterpret_cast<uintptr_t>(target), TAG_END));
  if (!xref) return nullptr;
  xref->xrefid = highest + 1;
  xref->target = target->id;
  TV_AddNodeTail(source->xrefs, xref);
  return xref;
}

// Frees the node at once, with nothing kept for undo; VLM_RemoveIndexXRef is the way that can go
// into an undo step.
int32_t VLM_DeleteIndexXRef(IndexXRef *xref) {
  if (!xref) return 0;
  TV_RemoveNode(xref);
  TV_FreeNode(xref);
  return 1;
}

// Takes the cross-references the test picks out of every topic, into the
// step when there is one.
template <class Wanted>
bool removeXRefs(Document *document, UndoCapture *capture, Wanted wanted) {
  // Matches are collected before any is unlinked, because the loops step on from the current node
  // and would lose their way if it left its list. The source's id is kept, not its pointer, so
  // that putBack can look it up afresh.
  std::vector<RemovedXRef> removed;
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node))
    for (void *xref = TV_FirstNode(static_cast<IndexTopic *>(node)->xrefs); xref; xref = TV_NextNode(xref))
      if (wanted(*static_cast<IndexXRef *>(xref)))
        removed.push_back({static_cast<IndexTopic *>(node)->id, static_cast<IndexXRef *>(xref)});
  if (removed.empty()) return true;
  for (const RemovedXRef &each : removed) TV_RemoveNode(each.xref);
  // The capture needs its own copy of the array, as the vector dies with this call. Without a
  // capture, or if the copy or the record cannot be made, the nodes are freed below and the
  // removal cannot be undone.
  if (capture) {
    auto *held = static_cast<RemovedXRef *>(TV_MAlloc(vlmApp, removed.size() * sizeof(RemovedXRef)));
    if (held) std::memcpy(held, removed.data(), removed.size() * sizeof(RemovedXRef));
    if (held && recordIndexChange(capture, document, nullptr, held, static_cast<uint32_t>(removed.size()), 1))
      return true;
    TV_MFree(held);
  }
  for (const RemovedXRef &each : removed) TV_FreeNode(each.xref);
  return true;
}

int32_t VLM_DeleteIndexXRefsTo(Document *document, const IndexTopic *target, UndoCapture *capture) {
  if (!document || !target) return 0;
  const uint32_t id = target->id;
  removeXRefs(document, capture, [id](const IndexXRef &xref) { return xref.target == id; });
  return 1;
}

int32_t VLM_RemoveIndexXRef(Document *document, IndexXRef *xref, UndoCapture *capture) {
  if (!document || !xref) return 0;
  removeXRefs(document, capture, [xref](const IndexXRef &each) { return &each == xref; });
  return 1;
}

// ================================================================ marks

int32_t VLM_DeleteIndexMark(Document *document, uint32_t number, UndoCapture *capture) {
  if (!document || !number) return 0;
  MarkRemoval removal{{removeIndexMarks}, capture, 0, number, 0, false, false};
  VLM_RecursiveText(&document->le, &removal.walk);
  if (removal.failed) return 0;
  // When no mark matched, foundtopic is still 0 and the lookup gives null, so the cache is left as
  // it was. Otherwise the cached entry goes too, or the index would go on citing a mark no longer
  // in the text.
  if (IndexTopic *topic = VLM_FindIndexTopic(document, removal.foundtopic))
    if (void *entry = TV_FindNodeUserData(topic->marks, number, nullptr)) {
      TV_RemoveNode(entry);
      TV_FreeNode(entry);
    }
  VLM_DocumentChanged(document);
  return 1;
}

// Entries are keyed by mark number within their topic, so repeating the call for the same mark
// refreshes its entry and adds none. Null comes back for a payload that cannot be read, a topic
// the document lacks, or when memory runs out.
IndexMarkEntry *VLM_UpdateIndexMarkCache(Document *document, const uint8_t *payload, uint32_t length, void *place) {
  const uint8_t *cursor = payload;
  auto remaining = static_cast<int32_t>(length);
  uint32_t number = 0, id = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &number) || !TV_GetVNumL(&cursor, &remaining, &id)) return nullptr;
  IndexTopic *topic = VLM_FindIndexTopic(document, id);
  if (!topic) return nullptr;
  if (auto *entry = static_cast<IndexMarkEntry *>(TV_FindNodeUserData(topic->marks, number, nullptr))) {
    // The comparison has to come before the assignment; only a changed place asks for a new sort.
    if (entry->place != place) wantSort(topic->marks);
    entry->place = place;
    return entry;
  }
  if (!topic->marks && !(topic->marks = TV_CreateList(vlmApp, TAG_END))) return nullptr;
  auto *entry =
      static_cast<IndexMarkEntry *>(TV_CreateNode(vlmApp, sizeof(IndexMarkEntry), NODEATTR_UserData, number, TAG_END));
  if (!entry) return nullptr;
  entry->number = number;
  entry->place = place;
  TV_AddNodeTail(topic->marks, entry);
  if (place) wantSort(topic->marks);
  return entry;
}

// Passes no state, so walkInReadingOrder uses its own, which carries the document to the callback.
// Places are numbered and articles laid out in the same walk; VLM_SortIndex needs those numbers to
// order the marks.
int32_t VLM_BuildIndexCache(Document *document) {
  return document && walkInReadingOrder(document, cacheindex_textedit_callback, nullptr) ? 1 : 0;
}

int32_t VLM_SortIndex(Document *document) {
  if (!document) return 0;
  if (takeSortWish(document->indextopics)) TV_SortListFunc(document->indextopics, indextopicsort);
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node)) {
    auto *topic = static_cast<IndexTopic *>(node);
    if (takeSortWish(topic->marks)) TV_SortListFunc(topic->marks, indexmarksort);
    if (!topic->xrefs) continue;
    for (void *xref = TV_FirstNode(topic->xrefs); xref; xref = TV_NextNode(xref)) {
      // Targets are looked up again on each call, and the list is sorted without waiting for a
      // wish, since a target may have been renamed or deleted without its cross-references being
      // touched. A missing target leaves null in the user word.
      IndexTopic *target = VLM_FindIndexTopic(document, static_cast<IndexXRef *>(xref)->target);
      TV_SetNodeAttr(xref, NODEATTR_UserData, reinterpret_cast<uintptr_t>(target), TAG_END);
    }
    TV_SortListFunc(topic->xrefs, indexxrefsort);
  }
  return 1;
}

// ======================================================== reading order

namespace talvenor::vlm {

void wantTopicSort(Document *document) { wantSort(document->indextopics); }

// Compares character by character in lower case, decoding each from its variable-length form. A
// name that is the start of the other comes first: "Apple" against "apple pie" matches for five
// characters, then runs out and gives -1. "Apple" and "apple" give 0.
int32_t compareLowered(const VStr64 &a, const VStr64 &b) {
  const uint8_t *x = a.text, *y = b.text;
  auto restx = static_cast<int32_t>(a.length), resty = static_cast<int32_t>(b.length);
  while (true) {
    uint32_t cx = 0, cy = 0;
    const bool hasx = restx > 0 && TV_GetVNumL(&x, &restx, &cx) > 0;
    const bool hasy = resty > 0 && TV_GetVNumL(&y, &resty, &cy) > 0;
    if (!hasx || !hasy) return hasx ? 1 : hasy ? -1 : 0;
    cx = TV_MakeUnicodeLower(cx);
    cy = TV_MakeUnicodeLower(cy);
    if (cx != cy) return cx < cy ? -1 : 1;
  }
}

void eachTextCommand(MHandle text, uint32_t code,
                     const std::function<bool(const TextItem &item, uint32_t offset, uint32_t size)> &visit) {
  const TextBytes bytes = textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = bytes.length;
  TextItem item{};
  while (true) {
    // Taken before nextTextItem moves the cursor, so offset and size cover the whole encoded
    // command and not just its payload: an item read from byte 10 up to byte 17 is reported as
    // offset 10, size 7. That is the range VLM_RawDelete needs.
    const auto offset = static_cast<uint32_t>(cursor - bytes.items);
    if (!nextTextItem(cursor, remaining, item)) return;
    if (item.character || item.code != code) continue;
    if (!visit(item, offset, static_cast<uint32_t>(cursor - bytes.items) - offset)) return;
  }
}

void setLanguageSetting(VStr64 &field, const char *value) {
  // "DEFAULT" is stored as a name of length 0 and not as the word itself.
  if (StringsEqual(value, "DEFAULT"))
    field.length = 0;
  else
    setName(field, value);
}

int32_t undoableStep(Document *document, ProgramStringId name, const std::function<bool(UndoCapture *capture)> &body) {
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(name));
  if (!capture) return 0;
  // A body that returns false has its capture aborted, so each capture begun here is either ended
  // or aborted, and never both.
  if (!body(capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  return 1;
}

int32_t generateAtCursors(Document *document, ProgramStringId name,
                          const std::function<uint8_t *(uint32_t &length)> &build) {
  return undoableStep(document, name, [&](UndoCapture *capture) {
    uint32_t length = 0;
    // The text build returns is owned here and freed whether or not the insertion worked. A null
    // text makes the step fail, and undoableStep then aborts it.
    uint8_t *text = build(length);
    const bool done = text && insertStyledText(document, text, length, capture);
    TV_MFree(text);
    return done;
  });
}

uint8_t *finishGeneratedText(Writer &out, uint32_t &length) {
  out.command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, [&] { out.block([] {}); });
  // Write errors are checked once, at the end. On failure the builder is aborted, length is left
  // untouched, and the null result makes generateAtCursors give up the step.
  if (!out.ok()) {
    TV_AbortCommandString(out.builder());
    return nullptr;
  }
  return TV_EndCommandString(out.builder(), &length);
}

TextPlace placeOfOffset(TextEdit *edit, uint32_t offset) {
  TextPlace where{};
  auto *select = reinterpret_cast<TextSelect *>(
      VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, offset, TEETAG_End, offset, TAG_END));
  // Without a selection only the place can be asked for; the frame and coordinates keep their zero
  // values.
  if (!select) {
    where.place = reinterpret_cast<void *>(VLM_TextEditEvent(edit, TEE_GETPAGE, TEETAG_Offset, offset, TAG_END));
    return where;
  }
  VLM_GetTSPosition(select);
  COORD baseline[2] = {0, 0};
  VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_StartFrame, &where.frame, TSETAG_StartX, &where.x,
                      TSETAG_StartPlace, baseline, TAG_END);
  where.y = baseline[1];
  where.place = where.frame ? VLM_TrueParentPG(where.frame) : nullptr;
  // The selection only measured: it leaves the document's list at once.
  TV_RemoveNode(select);
  TV_FreeNode(select);
  return where;
}

bool insertStyledText(Document *document, const uint8_t *text, uint32_t length, UndoCapture *capture) {
  return VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE) &&
         insert_data(document, text, length, capture, 1) &&
         VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
}

// Reads the node type first, so place must be null or point to a live tree node. Zero means no
// place in the reading order, which is why the walk numbers from 1.
uint32_t walkOrderOf(void *place) {
  if (!place) return 0;
  switch (static_cast<TreeNode *>(place)->nodetype) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER:
    case NODETYPE_MPG:
    case NODETYPE_SPREAD:
    case NODETYPE_PAGE: return static_cast<TreeNode *>(place)->walkorder;
    default: return 0;
  }
}

bool walkInReadingOrder(Document *document, RecursiveFunc text, OrderWalk *state) {
  // Used when the caller passes no state. Either way document and next are set again below, so a
  // state can be reused and its numbering starts over at 1.
  OrderWalk own{document, 1, nullptr};
  OrderWalk *walk = state ? state : &own;
  walk->document = document;
  walk->next = 1;
  RecursiveContext *context = VLM_InitRecursive(&document->le);
  if (!context) return false;
  context->layoutelement = setorder_layout_callback;
  context->article = format_article_callback;
  context->page = setorder_page_callback;
  context->text = text;
  VLM_Recursive(context, walk);
  return true;
}

}  // namespace talvenor::vlm

// ============================================================ headings

const uint32_t default_topics[27] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                                     'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0};
// Has only the terminator, so no letter is ever found in it and VLM_IndexHeadingLetter gives 0 for
// all names, which puts them under a single heading.
const uint32_t empty_topic[1] = {0};

namespace {

// The alphabet ends at its first 0, so 0 itself is never held, and a null alphabet holds nothing.
bool alphabetHolds(const uint32_t *alphabet, uint32_t letter) {
  for (const uint32_t *at = alphabet; at && *at; ++at)
    if (*at == letter) return true;
  return false;
}

}  // namespace

uint32_t VLM_IndexHeadingLetter(const uint32_t *alphabet, const VStr *name) {
  if (!name || !name->length) return 0;
  const uint8_t *cursor = name->text;
  auto remaining = static_cast<int32_t>(name->length);
  uint32_t first = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &first)) return 0;
  const uint32_t upper = TV_MakeUnicodeUpper(first);
  // The accented capital is tried before the plain one, so an alphabet that lists it gives it a
  // heading of its own. With default_topics, a name starting with "é" becomes "É", is not found,
  // and falls under "E"; one starting with "7" gives 0.
  if (alphabetHolds(alphabet, upper)) return upper;
  const uint32_t plain = TV_StripUnicodeAccent(upper);
  return alphabetHolds(alphabet, plain) ? plain : 0;
}

// Letter 0 asks for the names that fit no heading in the alphabet, including empty ones; a null
// name matches nothing.
int32_t isheading(const uint32_t *alphabet, uint32_t letter, const VStr *name) {
  return name && VLM_IndexHeadingLetter(alphabet, name) == letter ? 1 : 0;
}

// ========================================================== page labels

int32_t BuildPageNum(void *place, const char *language, VStr *out, uint32_t capacity) {
  if (!out) return 0;
  out->length = 0;
  const auto put = [&](const char *native) {
    if (VStr *text = native ? NativeToVStr(native) : nullptr) {
      VStrCopy2(out, text, capacity);
      VStrFree(text);
    }
  };
  // A null place gets a type that matches neither branch below and so ends up labelled "-", as
  // does a page without a parent layout element.
  const uint16_t type = place ? static_cast<TreeNode *>(place)->nodetype : 0xFFFF;
  if (type == NODETYPE_MPG) {
    const uint16_t side = static_cast<MPG *>(place)->side;
    put(programText(side == SIDE_LEFT ? STR_SIDE_LEFT : side == SIDE_CENTER ? STR_SIDE_CENTRE : STR_SIDE_RIGHT));
    return 1;
  }
  LayoutElement *element = type == NODETYPE_PAGE ? VLM_ParentLE(place) : nullptr;
  if (!element) {
    put("-");
    return 1;
  }
  const NumberingSettings &numbering = element->pagenumbering;
  // The prefix goes in first because the space left for the digits is worked out from the length
  // it leaves.
  VStrCopy2(out, asVStr(numbering.prefix), capacity);
  uint8_t digits[FIELDTEXT_SIZE];
  // The label counts from the element's starting number: with start at 5, page number 1 gives 5
  // and page number 3 gives 7.
  NumberRequest request{numbering.start - 1 + static_cast<Page *>(place)->number, numbering.format, digits,
                        static_cast<uint32_t>(std::min<size_t>(sizeof(digits), capacity - out->length))};
  // A zeroed buffer filled to one byte short of its size stays terminated however long the
  // language name is.
  char scratch[TEXT_NAMESIZE] = {};
  if (language) std::strncpy(scratch, language, sizeof(scratch) - 1);
  NumberToAscii(element, nullptr, scratch, &request);
  const uint32_t room = capacity - out->length;
  // Clamped again to the room left, so the copy stays within capacity even if the reported length
  // is larger.
  const uint32_t taken = std::min(request.outputlength, room);
  std::memcpy(out->text + out->length, digits, taken);
  out->length += taken;
  return 1;
}
