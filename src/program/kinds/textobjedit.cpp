// A text object as a text container: the bytes of its text inserted,
// replaced and removed with their undo, its lines and selections kept in
// step with them, and its selections' answers (where their ends lie on the
// lines, how they are highlighted, where a click falls).
#include <algorithm>
#include <cstring>
#include <utility>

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

constexpr uint32_t kInvert = 0x2000000;
// Extra room asked for after the saved bytes of a replace or delete record; insert records save no
// bytes and go without it.
constexpr size_t kRecordSlack = 4;

// An unchecked cast: the object must have passed isTextObj, as the event entry and ownerOf see to.
TextObj &textOf(Object *object) { return *reinterpret_cast<TextObj *>(object); }
bool isTextObj(const Object *object) { return object && object->kind == KIND_TEXTOBJ; }

// A selection in a text object: the common part, then where its ends lie
// on the lines.
struct TextObjSelect {
  // Must stay the first member, since the document's list and the shared selection code handle
  // these nodes as TextSelect and cast back.
  TextSelect common;
  // Lines are indexes into the object's line table. They can go out of range when the table is
  // rebuilt, so readers go through Lines::at.
  int32_t startline;
  COORD startx;
  int32_t endline;
  COORD endx;
};

// A negative length word counts as 0, so the result never exceeds INT32_MAX.
uint32_t lengthOf(const TextObj &t) { return static_cast<uint32_t>(std::max<int32_t>(textBytes(t.text).length, 0)); }
// The pointer holds until the block is reallocated; take it anew after makeRoom rather than
// keeping it.
uint8_t *itemsOf(TextObj &t) { return static_cast<uint8_t *>(t.text->data) + TEXTSTREAM_HEADER; }
// Writes the length word at the head of the block and nothing else: the block must already be big
// enough, and lines and selections are moved separately by shift.
void setLength(TextObj &t, uint32_t length) {
  const auto stored = static_cast<int32_t>(length);
  std::memcpy(t.text->data, &stored, sizeof stored);
}

// A bounded view of the line table. It trusts neither number alone: a linecount of 5 over a block
// with room for 3 entries gives a count of 3. The pointer is taken at construction, so build it
// after any composition, which may replace or resize the table.
class Lines {
 public:
  explicit Lines(TextObj &t) {
    if (t.lines && t.lines->data) {
      entries_ = static_cast<LineEntry *>(t.lines->data);
      count_ = static_cast<int32_t>(std::min<size_t>(t.linecount, t.lines->size / sizeof(LineEntry)));
    }
  }
  int32_t count() const { return count_; }
  // NULL for an index outside the table; the loops over selected lines use that as their stop.
  LineEntry *at(int32_t i) const { return i >= 0 && i < count_ ? &entries_[i] : nullptr; }

 private:
  LineEntry *entries_ = nullptr;
  int32_t count_ = 0;
};

// Visits the document's selections that belong to this object. The kind is tested before the cast,
// because other kinds of selection in the same list have another layout, and the next node is
// fetched before the visit so that a visitor may remove the current one.
template <class Visit>
void eachSelect(Object *object, Visit visit) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node;) {
    void *next = TV_NextNode(node);
    auto *select = static_cast<TextSelect *>(node);
    if (select->kind == TEXTKIND_TEXTOBJ && select->owner == object) visit(reinterpret_cast<TextObjSelect *>(select));
    node = next;
  }
}

// Lines and selections follow an insertion of `change` bytes at the
// offset (a negative change removes): what lies after it moves, nothing
// falls below the offset.
void shift(Object *object, uint32_t offset, int64_t change) {
  // Worked in 64 bits so that a negative change cannot wrap. With offset 10 and change -4,
  // position 20 becomes 16, while 12 would become 8 and is held at 10, the point where the removed
  // bytes were.
  auto moved = [&](uint32_t at) { return static_cast<uint32_t>(std::max<int64_t>(int64_t{at} + change, offset)); };
  Lines lines(textOf(object));
  for (int32_t i = 0; i < lines.count(); ++i) {
    LineEntry &e = *lines.at(i);
    if (e.start > offset) {
      e.start = moved(e.start);
      e.end = moved(e.end);
    } else if (e.end >= offset) {
      e.end = moved(e.end);
    }
  }
  eachSelect(object, [&](TextObjSelect *s) {
    // An insertion moves an end lying at the offset but not a start lying there, so a caret at 10
    // becomes the selection 10-13 after 3 bytes go in, covering them. A removal of 4 at 10 turns
    // the selection 8-14 into 8-10.
    if (change >= 0) {
      if (s->common.start > offset) s->common.start = moved(s->common.start);
      if (s->common.end >= offset) s->common.end = moved(s->common.end);
    } else {
      if (s->common.start > offset) s->common.start = moved(s->common.start);
      if (s->common.end > offset) s->common.end = moved(s->common.end);
    }
  });
}

// Makes the block large enough for `length` more bytes without touching the text or its length
// word. The limit keeps the new length within the signed 32-bit word that stores it. A block that
// is already big enough is left alone, so a second call for the same insertion allocates nothing.
bool makeRoom(TextObj &t, uint32_t length) {
  const uint32_t old = lengthOf(t);
  if (!t.text || length > static_cast<uint32_t>(INT32_MAX) - old - 8) return false;
  // The block keeps its slack of 4 bytes past the length word and the text.
  const size_t needed = TEXTSTREAM_HEADER + size_t{old} + length + 4;
  return t.text->size >= needed || TV_MHRealloc(t.text, needed);
}

// Bytes, length word, lines and selections change here as one step, and nothing changes if the
// offset or the room fails. `bytes` must not point into this object's own text, because growing
// the block or moving the tail could alter them before they are copied.
bool insertBytes(Object *object, uint32_t offset, const uint8_t *bytes, uint32_t length) {
  TextObj &t = textOf(object);
  const uint32_t old = lengthOf(t);
  if (offset > old || !makeRoom(t, length)) return false;
  // Opens the gap by moving the tail up: with 2 bytes going in at 4 of a 6-byte text, bytes 4-5
  // move to 6-7. The areas may overlap, hence memmove.
  std::memmove(itemsOf(t) + offset + length, itemsOf(t) + offset, old - offset);
  if (length) std::memcpy(itemsOf(t) + offset, bytes, length);
  setLength(t, old + length);
  shift(object, offset, length);
  object->flags |= TEXTOBJ_STALE;
  return true;
}

bool removeBytes(Object *object, uint32_t offset, uint32_t length) {
  TextObj &t = textOf(object);
  const uint32_t old = lengthOf(t);
  // The offset is tested first so that old - offset cannot wrap; adding offset and length instead
  // could overflow.
  if (offset > old || length > old - offset) return false;
  std::memmove(itemsOf(t) + offset, itemsOf(t) + offset + length, old - offset - length);
  // The block keeps its room, so that taking the deletion back asks for no
  // memory.
  setLength(t, old - length);
  // Widened before negating, since negating the unsigned length would give a huge positive change.
  shift(object, offset, -int64_t{length});
  object->flags |= TEXTOBJ_STALE;
  return true;
}

// Names what was done to the text, not what undo has to do about it.
enum class Raw : uint8_t { Insert, Replace, Delete };

// The head of an undo record. For Replace and Delete the saved bytes follow directly after it in
// the same allocation and are reached as record + 1.
struct RawRecord {
  Object *object;
  uint32_t offset, length;
  Raw kind;
};

// Declared ahead because addRaw registers it and it calls addRaw in turn for the redo record.
int32_t undorawtextobj(void *data, int32_t mode, UndoCapture *redo);

// Must run before the text is changed, since `saved` usually points at the live bytes about to be
// overwritten or removed. Without a capture there is nothing to record and that counts as success,
// so callers stop only when a wanted record could not be made.
bool addRaw(UndoCapture *capture, Object *object, Raw kind, uint32_t offset, uint32_t length, const uint8_t *saved) {
  if (!capture) return true;
  // Undoing an insertion needs just its range, so no bytes are kept; a deletion of 10 bytes asks
  // for the record head plus 14.
  const size_t extra = kind == Raw::Insert ? 0 : size_t{length} + kRecordSlack;
  auto *record = static_cast<RawRecord *>(VLM_AddToUndoCapture(capture, undorawtextobj, sizeof(RawRecord) + extra));
  if (!record) return false;
  *record = RawRecord{object, offset, length, kind};
  if (kind != Raw::Insert && length) std::memcpy(record + 1, saved, length);
  return true;
}

// Taken back, an insertion is removed, a replacement writes its bytes back
// and a deletion puts its bytes in again, each leaving its opposite for
// redo; a redo record that cannot be made leaves the text as it is.
int32_t undorawtextobj(void *data, int32_t mode, UndoCapture *redo) {
  // In any other mode the text stays as it is; this function has nothing of its own to release, as
  // the saved bytes are part of the record.
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const RawRecord *>(data);
  Object *object = record->object;
  if (!isTextObj(object)) return 0;
  TextObj &t = textOf(object);
  const auto *saved = reinterpret_cast<const uint8_t *>(record + 1);
  const uint32_t length = lengthOf(t);
  // The record is checked against the text as it stands now, so one that no longer fits changes
  // nothing.
  if (record->offset > length) return 0;
  switch (record->kind) {
    case Raw::Insert:
      // The inserted bytes are copied into the redo record before removeBytes closes over them.
      if (record->length > length - record->offset ||
          !addRaw(redo, object, Raw::Delete, record->offset, record->length, itemsOf(t) + record->offset))
        return 0;
      removeBytes(object, record->offset, record->length);
      break;
    case Raw::Replace:
      // The redo record takes the present bytes, then the saved ones are written over them, so
      // repeated undo and redo swap the two. The length is unchanged, so lines and selections need
      // no shift.
      if (record->length > length - record->offset ||
          !addRaw(redo, object, Raw::Replace, record->offset, record->length, itemsOf(t) + record->offset))
        return 0;
      std::memcpy(itemsOf(t) + record->offset, saved, record->length);
      object->flags |= TEXTOBJ_STALE;
      break;
    case Raw::Delete:
      // Room comes first: once it is there and the redo record is made, insertBytes finds the
      // block big enough and has no allocation left to fail, so no redo record is left for an
      // insertion that did not happen.
      if (!makeRoom(t, record->length) || !addRaw(redo, object, Raw::Insert, record->offset, record->length, nullptr) ||
          !insertBytes(object, record->offset, saved, record->length))
        return 0;
      break;
  }
  VLM_DamageObject(object);
  return 1;
}

// Validates the tags, records the undo and then edits. It marks the lines stale but does not
// damage the object, so drawing is left to a later TEE_DAMAGERANGE or TSE_REFRESH. Returns 1 when
// done and 0 when room or the undo record failed.
uintptr_t rawEdit(Object *object, uint32_t event, const TagItem *tags) {
  const TagItem *offsetTag = tagItem(tags, TEETAG_Offset), *dataTag = tagItem(tags, TEETAG_Data),
                *lengthTag = tagItem(tags, TEETAG_Length);
  if (!offsetTag || !lengthTag || (event != TEE_DELETETEXT && !dataTag)) return invalidParameter();
  // A negative offset turns into a huge unsigned one, -1 into 4294967295, and fails the test
  // against the text length below.
  const auto offset = static_cast<uint32_t>(offsetTag->ti_Data);
  const auto length = static_cast<uint32_t>(lengthTag->ti_Data);
  const auto *bytes = reinterpret_cast<const uint8_t *>(dataTag ? dataTag->ti_Data : 0);
  auto *capture = tagValue<UndoCapture *>(tags, TEETAG_Capture);
  TextObj &t = textOf(object);
  const uint32_t old = lengthOf(t);
  // Edits reach no byte outside the text.
  if (offset > old || (event != TEE_INSERTTEXT && length > old - offset) ||
      (length && !bytes && event != TEE_DELETETEXT))
    return invalidParameter();
  switch (event) {
    case TEE_INSERTTEXT:
      // Room is made before the record, so running out of memory for the text leaves no insert
      // record behind.
      if (!makeRoom(t, length) || !addRaw(capture, object, Raw::Insert, offset, length, nullptr)) return 0;
      return insertBytes(object, offset, bytes, length) ? 1 : 0;
    case TEE_REPLACETEXT:
      if (!addRaw(capture, object, Raw::Replace, offset, length, itemsOf(t) + offset)) return 0;
      if (length) std::memcpy(itemsOf(t) + offset, bytes, length);
      object->flags |= TEXTOBJ_STALE;
      return 1;
    // TEE_DELETETEXT, the one remaining event that the caller passes on.
    default:
      if (!addRaw(capture, object, Raw::Delete, offset, length, itemsOf(t) + offset)) return 0;
      return removeBytes(object, offset, length) ? 1 : 0;
  }
}

// Makes a selection in the given list, or in the document's own. Edits move just the selections in
// the document's list, so one kept elsewhere does not follow them. Without an end tag it is a
// caret at the start. Lines and x positions are not worked out here; TSE_UPDATEPOSITION does that.
uintptr_t addSelect(TextEdit *edit, Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, TEETAG_List);
  if (!list) {
    Document *document = VLM_ParentDOC(object);
    list = document ? document->textselections : nullptr;
  }
  if (!list) return 0;
  auto *select = static_cast<TextObjSelect *>(TV_CreateNode(vlmApp, sizeof(TextObjSelect), TAG_END));
  if (!select) return 0;
  select->common.kind = TEXTKIND_TEXTOBJ;
  select->common.start = tagValue<uint32_t>(tags, TEETAG_Start, 0);
  select->common.end = tagValue<uint32_t>(tags, TEETAG_End, select->common.start);
  select->common.text = edit->text;
  select->common.owner = object;
  TV_AddNodeTail(list, select);
  return reinterpret_cast<uintptr_t>(select);
}

}  // namespace

// Entry for events on the text of a text object. The kind is tested before the owner is used as an
// object, and a wrong kind, a wrong owner or an unknown event answers 0.
uintptr_t texteditevent_textobj(void *target, uint32_t event, const TagItem *tags) {
  auto *edit = static_cast<TextEdit *>(target);
  if (!edit || edit->kind != TEXTKIND_TEXTOBJ) return 0;
  auto *object = static_cast<Object *>(edit->owner);
  if (!isTextObj(object)) return 0;
  switch (event) {
    // Marks the lines stale and asks for a redraw, whereas TEE_REFORMAT only marks them.
    case TEE_DAMAGERANGE:
      object->flags |= TEXTOBJ_STALE;
      VLM_DamageObject(object);
      return 1;
    // Moves lines and selections without touching the bytes. The change is read as a signed 32-bit
    // number, so a removal arrives as a negative one.
    case TEE_ADJUSTOFFSETS: {
      const TagItem *offset = tagItem(tags, TEETAG_Offset), *change = tagItem(tags, TEETAG_Change);
      if (!offset || !change) return invalidParameter();
      shift(object, static_cast<uint32_t>(offset->ti_Data), static_cast<int32_t>(change->ti_Data));
      return 1;
    }
    case TEE_INSERTTEXT:
    case TEE_REPLACETEXT:
    case TEE_DELETETEXT: return rawEdit(object, event, tags);
    case TEE_REFORMAT: object->flags |= TEXTOBJ_STALE; return 1;
    case TEE_GETPAGE: return reinterpret_cast<uintptr_t>(VLM_TrueParentPG(object));
    case TEE_ADDTEXTSELECT: return addSelect(edit, object, tags);
    case TEE_GETOWNER: return reinterpret_cast<uintptr_t>(object);
    default: return 0;
  }
}

// ============================================================ selections

namespace {

Object *ownerOf(const TextObjSelect *select) {
  auto *object = static_cast<Object *>(select->common.owner);
  return isTextObj(object) ? object : nullptr;
}

// Puts the ends in text order, each with its line and x. The flag is toggled rather than set, so
// it keeps telling which end is the moving one: 12-5 becomes 5-12 backwards, and crossing over
// again clears it. Equal ends are left alone.
void sortSelect(TextObjSelect *select) {
  if (select->common.end >= select->common.start) return;
  select->common.flags ^= TEXTSELECT_BACKWARDS;
  std::swap(select->common.start, select->common.end);
  std::swap(select->startline, select->endline);
  std::swap(select->startx, select->endx);
}

// One end of a selection. Offset, line and x are carried together so that a copied end never pairs
// one place's offset with another's line.
struct End {
  uint32_t offset;
  int32_t line;
  COORD x;
};

End endOf(const TextObjSelect *select, bool start) {
  return start ? End{select->common.start, select->startline, select->startx}
               : End{select->common.end, select->endline, select->endx};
}

void setEnd(TextObjSelect *select, bool start, const End &end) {
  (start ? select->common.start : select->common.end) = end.offset;
  (start ? select->startline : select->endline) = end.line;
  (start ? select->startx : select->endx) = end.x;
}

// NULL unless the other selection lies in the same object, since offsets and lines of different
// objects cannot be compared or copied.
TextObjSelect *sameObject(const TextObjSelect *select, void *other) {
  auto *o = static_cast<TextObjSelect *>(other);
  return o && o->common.kind == TEXTKIND_TEXTOBJ && o->common.owner == select->common.owner ? o : nullptr;
}

std::pair<COORD, COORD> boundsOf(const TextObjSelect *select, int32_t index, const LineEntry &entry) {
  return {index == select->startline ? select->startx : entry.linebox.left,
          index == select->endline ? select->endx : entry.linebox.right};
}

// Edits leave the line table out of date, so whatever reads or finds positions calls this first.
void composeIfStale(Object *object) {
  if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, VLM_TrueParentPG(object));
}

// Describes the object as a container of a single text for the position functions. It copies the
// line table handle and count, so fill it after composing, not before.
void viewOf(ContainerView &view, Object *object, void *page) {
  TextObj &t = textOf(object);
  view = ContainerView{};
  view.kind = TEXTKIND_TEXTOBJ;
  view.page = page;
  view.element = VLM_ParentLE(page ? page : object);
  view.owner = object;
  view.text = t.text;
  view.end = lengthOf(t);
  view.lines = t.lines;
  view.linecount = static_cast<int32_t>(t.linecount);
  view.ownerdata[0] = object;
}

uintptr_t drawHighlight(TextObjSelect *select, const TagItem *tags) {
  auto *window = tagValue<DWindow *>(tags, TSETAG_Other);
  if (!window) return invalidParameter();
  // The loop below runs from startline up to endline and would draw nothing for a selection still
  // in reverse order.
  sortSelect(select);
  Object *object = ownerOf(select);
  // An object that is not on the page shown has nothing to highlight, which is not a failure.
  if (!object || !window->output || VLM_TopParentPG(object) != window->toppage) return 1;
  TV_SetForePen(window->draw, kInvert);
  const Lines lines(textOf(object));
  drawInObjectTile(window, object, [&](TVD_Output *output) {
    if (select->common.start == select->common.end) {
      if (const LineEntry *e = lines.at(select->startline))
        highlightCaret(window, output, select->startx, e->linebox.top, e->linebox.bottom);
      return;
    }
    // A start line below 0 begins at the first line, and a selection reaching past the table ends
    // at its last line.
    for (int32_t i = std::max(select->startline, 0); i <= select->endline && lines.at(i); ++i) {
      const LineEntry &e = *lines.at(i);
      const auto bounds = boundsOf(select, i, e);
      highlightBox(window, output, bounds.first, e.linebox.top, bounds.second, e.linebox.bottom);
    }
  });
  return 1;
}

// The point is taken into the object's unturned frame first, so that a
// turned object's lines are hit where they show.
uintptr_t inSelection(TextObjSelect *select, const TagItem *tags) {
  void *page = tagValue<void *>(tags, TSETAG_TopPage);
  const auto *point = tagValue<const COORD *>(tags, TSETAG_Point);
  Object *object = ownerOf(select);
  if (!page || !point || !object || VLM_TopParentPG(object) != page) return 0;
  const CBBox &d = object->displaybox;
  // The display box is compared in page coordinates, before the point is turned, and spares
  // building the map for points outside it.
  if (point[0] < d.left || point[0] > d.right || point[1] < d.top || point[1] > d.bottom) return 0;
  COORD x = point[0], y = point[1];
  if (TM2D *map = VLM_CreateObjectPageTM2D(object)) {
    TV_InverseApplyTM2D(map, &x, &y, point[0], point[1]);
    TV_FreeTM2D(map);
  }
  const Lines lines(textOf(object));
  // Edges count as inside. Both ends of a caret share one x, so it is hit just at that exact x.
  for (int32_t i = std::max(select->startline, 0); i <= select->endline && lines.at(i); ++i) {
    const LineEntry &e = *lines.at(i);
    const auto bounds = boundsOf(select, i, e);
    if (y >= e.linebox.top && y <= e.linebox.bottom && x >= bounds.first && x <= bounds.second) return 1;
  }
  return 0;
}

// Places one end of the selection at a point, measuring on the program's own output so that no
// window is needed. Composition comes before the view is filled, and the tile output is closed
// whether or not a position structure was made. The ends may be left out of order; callers sort or
// collapse them.
void setPoint(TextObjSelect *select, COORD x, COORD y, uint16_t mode, bool start) {
  Object *object = ownerOf(select);
  TVD_Output *output = gd->measuringoutput;
  if (!object || !output) return;
  composeIfStale(object);
  if (!TVD_BeginTileOutputA(output, nullptr)) return;
  ContainerView view;
  viewOf(view, object, VLM_TrueParentPG(object));
  if (PositionStruct *p = VLM_CreatePositionStruct(output, &view)) {
    SetTS(p, &select->common, x, y, 0, mode, start ? 1 : 0);
    VLM_FreePositionStruct(p);
  }
  TVD_EndTileOutput(output);
}

uintptr_t selectPoint(TextObjSelect *select, const TagItem *tags) {
  const auto mode = tagValue<uint16_t>(tags, TSETAG_PointMode);
  const bool collapse = tagValue<uintptr_t>(tags, TSETAG_Offset) != 0;
  const TagItem *startX = tagItem(tags, TSETAG_StartX), *endX = tagItem(tags, TSETAG_EndX);
  const TagItem *startY = tagItem(tags, TSETAG_StartY), *endY = tagItem(tags, TSETAG_EndY);
  // An x without its y is refused before either end has moved.
  if ((startX && !startY) || (endX && !endY)) return invalidParameter();
  auto coord = [](const TagItem *t) { return static_cast<COORD>(static_cast<intptr_t>(t->ti_Data)); };
  if (startX) setPoint(select, coord(startX), coord(startY), mode, true);
  if (endX) setPoint(select, coord(endX), coord(endY), mode, false);
  // Collapses onto the end that was just placed: with an end point the start is copied from the
  // end, otherwise the end from the start. The ends are then equal, so the direction flag is
  // cleared and no sort is needed.
  if (collapse) {
    select->common.flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
    const bool atEnd = endX != nullptr;
    setEnd(select, atEnd, endOf(select, !atEnd));
  } else {
    sortSelect(select);
  }
  return 1;
}

// Moves the free end and keeps the anchor. With the anchor at 10 and the end at 15, extending to 4
// gives 10-4, sorted to 4-10 backwards; the flag then makes the next extension move the start, so
// 10 stays put. Another selection in the same object takes precedence over a point and gives its
// start.
uintptr_t extendPoint(TextObjSelect *select, const TagItem *tags) {
  const bool movingStart = select->common.flags & TEXTSELECT_BACKWARDS;
  if (TextObjSelect *other = sameObject(select, tagValue<void *>(tags, TSETAG_Other))) {
    setEnd(select, movingStart, endOf(other, true));
    sortSelect(select);
    return 1;
  }
  if (const auto *point = tagValue<const COORD *>(tags, TSETAG_Point)) {
    setPoint(select, point[0], point[1], 0, movingStart);
    sortSelect(select);
  }
  return 1;
}

// Tag value 0 means the start and any other value the end, for both the source and the target.
// Sorting is done on request, so a caller can copy both ends one after the other without a swap in
// between; without a usable other selection, just the sort is carried out.
uintptr_t copyPoint(TextObjSelect *select, const TagItem *tags) {
  TextObjSelect *other = sameObject(select, tagValue<void *>(tags, TSETAG_Other));
  const TagItem *from = tagItem(tags, TSETAG_FromEnd), *to = tagItem(tags, TSETAG_ToEnd);
  if (other) {
    if (!from || !to) return invalidParameter();
    setEnd(select, to->ti_Data == 0, endOf(other, from->ti_Data == 0));
  }
  if (tagItem(tags, TSETAG_Sort)) sortSelect(select);
  return 1;
}

// Works out lines and x positions again from the offsets, for use after an edit has moved them.
// The output comes from the caller.
uintptr_t updatePosition(TextObjSelect *select, const TagItem *tags) {
  auto *output = tagValue<TVD_Output *>(tags, TSETAG_Other);
  if (!output) return invalidParameter();
  Object *object = ownerOf(select);
  if (!object) return 0;
  composeIfStale(object);
  ContainerView view;
  viewOf(view, object, VLM_TrueParentPG(object));
  PositionStruct *p = VLM_CreatePositionStruct(output, &view);
  if (!p) return 0;
  GetTSStart(p, &select->common);
  // A caret's end is copied from its start, so the two agree on line and x.
  if (select->common.start == select->common.end) {
    select->endline = select->startline;
    select->endx = select->startx;
  } else {
    GetTSEnd(p, &select->common);
  }
  VLM_FreePositionStruct(p);
  return 1;
}

// Stores lines and x positions as given, without checking them against the table, sorting them or
// touching the offsets.
uintptr_t setPosition(TextObjSelect *select, const TagItem *tags) {
  auto coord = [](const TagItem *t) { return static_cast<COORD>(static_cast<intptr_t>(t->ti_Data)); };
  if (const TagItem *t = tagItem(tags, TSETAG_StartLine)) select->startline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndLine)) select->endline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_StartX)) select->startx = coord(t);
  if (const TagItem *t = tagItem(tags, TSETAG_EndX)) select->endx = coord(t);
  return 1;
}

// Each tag carries the address to write to; a missing tag or a null address is skipped. T must be
// the very type the caller set aside there, hence the explicit casts and int32_t{} at the calls.
template <class T>
void put(const TagItem *tags, uint32_t tag, const T &value) {
  if (const TagItem *t = tagItem(tags, tag))
    if (auto *to = reinterpret_cast<T *>(t->ti_Data)) *to = value;
}

// Writes nothing when the line is not in the table, so the caller's variables keep what they held.
void putLine(const Lines &lines, int32_t index, const TagItem *tags, bool start) {
  // The tag for the end is taken as the one right after the tag for the start, so these pairs must
  // stay adjacent in their numbering.
  const uint32_t step = start ? 0 : 1;
  const LineEntry *e = lines.at(index);
  if (!e) return;
  if (const TagItem *t = tagItem(tags, TSETAG_StartLineBox + step))
    if (auto *box = reinterpret_cast<COORD *>(t->ti_Data)) {
      box[0] = e->linebox.left, box[1] = e->linebox.top, box[2] = e->linebox.right, box[3] = e->linebox.bottom;
    }
  if (const TagItem *t = tagItem(tags, TSETAG_StartPlace + step))
    if (auto *place = reinterpret_cast<COORD *>(t->ti_Data)) place[0] = e->x, place[1] = e->baseline;
  put(tags, (start ? TSETAG_StartBaseline : TSETAG_EndBaseline), e->baseline);
}

uintptr_t getPosition(TextObjSelect *select, const TagItem *tags) {
  Object *object = ownerOf(select);
  if (!object) return 0;
  composeIfStale(object);
  TextObj &t = textOf(object);
  // Copies 8 bytes, the name and its closing zero, so the caller's buffer must hold at least that.
  if (const TagItem *tag = tagItem(tags, TSETAG_KindName))
    if (auto *name = reinterpret_cast<char *>(tag->ti_Data)) std::memcpy(name, "TEXTOBJ\0", 8);
  put(tags, TSETAG_Owner, static_cast<void *>(nullptr));
  put(tags, TSETAG_Article, static_cast<void *>(nullptr));
  for (uint32_t tag : {TSETAG_StartContainer, TSETAG_EndContainer, TSETAG_StartTextStart, TSETAG_EndTextStart})
    put(tags, tag, int32_t{0});
  // The object stands in for the cell and for both frames, as it is the only container its text
  // has.
  for (uint32_t tag : {TSETAG_Cell, TSETAG_StartFrame, TSETAG_EndFrame}) put(tags, tag, object);
  put(tags, TSETAG_StartLine, select->startline);
  put(tags, TSETAG_EndLine, select->endline);
  put(tags, TSETAG_StartX, select->startx);
  put(tags, TSETAG_EndX, select->endx);
  const Lines lines(t);
  putLine(lines, select->startline, tags, true);
  putLine(lines, select->endline, tags, false);
  // The handle is lent, not copied: it still belongs to the object, and refresh frees the old
  // table when it puts a new one in place.
  put(tags, TSETAG_StartLineTable, t.lines);
  put(tags, TSETAG_EndLineTable, t.lines);
  put(tags, TSETAG_StartLineCount, static_cast<int32_t>(t.linecount));
  put(tags, TSETAG_EndLineCount, static_cast<int32_t>(t.linecount));
  put(tags, TSETAG_ContainerCount, int32_t{1});
  return 1;
}

// The lines that changed since the last composition drawn again in the
// current window, within the lines of this selection and the one before.
uintptr_t refresh(TextObjSelect *select, const TagItem *tags) {
  Object *object = ownerOf(select);
  if (!object) return 1;
  int32_t first = select->startline, last = select->endline;
  if (TextObjSelect *other = sameObject(select, tagValue<void *>(tags, TSETAG_Other))) {
    first = std::min(first, other->startline);
    last = std::max(last, other->endline);
  }
  if (!(object->flags & TEXTOBJ_STALE)) return 1;
  DWindow *window = CurDWindow;
  if (!window || !window->output || VLM_TopParentPG(object) != window->toppage) {
    // Off screen the lines are still set again, so that positions read
    // before the next drawing are the new ones.
    calculate_textobjltable(object, VLM_TrueParentPG(object));
    return 1;
  }
  TextObj &t = textOf(object);
  // Composition fills a fresh table so that the old one survives for comparison. It is allocated
  // before anything is swapped, so a failure here leaves the object with its lines intact.
  MHandle fresh = TV_MHAlloc(vlmApp, 0, 0);
  if (!fresh) return 0;
  MHandle old = t.lines;
  const auto oldCount = static_cast<int32_t>(t.linecount);
  t.lines = fresh;
  t.linecount = 0;
  calculate_textobjltable(object, window->currentpage);
  uintptr_t answer = 1;
  if (VLM_BeginPageDraw(window)) {
    // Puts the window's visible corner at the origin, at the window's zoom. The offsets are
    // negated in 64 bits and travel through the unsigned tag values as their bit patterns.
    if (TVD_BeginTileOutput(window->output, BRKTAG_Gathering, uintptr_t{0}, BRKTAG_Left,
                            static_cast<uintptr_t>(-int64_t{window->visible.left}), BRKTAG_Top,
                            static_cast<uintptr_t>(-int64_t{window->visible.top}), BRKTAG_ScaleX,
                            uintptr_t{window->zoom}, BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END)) {
      ContainerView view;
      viewOf(view, object, window->currentpage);
      view.element = window->layoutelement;
      if (PositionStruct *p = VLM_CreatePositionStruct(window->output, &view)) {
        // Compares the old table and count with the new ones held by the view. The line range is
        // clamped at 0 because it is passed unsigned.
        RefreshTSLTable(p, &select->common, old, oldCount, static_cast<uint32_t>(std::max(first, 0)),
                        static_cast<uint32_t>(std::max(last, 0)));
        VLM_FreePositionStruct(p);
      } else {
        // The failure is noted rather than returned at once, so that the tile output and the page
        // drawing are still closed and the old table is freed.
        answer = 0;
      }
      TVD_EndTileOutput(window->output);
    }
    VLM_EndDraw(window);
  }
  // Reached on every path after the swap, and not before the comparison has finished with the old
  // table.
  TV_MHFree(old);
  return answer;
}

// A range is a snapshot: it copies the offsets and joins no list here, so later edits do not move
// it as they move selections. Without a document, the style tags and variables are NULL.
uintptr_t makeRange(TextObjSelect *select) {
  Object *object = ownerOf(select);
  auto *range = static_cast<TextRange *>(TV_CreateNode(vlmApp, sizeof(TextRange), TAG_END));
  if (!range) return 0;
  Document *document = VLM_ParentDOC(object);
  range->nodetype = NODETYPE_TEXTRANGE;
  range->element = VLM_ParentLE(object);
  range->kind = TEXTKIND_TEXTOBJ;
  range->text = select->common.text;
  range->start = select->common.start;
  range->end = select->common.end;
  range->styletags = document ? document->le.styletags : nullptr;
  range->variables = document ? document->le.variables : nullptr;
  range->owner = object;
  return reinterpret_cast<uintptr_t>(range);
}

}  // namespace

// Entry for events on a selection. Kind and owner are checked once here, so the handlers can rely
// on a text object selection; anything else answers 0.
uintptr_t textselectevent_textobj(void *target, uint32_t event, const TagItem *tags) {
  auto *select = static_cast<TextObjSelect *>(target);
  if (!select || select->common.kind != TEXTKIND_TEXTOBJ) return 0;
  Object *object = ownerOf(select);
  if (!object) return 0;
  switch (event) {
    case TSE_BUILDTEXTEDIT: return VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END);
    case TSE_CHANGED: VLM_ObjectChanged(object); return 1;
    case TSE_GETOBJECTHANDLE: return reinterpret_cast<uintptr_t>(object);
    case TSE_MAKERANGE: return makeRange(select);
    case TSE_CLEANUPRANGE: return cleanupSelectionRange(tags);
    case TSE_DRAWHILIGHT: return drawHighlight(select, tags);
    case TSE_REFRESH: return refresh(select, tags);
    // The size of the whole structure is passed, not that of the common part, because the lines
    // and x positions lie beyond it.
    case TSE_DUPLICATE: return duplicateSelection(select, sizeof *select, tags);
    case TSE_INSELECTION: return inSelection(select, tags);
    case TSE_EXTENDPOINT: return extendPoint(select, tags);
    case TSE_UPDATEPOSITION: return updatePosition(select, tags);
    case TSE_SELECTPOINT: return selectPoint(select, tags);
    case TSE_SETPOSITION: return setPosition(select, tags);
    case TSE_GETPOSITION: return getPosition(select, tags);
    case TSE_COPYPOINT: return copyPoint(select, tags);
    case TSE_COMPARE: return sameSelection(&select->common, tags);
    default: return 0;
  }
}
