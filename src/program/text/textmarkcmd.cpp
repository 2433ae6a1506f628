// Markers put into the text (marks, figure marks, bookmarks, index marks),
// manual pair kerns, page objects anchored in the text as inline objects,
// and the case of selected letters. Every command works on all text
// selections of the document as one undo step.
#include <algorithm>
#include <initializer_list>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

int32_t noSelection() { return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION); }

TextEdit *buildTextEdit(TextSelect *select) {
  return reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
}

void changed(TextSelect *select) {
  refreshTS(select, nullptr);
  VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
}

// The item at an offset of a text and its size; false past the end.
bool itemAt(MHandle text, uint32_t offset, TextItem &item, uint32_t &size) {
  const TextBytes bytes = textBytes(text);
  if (offset >= static_cast<uint32_t>(bytes.length)) return false;
  const uint8_t *cursor = bytes.items + offset;
  int32_t remaining = bytes.length - static_cast<int32_t>(offset);
  if (!nextTextItem(cursor, remaining, item)) return false;
  size = static_cast<uint32_t>(cursor - (bytes.items + offset));
  return true;
}

bool isKern(const TextItem &item) { return !item.character && (item.code == TEXT_KERN || item.code == TEXT_KERN2); }

// An open step on the document's text: the capture with its first
// text-damage record, the highlight hidden.
UndoCapture *beginTextStep(Document *document, ProgramStringId name) {
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(name));
  if (!capture) return nullptr;
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  VLM_RefreshTextSelection(document);
  return capture;
}

// ------------------------------------------------------------- kerns

// Where a kern typed at the caret belongs: after the last position item
// that begins before it, whatever attribute items surround the gap.
uint32_t kernPoint(TextSelect *select) {
  uint32_t point = 0, offset = 0, size = 0;
  TextItem item{};
  while (offset < select->start && itemAt(select->text, offset, item, size)) {
    if (isPositionItem(item)) point = offset + size;
    offset += size;
  }
  return point;
}

// Takes the kerns of the gap at the caret out and, with an amount, puts
// the new kern at the caret.
bool setKernAtCaret(TextSelect *select, const ItemBytes *kern, UndoCapture *capture) {
  TextEdit *edit = buildTextEdit(select);
  if (!edit) return false;
  bool ok = true;
  uint32_t offset = kernPoint(select), size = 0;
  TextItem item{};
  while (ok && itemAt(select->text, offset, item, size) && !item.character) {
    if (isKern(item))
      ok = VLM_RawDelete(edit, offset, size, capture) != 0;
    else
      offset += size;
  }
  if (ok && kern) {
    const uint32_t caret = select->start;
    ok = VLM_RawInsert(edit, caret, kern->data(), static_cast<uint32_t>(kern->size()), capture) != 0;
    if (ok) select->start = select->end = caret + static_cast<uint32_t>(kern->size());
  }
  TV_MFree(edit);
  return ok;
}

// Takes every kern of a selection's range out; whether any went.
bool removeKerns(TextSelect *select, UndoCapture *capture, bool &removed) {
  TextEdit *edit = buildTextEdit(select);
  if (!edit) return false;
  bool ok = true;
  uint32_t offset = std::min(select->start, select->end), size = 0;
  TextItem item{};
  while (ok && offset < std::max(select->start, select->end) && itemAt(select->text, offset, item, size)) {
    if (isKern(item)) {
      ok = VLM_RawDelete(edit, offset, size, capture) != 0;
      removed = removed || ok;
    } else {
      offset += size;
    }
  }
  TV_MFree(edit);
  return ok;
}

// ------------------------------------------------------------ case

enum class CaseChange { kUpper, kLower, kCapitalized };

// Puts a character of another encoding length in place of the one at the
// offset; the items after it stay as they were.
bool replaceCharacter(TextEdit *edit, uint32_t offset, uint32_t oldSize, uint32_t character, uint32_t &newSize,
                      UndoCapture *capture) {
  uint8_t encoded[VNUM_MAXBYTES];
  newSize = static_cast<uint32_t>(TV_MakeVNUM(encoded, character));
  if (newSize > oldSize)
    return VLM_RawReplace(edit, offset, encoded, oldSize, capture) &&
           VLM_RawInsert(edit, offset + oldSize, encoded + oldSize, newSize - oldSize, capture);
  return VLM_RawReplace(edit, offset, encoded, newSize, capture) &&
         (newSize == oldSize || VLM_RawDelete(edit, offset + newSize, oldSize - newSize, capture));
}

bool changeSelectionCase(TextSelect *select, CaseChange change, UndoCapture *capture, bool &changedAny) {
  if (select->start >= select->end) return true;
  TextEdit *edit = buildTextEdit(select);
  if (!edit) return false;
  bool ok = true, wordStart = true;
  uint32_t offset = select->start, size = 0;
  TextItem item{};
  // The selection's end moves with every change of length inside it.
  while (ok && offset < select->end && itemAt(select->text, offset, item, size)) {
    if (!item.character) {
      if (isPositionItem(item)) wordStart = true;
      offset += size;
      continue;
    }
    uint32_t wanted = item.character;
    if (change == CaseChange::kUpper) {
      wanted = TV_MakeUnicodeUpper(item.character);
    } else if (change == CaseChange::kLower) {
      wanted = TV_MakeUnicodeLower(item.character);
    } else if (TV_UnicodeIsLetter(item.character)) {
      wanted = wordStart ? TV_MakeUnicodeUpper(item.character) : TV_MakeUnicodeLower(item.character);
      wordStart = false;
    } else {
      wordStart = true;
    }
    uint32_t newSize = size;
    if (wanted != item.character && wanted) {
      ok = replaceCharacter(edit, offset, size, wanted, newSize, capture);
      changedAny = changedAny || ok;
    }
    offset += newSize;
  }
  TV_MFree(edit);
  return ok;
}

int32_t caseCommand(int32_t count, char **words, CaseChange change) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  return editEachSelection(document, STR_UNDO_CHANGECASE, TEXTSTEP_INPUTRESET | TEXTSTEP_REFRESH,
                           [change](TextSelect *select, UndoCapture *capture, bool &redraw) {
                             return changeSelectionCase(select, change, capture, redraw);
                           });
}

// ---------------------------------------------------- inline objects

// Whether the object is the node or holds it.
bool holds(Object *object, void *node) {
  for (auto *at = static_cast<TreeNode *>(node); at; at = static_cast<TreeNode *>(at->parent)) {
    if (at == &object->node) return true;
    if (at->nodetype != NODETYPE_OBJECT) return false;
  }
  return false;
}

// An object anchored in the text it flows with would hold itself.
bool holdsOwner(Object *object, void *owner) {
  auto *node = static_cast<TreeNode *>(owner);
  if (!node) return false;
  if (node->nodetype != NODETYPE_ARTICLE) return holds(object, owner);
  for (void *each = TV_FirstNode(static_cast<Article *>(owner)->containers); each; each = TV_NextNode(each))
    if (Object *frame = static_cast<Container *>(each)->frame; frame && holds(object, frame)) return true;
  return false;
}

// What anchoring changes of an object besides where it lies.
struct AnchorRecord {
  Object *object;
  uint32_t flags;
  uintptr_t attachment;
};

// Undo puts the object's attachment back as it was, so that an object
// back on its page is not taken for an anchored one.
int32_t undo_anchor(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto &record = *static_cast<AnchorRecord *>(data);
  Object *object = record.object;
  if (!captureRecord(redo, undo_anchor, AnchorRecord{object, object->flags, object->attachment})) return 0;
  object->flags = (object->flags & ~OBFLAG_ATTACHED) | (record.flags & OBFLAG_ATTACHED);
  object->attachment = record.attachment;
  return 1;
}

// The object leaves its page for the owner's list of anchored objects.
bool anchor(Object *object, void *owner, UndoCapture *capture) {
  VLM_DamageObject(object);
  VLM_RemoveObjectFromSelection(object);
  VLM_DamageContainers(object, 0);
  VLM_ObjectChanged(object);
  if (!VLM_RemoveObject(object, capture) || !VLM_AddOBTail(owner, object, capture) ||
      !captureRecord(capture, undo_anchor, AnchorRecord{object, object->flags, object->attachment}))
    return false;
  object->attachment = 0;
  object->flags |= OBFLAG_ATTACHED;
  return true;
}

// ----------------------------------------------------------- markers

// A marker's payload: its number, more numbers, then the name as a block
// of characters when NAME gives one. False when the name does not convert.
bool markerPayload(ItemBytes &payload, std::initializer_list<uint32_t> numbers, const char *name) {
  for (uint32_t number : numbers) addVnum(payload, number);
  if (!name) return true;
  ItemBytes characters;
  if (!addNativeText(characters, name)) return false;
  addBlock(payload, characters.data(), static_cast<uint32_t>(characters.size()));
  return true;
}

// The marker goes in at the start of every text selection, the text kept,
// inside the step's capture (opened here when the command has none yet);
// the command answers the number.
int32_t insertMarker(Document *document, UndoCapture *capture, uint32_t code, const ItemBytes &payload,
                     uint32_t number) {
  if (!capture) capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return 0;
  ItemBytes item;
  try {
    addCommand(item, code, TEXTFLAG_MARKER, payload);
  } catch (const std::bad_alloc &) {
    return group::failStep(document, capture);
  }
  if (!insertItemsStep(document, item.data(), static_cast<uint32_t>(item.size()), capture, false)) return 0;
  TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(number));
  return 1;
}

// What a builder answers, or nothing (0, empty) when memory runs out.
template <class Build>
auto guarded(Build build) -> decltype(build()) {
  try {
    return build();
  } catch (const std::bad_alloc &) {
    return {};
  }
}

IndexTopic *topicOf(Document *document, int32_t count, char **words) {
  if (const char *word = keywordValue(count, words, "TOPIC")) {
    VStr *name = NativeToVStr(word);
    IndexTopic *topic = name ? VLM_CreateIndexTopic(document, name) : nullptr;
    VStrFree(name);
    return topic;
  }
  if (const char *id = keywordValue(count, words, "TOPICID"))
    return static_cast<IndexTopic *>(
        TV_FindNodeUserData(document->indextopics, static_cast<uint32_t>(VLM_AtoI(id, nullptr, nullptr)), nullptr));
  return nullptr;
}

}  // namespace

// ============================================================ markers

int32_t insert_mark(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return guarded([&] {
    const uint32_t number = VLM_GetNextMark(&document->le, TEXT_MARK);
    ItemBytes payload;
    if (!markerPayload(payload, {number}, keywordValue(count, words, "NAME"))) return invalidParameter();
    return insertMarker(document, nullptr, TEXT_MARK, payload, number);
  });
}

int32_t Cinsert_figuremark(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return guarded([&] {
    const uint32_t number = VLM_GetNextMark(&document->le, TEXT_FIGUREMARK);
    const FigureType *type = VLM_GetFigureType(nullptr, count, words);
    ItemBytes payload;
    if (!markerPayload(payload, {number, type ? type->id : 0}, keywordValue(count, words, "NAME")))
      return invalidParameter();
    return insertMarker(document, nullptr, TEXT_FIGUREMARK, payload, number);
  });
}

int32_t Cinsert_bookmark(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return 0;
  VStr *name = nullptr;
  if (const char *word = keywordValue(count, words, "NAME")) name = NativeToVStr(word);
  Bookmark *bookmark = VLM_CreateBookmark(document, name, capture);
  VStrFree(name);
  if (!bookmark) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  document->currentbookmark = bookmark;
  const uint32_t id = bookmark->id;
  uint8_t encoded[VNUM_MAXBYTES];
  const ItemBytes payload = guarded([&] { return ItemBytes(encoded, encoded + TV_MakeVNUM(encoded, id)); });
  if (!payload.empty() && insertMarker(document, capture, TEXT_BOOKMARK, payload, id)) return 1;
  if (payload.empty()) VLM_AbortUndoCapture(capture);
  // A bookmark that no text names would only clutter the list.
  VLM_DeleteBookmark(document, bookmark, nullptr);
  return 0;
}

int32_t insert_indexmark(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return 0;
  const IndexTopic *topic = topicOf(document, count, words);
  const uint32_t number = VLM_GetNextMark(&document->le, TEXT_INDEXMARK);
  ItemBytes payload;
  // No usable topic is no error of its own: the command only fails.
  if (!topic || !guarded([&] { return markerPayload(payload, {number, topic->id}, nullptr); })) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  return insertMarker(document, capture, TEXT_INDEXMARK, payload, number);
}

// ============================================================== kerns

int32_t set_pairkern(int32_t count, char **words) {
  const bool remove = count > 1 && sameWord(words[1], "REMOVE");
  const bool amount = count > 2 && sameWord(words[1], "AMOUNT");
  if (!remove && !amount) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  ItemBytes kern;
  if (amount) {
    // Hundredths of an em, kept in the 16 bits the kern holds.
    const int32_t value = std::clamp<int32_t>(TV_AtoD(words[2], 100, nullptr, nullptr), INT16_MIN, INT16_MAX);
    uint8_t encoded[VNUM_MAXBYTES];
    const ItemBytes payload(encoded, encoded + TV_MakeSVNUM(encoded, value));
    addCommand(kern, TEXT_KERN, TEXTFLAG_MARKER, payload);
  }
  const ItemBytes *newKern = amount ? &kern : nullptr;
  return editEachSelection(document, STR_UNDO_TEXTATTRIBUTES, TEXTSTEP_ONSCREEN | TEXTSTEP_INPUTRESET,
                           [newKern](TextSelect *select, UndoCapture *capture, bool &redraw) {
                             if (select->start != select->end) return true;
                             redraw = true;
                             return setKernAtCaret(select, newKern, capture);
                           });
}

int32_t remove_pairkern(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  return editEachSelection(document, STR_UNDO_TEXTATTRIBUTES, TEXTSTEP_INPUTRESET | TEXTSTEP_REFRESH, removeKerns);
}

// ===================================================== inline objects

int32_t insert_inlineobject(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, 0, 0, 0, 0);
  if (!targets) return 0;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(targets, &cursor);
  VLM_FreeOBList(targets);
  if (!object || !document) return invalidParameter();
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  void *owner = nullptr;
  if (select) VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_Article, &owner, TAG_END);
  // Anchored in its own text, the object would flow inside itself.
  if (owner && holdsOwner(object, owner)) return invalidParameter();
  ItemBytes item;
  try {
    ItemBytes payload;
    addVnum(payload, object->id);
    addCommand(item, TEXT_INLINEOBJECT, TEXTFLAG_INLINE, payload);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  UndoCapture *capture = beginTextStep(document, STR_UNDO_TEXTEDIT);
  if (!capture) return 0;
  bool rangeDeleted = false;
  if (select && owner) {
    bool ok = anchor(object, owner, capture);
    if (ok && select->start != select->end) {
      ok = deleteTS(select, capture) != 0;
      rangeDeleted = ok;
    }
    TextEdit *edit = ok ? buildTextEdit(select) : nullptr;
    const uint32_t at = select->start;
    ok = edit && VLM_RawInsert(edit, at, item.data(), static_cast<uint32_t>(item.size()), capture);
    TV_MFree(edit);
    if (!ok) {
      // Taking the step back puts the object where it was.
      group::failStep(document, capture);
      VLM_RefreshNewTextSelection(document);
      return 0;
    }
    select->start = select->end = at + static_cast<uint32_t>(item.size());
    changed(select);
  }
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_CursorOnScreen(document);
  VLM_InputMethodReset(document);
  if (rangeDeleted) RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  return VLM_EndUndoCapture(capture);
}

// ================================================================ case

int32_t make_uppercase(int32_t count, char **words) { return caseCommand(count, words, CaseChange::kUpper); }
int32_t make_lowercase(int32_t count, char **words) { return caseCommand(count, words, CaseChange::kLower); }
int32_t make_capitalized(int32_t count, char **words) { return caseCommand(count, words, CaseChange::kCapitalized); }
