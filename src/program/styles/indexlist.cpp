// The lists the figure and index dialogs show (figure types, the figures
// found in the texts, index topics with their cross-references), and the
// two readings of a text selection they start from: its first word and the
// page label of where it stands.
#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "print/print.h"
#include "styles/index_internal.h"
#include "styles/styles.h"
#include "text/rowlist_internal.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Refills each dialog list from a small record kept with it, so a refresh needs nothing but the
// list. The create functions make the record, run the matching update once and free the list again
// if that first fill fails. An update clears the rows, brings the document's own order up to date
// where it sorts, and walks the document again. Figure type and topic rows carry a pointer to what
// they stand for as user data, and the functions that pick a current row use user data to tell
// which rows can be chosen. The selection functions at the end work on the text alone and touch no
// list.
constexpr uint16_t kListIndentStep = 8;
// A figure's name shows at most this many bytes.
constexpr size_t kFigureRowNameBytes = 40;
// The first word of a selection holds at most this many characters.
constexpr uint32_t kSelectWordCharacters = 49;

// A row of the items (texts copied into it) carrying `size` bytes of row
// data; NULL when memory runs out.
void *listRow(std::vector<NodeRecord> items, uintptr_t value, uint32_t size = 0) {
  // The items go to the framework as a bare pointer without a count, so an empty record must close
  // them. The vector is taken by value, which keeps this addition out of the caller's copy.
  items.push_back(NodeRecord{});
  return TV_CreateNode(vlmApp, size, NODEATTR_Record, items.data(), NODEATTR_UserData, value, TAG_END);
}

std::string nativeOfName(const VStr64 &name) {
  char native[4 * VSTR_NAMESIZE + 1];
  // A name that does not convert becomes an empty string, so its row is still made, just without
  // text.
  return nativeName(name, native, sizeof native) ? native : "";
}

// ------------------------------------------------------------ figures

using FigureRows = NumberedRows;

// The walk has to stay the first member: the text callback is handed a pointer to it and casts
// that back to the whole record to reach the rows.
struct FigureCollect {
  TextWalk walk;
  FigureRows *rows;
};

// Every figure mark of a text, in text order, under the text's element.
int16_t buildfigurelist_textcallback(TextEdit *edit, TextWalk *walk) {
  FigureRows &rows = *reinterpret_cast<FigureCollect *>(walk)->rows;
  const LayoutElement *element = edit->element ? edit->element : VLM_ParentLE(edit->owner);
  eachTextCommand(edit->text, TEXT_FIGUREMARK, [&](const TextItem &item, uint32_t, uint32_t) {
    const uint8_t *cursor = item.payload;
    auto left = static_cast<int32_t>(item.length);
    uint32_t number = 0, type = 0, namelength = 0;
    // A mark without a readable number gives no row; the answer is the same as for a good mark.
    if (!TV_GetVNumL(&cursor, &left, &number)) return true;
    // The type is read only to move the cursor on to the name's length; its value is not used
    // here.
    TV_GetVNumL(&cursor, &left, &type);
    std::string name;
    // The stored length is cut to what the item still holds: a length of 30 with 12 bytes left
    // reads 12. Clamping at zero keeps a negative rest from turning into a huge unsigned number.
    if (left > 0 && TV_GetVNumL(&cursor, &left, &namelength))
      name = nativeRowName(cursor, std::min(namelength, static_cast<uint32_t>(std::max(left, 0))), kFigureRowNameBytes);
    rows[element].push_back({number, name});
    return true;
  });
  return 1;
}

// ------------------------------------------------------------- topics

// Whether the source already refers to the target, not counting `except`.
bool refersTo(const IndexTopic *source, const IndexTopic *target, const IndexXRef *except) {
  for (void *node = TV_FirstNode(source->xrefs); node; node = TV_NextNode(node)) {
    const auto *xref = static_cast<const IndexXRef *>(node);
    if (xref == except) continue;
    // Any reference to the same target counts as excepted too. With two references to topic 5 and
    // one of them excepted, topic 5 is still reported as not referred to.
    if (except && xref->target == except->target) continue;
    if (xref->target == target->id) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------- figure types

List *VLM_CreateFigureTypeList(Document *document) {
  List *list = createRowList(FigureTypeListRecord{document});
  if (list && !VLM_UpdateFigureTypeList(list)) {
    VLM_FreeFigureTypeList(list);
    return nullptr;
  }
  return list;
}

int32_t VLM_UpdateFigureTypeList(List *list) {
  FigureTypeListRecord *record = rowListRecord<FigureTypeListRecord>(list);
  if (!record) return 0;
  TV_ClearList(list);
  // A list without a document is emptied and counts as up to date, not as a failure.
  if (!record->document) return 1;
  // Rows are appended in the order the types have in the document, so the sort must come before
  // the walk.
  VLM_SortFigureCache(record->document);
  for (void *node = TV_FirstNode(record->document->figuretypes); node; node = TV_NextNode(node)) {
    auto *type = static_cast<FigureType *>(node);
    const std::string name = nativeOfName(type->name);
    void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name.c_str(), NODEATTR_UserData, type, TAG_END);
    if (!row) return 0;
    TV_AddNodeTail(list, row);
  }
  return 1;
}

void VLM_FreeFigureTypeList(List *list) { freeRowList<FigureTypeListRecord>(list); }

// The dialogs open on the first type, whichever is current.
int32_t VLM_SetCurrentFigureType(List *, FigureType *) { return 0; }

// -------------------------------------------------------------- figures

List *VLM_CreateFigureList(Document *document) {
  List *list = createRowList(FigureListRecord{document, 0});
  if (list && !VLM_UpdateFigureList(list)) {
    VLM_FreeFigureList(list);
    return nullptr;
  }
  return list;
}

// The containers throw when memory runs out, while callers expect 0; the handler around the whole
// body turns one into the other. The list may be left empty or partly filled then.
int32_t VLM_UpdateFigureList(List *list) try {
  FigureListRecord *record = rowListRecord<FigureListRecord>(list);
  if (!record) return 0;
  TV_ClearList(list);
  LayoutElement *element = record->document ? &record->document->le : nullptr;
  if (!element) return 1;
  FigureRows rows;
  FigureCollect collect{{buildfigurelist_textcallback}, &rows};
  // The walk only gathers marks by element; the rows are made afterwards in one pass from what was
  // gathered.
  VLM_RecursiveText(element, &collect.walk);
  addElementRows(list, element, 0, rows, record->indent);
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

void VLM_FreeFigureList(List *list) { freeRowList<FigureListRecord>(list); }

// Answers the first row that carries user data. Rows without any are passed over but still
// counted, so if only row 2 has some, the answer is 2; with none at all it is -1.
int32_t VLM_SetCurrentFigure(List *list) {
  int32_t position = 0;
  for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row), ++position)
    if (TV_GetNodeAttr(row, NODEATTR_UserData)) return position;
  return -1;
}

// ---------------------------------------------------------------- topics

List *VLM_CreateIndexTopicList(Document *document, int16_t withxrefs) {
  return VLM_CreateIndexTopicListX(document, nullptr, nullptr, withxrefs);
}

// Leaves out the excluded topic and every topic it already refers to, except the target of the
// excluded cross-reference, which stays on offer. With both NULL, all topics are listed.
List *VLM_CreateIndexTopicListX(Document *document, IndexTopic *excluded, IndexXRef *excludedxref, int16_t withxrefs) {
  List *list = createRowList(IndexTopicListRecord{document, excluded, excludedxref, withxrefs});
  if (list && !VLM_UpdateIndexTopicList(list)) {
    VLM_FreeIndexTopicList(list);
    return nullptr;
  }
  return list;
}

int32_t VLM_UpdateIndexTopicList(List *list) try {
  IndexTopicListRecord *record = rowListRecord<IndexTopicListRecord>(list);
  if (!record) return 0;
  TV_ClearList(list);
  Document *document = record->document;
  if (!document) return 1;
  VLM_SortIndex(document);
  const char *seealso = programText(STR_INDEXSEEALSO);
  for (void *node = TV_FirstNode(document->indextopics); node; node = TV_NextNode(node)) {
    auto *topic = static_cast<IndexTopic *>(node);
    if (topic == record->excluded) continue;
    if (record->excluded && refersTo(record->excluded, topic, record->excludedxref)) continue;
    const std::string name = nativeOfName(topic->name);
    // The row data of a topic row has a NULL cross-reference, which sets it apart from the
    // cross-reference rows below it.
    auto *row = static_cast<IndexTopicRow *>(
        TV_CreateNode(vlmApp, sizeof(IndexTopicRow), NODEATTR_Name, name.c_str(), NODEATTR_UserData, topic, TAG_END));
    if (!row) return 0;
    *row = IndexTopicRow{topic, nullptr};
    TV_AddNodeTail(list, row);
    if (!record->withxrefs) continue;
    for (void *x = TV_FirstNode(topic->xrefs); x; x = TV_NextNode(x)) {
      auto *xref = static_cast<IndexXRef *>(x);
      const IndexTopic *target = VLM_FindIndexTopic(document, xref->target);
      // A cross-reference holds its target's id; when no topic of the document has that id, no row
      // is made.
      if (!target) continue;
      const std::string label = seealso ? seealso : "";
      const std::string targetname = nativeOfName(target->name);
      // The user data is 0 on purpose of selection: VLM_SetCurrentIndexTopic skips such rows. The
      // owning topic and the cross-reference are found in the row data instead.
      auto *xrow = static_cast<IndexTopicRow *>(
          listRow({rowIndent(kListIndentStep), rowText(label), rowText(targetname)}, 0, sizeof(IndexTopicRow)));
      if (!xrow) return 0;
      *xrow = IndexTopicRow{topic, xref};
      TV_AddNodeTail(list, xrow);
    }
  }
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

void VLM_FreeIndexTopicList(List *list) { freeRowList<IndexTopicListRecord>(list); }

// Positions count the cross-reference rows too: with topics at 0 and 3, a match on the second
// answers 3. Without a name or a match the first topic row is answered, and -1 when there is none.
int32_t VLM_SetCurrentIndexTopic(List *list, const VStr *name) {
  int32_t position = 0, first = -1;
  for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row), ++position) {
    auto *topic = reinterpret_cast<IndexTopic *>(TV_GetNodeAttr(row, NODEATTR_UserData));
    if (!topic) continue;
    if (first < 0) first = position;
    if (name && VStrsEqual(reinterpret_cast<const VStr *>(&topic->name), name)) return position;
  }
  return first;
}

// ------------------------------------------------------------ selections

uint8_t *VLM_CreateTextSelectWord(Document *document, TextSelect *select, uint32_t *length) {
  // Cleared first, so that each early NULL below leaves a length of 0.
  if (length) *length = 0;
  if (!select && document) select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (!select || select->start >= select->end) return nullptr;
  const TextBytes bytes = textBytes(select->text);
  // The end is checked against the text before a pointer into it is formed, since the selection's
  // offsets are used as they are.
  if (!bytes.items || static_cast<int64_t>(select->end) > bytes.length) return nullptr;
  const uint8_t *cursor = bytes.items + select->start;
  auto remaining = static_cast<int32_t>(select->end - select->start);
  std::vector<uint8_t> word;
  uint32_t taken = 0;
  TextItem item{};
  while (taken < kSelectWordCharacters) {
    // Remembers where the item began, because nextTextItem moves the cursor past it; the bytes
    // between the two are copied unchanged, so a character of several bytes stays whole.
    const uint8_t *at = cursor;
    if (!nextTextItem(cursor, remaining, item)) break;
    // Commands never enter the word. One flagged as a position ends a word already begun; others
    // are stepped over, so a word with an attribute change inside stays one word.
    if (!item.character) {
      if (taken && (item.flags & TEXTFLAG_POSITION)) break;
      continue;
    }
    if (item.character == ' ') {
      if (taken) break;
      continue;
    }
    word.insert(word.end(), at, cursor);
    ++taken;
  }
  if (word.empty()) return nullptr;
  // The bytes are the caller's to free and carry no closing zero, so the length is needed to read
  // them.
  auto *answer = static_cast<uint8_t *>(TV_MAlloc(vlmApp, static_cast<uint32_t>(word.size())));
  if (!answer) return nullptr;
  std::copy(word.begin(), word.end(), answer);
  if (length) *length = static_cast<uint32_t>(word.size());
  return answer;
}

void VLM_BuildTextSelectPageString(TextSelect *select, char *buffer) {
  if (!buffer) return;
  // The dash stands as the answer whenever the selection, its object or the page is missing; only
  // a page found below overwrites it.
  buffer[0] = '-';
  buffer[1] = 0;
  if (!select) return;
  void *frame =
      reinterpret_cast<void *>(VLM_TextSelectEvent(select, TSE_GETOBJECTHANDLE, TSETAG_Offset, select->start, TAG_END));
  void *page = frame ? VLM_TrueParentPG(frame) : nullptr;
  if (page) VLM_BuildPageName(page, buffer);
}
