// Marks and bookmarks: the next free number of a marker kind in a whole
// document, markers found by number, and the document's bookmarks with
// their names, their script commands and where each was last drawn, and the
// palette lists of text marks and bookmarks.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/rowlist_internal.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Reads marks and bookmarks out of the command items in text streams and keeps the document's list
// of bookmark nodes. A search hands VLM_RecursiveText a state struct whose first member is the
// walk; the callback casts the walk back to that state and scans the text with eachCommand.
// Results gather in the state and are read once the walk has returned. A bookmark's commands and
// its node are tied by the id, so deletion takes out the commands first and the node last. The
// palette lists are cleared and rebuilt from the same data on each update.
VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }

// A marker's number, its name (for text and figure marks: index marks
// carry a topic id where the others carry a name) and nothing else.
struct MarkerPayload {
  uint32_t number = 0;
  // Points into the item's payload and is not a copy, so it must be used or copied before the text
  // changes.
  const uint8_t *name = nullptr;
  uint32_t namelength = 0;
};

// The payload begins with the number; without it the marker is refused. An index mark ends there,
// a figure mark has one more number to skip, and then come the name's length and bytes. A missing
// name still counts as read and leaves null with length 0.
bool readMarker(const TextItem &item, MarkerPayload &marker) {
  const uint8_t *cursor = item.payload;
  auto remaining = static_cast<int32_t>(item.length);
  if (!TV_GetVNumL(&cursor, &remaining, &marker.number)) return false;
  if (item.code == TEXT_INDEXMARK) return true;
  if (item.code == TEXT_FIGUREMARK) TV_SkipVNum(&cursor, &remaining);
  uint32_t n = 0;
  if (TV_GetVNumL(&cursor, &remaining, &n)) {
    marker.name = cursor;
    // A stated length may exceed the payload: 10 with 4 bytes left gives 4, so the name never
    // reaches into the next item.
    marker.namelength = std::min(n, static_cast<uint32_t>(remaining));
  }
  return true;
}

// Calls visit(item, offset of the item) for every command of the code in
// the text until it answers false; false then.
template <class Visit>
bool eachCommand(MHandle text, uint32_t code, Visit visit) {
  const TextBytes bytes = textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = bytes.length;
  TextItem item{};
  while (true) {
    // Taken before nextTextItem moves the cursor, so it is the offset of the item's first byte and
    // not of the one after it.
    const auto offset = static_cast<uint32_t>(cursor - bytes.items);
    if (!nextTextItem(cursor, remaining, item)) return true;
    // A nonzero character marks a plain character; only items without one are commands whose code
    // means anything here. The visit must not edit the text, since the cursor points into it.
    if (!item.character && item.code == code && !visit(item, offset)) return false;
  }
}

// A walk's state sits behind its callback.
template <class State>
State *stateOf(TextWalk *walk) {
  // The cast holds only while the walk is the first member of the state struct; a field placed
  // before it would break the callbacks.
  return reinterpret_cast<State *>(walk);
}

struct NextMark {
  TextWalk walk;
  uint32_t code;
  uint32_t next;
};

int16_t nextMarkText(TextEdit *edit, TextWalk *walk) {
  NextMark *state = stateOf<NextMark>(walk);
  eachCommand(edit->text, state->code, [state](const TextItem &item, uint32_t) {
    MarkerPayload marker;
    // Keeps one more than the highest number met: with next at 0, marks 3 and 1 give 4 and then
    // leave it at 4.
    if (readMarker(item, marker) && marker.number >= state->next) state->next = marker.number + 1;
    return true;
  });
  return 1;
}

struct MarkSearch {
  TextWalk walk;
  uint32_t code, number;
  int16_t format;
  bool found;
  Object *frame;
  // A copy of the name's bytes, which stays valid after the walk has left the text.
  std::vector<uint8_t> name;
};

// The frame of an article showing the offset: the last container that
// begins at or before it, each composed first when asked.
Object *frameShowing(Article *article, uint32_t offset, int16_t format) {
  // With containers starting at 0, 40 and 90, offset 55 passes the first two and stops at the
  // third, giving the second's frame. This relies on the containers standing in text order. The
  // result is null when none begins early enough.
  Object *frame = nullptr;
  for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node)) {
    auto *container = static_cast<Container *>(node);
    if (format) VLM_FormatTextContainer(nullptr, article, container);
    // Must come before textstart is read, as the comparison below depends on it.
    settleOffsets(article, container);
    if (container->textstart > offset) break;
    frame = container->frame;
  }
  return frame;
}

int16_t findMarkText(TextEdit *edit, TextWalk *walk) {
  MarkSearch *search = stateOf<MarkSearch>(walk);
  uint32_t at = 0;
  // The visit answers false on a hit, which ends the scan, so a true result from eachCommand means
  // that the mark is not in this text.
  const bool missed = eachCommand(edit->text, search->code, [&](const TextItem &item, uint32_t offset) {
    MarkerPayload marker;
    if (!readMarker(item, marker) || marker.number != search->number) return true;
    search->name.assign(marker.name, marker.name + marker.namelength);
    at = offset;
    return false;
  });
  if (missed) return 1;
  search->found = true;
  // An object's text stands for the object that holds it.
  search->frame = edit->kind == TEXTKIND_ARTICLE ? frameShowing(static_cast<Article *>(edit->owner), at, search->format)
                                                 : static_cast<Object *>(edit->owner);
  return 0;
}

// Fills in the whole request and clears the outcome before walking, so found and frame are valid
// even for a null element, which counts as not found.
bool findMark(LayoutElement *element, uint16_t code, uint32_t number, int16_t format, MarkSearch &search) {
  search.walk.callback = findMarkText;
  search.code = code;
  search.number = number;
  search.format = format;
  search.found = false;
  search.frame = nullptr;
  if (!element) return false;
  VLM_RecursiveText(element, &search.walk);
  return search.found;
}

struct BookmarkRemoval {
  TextWalk walk;
  uint32_t id;
  UndoCapture *capture;
  bool failed;
};

// Removes from the back, so that the offsets found stay true.
int16_t removeBookmarkText(TextEdit *edit, TextWalk *walk) {
  BookmarkRemoval *removal = stateOf<BookmarkRemoval>(walk);
  // The places are collected first and deleted afterwards, because a deletion during the scan
  // would change the bytes under the cursor.
  std::vector<std::pair<uint32_t, uint32_t>> found;
  const TextBytes bytes = textBytes(edit->text);
  eachCommand(edit->text, TEXT_BOOKMARK, [&](const TextItem &item, uint32_t offset) {
    uint32_t id = 0;
    const uint8_t *cursor = item.payload;
    auto remaining = static_cast<int32_t>(item.length);
    // The length stored with the offset covers the whole command, from its leading zero byte to
    // the end of its payload: a 4-byte head with 6 bytes of payload gives 10.
    if (TV_GetVNumL(&cursor, &remaining, &id) && id == removal->id)
      found.emplace_back(offset, static_cast<uint32_t>(item.payload + item.length - (bytes.items + offset)));
    return true;
  });
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    // Deletions made before a failure are not taken back here; the caller has the capture to undo
    // them with.
    if (!VLM_RawDelete(edit, it->first, it->second, removal->capture)) {
      removal->failed = true;
      return 0;
    }
  }
  return 1;
}

Bookmark *bookmarkNamed(Document *document, const VStr *name) {
  for (void *node = TV_FirstNode(document->bookmarks); node; node = TV_NextNode(node)) {
    auto *bookmark = static_cast<Bookmark *>(node);
    if (VStrsEqual(asVStr(bookmark->name), name)) return bookmark;
  }
  return nullptr;
}

// The id is stored twice, as the node's user data for TV_FindNodeUserData and in the struct for
// the other code. The two must stay equal, or lookups by id miss the bookmark.
Bookmark *makeBookmark(Document *document, uint32_t id) {
  auto *bookmark = static_cast<Bookmark *>(TV_CreateNode(vlmApp, sizeof(Bookmark), NODEATTR_UserData, id, TAG_END));
  if (!bookmark) return nullptr;
  bookmark->id = id;
  TV_AddNodeTail(document->bookmarks, bookmark);
  return bookmark;
}

// The bytes come with a length and no terminator, so they pass through a temporary VStr. If that
// cannot be made, the bookmark keeps its old name.
void setBookmarkName(Bookmark *bookmark, const uint8_t *bytes, uint32_t length) {
  VStr *name = VStrCreate(length, bytes);
  if (!name) return;
  VStrCopy2(asVStr(bookmark->name), name, BOOKMARK_NAMESIZE);
  VStrFree(name);
}

}  // namespace

uint32_t VLM_GetNextMark(LayoutElement *element, uint16_t code) {
  // Index and figure marks start at 1, so that 0 always means "no mark".
  const uint32_t first = code == TEXT_INDEXMARK || code == TEXT_FIGUREMARK ? 1 : 0;
  // Gaps are not filled: text marks 0 and 4 give 5. A null element, or one without such marks,
  // gives the first number itself.
  NextMark state{{nextMarkText}, code, first};
  if (element) VLM_RecursiveText(element, &state.walk);
  return state.next;
}

// The frame is written only when the mark is found, and it can still be null if no container shows
// that place. A nonzero format composes containers on the way, which costs time but gives current
// places.
int32_t VLM_FindMark(LayoutElement *element, uint16_t code, uint32_t number, Object **frame, int16_t format) {
  MarkSearch search{};
  if (!findMark(element, code, number, format, search)) return 0;
  if (frame) *frame = search.frame;
  return 1;
}

int32_t VLM_FindMarkName(LayoutElement *element, uint16_t code, uint32_t number, VStr *name, uint32_t maximum) {
  MarkSearch search{};
  if (!findMark(element, code, number, 0, search)) return 0;
  if (name) {
    // Emptied first, so that a failed allocation leaves an empty name and not the caller's old
    // one. The result of 1 says only that the mark exists; an index mark has no name to give.
    name->length = 0;
    VStr *found = VStrCreate(static_cast<uint32_t>(search.name.size()), search.name.data());
    if (found) VStrCopy2(name, found, maximum);
    VStrFree(found);
  }
  return 1;
}

// ------------------------------------------------------------- bookmarks

Bookmark *VLM_CreateBookmark(Document *document, const VStr *name, UndoCapture *) {
  if (!document) return nullptr;
  // Ids 1, 2 and 5 give 6, and an empty list gives 1, which keeps 0 free to mean no bookmark.
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(document->bookmarks); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<Bookmark *>(node)->id);
  Bookmark *bookmark = makeBookmark(document, highest + 1);
  if (!bookmark) return nullptr;
  if (name) VStrCopy2(asVStr(bookmark->name), name, BOOKMARK_NAMESIZE);
  VLM_UniqueBookmarkName(document, bookmark);
  return bookmark;
}

int32_t VLM_UniqueBookmarkName(Document *document, Bookmark *bookmark) {
  if (!document || !bookmark) return 1;
  // Each round numbers the name anew; a name that can no longer change
  // within its size ends the search rather than loop.
  const int32_t rounds = TV_CountNodes(document->bookmarks) + 2;
  for (int32_t round = 0; round < rounds; ++round) {
    // A renumbered name may hit yet another bookmark, so each round checks the whole list again.
    // With 5 bookmarks there are at most 7 rounds. The bookmark is skipped in the comparison, as
    // it is already in the list.
    bool clash = false;
    for (void *node = TV_FirstNode(document->bookmarks); node && !clash; node = TV_NextNode(node))
      clash = node != bookmark && VStrsEqual(asVStr(static_cast<Bookmark *>(node)->name), asVStr(bookmark->name));
    if (!clash) break;
    XK_VStrUnique2(asVStr(bookmark->name), BOOKMARK_NAMESIZE);
  }
  return 1;
}

// BOOKMARK is looked at before BOOKMARKID, and the second is ignored when the first is given. A
// match becomes the document's current bookmark, and without a match the current one is the
// answer. The error is set only when there is neither.
Bookmark *VLM_GetBookmark(Document **found, int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return nullptr;
  // Set before the bookmark is looked up, so the caller may hold a document even when the result
  // is null.
  if (found) *found = document;
  Bookmark *bookmark = nullptr;
  if (const char *word = keywordValue(count, words, "BOOKMARK")) {
    VStr *name = NativeToVStr(word);
    if (name) bookmark = bookmarkNamed(document, name);
    VStrFree(name);
  } else if (const char *id = keywordValue(count, words, "BOOKMARKID")) {
    bookmark = static_cast<Bookmark *>(
        TV_FindNodeUserData(document->bookmarks, static_cast<uint32_t>(VLM_AtoI(id, nullptr, nullptr)), nullptr));
  }
  if (bookmark) document->currentbookmark = bookmark;
  bookmark = static_cast<Bookmark *>(document->currentbookmark);
  if (!bookmark) invalidParameter();
  return bookmark;
}

int32_t Cedit_bookmark(int32_t count, char **words) {
  Document *document = nullptr;
  Bookmark *bookmark = VLM_GetBookmark(&document, count, words);
  if (!bookmark) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_EDITBOOKMARK));
  if (!capture) return 0;
  if (const char *word = keywordValue(count, words, "NAME")) {
    VStr *name = NativeToVStr(word);
    if (name) {
      VStrCopy2(asVStr(bookmark->name), name, BOOKMARK_NAMESIZE);
      VStrFree(name);
      // Runs after the copy because the name may have been cut to its size and only then equal
      // another. Renaming to a taken name therefore gives a changed name, not an error.
      VLM_UniqueBookmarkName(document, bookmark);
      VLM_DocumentChanged(document);
    }
  }
  document->currentbookmark = bookmark;
  VLM_EndUndoCapture(capture);
  return 1;
}

// Takes the bookmark's commands out of the texts below the document before freeing its node. On
// failure the node stays and 0 is returned, with the earlier deletions left for the caller to
// undo. After success the bookmark pointer is dead.
int32_t VLM_DeleteBookmark(Document *document, Bookmark *bookmark, UndoCapture *capture) {
  if (!document || !bookmark) return 0;
  BookmarkRemoval removal{{removeBookmarkText}, bookmark->id, capture, false};
  VLM_RecursiveText(&document->le, &removal.walk);
  if (removal.failed) return 0;
  // The node is about to be freed, and VLM_GetBookmark would otherwise hand out the stale pointer
  // as its fallback.
  if (document->currentbookmark == bookmark) document->currentbookmark = nullptr;
  TV_RemoveNode(bookmark);
  TV_FreeNode(bookmark);
  VLM_DocumentChanged(document);
  return 1;
}

int32_t Cdelete_bookmark(int32_t count, char **words) {
  Document *document = nullptr;
  Bookmark *bookmark = VLM_GetBookmark(&document, count, words);
  if (!bookmark) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEBOOKMARK));
  if (!capture) return 0;
  if (!VLM_DeleteBookmark(document, bookmark, capture)) {
    // Commands already taken out come back: the bookmark stays whole.
    VLM_DoUndo(capture, nullptr);
    // Follows the undo, which still needs what the capture recorded.
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  return 1;
}

Bookmark *VLM_UpdateBookmarkCache(Document *document, const uint8_t *payload, uint32_t length, void *page, COORD x,
                                  COORD y) {
  if (!document || !payload) return nullptr;
  const uint8_t *cursor = payload;
  auto remaining = static_cast<int32_t>(length);
  uint32_t id = 0;
  // Ids start at 1: a command naming 0 names no bookmark.
  if (!TV_GetVNumL(&cursor, &remaining, &id) || !id) return nullptr;
  auto *bookmark = static_cast<Bookmark *>(TV_FindNodeUserData(document->bookmarks, id, nullptr));
  // A command may name an id that has no node yet; the node is then made with the id from the
  // text, so that both agree.
  if (!bookmark) bookmark = makeBookmark(document, id);
  if (!bookmark) return nullptr;
  bookmark->x = x;
  bookmark->y = y;
  bookmark->page = page;
  uint32_t n = 0;
  // A payload holding only the id moves the bookmark but keeps its name. A name that is present
  // replaces the old one, cut to the bytes that are left.
  if (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &n))
    setBookmarkName(bookmark, cursor, std::min(n, static_cast<uint32_t>(remaining)));
  return bookmark;
}

// ------------------------------------------------------- palette lists

namespace {

// A mark's name shows at most this many bytes.
constexpr size_t kMarkNameBytes = 40;

std::string nativeMarkName(const uint8_t *name, uint32_t length) { return nativeRowName(name, length, kMarkNameBytes); }

using MarkRows = NumberedRows;

struct MarkCollect {
  TextWalk walk;
  MarkRows *rows;
};

// Every text mark of a text, under the layout element the text lies in.
int16_t collectMarks(TextEdit *edit, TextWalk *walk) {
  MarkRows &rows = *stateOf<MarkCollect>(walk)->rows;
  // Rows are grouped by layout element; a text that does not state its own falls under the parent
  // of its owner.
  const LayoutElement *element = edit->element ? edit->element : VLM_ParentLE(edit->owner);
  eachCommand(edit->text, TEXT_MARK, [&](const TextItem &item, uint32_t) {
    MarkerPayload marker;
    if (readMarker(item, marker))
      rows[element].push_back({marker.number, nativeMarkName(marker.name, marker.namelength)});
    return true;
  });
  return 1;
}

}  // namespace

List *VLM_CreateTextMarkList(LayoutElement *element) {
  List *list = createRowList(TextMarkListRecord{nullptr, element, 0});
  if (!list) return nullptr;
  // The list's address is not known until createRowList returns, so the record starts with null
  // and gets it here.
  rowListRecord<TextMarkListRecord>(list)->list = list;
  VLM_UpdateTextMarkList(list);
  return list;
}

int32_t VLM_UpdateTextMarkList(List *list) try {
  TextMarkListRecord *record = rowListRecord<TextMarkListRecord>(list);
  if (!record) return 0;
  // Cleared before the element is checked, so a list without an element ends up empty and counts
  // as updated.
  TV_ClearList(list);
  if (!record->element) return 1;
  MarkRows rows;
  // Only points to the rows, which must therefore outlive the walk. Running out of memory while
  // they are gathered ends in the handler below, with the list already emptied.
  MarkCollect collect{{collectMarks}, &rows};
  VLM_RecursiveText(record->element, &collect.walk);
  addElementRows(list, record->element, 0, rows, record->indent);
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

void VLM_FreeTextMarkList(List *list) { freeRowList<TextMarkListRecord>(list); }

// Gives the position, counted from 0, of the first row without Flag1: two flagged rows followed by
// a plain one give 2. The answer is -1 when there is no such row.
int32_t VLM_SetCurrentTextMark(List *list) {
  int32_t position = 0;
  for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row), ++position)
    if (!TV_GetNodeAttr(row, NODEATTR_Flag1)) return position;
  return -1;
}

List *VLM_CreateBookmarksList(Document *document) {
  List *list = createRowList(BookmarksListRecord{document});
  if (list) VLM_UpdateBookmarksList(list);
  return list;
}

int32_t VLM_UpdateBookmarksList(List *list) {
  BookmarksListRecord *record = rowListRecord<BookmarksListRecord>(list);
  if (!record) return 0;
  TV_ClearList(list);
  if (!record->document) return 1;
  for (void *node = TV_FirstNode(record->document->bookmarks); node; node = TV_NextNode(node)) {
    auto *bookmark = static_cast<Bookmark *>(node);
    // Four bytes for each unit of BOOKMARK_NAMESIZE and one for the ending zero.
    char native[4 * BOOKMARK_NAMESIZE + 1];
    // A name that cannot be converted shows as an empty row, so the bookmark can still be picked.
    if (!nativeName(bookmark->name, native, sizeof native)) native[0] = 0;
    // The row carries the bookmark's address and not its id, so the list must be updated after a
    // bookmark is deleted and before its rows are used again.
    if (void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Name, native, NODEATTR_UserData, bookmark, TAG_END))
      TV_AddNodeTail(list, row);
  }
  if (TV_CountNodes(list) >= 2) TV_SortList(list, SORT_ASCENDING, SORT_NOCASE);
  return 1;
}

void VLM_FreeBookmarksList(List *list) { freeRowList<BookmarksListRecord>(list); }

// The list opens on its first row, whichever bookmark is current.
int32_t VLM_SetCurrentBookmark(List *, Bookmark *) { return 0; }
