// Figures: the document's figure types, the cache that finds and numbers
// the figure marks of each type in reading order, the commands on types
// and marks, and GenerateTOF, which writes the list of figures at the text
// cursor.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/index_internal.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Finds the figure marks in a document's texts and keeps cached entries for them under their
// figure types. VLM_BuildFigureCache walks the texts in reading order, refreshes the entries it
// meets and drops the rest; a list whose entries moved gets kFiguresUnsorted as its user data.
// VLM_SortFigureCache then sorts the flagged lists and gives out the sequence numbers, so a build
// has to come before a sort, and both before figuresText prints the numbers. A type deleted with
// an undo capture belongs to the undo step from then on.
constexpr uintptr_t kFiguresUnsorted = 1;
// The number kind of the fields that show a figure's number.
constexpr uint32_t kFigureNumberField = 27;

// Lets the fixed-size name field go to the VStr functions, which holds only while both types lay
// out length and text alike. The capacity is lost in the cast, so calls that write pass
// VSTR_NAMESIZE.
VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }

List *newFigureList() { return TV_CreateList(vlmApp, TAG_END); }

// The id is kept twice: as the node's user data, by which typeOfId searches, and in the record,
// which sorting and the choice of a new id read. The two must stay equal.
FigureType *makeType(Document *document, uint32_t id, const VStr *name) {
  auto *type = static_cast<FigureType *>(TV_CreateNode(vlmApp, sizeof(FigureType), NODEATTR_UserData, id, TAG_END));
  if (!type) return nullptr;
  type->id = id;
  if (!(type->figures = newFigureList())) {
    TV_FreeNode(type);
    return nullptr;
  }
  if (name) VStrCopy2(asVStr(type->name), name, VSTR_NAMESIZE);
  TV_AddNodeTail(document->figuretypes, type);
  return type;
}

// The type must already be out of the document's list, as the callers see to.
void freeType(FigureType *type) {
  TV_FreeList(type->figures);
  TV_FreeNode(type);
}

// Null when no listed type has the id, as for marks whose type was deleted; such marks stay in the
// text but are not cached.
FigureType *typeOfId(Document *document, uint32_t id) {
  return static_cast<FigureType *>(TV_FindNodeUserData(document->figuretypes, id, nullptr));
}

// The type with id 0 comes before the others, which follow by name without regard to case: ids 1
// Table, 2 Chart and 0 Figure come out as 0, 2, 1.
int32_t figuretypesort(void *a, void *b) {
  const auto *x = static_cast<FigureType *>(a), *y = static_cast<FigureType *>(b);
  if (!x->id || !y->id) return !x->id && y->id ? -1 : x->id && !y->id ? 1 : 0;
  return compareLowered(x->name, y->name);
}

// The order of the places in the walk decides first, so a mark on an earlier page wins whatever
// its coordinates.
int32_t figuresort(void *a, void *b) {
  const auto *x = static_cast<FigureEntry *>(a), *y = static_cast<FigureEntry *>(b);
  if (x->place && y->place) {
    const uint32_t ox = walkOrderOf(x->place), oy = walkOrderOf(y->place);
    if (ox != oy) return ox < oy ? -1 : 1;
  }
  // Within one text the offset decides, not the position: a mark at the top of a second column has
  // a smaller y than one at the foot of the first, yet is read later.
  if (x->owner == y->owner) return x->offset < y->offset ? -1 : 1;
  if (x->y != y->y) return x->y < y->y ? -1 : 1;
  if (x->x != y->x) return x->x < y->x ? -1 : 1;
  return 0;
}

// Called for one text of the walk. Marks that get an entry are flagged as met, which is what saves
// them when VLM_BuildFigureCache drops the others.
int32_t cachefigure_textedit_callback(void *node, void *data) {
  auto *edit = static_cast<TextEdit *>(node);
  Document *document = static_cast<OrderWalk *>(data)->document;
  // The owner identifies the text a mark stands in; figuresort compares offsets only between marks
  // with the same owner.
  void *owner = reinterpret_cast<void *>(VLM_TextEditEvent(edit, TEE_GETOWNER, TAG_END));
  eachTextCommand(edit->text, TEXT_FIGUREMARK, [&](const TextItem &item, uint32_t offset, uint32_t) {
    const TextPlace where = placeOfOffset(edit, offset);
    if (FigureEntry *entry = VLM_UpdateFigureMarkCache(document, item.payload, item.length, where.place, owner, offset,
                                                       where.frame, where.x, where.y))
      entry->met = 1;
    return true;
  });
  return 1;
}

// The walk must stay the first member: removeFigureMark receives a pointer to it and casts that
// back to the whole record. The type is filled in from the mark that was removed.
struct FigureRemoval {
  TextWalk walk;
  UndoCapture *capture;
  uint32_t number;
  uint32_t type;
  bool found, failed;
};

int16_t removeFigureMark(TextEdit *edit, TextWalk *walk) {
  auto *removal = reinterpret_cast<FigureRemoval *>(walk);
  eachTextCommand(edit->text, TEXT_FIGUREMARK, [&](const TextItem &item, uint32_t offset, uint32_t size) {
    const uint8_t *payload = item.payload;
    auto left = static_cast<int32_t>(item.length);
    uint32_t number = 0, type = 0;
    // Reading the number also moves the payload on, so that the next read yields the type id.
    if (!TV_GetVNumL(&payload, &left, &number) || number != removal->number) return true;
    // Read before the delete, which takes away the bytes the mark is made of.
    TV_GetVNumL(&payload, &left, &type);
    if (!VLM_RawDelete(edit, offset, size, removal->capture)) {
      removal->failed = true;
      return false;
    }
    removal->type = type;
    removal->found = true;
    // Stops at the first mark with the number, since the delete has changed the text being gone
    // through.
    return false;
  });
  // 0 ends the walk over the texts, after success and failure alike; 1 goes on to the next text.
  return removal->found || removal->failed ? 0 : 1;
}

// Calls visit(type, entry) for every cached figure; an entry may be freed
// by the visit.
template <class Visit>
void eachFigure(Document *document, Visit visit) {
  // The list is null once VLM_DeleteFigureTypeList has run.
  if (!document->figuretypes) return;
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node)) {
    auto *type = static_cast<FigureType *>(node);
    for (void *figure = TV_FirstNode(type->figures); figure;) {
      void *next = TV_NextNode(figure);
      visit(type, static_cast<FigureEntry *>(figure));
      figure = next;
    }
  }
}

// The fields that show figure numbers recompose: the numbers may have
// changed.
void numbersMoved(Document *document) { VLM_DamageTextCmd(&document->le, TEXT_NUMBER, kFigureNumberField); }

// As in FigureRemoval, the walk comes first because the callback casts its address back to this
// record.
struct MarkSearch {
  TextWalk walk;
  bool found;
};

// One mark is enough to answer the question, so both the scan of this text and the walk end at the
// first.
int16_t findFigureMark(TextEdit *edit, TextWalk *walk) {
  auto *search = reinterpret_cast<MarkSearch *>(walk);
  eachTextCommand(edit->text, TEXT_FIGUREMARK, [&](const TextItem &, uint32_t, uint32_t) {
    search->found = true;
    return false;
  });
  return search->found ? 0 : 1;
}

// Whether any text of the document holds a figure mark: read, not composed.
bool holdsFigureMarks(Document *document) {
  MarkSearch search{{findFigureMark}, false};
  VLM_RecursiveText(&document->le, &search.walk);
  return search.found;
}

// -------------------------------------------------------------- undo

// A deleted type is kept by its step, so that undoing the step gives back
// the type its marks name.
struct TypeRecord {
  Document *document;
  FigureType *type;
  int32_t out;  // 1: the record holds it, out of the document
};

// Serves undo and redo alike: each run moves the type to the other side and records the opposite
// step. With out at 1 the type goes back into the list and the new record says 0; running that one
// takes it out again and records 1.
int32_t undo_figuretype(void *data, int32_t mode, UndoCapture *capture) {
  auto &record = *static_cast<TypeRecord *>(data);
  // The step is dropped without being run. The record owns the type only while it is out;
  // otherwise the document does.
  if (mode == UNDO_RELEASE) {
    if (record.out) freeType(record.type);
    return 1;
  }
  if (record.out) {
    // It returns at the end of the list, not at its old position; the next VLM_SortFigureCache
    // puts it in order.
    TV_AddNodeTail(record.document->figuretypes, record.type);
  } else {
    // The current type must not point to a node that is no longer in the list.
    if (record.document->currentfiguretype == record.type) record.document->currentfiguretype = nullptr;
    TV_RemoveNode(record.type);
  }
  const int32_t nowOut = !record.out;
  // This record gives up the type here, so that releasing it later cannot free a type that the
  // list or the opposite record holds.
  record.out = 0;
  VLM_DocumentChanged(record.document);
  if (!capture) return 1;
  auto *opposite = static_cast<TypeRecord *>(VLM_AddToUndoCapture(capture, undo_figuretype, sizeof(TypeRecord)));
  if (!opposite) {
    // Nothing can hold it: a type taken out is freed, one put back stays.
    if (nowOut) freeType(record.type);
    return 0;
  }
  *opposite = TypeRecord{record.document, record.type, nowOut};
  return 1;
}

}  // namespace

// =============================================================== types

FigureType *VLM_CreateBuiltInFigureType(Document *document) {
  VStr *name = NativeToVStr(programText(STR_FIGURETYPENAME));
  // Id 0 marks the built-in type, which figuretypesort puts first; VLM_CreateFigureType numbers
  // upwards from the highest id in use.
  FigureType *type = name ? makeType(document, 0, name) : nullptr;
  VStrFree(name);
  return type;
}

FigureType *VLM_FindFigureType(Document *document, const VStr *name) {
  if (!document || !name) return nullptr;
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
    if (VStrsEqual(asVStr(static_cast<FigureType *>(node)->name), name)) return static_cast<FigureType *>(node);
  return nullptr;
}

// Changes the name until no other type in the list has it. The type itself is left out of the
// comparison, so it may already be listed.
int32_t VLM_UniqueFigureTypeName(Document *document, FigureType *type) {
  const auto clash = [&] {
    for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
      if (node != type && VStrsEqual(asVStr(static_cast<FigureType *>(node)->name), asVStr(type->name))) return true;
    return false;
  };
  // The count bounds the loop: with 3 types there are at most 5 changes, while only 2 other names
  // can clash.
  for (int32_t round = TV_CountNodes(document->figuretypes) + 2; round > 0 && clash(); --round)
    XK_VStrUnique2(asVStr(type->name), VSTR_NAMESIZE);
  return 1;
}

FigureType *VLM_CreateFigureType(Document *document, const VStr *name, UndoCapture *) {
  if (!document) return nullptr;
  uint32_t highest = 0;
  // Ids 0, 1 and 4 give 5 for the new type; gaps are not filled, so a mark that still names a
  // deleted type 2 does not end up under the new one.
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<FigureType *>(node)->id);
  VStr *fallback = name ? nullptr : NativeToVStr(programText(STR_UNDO_NEWFIGURETYPE));
  FigureType *type = makeType(document, highest + 1, name ? name : fallback);
  VStrFree(fallback);
  if (type) VLM_UniqueFigureTypeName(document, type);
  return type;
}

// Looks for TYPE first and for TYPEID only when TYPE is absent. A type that is found also becomes
// the document's current type, so even a command that merely asks for one changes that state. The
// result is null when nothing is found and no type is current.
FigureType *VLM_GetFigureType(Document **found, int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (found) *found = document;
  if (!document) return nullptr;
  FigureType *type = nullptr;
  if (const char *word = keywordValue(count, words, "TYPE")) {
    if (VStr *name = NativeToVStr(word)) {
      type = VLM_FindFigureType(document, name);
      VStrFree(name);
    }
  } else if (const char *id = keywordValue(count, words, "TYPEID")) {
    type = typeOfId(document, static_cast<uint32_t>(VLM_AtoI(id, nullptr, nullptr)));
  }
  // A type named but not found leaves the current one in force.
  if (type) document->currentfiguretype = type;
  return static_cast<FigureType *>(document->currentfiguretype);
}

// With a capture the undo step takes over the type and frees it on release; without one, or when
// the step cannot be added, the type is gone on return and the pointer must not be used again.
int32_t VLM_DeleteFigureType(Document *document, FigureType *type, UndoCapture *capture) {
  if (!document || !type) return 0;
  if (document->currentfiguretype == type) document->currentfiguretype = nullptr;
  TV_RemoveNode(type);
  auto *record =
      capture ? static_cast<TypeRecord *>(VLM_AddToUndoCapture(capture, undo_figuretype, sizeof(TypeRecord))) : nullptr;
  if (record)
    *record = TypeRecord{document, type, 1};
  else
    freeType(type);
  VLM_DocumentChanged(document);
  return 1;
}

void VLM_DeleteFigureTypeList(Document *document) {
  // The types are taken out one by one because each owns a list of figures that has to be freed
  // with it.
  if (!document) return;
  while (auto *type = static_cast<FigureType *>(TV_RemoveNodeHead(document->figuretypes))) freeType(type);
  TV_FreeList(document->figuretypes);
  document->figuretypes = nullptr;
  document->currentfiguretype = nullptr;
}

// =============================================================== cache

FigureEntry *VLM_UpdateFigureMarkCache(Document *document, const uint8_t *payload, uint32_t length, void *place,
                                       void *owner, uint32_t offset, Object *frame, COORD x, COORD y) {
  // The payload holds the figure number, the type id and, optionally, the length of the name and
  // its bytes. The numbers are of variable length, so they can only be read in this order.
  const uint8_t *cursor = payload;
  auto remaining = static_cast<int32_t>(length);
  uint32_t number = 0, id = 0;
  if (!document || !TV_GetVNumL(&cursor, &remaining, &number) || !TV_GetVNumL(&cursor, &remaining, &id)) return nullptr;
  FigureType *type = typeOfId(document, id);
  if (!type) return nullptr;
  // The figure number is the key within the type, so a mark that has moved updates its entry
  // instead of adding a second one.
  auto *entry = static_cast<FigureEntry *>(TV_FindNodeUserData(type->figures, number, nullptr));
  if (!entry) {
    entry = static_cast<FigureEntry *>(TV_CreateNode(vlmApp, sizeof(FigureEntry), NODEATTR_UserData, number, TAG_END));
    if (!entry) return nullptr;
    *entry = FigureEntry{};
    entry->number = number;
    TV_AddNodeTail(type->figures, entry);
  }
  // Compared before the fields are overwritten. The name and the frame are left out because
  // figuresort uses neither, so a new name alone does not cause renumbering.
  const bool changed =
      entry->x != x || entry->y != y || entry->offset != offset || entry->owner != owner || entry->place != place;
  entry->x = x;
  entry->y = y;
  entry->offset = offset;
  entry->owner = owner;
  entry->place = place;
  entry->frame = frame;
  uint32_t namelength = 0;
  // A mark that carries no name leaves the entry's earlier name as it is.
  if (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &namelength)) {
    // The stated length is not relied on: 40 with only 12 bytes left copies 12, and nothing goes
    // beyond the field.
    namelength = std::min({namelength, static_cast<uint32_t>(remaining), uint32_t{FIGURE_NAMESIZE}});
    std::memcpy(entry->name, cursor, namelength);
    entry->namelength = namelength;
  }
  // The flag sits on the list of one type, so the sort leaves the lists of the other types alone.
  if (changed) TV_SetListAttr(type->figures, LISTATTR_UserData, kFiguresUnsorted, TAG_END);
  return entry;
}

// Works by mark and sweep: clear met on the entries, walk the texts, then drop the entries not
// met. Sequence numbers are not touched here; VLM_SortFigureCache assigns them.
int32_t VLM_BuildFigureCache(Document *document) {
  if (!document) return 0;
  eachFigure(document, [](FigureType *, FigureEntry *entry) { entry->met = 0; });
  // Stale is cleared before the walk rather than after, so that a change reported during the walk
  // stays recorded. The walking flag keeps refreshFigureCache from starting a second build
  // meanwhile.
  document->figurecache = (document->figurecache | FIGURECACHE_WALKING) & ~FIGURECACHE_STALE;
  const bool walked = walkInReadingOrder(document, cachefigure_textedit_callback, nullptr);
  document->figurecache &= ~FIGURECACHE_WALKING;
  // After a failed walk an entry that was not met may simply not have been reached, so this
  // returns before the sweep and leaves the cache stale for another try.
  if (!walked) {
    document->figurecache |= FIGURECACHE_STALE;
    return 0;
  }
  // A mark that left every text (deleted, cut, its step undone) leaves the
  // cache too: kept, it would still be numbered and listed, at a place that
  // may be gone.
  eachFigure(document, [](FigureType *type, FigureEntry *entry) {
    if (entry->met) return;
    TV_RemoveNode(entry);
    TV_FreeNode(entry);
    TV_SetListAttr(type->figures, LISTATTR_UserData, kFiguresUnsorted, TAG_END);
  });
  bool moved = false;
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
    moved = moved || TV_GetListAttr(static_cast<FigureType *>(node)->figures, LISTATTR_UserData) == kFiguresUnsorted;
  // The unsorted flag lasts until the sort clears it, so a second build without a sort in between
  // makes the number fields recompose again.
  if (moved) numbersMoved(document);
  return 1;
}

void talvenor::vlm::refreshFigureCache(Document *document) {
  // Compares the whole value, not one bit: stale together with walking does not count, so a call
  // during a build returns at once.
  if (!document || document->figurecache != FIGURECACHE_STALE) return;
  bool any = false;
  eachFigure(document, [&](FigureType *, FigureEntry *) { any = true; });
  // Cached entries call for a build even if the texts hold no marks any more, since the build is
  // what drops them. The texts are searched only when the cache is empty.
  if (!any && !holdsFigureMarks(document)) {
    // Nothing to number: no article needs composing for it.
    document->figurecache = 0;
    return;
  }
  VLM_BuildFigureCache(document);
}

// The types are sorted on every call, but the figures only where a build or a deletion has flagged
// their list.
int32_t VLM_SortFigureCache(Document *document) {
  if (!document) return 0;
  TV_SortListFunc(document->figuretypes, figuretypesort);
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node)) {
    List *figures = static_cast<FigureType *>(node)->figures;
    if (TV_GetListAttr(figures, LISTATTR_UserData) != kFiguresUnsorted) continue;
    TV_SetListAttr(figures, LISTATTR_UserData, uintptr_t{0}, TAG_END);
    TV_SortListFunc(figures, figuresort);
    // The count starts again for each type and from 0: three figures get 0, 1 and 2, which
    // figuresText prints as 1, 2 and 3.
    uint32_t sequence = 0;
    for (void *figure = TV_FirstNode(figures); figure; figure = TV_NextNode(figure))
      static_cast<FigureEntry *>(figure)->sequence = sequence++;
  }
  return 1;
}

// Searches the types in list order without building first. The entry belongs to the cache, and the
// next build may free it.
FigureEntry *VLM_FindFigure(Document *document, uint32_t number) {
  if (!document) return nullptr;
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
    if (void *entry = TV_FindNodeUserData(static_cast<FigureType *>(node)->figures, number, nullptr))
      return static_cast<FigureEntry *>(entry);
  return nullptr;
}

// Returns 1 even if no text holds the number; 0 means no document or a mark that could not be
// deleted.
int32_t VLM_DeleteFigureMark(Document *document, uint32_t number, UndoCapture *capture) {
  if (!document) return 0;
  FigureRemoval removal{{removeFigureMark}, capture, number, 0, false, false};
  VLM_RecursiveText(&document->le, &removal.walk);
  // Leaves the cache alone, because the mark is still in its text.
  if (removal.failed) return 0;
  if (removal.found)
    if (FigureType *type = typeOfId(document, removal.type))
      if (void *entry = TV_FindNodeUserData(type->figures, number, nullptr)) {
        // Dropping the entry here spares a new walk through the texts; the next sort closes the
        // gap in the sequence.
        TV_RemoveNode(entry);
        TV_FreeNode(entry);
        // The figures after it move up one.
        TV_SetListAttr(type->figures, LISTATTR_UserData, kFiguresUnsorted, TAG_END);
        numbersMoved(document);
      }
  VLM_DocumentChanged(document);
  return 1;
}

// 0 stands for no mark, and the commands below refuse it. The document is handed back even when
// MARKID is missing.
uint32_t VLM_GetFigureMark(Document **found, int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (found) *found = document;
  const char *word = keywordValue(count, words, "MARKID");
  return document && word ? static_cast<uint32_t>(VLM_AtoI(word, nullptr, nullptr)) : 0;
}

// ============================================================ commands

int32_t Cnew_figuretype(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return undoableStep(document, STR_UNDO_NEWFIGURETYPE, [&](UndoCapture *capture) {
    // Without NAME the new type gets the program's default name, which VLM_CreateFigureType
    // changes if another type has it.
    const char *word = keywordValue(count, words, "NAME");
    VStr *name = NativeToVStr(word ? word : programText(STR_NEWFIGURETYPENAME));
    FigureType *type = name ? VLM_CreateFigureType(document, name, capture) : nullptr;
    VStrFree(name);
    if (!type) return false;
    document->currentfiguretype = type;
    VLM_DocumentChanged(document);
    return true;
  });
}

int32_t Cedit_figuretype(int32_t count, char **words) {
  Document *document = nullptr;
  FigureType *type = VLM_GetFigureType(&document, count, words);
  if (!type) return 0;
  document->currentfiguretype = type;
  const char *name = keywordValue(count, words, "NAME");
  // Without NAME the command just selects the type, and that makes no undo step.
  if (!name) return 1;
  return undoableStep(document, STR_UNDO_EDITFIGURETYPE, [&](UndoCapture *) {
    setName(type->name, name);
    // Has to follow setName, as it is the new name that may clash with another type.
    VLM_UniqueFigureTypeName(document, type);
    VLM_DocumentChanged(document);
    return true;
  });
}

int32_t Cdelete_figuretype(int32_t count, char **words) {
  Document *document = nullptr;
  // With neither TYPE nor TYPEID the current type is the one deleted.
  FigureType *type = VLM_GetFigureType(&document, count, words);
  if (!type) return 0;
  return undoableStep(document, STR_UNDO_DELETEFIGURETYPE,
                      [&](UndoCapture *capture) { return VLM_DeleteFigureType(document, type, capture) != 0; });
}

int32_t Cget_figuremark(int32_t count, char **words) {
  Document *document = nullptr;
  const uint32_t number = VLM_GetFigureMark(&document, count, words);
  if (!document || !number) return 0;
  // Positions are read from the cache, so it is rebuilt first. No sort is needed, since no
  // sequence number is handed out.
  if (!document->figuretypes || !VLM_BuildFigureCache(document)) return 0;
  const FigureEntry *entry = VLM_FindFigure(document, number);
  if (!entry) return 0;
  if (const char *name = keywordValue(count, words, "POSITION")) {
    MacroArray *array = TV_BeginMacroArray(vlmApp);
    // The chain stops at the first failure; the array is freed below either way, before the result
    // is looked at.
    const bool ok = array && VLM_AddMacroArrayHCOORD(array, "X", entry->x) &&
                    VLM_AddMacroArrayVCOORD(array, "Y", entry->y) && TV_SetMacroVarArray(vlmApp, name, array);
    TV_FreeMacroArray(array);
    if (!ok) return 0;
  }
  if (const char *name = keywordValue(count, words, "PAGEPATH")) {
    // Without a place the type is 0xFFFF, meant to match neither kind below; the path is then null
    // and the variable is left unset.
    const uint16_t type = entry->place ? static_cast<TreeNode *>(entry->place)->nodetype : 0xFFFF;
    char *path = type == NODETYPE_PAGE
                     ? VLM_BuildPagePath(VLM_ParentLE(entry->place), static_cast<Page *>(entry->place)->number, 1)
                 : type == NODETYPE_MPG ? VLM_BuildMPGPath(static_cast<MPG *>(entry->place), 1)
                                        : nullptr;
    if (path) TV_SetMacroVarStr(vlmApp, name, path);
    TV_FreeString(path);
  }
  // The variable gets 0 when the mark has no frame.
  if (const char *name = keywordValue(count, words, "OBJECTID"))
    TV_SetMacroVarInt(vlmApp, name, entry->frame ? static_cast<int32_t>(entry->frame->id) : 0);
  return 1;
}

int32_t Cdelete_figuremark(int32_t count, char **words) {
  Document *document = nullptr;
  const uint32_t number = VLM_GetFigureMark(&document, count, words);
  if (!document || !number) return 0;
  return undoableStep(document, STR_UNDO_DELETEFIGURE,
                      [&](UndoCapture *capture) { return VLM_DeleteFigureMark(document, number, capture) != 0; });
}

int32_t Cset_tof(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  FigureListSettings &settings = document->figurelist;
  // Keywords that are not given leave their settings as they were, so a script can change one at a
  // time.
  for (const auto &[keyword, field] : {std::pair<const char *, VStr64 *>{"TITLE", &settings.title},
                                       {"TITLESTYLE", &settings.titlestyle},
                                       {"HEADINGSTYLE", &settings.headingstyle},
                                       {"ITEMSTYLE", &settings.itemstyle}})
    if (const char *value = keywordValue(count, words, keyword)) setName(*field, value);
  // Anything other than FALSE switches the setting on, so NO gives 1 as well.
  for (const auto &[keyword, field] :
       {std::pair<const char *, uint16_t *>{"INCLUDEHEADINGS", &settings.includeheadings},
        {"INCLUDEEMPTYHEADINGS", &settings.includeemptyheadings}})
    if (const char *value = keywordValue(count, words, keyword)) *field = StringsEqual(value, "FALSE") ? 0 : 1;
  if (const char *value = keywordValue(count, words, "LANGUAGE")) setLanguageSetting(settings.language, value);
  return 1;
}

namespace {

// The list of figures as styled text: the title, then per type its
// heading and one line per figure (number, name and page label).
uint8_t *figuresText(Document *document, uint32_t &length) {
  const FigureListSettings &settings = document->figurelist;
  // A list without a language of its own takes that of the document's page numbering.
  const VStr64 &own = settings.language.length ? settings.language : document->le.pagenumbering.language;
  const std::string language = nameText(own);
  Writer out(TV_BeginCommandString());
  // Remembers what was written last, so that a style command comes only when the kind of paragraph
  // changes: two figures in a row share one item style, and a heading after them sets its own
  // again.
  enum class Last { kTitle, kHeading, kFigure } last = Last::kTitle;
  const auto style = [&](const VStr64 &name) {
    out.command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, [&] { out.block([&] { out.name(name); }); });
  };
  const auto paragraphEnd = [&] { out.command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL, [] {}); };
  const auto tab = [&] { out.command(TEXT_TAB, TEXTFLAG_STRUCTURAL, [] {}); };
  style(settings.titlestyle);
  out.name(settings.title);
  paragraphEnd();
  for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node)) {
    const auto *type = static_cast<FigureType *>(node);
    const bool empty = !TV_FirstNode(type->figures);
    // Empty types are passed over only when headings are on and empty ones are off. With headings
    // off they need no test, as the loop below writes nothing for them.
    if (settings.includeheadings && !settings.includeemptyheadings && empty) continue;
    if (settings.includeheadings) {
      if (last != Last::kHeading) style(settings.headingstyle);
      out.name(type->name);
      paragraphEnd();
      last = Last::kHeading;
    }
    for (void *figure = TV_FirstNode(type->figures); figure; figure = TV_NextNode(figure)) {
      const auto *entry = static_cast<FigureEntry *>(figure);
      if (last != Last::kFigure) style(settings.itemstyle);
      last = Last::kFigure;
      char digits[VLM_ITOA_SIZE];
      // The sequence is valid only after VLM_SortFigureCache.
      VLM_ItoA(static_cast<int32_t>(entry->sequence + 1), digits);
      for (const char *c = digits; *c; ++c) out.u(static_cast<uint8_t>(*c));
      tab();
      // The name is already stored in the form the text uses, so its bytes go out unchanged,
      // unlike the digits, which are written one character at a time.
      out.data(entry->name, entry->namelength);
      tab();
      VStr64 label{};
      BuildPageNum(entry->place, language.c_str(), asVStr(label), VSTR_NAMESIZE);
      out.name(label);
      paragraphEnd();
    }
  }
  return finishGeneratedText(out, length);
}

}  // namespace

int32_t Cgenerate_tof(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  return generateAtCursors(document, STR_UNDO_GENERATETOF, [&](uint32_t &length) {
    // The build brings in new and moved marks and flags their lists, the sort turns that into
    // numbers, and only then can the text be written.
    VLM_BuildFigureCache(document);
    VLM_SortFigureCache(document);
    return figuresText(document, length);
  });
}
