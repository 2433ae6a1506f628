// Find and replace: matching a search string against a text (case,
// accents, whole words, wildcards, commands in the text), searching the
// current text or every text of a document, replacing what is found, and
// selecting the runs whose attributes match a pattern.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "text/text_internal.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

FindState &state() { return gd->find; }

// Set by a document walk that could not build a text it had to search:
// its "not found" then stands for a failure, not for the end.
bool walkFailed = false;

// The answer of a command that failed: the error of the step that failed,
// or error 2 when that step set none.
int32_t failure() {
  if (!TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) invalidParameter();
  return 0;
}

// The runner leaves the last command's error standing: a search starts
// clean, so that "not found" and its own failures are not read as it.
void clearEarlierError() { SetError(vlmApp, 0, 0, nullptr); }

// ------------------------------------------------------------- matching

// One item of a search string: a character (wildcard codes included) or a
// command with its payload.
struct PatternItem {
  uint32_t character;
  uint32_t code;
  const uint8_t *payload;
  uint32_t length;
};

std::vector<PatternItem> patternOf(const VStr *search) {
  std::vector<PatternItem> items;
  if (!search) return items;
  const uint8_t *cursor = search->text;
  auto remaining = static_cast<int32_t>(search->length);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) items.push_back({item.character, item.code, item.payload, item.length});
  return items;
}

uint32_t folded(uint32_t code) {
  if (!state().casesensitive) code = TV_MakeUnicodeLower(code);
  if (state().ignoreaccents) code = TV_StripUnicodeAccent(TV_MakeUnicodeLower(code));
  return code;
}

bool sameCharacter(uint32_t text, uint32_t pattern) { return folded(text) == folded(pattern); }

// A command of the pattern with no payload stands for every payload of its
// code; otherwise the text's payload must begin with the pattern's.
bool sameCommand(const TextItem &text, const PatternItem &pattern) {
  if (text.code != pattern.code) return false;
  if (!pattern.length) return true;
  return text.length >= pattern.length && std::equal(pattern.payload, pattern.payload + pattern.length, text.payload);
}

// A cursor over the items of a text from an offset.
class TextCursor {
 public:
  TextCursor(const TextBytes &bytes, uint32_t offset)
      : items_(bytes.items),
        cursor_(bytes.items + std::min<uint32_t>(offset, static_cast<uint32_t>(bytes.length))),
        remaining_(bytes.length - static_cast<int32_t>(cursor_ - bytes.items)) {}

  uint32_t offset() const { return static_cast<uint32_t>(cursor_ - items_); }
  bool next(TextItem &item) { return nextTextItem(cursor_, remaining_, item); }
  // Passes over attribute items and markers; false at the end.
  bool nextPosition(TextItem &item) {
    while (next(item))
      if (isPositionItem(item)) return true;
    return false;
  }
  // The offset of the next position item (the end when there is none).
  uint32_t skipToPosition() {
    TextCursor probe = *this;
    TextItem item{};
    uint32_t at = probe.offset();
    while (probe.next(item)) {
      if (isPositionItem(item)) return at;
      at = probe.offset();
    }
    return at;
  }

 private:
  const uint8_t *items_;
  const uint8_t *cursor_;
  int32_t remaining_;
};

struct Match {
  uint32_t end;
  uint32_t last;  // the last matched character, 0 for a command
};

// Matches the pattern from the candidate's first position item on.
bool matchAt(TextCursor cursor, const std::vector<PatternItem> &pattern, Match &match) {
  const bool wildcards = state().wildcards != 0;
  size_t p = 0;
  bool anyrun = false;
  const PatternItem *pending = nullptr;
  TextItem item{};
  while (p < pattern.size() || anyrun) {
    if (!anyrun && wildcards && pattern[p].character == SEARCH_ANYRUN) {
      if (++p == pattern.size() || !pattern[p].character) return false;
      pending = &pattern[p++];
      anyrun = true;
      continue;
    }
    if (!cursor.nextPosition(item)) return false;
    if (anyrun) {
      // The run stops at a space or a command: it stands for part of a word.
      if (!item.character || item.character == ' ') return false;
      if (sameCharacter(item.character, pending->character)) anyrun = false;
    } else {
      const PatternItem &want = pattern[p++];
      if (!want.character) {
        if (item.character || !sameCommand(item, want)) return false;
      } else if (!item.character) {
        return false;
      } else if (!(wildcards && want.character == SEARCH_ANYONE) && !sameCharacter(item.character, want.character)) {
        return false;
      }
    }
    match.end = cursor.offset();
    match.last = item.character;
  }
  return true;
}

// The character after the match, 0 at the end of the text or for a command.
uint32_t characterAfter(const TextBytes &bytes, uint32_t offset) {
  TextCursor cursor(bytes, offset);
  TextItem item{};
  return cursor.nextPosition(item) ? item.character : 0;
}

// Searches a text from the offset; the first hit gives its byte range.
bool searchText(MHandle text, uint32_t offset, bool skipfirst, uint32_t &start, uint32_t &end) {
  const std::vector<PatternItem> pattern = patternOf(state().find);
  if (pattern.empty()) return false;
  const TextBytes bytes = textBytes(text);
  TextCursor cursor(bytes, offset);
  TextItem item{};
  if (skipfirst) cursor.nextPosition(item);
  uint32_t previous = 0;
  while (true) {
    const uint32_t candidate = cursor.skipToPosition();
    TextCursor at(bytes, candidate);
    if (!at.next(item)) return false;
    const uint32_t first = item.character;
    Match match{candidate, 0};
    if (matchAt(TextCursor(bytes, candidate), pattern, match)) {
      const bool whole =
          !state().wholewords || (UnicodeWordType(previous) != UnicodeWordType(first) &&
                                  UnicodeWordType(characterAfter(bytes, match.end)) != UnicodeWordType(match.last));
      if (whole) {
        start = candidate;
        end = match.end;
        return true;
      }
    }
    previous = first;
    cursor = at;
  }
}

// ------------------------------------------------------------ the walk

// Every holder of objects of an element in search order: pages and spreads
// in page order (a spread before its pages), master-page pages, articles
// (their inline objects), then the chapters the same way.
void holdersOf(LayoutElement *element, std::vector<void *> &holders) {
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    holders.push_back(node);
    for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page)) holders.push_back(page);
  }
  for (void *master = TV_FirstNode(element->masterpages); master; master = TV_NextNode(master))
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg; mpg = TV_NextNode(mpg))
      holders.push_back(mpg);
  for (void *article = TV_FirstNode(element->articles); article; article = TV_NextNode(article))
    holders.push_back(article);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    holdersOf(static_cast<LayoutElement *>(chapter), holders);
}

LayoutElement *topElement(void *node) {
  Document *document = VLM_ParentDOC(node);
  return document ? &document->le : nullptr;
}

// The first object of the holders after `after` (from the first when it
// is NULL), passing over holders without objects.
Object *firstObjectAfter(LayoutElement *element, void *after) {
  std::vector<void *> holders;
  holdersOf(element, holders);
  auto it = holders.begin();
  if (after) {
    it = std::find(holders.begin(), holders.end(), after);
    if (it == holders.end()) return nullptr;
    ++it;
  }
  for (; it != holders.end(); ++it)
    if (Object *object = static_cast<Object *>(TV_FirstNode(get_obhlisthandle(*it)))) return object;
  return nullptr;
}

bool isObject(void *node) { return node && static_cast<TreeNode *>(node)->nodetype == NODETYPE_OBJECT; }

// Searches the texts of an object from the start; the edit of the hit.
TextEdit *searchObject(TextEdit *edit, uint32_t &start, uint32_t &end) {
  while (edit) {
    if (searchText(edit->text, 0, false, start, end)) return edit;
    TextEdit *next = nextText(edit);
    TV_MFree(edit);
    edit = next;
  }
  return nullptr;
}

// False when the selection cannot be made: the match is then not found.
bool selectMatch(Document *document, TextEdit *edit, uint32_t start, uint32_t end) {
  VLM_ClearTextSelection(document);
  return VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END) != 0;
}

// ------------------------------------------------------------ commands

// A command's search word read; `made` stays NULL when the word is not
// given. False when a word given does not read.
bool readSearch(const char *word, VStr *&made) {
  made = nullptr;
  if (!word) return true;
  made = *word ? VLM_NativeToSearchVStr(word) : VStrCreate(0, nullptr);
  return made != nullptr;
}

// The words of a command read before anything is stored, so that a word
// that does not read leaves the stored strings as they were.
bool readSearches(int32_t count, char **words, bool replace, VStr *&find, VStr *&with) {
  with = nullptr;
  if (readSearch(keywordValue(count, words, "FIND"), find) &&
      (!replace || readSearch(keywordValue(count, words, "REPLACE"), with)))
    return true;
  VStrFree(find);
  find = nullptr;
  return false;
}

void storeSearch(VStr *&slot, VStr *made) {
  if (!made) return;
  VStrFree(slot);
  slot = made;
}

void storeSwitch(uint16_t &slot, int32_t count, char **words, const char *keyword) {
  if (const char *word = keywordValue(count, words, keyword)) slot = StringsEqual(word, "FALSE") ? 0 : 1;
}

void storeSwitches(int32_t count, char **words, bool wildcards) {
  FindState &find = state();
  if (const char *direction = keywordValue(count, words, "DIRECTION"))
    find.direction = StringsEqual(direction, "BACKWARD") ? 1 : 0;
  storeSwitch(find.wholewords, count, words, "WHOLEWORDS");
  storeSwitch(find.casesensitive, count, words, "CASESENSITIVE");
  storeSwitch(find.ignoreaccents, count, words, "IGNOREACCENTS");
  if (wildcards) storeSwitch(find.wildcards, count, words, "WILDCARDS");
}

bool hasFindString() { return state().find && state().find->length; }

// The words of the find commands, which follow DOCUMENT as its scope
// rather than name a document.
bool isCommandWord(const char *word) {
  constexpr const char *kWords[] = {"FIND",      "REPLACE", "DIRECTION", "WHOLEWORDS", "CASESENSITIVE", "IGNOREACCENTS",
                                    "WILDCARDS", "CHAPTER", "WINDOW",    "ALL",        "ALERT",         "ERROR"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char *own) { return StringsEqual(word, own); });
}

// DOCUMENT names its document by the word after it, unless that word is
// one of the command's own: then DOCUMENT only sets the scope, and the
// document is the window's or the current one.
Document *scopeDocument(int32_t count, char **words) {
  const int32_t at = TV_FindArg(count, words, "DOCUMENT");
  if (at <= 0 || at + 1 >= count || !isCommandWord(words[at + 1])) return VLM_GetDocument(count, words);
  std::vector<char *> rest(words, words + count);
  rest.erase(rest.begin() + at);
  return VLM_GetDocument(count - 1, rest.data());
}

// The scope of a command and the document it searches; NULL with the
// lookup's error.
Document *scopeOf(int32_t count, char **words, uint16_t &scope, LayoutElement *&element) {
  if (hasKeyword(count, words, "DOCUMENT")) {
    scope = 2;
    Document *document = scopeDocument(count, words);
    element = document ? &document->le : nullptr;
    return document;
  }
  if (hasKeyword(count, words, "CHAPTER")) {
    scope = 1;
    element = VLM_GetLayoutElement(count, words);
    return element ? VLM_ParentDOC(element) : nullptr;
  }
  scope = 0;
  Document *document = VLM_GetDocument(count, words);
  element = document ? &document->le : nullptr;
  return document;
}

void afterSearch(Document *document) {
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
}

int32_t notFound(int32_t count, char **words) {
  if (hasKeyword(count, words, "ALERT")) TV_Beep();
  return hasKeyword(count, words, "ERROR") ? 0 : 1;
}

bool firstIsRange(Document *document) {
  auto *first = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  return first && first->start != first->end;
}

bool inOpenGroup(const UndoCapture *capture) {
  return capture && capture->document && capture->document->opengroup == capture;
}

// Takes back what the capture holds and drops it. Taking it back frees
// it, so nothing may touch it afterwards; the capture of an open undo
// group is only closed, as every failed step of a group is.
void abandon(UndoCapture *capture) {
  if (inOpenGroup(capture))
    VLM_EndUndoCapture(capture);
  else
    VLM_DoUndo(capture, nullptr);
}

// Drops a capture that changed nothing; the open group's is only closed,
// so that the group keeps the steps it holds.
void dropCapture(UndoCapture *capture) {
  if (inOpenGroup(capture))
    VLM_EndUndoCapture(capture);
  else
    VLM_AbortUndoCapture(capture);
}

// Whether a walk must get a text for the object: the first frame of an
// article, or a table with cells (a cell starts at its first place). A walk
// that gets none for it ran out of memory.
bool holdsText(Object *object) {
  if (object->kind == KIND_TABLE) return TABLE_CellFSD(object, 0, 0, 0) != nullptr;
  if (!(object->flags & OBFLAG_TEXTFRAME)) return false;
  Article *article = nullptr;
  int32_t position = -1;
  return VLM_FindArticle(object, &article, &position) && article && position == 0;
}

TextAttributes *pattern(TextAttributes *&slot) {
  if (!slot) {
    slot = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
    if (slot) VLM_DefaultTextAttributes(slot);
  }
  return slot;
}

bool definesAny(const TextAttributes &record) {
  return std::any_of(std::begin(record.definedBits), std::end(record.definedBits), [](uint32_t w) { return w != 0; });
}

// Merges the commands into every selected range.
bool applyToSelections(Document *document, const uint8_t *commands, uint32_t length, UndoCapture *capture) {
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
    if (!edit) return false;
    uint32_t start = select->start, end = select->end;
    const int32_t done = VLM_SetCommand(edit, &start, &end, commands, length, capture);
    TV_MFree(edit);
    if (!done) return false;
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
  }
  return true;
}

}  // namespace

Object *talvenor::vlm::selectionObject(TextSelect *select) {
  if (select->kind == TEXTKIND_ARTICLE) {
    auto *article = static_cast<Article *>(select->owner);
    auto *container = article ? static_cast<Container *>(TV_FirstNode(article->containers)) : nullptr;
    return container ? container->frame : nullptr;
  }
  return reinterpret_cast<Object *>(VLM_TextSelectEvent(select, TSE_GETOBJECTHANDLE, TEETAG_Offset, 0, TAG_END));
}

TextEdit *talvenor::vlm::objectText(Object *object) {
  if (object->flags & OBFLAG_TEXTFRAME) {
    Article *article = nullptr;
    int32_t position = -1;
    if (!VLM_FindArticle(object, &article, &position) || !article || position != 0) return nullptr;
    return createtextedit_ARTICLE(article);
  }
  return reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
}

// A next cell that could not be built fails the walk instead of ending it.
TextEdit *talvenor::vlm::nextText(TextEdit *edit) { return followingText(edit, walkFailed); }

void talvenor::vlm::keepFirstSelection(Document *document) {
  auto *first = TV_FirstNode(document->textselections);
  while (void *other = first ? TV_NextNode(first) : nullptr) {
    TV_RemoveNode(other);
    TV_FreeNode(other);
  }
}

// --------------------------------------------------------- the interface

uint16_t UnicodeWordType(uint32_t code) {
  // clang-format off
  static const uint8_t uwt_table[256] = {
      0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,
      0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,
      0,1,1,2,2,2,2,1, 2,2,2,2,1,2,1,2,
      2,2,2,2,2,2,2,2, 2,2,1,1,2,2,2,1,
      4,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,3, 3,3,3,2,2,2,2,4,
      1,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,3, 3,3,3,2,2,2,2,0,
      0,1,2,2,2,2,4,3, 4,4,3,1,2,0,4,4,
      4,2,2,2,4,2,4,4, 4,2,3,1,2,2,2,1,
      3,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,2, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,3, 3,3,3,3,3,3,3,3,
      3,3,3,3,3,3,3,2, 3,3,3,3,3,3,3,3};
  // clang-format on
  if (code > 0xFF) return code < 0x2A8 ? 3 : 1;
  return uwt_table[code];
}

int32_t findtext(MHandle text, uint32_t offset, uint32_t *start, uint32_t *end, int16_t skipfirst) try {
  if (!gd) return 0;
  uint32_t s = 0, e = 0;
  if (!searchText(text, offset, skipfirst != 0, s, e)) return 0;
  if (start) *start = s;
  if (end) *end = e;
  return 1;
} catch (const std::bad_alloc &) {
  walkFailed = true;
  return 0;
}

int32_t find_textselect(Document *document, int16_t skipfirst) {
  if (!document) return 0;
  VLM_SetBusyPointer(vlmApp);
  keepFirstSelection(document);
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  uint32_t start = 0, end = 0;
  const bool found = select && findtext(select->text, select->start, &start, &end, skipfirst);
  if (found) {
    select->start = start;
    select->end = end;
    select->flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
  }
  VLM_RestorePointer(vlmApp);
  return found ? 1 : 0;
}

Object *find_getfirstobject_lehandle(LayoutElement *element) {
  return element ? firstObjectAfter(element, nullptr) : nullptr;
}

// After the document's last holder there is no object: going round to the
// first one is the search's choice, not the walk's.
Object *find_getnextobject_hnode(void *holder) {
  LayoutElement *element = holder ? topElement(holder) : nullptr;
  return element ? firstObjectAfter(element, holder) : nullptr;
}

Object *find_getnextobject(Object *object) {
  if (!object) return nullptr;
  if (Object *child = VLM_GetChildOB(object)) return child;
  void *node = object;
  while (true) {
    if (void *sibling = TV_NextNode(node)) return static_cast<Object *>(sibling);
    void *parent = static_cast<TreeNode *>(node)->parent;
    if (!isObject(parent)) return find_getnextobject_hnode(parent);
    node = parent;
  }
}

// The walk goes round the document once, from the object after the one
// holding the current text to the last object and on from the first. A
// single search ends with the current text searched from its start; a
// command that searches again and again (replacing everything) keeps the
// stop marker for all its searches and ends before it comes back to where
// it began, so that no text is searched twice from its start.
int32_t find_document(Document *document, Object **stop, int16_t skipfirst) try {
  walkFailed = false;
  if (!document || !gd) return 0;
  VLM_SetBusyPointer(vlmApp);
  keepFirstSelection(document);
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  uint32_t start = 0, end = 0;
  if (select && findtext(select->text, select->start, &start, &end, skipfirst)) {
    select->start = start;
    select->end = end;
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
    VLM_RestorePointer(vlmApp);
    return 1;
  }
  TextEdit *hit = nullptr;
  Object *object = nullptr, *current = nullptr;
  if (select) {
    current = selectionObject(select);
    if (auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END))) {
      // The texts after the current one in the same object (a table's
      // following cells) come first.
      hit = searchObject(nextText(edit), start, end);
      TV_MFree(edit);
    } else {
      walkFailed = true;
    }
    object = current ? find_getnextobject(current) : nullptr;
  }
  if (!object) object = find_getfirstobject_lehandle(&document->le);
  Object *halt = nullptr, *last = nullptr;
  const bool kept = stop && *stop;
  if (kept) {
    halt = *stop;
  } else if (select && current) {
    (stop ? halt : last) = current;
  } else {
    halt = object;
  }
  if (stop && !kept) *stop = halt;
  if (kept && object == halt) object = nullptr;
  Object *begin = object;
  while (!hit && !walkFailed && object) {
    if (TextEdit *edit = objectText(object))
      hit = searchObject(edit, start, end);
    else if (holdsText(object))
      walkFailed = true;
    if (hit || walkFailed || object == last) break;
    object = find_getnextobject(object);
    if (!object) object = find_getfirstobject_lehandle(&document->le);
    if (object == halt || object == begin) break;
  }
  if (hit) {
    if (!selectMatch(document, hit, start, end)) walkFailed = true;
    TV_MFree(hit);
    if (walkFailed) hit = nullptr;
  }
  VLM_RestorePointer(vlmApp);
  return hit ? 1 : 0;
} catch (const std::bad_alloc &) {
  walkFailed = true;
  VLM_RestorePointer(vlmApp);
  return 0;
}

int32_t find_text(int32_t count, char **words) {
  clearEarlierError();
  FindState &find = state();
  VStr *what = nullptr, *with = nullptr;
  if (!readSearches(count, words, false, what, with)) return failure();
  storeSearch(find.find, what);
  storeSwitches(count, words, true);
  if (!hasFindString()) return invalidParameter();
  uint16_t scope = 0;
  LayoutElement *element = nullptr;
  Document *document = scopeOf(count, words, scope, element);
  if (!document) return 0;
  find.scope = scope;
  const int16_t skip = firstIsRange(document) ? 1 : 0;
  VLM_RefreshTextSelection(document);
  walkFailed = false;
  const int32_t found = scope == 0 ? find_textselect(document, skip) : find_document(document, nullptr, skip);
  afterSearch(document);
  // A walk that ran out of memory has not searched everything.
  if (!found && walkFailed) return failure();
  return found ? 1 : notFound(count, words);
}

int32_t replace_text(int32_t count, char **words) {
  clearEarlierError();
  FindState &find = state();
  VStr *what = nullptr, *with = nullptr;
  if (!readSearches(count, words, true, what, with)) return failure();
  storeSearch(find.find, what);
  storeSearch(find.replace, with);
  storeSwitches(count, words, false);
  uint16_t scope = 0;
  LayoutElement *element = nullptr;
  Document *document = scopeOf(count, words, scope, element);
  if (!document) return 0;
  find.scope = scope;
  if (!hasFindString()) return invalidParameter();
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return failure();
  if (!VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE)) {
    dropCapture(capture);
    return failure();
  }
  VLM_RefreshTextSelection(document);
  Object *stop = nullptr;
  const auto findStep = [&] {
    walkFailed = false;
    return scope == 0 ? find_textselect(document, 0) : find_document(document, &stop, 0);
  };
  const VStr *replacement = find.replace;
  const auto replaceStep = [&] {
    return insert_data(document, replacement ? replacement->text : nullptr, replacement ? replacement->length : 0,
                       capture, 0) != 0;
  };
  const bool all = hasKeyword(count, words, "ALL");
  bool replaced = false, failed = false;
  while (findStep()) {
    if (!replaceStep()) {
      failed = true;
      break;
    }
    replaced = true;
    if (!all) {
      findStep();
      walkFailed = false;  // the next match is only selected
      break;
    }
  }
  // A walk that ran out of memory may have passed matches by: what was
  // replaced is taken back rather than reported as everything.
  failed = failed || walkFailed || (replaced && !VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER));
  if (failed) {
    abandon(capture);
    afterSearch(document);
    return failure();
  }
  afterSearch(document);
  if (!replaced) {
    dropCapture(capture);
    return notFound(count, words);
  }
  VLM_EndUndoCapture(capture);
  return 1;
}

int32_t process_findattr(TextEdit *edit, const TagItem *tags) try {
  const TagItem *data = TV_FindTagItem(TEXTWALKTAG_Data, tags);
  if (!edit || !data || !data->ti_Data || !gd) return 0;
  const TextAttributes *wanted = pattern(state().findattributes);
  if (!wanted) return 0;
  auto inforce = std::make_unique<TextAttributes>();
  VLM_DefaultTextAttributes(inforce.get());
  const TextBytes bytes = textBytes(edit->text);
  TextCursor cursor(bytes, 0);
  TextItem item{};
  bool recheck = true, matching = false, inrun = false;
  uint32_t runstart = 0, runend = 0;
  const auto closeRun = [&] {
    VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, runstart, TEETAG_End, runend, TAG_END);
    inrun = false;
  };
  uint32_t at = 0;
  while (cursor.next(item)) {
    const uint32_t after = cursor.offset();
    if (!item.character) {
      applyTextCommands(inforce.get(), edit->element, bytes.items + at, after - at);
      if (!(item.flags & 0xF)) recheck = true;
    } else {
      if (recheck) {
        matching = VLM_CompareTextAttributes(wanted, inforce.get()) != 0;
        recheck = false;
      }
      if (matching && !inrun) {
        inrun = true;
        runstart = at;
      } else if (!matching && inrun) {
        closeRun();
      }
      if (matching) runend = after;
    }
    at = after;
  }
  if (inrun) closeRun();
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

int32_t replace_attr(int32_t count, char **words) {
  clearEarlierError();
  FindState &find = state();
  uint16_t scope = 0;
  LayoutElement *element = nullptr;
  Document *document = scopeOf(count, words, scope, element);
  if (!document) return 0;
  find.attributescope = scope;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return failure();
  if (!VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE)) {
    dropCapture(capture);
    return failure();
  }
  VLM_SetBusyPointer(vlmApp);
  VLM_RefreshTextSelection(document);
  const TagItem tags[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(document)}, {TAG_END, 0}};
  if (scope == 0) {
    auto *first = static_cast<TextSelect *>(TV_RemoveNodeHead(document->textselections));
    VLM_ClearTextSelection(document);
    if (first) {
      if (auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(first, TSE_BUILDTEXTEDIT, TAG_END))) {
        process_findattr(edit, tags);
        TV_MFree(edit);
      }
      TV_FreeNode(first);
    }
  } else {
    VLM_ClearTextSelection(document);
    VLM_ProcessText(element, process_findattr, document);
  }
  VLM_GetTSPositions(document);
  bool done = false, failed = false;
  const TextAttributes *with = pattern(find.replaceattributes);
  if (with && definesAny(*with)) {
    uint32_t length = 0;
    uint8_t *commands = VLM_BuildDefinedTextAttr(with, &length);
    if (commands && length) {
      failed = !applyToSelections(document, commands, length, capture);
      done = !failed;
    }
    TV_MFree(commands);
  }
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_RestorePointer(vlmApp);
  if (failed) {
    abandon(capture);
  } else if (done) {
    if (!VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER)) {
      abandon(capture);
      failed = true;
    } else {
      VLM_EndUndoCapture(capture);
    }
  } else {
    dropCapture(capture);
  }
  VLM_ClearTextCommandDefaults(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  if (failed) return failure();
  return done ? 1 : notFound(count, words);
}

void VLM_ExitFind(void) {
  if (!gd) return;
  FindState &find = gd->find;
  VStrFree(find.find);
  VStrFree(find.replace);
  TV_MFree(find.findattributes);
  TV_MFree(find.replaceattributes);
  find = FindState{};
}
