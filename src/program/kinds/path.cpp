// Object paths: the one outline format of the model. A path is a handle
// holding a 32-bit byte length, the elements packed one after another and
// 4 spare bytes. Elements are a 16-bit type word, a spare word for all but
// the 2-byte ones, then 32-bit coordinates; since 2-byte elements exist,
// coordinates are read and written by bytes, never through aligned
// pointers. Every edit is an insertion, a removal or a replacement of
// bytes, each with its undo record, and selected point offsets follow
// insertions and removals.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

// Edits come down to three byte operations (insert, remove, replace), and elements are found by
// walking from the front, because an element's size is known only from its type word. The element
// adders build one element in a local buffer, insert it, record the insertion and then shift the
// selected point offsets. Removals and replacements are recorded before the bytes change, since
// the record must save them. Playing a record back first makes the opposite record for redo. Text
// clauses are parsed into the same adders, and the listing turns elements back into named rows.
// Growing a path may move its block, so element pointers must be fetched again afterwards.
constexpr uint32_t kLengthWord = 4;
constexpr uint32_t kSpare = 4;
// Head plus coordinates: 4 + 2 * 4 = 12 for one point, 4 + 6 * 4 = 28 for two controls and an end
// point, 4 + 4 * 4 = 20 for a closing curve, which carries two controls and no end point.
constexpr uint32_t kPointSize = 12, kCurveSize = 28, kCloseCurveSize = 20, kShortSize = 2;
constexpr uint32_t kElementHead = 4;  // the type word and the spare word

// ------------------------------------------------------------ the block

// The length the block can hold: a length word larger than the block (a
// damaged file, a plug-in's bytes) is cut to what is there, so that no
// reader runs past the block.
uint32_t lengthOf(MHandle path) {
  // The smallest block counted as a path is 8 bytes, the length word and the spare; a null handle,
  // a handle without data or a smaller block reads as an empty path.
  if (!path || !path->data || path->size < kLengthWord + kSpare) return 0;
  int32_t length = 0;
  std::memcpy(&length, path->data, sizeof length);
  if (length <= 0) return 0;
  // A 40-byte block has room for 40 - 4 - 4 = 32 element bytes, so a length word of 100 gives 32.
  // A zero or negative word has already given 0, so the cast cannot turn it into a huge length.
  return std::min<uint32_t>(static_cast<uint32_t>(length), static_cast<uint32_t>(path->size - kLengthWord - kSpare));
}

uint8_t *elementsOf(MHandle path) { return static_cast<uint8_t *>(path->data) + kLengthWord; }

void setLength(MHandle path, uint32_t length) {
  const auto value = static_cast<int32_t>(length);
  std::memcpy(path->data, &value, sizeof value);
}

// Opens a gap of `size` bytes at `offset` (at most the length) and fills it
// from `bytes` when given; false, with the path unchanged, when the block
// cannot grow.
bool insertBytes(MHandle path, uint32_t offset, const uint8_t *bytes, uint32_t size) {
  // The length is read before the block is resized, because it is measured against the old size.
  const uint32_t length = lengthOf(path);
  offset = std::min(offset, length);
  if (!TV_MHRealloc(path, size_t{length} + size + kLengthWord + kSpare)) return false;
  // Fetched after the resize, which may have moved the data. For the same reason `bytes` must not
  // point into this path's own block.
  uint8_t *elements = elementsOf(path);
  // The tail overlaps its new place whenever it is longer than the gap, hence memmove. Inserting
  // 28 bytes at 12 in a path of 24 grows the block to 60 bytes, moves bytes 12..23 to 40..51 and
  // sets the length to 52.
  std::memmove(elements + offset + size, elements + offset, length - offset);
  // Without `bytes` the gap keeps whatever lies there, and the caller has to write a whole element
  // into it before the path is walked again.
  if (bytes) std::memcpy(elements + offset, bytes, size);
  setLength(path, length + size);
  return true;
}

// Removes `size` bytes at `offset`; false, with nothing changed, when they
// are not all in the path.
bool removeBytes(MHandle path, uint32_t offset, uint32_t size) {
  const uint32_t length = lengthOf(path);
  // Written as a subtraction because offset + size could wrap around in 32 bits; the first test
  // keeps the subtraction from going below zero.
  if (offset > length || size > length - offset) return false;
  uint8_t *elements = elementsOf(path);
  // The tail is moved down and the length set before the block shrinks, or the shrink could cut
  // off bytes still in use. The result of the shrink is not needed: a block left too large still
  // holds a valid path.
  std::memmove(elements + offset, elements + offset + size, length - offset - size);
  setLength(path, length - size);
  TV_MHRealloc(path, size_t{length} - size + kLengthWord + kSpare);
  return true;
}

bool replaceBytes(MHandle path, uint32_t offset, const uint8_t *bytes, uint32_t size) {
  const uint32_t length = lengthOf(path);
  if (offset > length || size > length - offset) return false;
  // The length and the block stay as they are, so pointers into the path remain valid across a
  // replacement.
  std::memcpy(elementsOf(path) + offset, bytes, size);
  return true;
}

// ------------------------------------------------------------ undo records

// Insertions, removals and replacements: the bytes removed or replaced
// follow the record.
struct PathEdit {
  // The object is carried along for the redo record. The path is a borrowed handle that the undo
  // functions use and do not free, so it has to outlive the record.
  Object *object;
  MHandle path;
  uint32_t offset, size;
};

// A snapshot of the entire path, for changes too broad to describe as one run of bytes. The record
// owns `copy`, which undo_path frees; `path` is the live handle.
struct WholePath {
  MHandle path;
  MHandle copy;
};

// The record is allocated with sizeof(PathEdit) + size bytes, so the saved bytes begin right
// behind the structure.
const uint8_t *savedBytes(const PathEdit *edit) { return reinterpret_cast<const uint8_t *>(edit + 1); }

// A record of the bytes now at offset; 0 when they are not all in the path
// or the record cannot be made.
int32_t captureBytes(UndoFunc fn, Object *object, MHandle path, uint32_t offset, uint32_t size, UndoCapture *undo) {
  // No capture means that undo is not wanted, which counts as success; the other capture functions
  // here follow the same rule.
  if (!undo) return 1;
  const uint32_t length = lengthOf(path);
  if (!path || offset > length || size > length - offset) return 0;
  auto *edit = static_cast<PathEdit *>(VLM_AddToUndoCapture(undo, fn, sizeof(PathEdit) + size));
  if (!edit) return 0;
  *edit = {object, path, offset, size};
  // This has to run while the old bytes are still in the path, before the removal or replacement
  // it describes.
  std::memcpy(edit + 1, elementsOf(path) + offset, size);
  return 1;
}

}  // namespace

// ============================================================ handles

MHandle VLM_CreatePath(void) { return TV_MHAlloc(vlmApp, kLengthWord + kSpare, 0); }

void VLM_FreePath(MHandle path) { TV_MHFree(path); }

int32_t VLM_GetPathLength(MHandle path) { return static_cast<int32_t>(lengthOf(path)); }

int32_t VLM_CopyPathToPath(MHandle dest, MHandle src) {
  // A null or empty source empties the destination. When the block cannot be resized, 0 is
  // returned before any of the destination's bytes are written.
  if (!dest) return 0;
  if (dest == src) return 1;
  const uint32_t length = lengthOf(src);
  if (!TV_MHRealloc(dest, size_t{length} + kLengthWord + kSpare)) return 0;
  // Clears the spare bytes and the length word too; setLength then writes the length that was
  // actually copied, which may be less than an oversize word in the source.
  std::memset(dest->data, 0, dest->size);
  if (length) std::memcpy(elementsOf(dest), elementsOf(src), length);
  setLength(dest, length);
  return 1;
}

MHandle VLM_DuplicatePath(MHandle src) {
  // The caller owns the returned handle and releases it with VLM_FreePath. A copy that fails
  // halfway is freed here, so the result is either a complete duplicate or null.
  if (!src) return nullptr;
  MHandle copy = VLM_CreatePath();
  if (copy && VLM_CopyPathToPath(copy, src)) return copy;
  TV_MHFree(copy);
  return nullptr;
}

int32_t VLM_AddPathToPath(MHandle dest, MHandle src) {
  if (!dest || !src) return 0;
  // The source's bytes are taken first: appending a path to itself grows
  // the block they are in.
  const uint32_t length = lengthOf(src);
  const std::vector<uint8_t> elements(elementsOf(src), elementsOf(src) + length);
  return insertBytes(dest, lengthOf(dest), elements.data(), length) ? 1 : 0;
}

int32_t VLM_AddPathData(MHandle path, const uint8_t *elements, uint32_t length) {
  if (!path || (length && !elements)) return 0;
  // The input is checked to its end before the path is touched, so bad data adds nothing. 13 bytes
  // starting with a moveto are refused: the moveto takes 12 and the one left over cannot hold a
  // type word.
  for (const uint8_t *at = elements, *end = elements + length; at < end; at = nextPathElement(at, end))
    if (!wholePathElement(at, end)) return 0;
  // Copied first because the given bytes may lie in this path's own block, which the insertion can
  // move.
  const std::vector<uint8_t> bytes(elements, elements + length);
  return insertBytes(path, lengthOf(path), bytes.data(), length) ? 1 : 0;
}

// ============================================================ undo

int32_t captureundo_path(MHandle path, UndoCapture *undo) {
  if (!undo) return 1;
  // The record enters the capture before the path is duplicated. When the duplicate fails, it
  // stays there with a null copy, which undo_path tests for before restoring.
  auto *record = static_cast<WholePath *>(VLM_AddToUndoCapture(undo, undo_path, sizeof(WholePath)));
  if (!record) return 0;
  *record = {path, VLM_DuplicatePath(path)};
  return record->copy ? 1 : 0;
}

int32_t captureundo_pathadd(Object *object, MHandle path, uint32_t offset, uint32_t size, UndoCapture *undo) {
  if (!undo) return 1;
  auto *edit = static_cast<PathEdit *>(VLM_AddToUndoCapture(undo, undo_pathadd, sizeof(PathEdit)));
  if (!edit) return 0;
  *edit = {object, path, std::min(offset, lengthOf(path)), size};
  return 1;
}

int32_t captureundo_pathdelete(Object *object, MHandle path, uint32_t offset, uint32_t size, UndoCapture *undo) {
  return captureBytes(undo_pathdelete, object, path, offset, size, undo);
}

int32_t captureundo_pathreplace(Object *object, MHandle path, uint32_t offset, uint32_t size, UndoCapture *undo) {
  return captureBytes(undo_pathreplace, object, path, offset, size, undo);
}

int32_t undo_path(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<WholePath *>(data);
  if (mode == UNDO_TAKEBACK) {
    // The present state is saved for redo first, since the next line overwrites it.
    if (redo) captureundo_path(record->path, redo);
    if (record->copy && record->path) VLM_CopyPathToPath(record->path, record->copy);
  }
  // The snapshot is released in either mode, restored or not, because this record is its owner.
  // Clearing the pointer keeps a stale handle out of the record.
  VLM_FreePath(record->copy);
  record->copy = nullptr;
  return 1;
}

int32_t undo_pathadd(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *edit = static_cast<const PathEdit *>(data);
  // Taking back an insertion is a removal, so its redo record is a deletion record, made while the
  // inserted bytes can still be saved.
  if (redo) captureundo_pathdelete(edit->object, edit->path, edit->offset, edit->size, redo);
  removeBytes(edit->path, edit->offset, edit->size);
  return 1;
}

int32_t undo_pathdelete(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *edit = static_cast<const PathEdit *>(data);
  // The reverse of undo_pathadd: putting the bytes back is an insertion, and its redo record needs
  // just the place and size.
  if (redo) captureundo_pathadd(edit->object, edit->path, edit->offset, edit->size, redo);
  insertBytes(edit->path, edit->offset, savedBytes(edit), edit->size);
  return 1;
}

int32_t undo_pathreplace(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *edit = static_cast<const PathEdit *>(data);
  // A replacement is its own opposite: the present bytes go into the redo record, then the saved
  // ones take their place, and the length does not change.
  if (redo) captureundo_pathreplace(edit->object, edit->path, edit->offset, edit->size, redo);
  replaceBytes(edit->path, edit->offset, savedBytes(edit), edit->size);
  return 1;
}

// ====================================================== gaps and offsets

namespace {

void adjustParts(OBEntry *entry, uint32_t offset, int64_t delta) {
  OBPart *part = VLM_FirstPart(entry, OBPART_POINT);
  while (part) {
    // The next point part is found before this one may stop being one.
    OBPart *next = VLM_NextPart(part);
    // Parts in front of the edit keep their offsets. After inserting 28 bytes at 12, a part at 12
    // moves to 40 and one at 0 stays.
    if (part->value >= static_cast<intptr_t>(offset)) {
      part->value += static_cast<intptr_t>(delta);
      // After a removal, a result below `offset` means that the part's own bytes were removed, so
      // it stops being a point part and is left at the edit's place. Removing 12 bytes at 12 takes
      // a part from 24 to 12, still a point, but one from 12 to 0, which is cleared to kind 0.
      if (part->value < static_cast<intptr_t>(offset)) part->kind = 0, part->value = static_cast<intptr_t>(offset);
    }
    part = next;
  }
}

}  // namespace

int32_t adjust_pointoffsets(Object *object, uint32_t offset, int32_t delta, OBEntry *entry) {
  // Two entries can hold offsets into this path: the one given by the caller and the object's
  // entry in its document's selection. They may be the same entry, which must be shifted once, not
  // twice. Without an object, just the given entry is adjusted.
  if (entry) adjustParts(entry, offset, delta);
  if (!object) return 1;
  Document *document = VLM_ParentDOC(object);
  OBEntry *selected = document ? VLM_FindObjectInOBList(document->selection, object) : nullptr;
  if (selected && selected != entry) adjustParts(selected, offset, delta);
  return 1;
}

int32_t rawaddpoint(Object *object, MHandle path, uint32_t offset, uint32_t size, OBEntry *entry, UndoCapture *undo) {
  if (!path) return 0;
  if (!size) return 1;
  // Cut before the insertion so that the gap, the undo record and the point shift use one offset.
  // For 12 bytes at offset 100 in a path of 12 that offset is 12; cut against the grown length,
  // the record would say 24.
  offset = std::min(offset, lengthOf(path));
  // Opens an unfilled gap that the caller must fill with whole elements totalling `size` bytes.
  if (!insertBytes(path, offset, nullptr, size)) return 0;
  captureundo_pathadd(object, path, offset, size, undo);
  return adjust_pointoffsets(object, offset, static_cast<int32_t>(size), entry);
}

int32_t rawdeletepoint(Object *object, MHandle path, uint32_t offset, uint32_t size, OBEntry *entry,
                       UndoCapture *undo) {
  if (!path) return 0;
  if (!size) return 1;
  const uint32_t length = lengthOf(path);
  // Checked ahead of the capture, so that a refused removal leaves no record behind.
  if (offset > length || size > length - offset) return 0;
  // The bytes are saved before they are removed. As with insertions, a record that cannot be made
  // does not stop the edit.
  captureundo_pathdelete(object, path, offset, size, undo);
  removeBytes(path, offset, size);
  return adjust_pointoffsets(object, offset, -static_cast<int32_t>(size), entry);
}

// ========================================================= elements

namespace {

// One element's bytes: type word, spare word (0), coordinates.
struct ElementBytes {
  // Holds the largest element, a curve, so at most six coordinates fit. The size grows with the
  // coordinates given, while readers derive it from the type; the count must therefore match the
  // type, or later elements would be read from the wrong place.
  uint8_t bytes[kCurveSize] = {};
  uint32_t size = kShortSize;

  ElementBytes(uint16_t type, uint16_t flags, std::initializer_list<COORD> coords) {
    const auto word = static_cast<uint16_t>(type | flags);
    std::memcpy(bytes, &word, sizeof word);
    // Elements without coordinates end after the type word, with no spare word, and keep the size
    // of 2.
    if (coords.size() == 0) return;
    size = kElementHead;
    for (const COORD c : coords) {
      std::memcpy(bytes + size, &c, sizeof c);
      size += sizeof c;
    }
  }
};

// An insertion: the block grown first, so that a block that cannot grow
// leaves the path as it was and no record of an insertion that did not
// happen; a record that cannot be made does not stop the edit.
int32_t insertElement(Object *object, MHandle path, uint32_t offset, const ElementBytes &element, OBEntry *entry,
                      UndoCapture *undo) {
  if (!path) return 0;
  offset = std::min(offset, lengthOf(path));
  if (!insertBytes(path, offset, element.bytes, element.size)) return 0;
  captureundo_pathadd(object, path, offset, element.size, undo);
  return adjust_pointoffsets(object, offset, static_cast<int32_t>(element.size), entry);
}

}  // namespace

// The flag bits are masked off first, so flags do not affect the size. An unknown type counts as a
// 2-byte element, so a walk over it still moves forward.
uint32_t pathElementSize(uint16_t type) {
  switch (type & PATH_TYPEMASK) {
    case PATH_MOVETO:
    case PATH_LINETO: return kPointSize;
    case PATH_CURVETO: return kCurveSize;
    case PATH_CLOSECURVE: return kCloseCurveSize;
    default: return kShortSize;
  }
}

int32_t AddMoveTo(Object *object, MHandle path, uint32_t offset, COORD x, COORD y, uint16_t flags, OBEntry *entry,
                  UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_MOVETO, flags, {x, y}), entry, undo);
}

int32_t AddLineTo(Object *object, MHandle path, uint32_t offset, COORD x, COORD y, uint16_t flags, OBEntry *entry,
                  UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_LINETO, flags, {x, y}), entry, undo);
}

int32_t AddCurveTo(Object *object, MHandle path, uint32_t offset, COORD x1, COORD y1, COORD x2, COORD y2, COORD x,
                   COORD y, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_CURVETO, flags, {x1, y1, x2, y2, x, y}), entry, undo);
}

int32_t AddCloseCurve(Object *object, MHandle path, uint32_t offset, COORD x1, COORD y1, COORD x2, COORD y2,
                      uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_CLOSECURVE, flags, {x1, y1, x2, y2}), entry, undo);
}

int32_t AddClosePath(Object *object, MHandle path, uint32_t offset, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_CLOSEPATH, flags, {}), entry, undo);
}

int32_t AddAbovePath(Object *object, MHandle path, uint32_t offset, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_ABOVEPATH, flags, {}), entry, undo);
}

int32_t AddOnPath(Object *object, MHandle path, uint32_t offset, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_ONPATH, flags, {}), entry, undo);
}

int32_t AddBelowPath(Object *object, MHandle path, uint32_t offset, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_BELOWPATH, flags, {}), entry, undo);
}

int32_t AddSeparator(Object *object, MHandle path, uint32_t offset, uint16_t flags, OBEntry *entry, UndoCapture *undo) {
  return insertElement(object, path, offset, ElementBytes(PATH_SEPARATOR, flags, {}), entry, undo);
}

// ============================================================ building

PathSpan talvenor::vlm::pathSpan(MHandle path) {
  // An empty path gives two null pointers, so that a walk over the span ends at once. Otherwise
  // the pointers lead into the block and hold until the next edit that resizes it.
  const uint32_t length = lengthOf(path);
  if (!length) return {nullptr, nullptr};
  return {elementsOf(path), elementsOf(path) + length};
}

void talvenor::vlm::PathBuilder::add(uint16_t type, std::initializer_list<COORD> coords) {
  // The bytes gather in the builder, and no path or undo record is involved until replace().
  const ElementBytes element(type, 0, coords);
  bytes.insert(bytes.end(), element.bytes, element.bytes + element.size);
}

int32_t talvenor::vlm::PathBuilder::replace(MHandle path, UndoCapture *undo) const {
  if (!path) return 0;
  MHandle built = VLM_CreatePath();
  // The new outline is built in a handle of its own, and the old one is captured before the copy,
  // so a failure up to that point leaves the path as it was. A builder with no elements empties
  // the path.
  const bool made = built && insertBytes(built, 0, bytes.data(), static_cast<uint32_t>(bytes.size())) &&
                    captureundo_path(path, undo) && VLM_CopyPathToPath(path, built);
  VLM_FreePath(built);
  return made ? 1 : 0;
}

// ============================================================ walking

const uint8_t *nextPathElement(const uint8_t *at, const uint8_t *end) {
  // A walk moves at least 2 bytes at each step. A cut-off element, such as a curve type with 20
  // bytes left, leads straight to `end`, so the result does not pass the end of the data.
  if (!at || at >= end || end - at < static_cast<ptrdiff_t>(kShortSize)) return end;
  const uint32_t size = pathElementSize(pathElementType(at));
  return static_cast<ptrdiff_t>(size) > end - at ? end : at + size;
}

// The flags are still in the returned word, so it has to be masked with PATH_TYPEMASK before it is
// compared with a type.
uint16_t pathElementType(const uint8_t *at) {
  uint16_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Point i has its x at index 2i and its y at 2i + 1, so a curve's end point is at indexes 4 and 5,
// bytes 20 and 24 of the element. The index is not checked: the caller must know from the type
// that the element holds it.
COORD pathCoord(const uint8_t *at, uint32_t index) {
  COORD value = 0;
  std::memcpy(&value, at + kElementHead + index * sizeof(COORD), sizeof value);
  return value;
}

void setPathCoord(uint8_t *at, uint32_t index, COORD value) {
  std::memcpy(at + kElementHead + index * sizeof(COORD), &value, sizeof value);
}

// Walking loops test this before they read coordinates: the type word must fit before it can be
// read, then the size it implies must fit too.
bool wholePathElement(const uint8_t *at, const uint8_t *end) {
  return at < end && end - at >= static_cast<ptrdiff_t>(kShortSize) &&
         static_cast<ptrdiff_t>(pathElementSize(pathElementType(at))) <= end - at;
}

// Elements have no link backwards, so the walk starts at the front and keeps the last moveto seen
// before `end`; null when there is none.
uint8_t *getprevmvto(uint8_t *start, uint8_t *end) {
  uint8_t *found = nullptr;
  for (uint8_t *at = start; wholePathElement(at, end); at = const_cast<uint8_t *>(nextPathElement(at, end)))
    if ((pathElementType(at) & PATH_TYPEMASK) == PATH_MOVETO) found = at;
  return found;
}

uint8_t *getsubpathlastseg(uint8_t *start, uint8_t *end) {
  // `start` should be the subpath's moveto. With elements at 0 (moveto), 12 (lineto), 24 (curveto)
  // and 52 (closepath) the result is the one at 52; without the closepath it is the curve at 24,
  // and for a lone moveto it is `start` itself.
  if (!start || start >= end) return start;
  uint8_t *last = start;
  for (uint8_t *at = const_cast<uint8_t *>(nextPathElement(start, end)); wholePathElement(at, end);
       at = const_cast<uint8_t *>(nextPathElement(at, end))) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    if (type == PATH_MOVETO) break;
    if (type == PATH_LINETO || type == PATH_CURVETO) last = at;
    if (type == PATH_CLOSEPATH || type == PATH_CLOSECURVE) return at;
  }
  return last;
}

// Decides which elements have an index. offsetOfIndex and VLM_GetPathPoints both use it, so the
// row at position n of the listing is the element that AFTER n or BEFORE n refers to.
bool countedPathElement(uint16_t type) {
  switch (type & PATH_TYPEMASK) {
    case PATH_MOVETO:
    case PATH_LINETO:
    case PATH_CURVETO:
    case PATH_CLOSEPATH:
    case PATH_CLOSECURVE: return true;
    default: return false;
  }
}

// ===================================================== builder and reader

namespace {

// The offset of the counted element of index n (or just after it); the
// length when there are fewer.
uint32_t offsetOfIndex(MHandle path, int32_t n, bool after) {
  const uint32_t length = lengthOf(path);
  const uint8_t *begin = length ? elementsOf(path) : nullptr, *end = begin + length;
  int32_t index = 0;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
    // In a path of moveto, lineto, separator and closepath, index 2 is the closepath at 26,
    // because the separator at 24 is passed over. A negative n matches nothing and gives the
    // length, which means the end of the path.
    if (!countedPathElement(pathElementType(at))) continue;
    if (index++ == n) return static_cast<uint32_t>((after ? nextPathElement(at, end) : at) - begin);
  }
  return length;
}

// `points` is the number of coordinate pairs used in `xy`; the last pair is the end point, except
// in a closing curve, where both pairs are controls.
struct Clause {
  uint16_t type = 0, flags = 0;
  COORD xy[6] = {};
  int32_t points = 0;
};

// The clause at words[at], its words consumed; false at the first word
// that is no clause or lacks its numbers.
bool readClause(int32_t count, char **words, int32_t &at, const TM2D *tm, Clause &clause) {
  static const struct {
    const char *word;
    uint16_t type;
    int32_t points;
  } kClauses[] = {{"MOVETO", PATH_MOVETO, 1},
                  {"LINETO", PATH_LINETO, 1},
                  {"CURVETO", PATH_CURVETO, 3},
                  {"CLOSECURVE", PATH_CLOSECURVE, 2},
                  {"CLOSEPATH", PATH_CLOSEPATH, 0}};
  for (const auto &c : kClauses) {
    if (!StringsEqual(words[at], c.word)) continue;
    // CURVETO needs six numbers after it: at word 1 of 8 words, 8 - 1 - 1 = 6 is just enough, and
    // `at` then becomes 8.
    if (count - at - 1 < 2 * c.points) return false;
    // The caller reuses one Clause, so everything is reset here, including the flags of the clause
    // before.
    clause = {c.type, 0, {}, c.points};
    for (int32_t i = 0; i < c.points; ++i) {
      COORD x = VLM_AtoHC(words[at + 1 + 2 * i], nullptr, nullptr);
      COORD y = VLM_AtoVC(words[at + 2 + 2 * i], nullptr, nullptr);
      // Typed coordinates are taken back through the transform into the path's own space;
      // fillPathElement applies the same transform forwards, so listed values can be typed in
      // again.
      if (tm) TV_InverseApplyTM2D(tm, &x, &y, x, y);
      clause.xy[2 * i] = x, clause.xy[2 * i + 1] = y;
    }
    at += 1 + 2 * c.points;
    if (at < count && StringsEqual(words[at], "SMOOTHJOIN")) clause.flags = PATH_SMOOTHJOIN, ++at;
    return true;
  }
  return false;
}

int32_t insertClause(Object *object, MHandle path, uint32_t offset, const Clause &c, UndoCapture *undo) {
  switch (c.type) {
    case PATH_MOVETO: return AddMoveTo(object, path, offset, c.xy[0], c.xy[1], c.flags, nullptr, undo);
    case PATH_LINETO: return AddLineTo(object, path, offset, c.xy[0], c.xy[1], c.flags, nullptr, undo);
    case PATH_CURVETO:
      return AddCurveTo(object, path, offset, c.xy[0], c.xy[1], c.xy[2], c.xy[3], c.xy[4], c.xy[5], c.flags, nullptr,
                        undo);
    case PATH_CLOSECURVE:
      return AddCloseCurve(object, path, offset, c.xy[0], c.xy[1], c.xy[2], c.xy[3], c.flags, nullptr, undo);
    default: return AddClosePath(object, path, offset, c.flags, nullptr, undo);
  }
}

// Where a closing element goes for the subpath whose moveto is at
// `offset`: before the next moveto, else after its last segment; the
// length (none) when it is closed already or has nothing after its moveto.
uint32_t closingOffset(MHandle path, uint32_t offset) {
  const uint32_t length = lengthOf(path);
  const uint8_t *begin = elementsOf(path), *end = begin + length;
  uint32_t after = 0;
  // The walk begins after the moveto at `offset`, so that it is not taken for the start of the
  // next subpath.
  for (const uint8_t *at = nextPathElement(begin + offset, end); wholePathElement(at, end);
       at = nextPathElement(at, end)) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    if (type == PATH_MOVETO) return static_cast<uint32_t>(at - begin);
    if (type == PATH_CLOSEPATH || type == PATH_CLOSECURVE) return UINT32_MAX;
    if (type == PATH_LINETO || type == PATH_CURVETO) after = static_cast<uint32_t>(nextPathElement(at, end) - begin);
  }
  // No segment can end at 0, so 0 can mean that none was seen. UINT32_MAX stands for no place to
  // close, because the length itself is a real place: the end of an open last subpath.
  return after ? after : UINT32_MAX;
}

// A clause that extends the subpath whose moveto is at `offset` backwards:
// the moveto takes the clause's point and the segment back to its former
// point follows it, a curve's controls swapped; a closing clause closes
// the subpath's end.
int32_t prependClause(Object *object, MHandle path, uint32_t offset, const Clause &c, UndoCapture *undo) {
  if (c.type == PATH_MOVETO) return insertClause(object, path, offset, c, undo);
  if (c.type == PATH_CLOSEPATH || c.type == PATH_CLOSECURVE) {
    const uint32_t at = closingOffset(path, offset);
    // Closing a subpath that is already closed, or that has no segments, counts as done and
    // changes nothing.
    return at == UINT32_MAX ? 1 : insertClause(object, path, at, c, undo);
  }
  uint8_t *moveto = elementsOf(path) + offset;
  // The former start is read before the insertion, which may move the block and leave `moveto`
  // pointing at old memory.
  const COORD px = pathCoord(moveto, 0), py = pathCoord(moveto, 1);
  Clause back = c;
  // The curve now runs the other way. Prepending CURVETO c1 c2 Q to a subpath starting at P gives
  // a moveto to Q followed by a curve with controls c2, c1 and end P.
  if (c.type == PATH_CURVETO) back.xy[0] = c.xy[2], back.xy[1] = c.xy[3], back.xy[2] = c.xy[0], back.xy[3] = c.xy[1];
  // The end point is the last pair: index 0 for a line (2 * 1 - 2) and 4 for a curve (2 * 3 - 2).
  back.xy[2 * c.points - 2] = px, back.xy[2 * c.points - 1] = py;
  // The new segment goes in behind the moveto, so `offset` still points at the moveto afterwards.
  if (!insertClause(object, path, offset + kPointSize, back, undo)) return 0;
  captureundo_pathreplace(object, path, offset, kPointSize, undo);
  moveto = elementsOf(path) + offset;
  setPathCoord(moveto, 0, c.xy[2 * c.points - 2]);
  setPathCoord(moveto, 1, c.xy[2 * c.points - 1]);
  return 1;
}

bool movetoAt(MHandle path, uint32_t offset) {
  const uint32_t length = lengthOf(path);
  const uint8_t *begin = elementsOf(path);
  // The comparison with the length comes first, so an offset at the very end, where nothing can be
  // read, gives false and the clause is simply inserted.
  return offset < length && wholePathElement(begin + offset, begin + length) &&
         (pathElementType(begin + offset) & PATH_TYPEMASK) == PATH_MOVETO;
}

bool addEntry(MacroArray *array, const char *name, COORD value, bool vertical) {
  return vertical ? VLM_AddMacroArrayVCOORD(array, name, value) : VLM_AddMacroArrayHCOORD(array, name, value);
}

}  // namespace

// Adds the element's type name and its points to a row that the caller has begun and will end. The
// names are picked by type number, so that table must stay in the order of the type values; a type
// beyond it gets an empty name.
bool talvenor::vlm::fillPathElement(MacroArray *row, const uint8_t *at, const TM2D *tm) {
  static const char *const kNames[] = {"", "MOVETO", "LINETO", "CURVETO", "", "", "CLOSEPATH", "CLOSECURVE"};
  static const char *const kPointNames[][2] = {{"X", "Y"}, {"CX1", "CY1"}, {"CX2", "CY2"}};
  const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
  if (!TV_AddMacroArrayStr(row, "TYPE", type < std::size(kNames) ? kNames[type] : "")) return false;
  const uint32_t size = pathElementSize(type);
  // The point count follows from the size: (12 - 4) / 8 = 1, (20 - 4) / 8 = 2, (28 - 4) / 8 = 3,
  // and none for 2-byte elements.
  const uint32_t points = size > kElementHead ? (size - kElementHead) / (2 * sizeof(COORD)) : 0;
  const bool curve = type == PATH_CURVETO || type == PATH_CLOSECURVE;
  for (uint32_t i = 0; i < points; ++i) {
    // The first two points of either curve are controls. A curve's third point is its end and is
    // named X and Y as for a line; a closing curve has no third point.
    const auto &names = curve && i < 2 ? kPointNames[i + 1] : kPointNames[0];
    COORD x = pathCoord(at, 2 * i), y = pathCoord(at, 2 * i + 1);
    if (tm) TV_ApplyTM2D(tm, &x, &y, x, y);
    if (!addEntry(row, names[0], x, false) || !addEntry(row, names[1], y, true)) return false;
  }
  return true;
}

int32_t VLM_AddPointCV(Object *object, MHandle path, const TM2D *tm, int32_t count, char **words, UndoCapture *undo) {
  if (!path) return 0;
  // Without AFTER or BEFORE the clauses are appended at the end.
  uint32_t offset = lengthOf(path);
  bool prepending = false;
  const int32_t after = TV_FindArg(count, words, "AFTER");
  const int32_t before = TV_FindArg(count, words, "BEFORE");
  if (after > 0 && after + 1 < count) {
    offset = offsetOfIndex(path, VLM_AtoI(words[after + 1], nullptr, nullptr), true);
  } else if (before > 0 && before + 1 < count) {
    offset = offsetOfIndex(path, VLM_AtoI(words[before + 1], nullptr, nullptr), false);
    prepending = true;
  }
  Clause clause;
  // Reading stops without an error at the first word that is no clause, so AFTER or BEFORE and its
  // index must come behind the clauses.
  for (int32_t at = 1; at < count && readClause(count, words, at, tm, clause);) {
    const uint32_t length = lengthOf(path);
    if (!prepending) {
      // A failure ends the command with 0, but clauses already inserted stay in the path.
      if (!insertClause(object, path, offset, clause, undo)) return 0;
      // Moves on by what the clause added, 12, 28, 20 or 2 bytes, so that the next one follows it.
      offset += lengthOf(path) - length;
    } else if (movetoAt(path, offset)) {
      // The offset stays at the moveto, so each clause extends the start further: BEFORE 0 with
      // LINETO A and then LINETO B, on a subpath starting at P, gives a moveto to B and lines to A
      // and P.
      if (!prependClause(object, path, offset, clause, undo)) return 0;
    } else if (!insertClause(object, path, offset, clause, undo)) {
      return 0;
    }
  }
  return 1;
}

int32_t VLM_GetPathPoints(MHandle path, const TM2D *tm, MacroArray *array, int32_t *count) {
  if (!array) return 0;
  const uint32_t length = lengthOf(path);
  const uint8_t *begin = length ? elementsOf(path) : nullptr, *end = begin + length;
  int32_t rows = 0;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
    if (!countedPathElement(pathElementType(at))) continue;
    MacroArray *row = TV_BeginMacroArray(vlmApp);
    if (!row) return 0;
    // The row is ended before it is added to the list, and it is freed afterwards whether or not
    // these steps worked.
    const bool filled =
        fillPathElement(row, at, tm) && TV_EndMacroArray(row) && TV_AddMacroArrayArray(array, nullptr, row);
    TV_FreeMacroArray(row);
    if (!filled) return 0;
    ++rows;
  }
  // Reached only when every row was added; on an earlier failure the list is left unended and
  // `count` is not written. An empty path succeeds with 0 rows.
  TV_EndMacroArray(array);
  if (count) *count = rows;
  return 1;
}
