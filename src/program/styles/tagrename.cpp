// Renaming and deleting style tags through the streams that name them:
// every text, tag and paint stream of a layout element (and of its
// chapters) is rewritten in place, a reference to the old name naming the
// new one, or nothing once the tag is deleted. Each rewritten stream keeps
// its old bytes in the undo capture, so that undo restores the references
// with the tag.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kLengthWord = sizeof(uint32_t);
// Paint items: a nested stream (100), or a count of blocks of nested
// streams (strokes 101, colours 102).
constexpr uint32_t kNestedItem = 100;
constexpr uint32_t kFirstBlockItem = 101, kLastBlockItem = 102;
// Text effects whose paint follows their numbers.
constexpr uint32_t kOutline = 31, kShadow = 32, kReverse = 33, kUnderline = 34;

bool isTagCode(uint32_t code) { return code >= STYLETAG_PARAGRAPH && code <= STYLETAG_LPATTERN; }

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// A payload read front to back, never past its end.
struct Payload {
  const uint8_t *at;
  int32_t left;

  // The bytes of the next number, copied as they stand.
  bool number(ItemBytes &out) {
    const uint8_t *start = at;
    if (left <= 0 || TV_SkipVNum(&at, &left) <= 0) return false;
    out.insert(out.end(), start, at);
    return true;
  }
  bool count(uint32_t &value) { return left > 0 && TV_GetVNumL(&at, &left, &value) > 0; }
  // A length block; false when it claims more than remains.
  bool block(const uint8_t *&bytes, uint32_t &length) {
    if (!count(length) || length > static_cast<uint32_t>(left)) return false;
    bytes = at;
    at += length;
    left -= static_cast<int32_t>(length);
    return true;
  }
  void rest(ItemBytes &out) {
    if (left > 0) out.insert(out.end(), at, at + left);
    at += std::max(left, 0);
    left = 0;
  }
};

// ------------------------------------------------------ the item rules

// Whether a name read from a stream is the wanted one, without case.
bool sameName(const uint8_t *bytes, uint32_t length, const VStr *wanted) {
  std::vector<uint8_t> counted(kLengthWord + length);
  std::memcpy(counted.data(), &length, kLengthWord);
  if (length) std::memcpy(counted.data() + kLengthWord, bytes, length);
  return VStrsEqual(reinterpret_cast<const VStr *>(counted.data()), wanted) != 0;
}

// A reference's payload: the new name (nothing, when deleting) for the old
// one, else the payload as it was. False for a block past its payload.
bool referencePayload(const TextItem &item, const TagNames &names, ItemBytes &out, bool &changed) {
  Payload p{item.payload, static_cast<int32_t>(item.length)};
  const uint8_t *name = nullptr;
  uint32_t length = 0;
  if (!p.block(name, length)) return false;
  if (!sameName(name, length, names.oldname)) {
    out.insert(out.end(), item.payload, item.payload + item.length);
    return true;
  }
  const VStr *with = names.newname;
  addBlock(out, with ? with->text : nullptr, with ? with->length : 0);
  changed = true;
  return true;
}

bool nestedStream(const uint8_t *bytes, uint32_t length, const TagNames &names, ItemBytes &out, bool &changed);

// A count of blocks, each a nested stream; what follows the counted blocks
// stays as it is.
bool blockList(Payload &p, const TagNames &names, ItemBytes &out, bool &changed) {
  uint32_t count = 0;
  if (!p.count(count)) {
    p.rest(out);
    return true;
  }
  addVnum(out, count);
  for (uint32_t n = 0; n < count && p.left > 0; ++n) {
    const uint8_t *block = nullptr;
    uint32_t length = 0;
    if (!p.block(block, length)) return false;
    ItemBytes inner;
    if (!nestedStream(block, length, names, inner, changed)) return false;
    addBlock(out, inner.data(), static_cast<uint32_t>(inner.size()));
  }
  p.rest(out);
  return true;
}

// One command of a nested stream (a paint payload), its references
// changed; other commands are copied byte for byte.
bool nestedCommand(const TextItem &item, const TagNames &names, ItemBytes &out, bool &changed) {
  ItemBytes payload;
  Payload p{item.payload, static_cast<int32_t>(item.length)};
  bool ok = true;
  if (isTagCode(item.code))
    ok = referencePayload(item, names, payload, changed);
  else if (item.code == kNestedItem)
    ok = nestedStream(item.payload, item.length, names, payload, changed);
  else if (item.code >= kFirstBlockItem && item.code <= kLastBlockItem)
    ok = blockList(p, names, payload, changed);
  else
    p.rest(payload);
  if (ok) addCommand(out, item.code, item.flags, payload);
  return ok;
}

bool nestedStream(const uint8_t *bytes, uint32_t length, const TagNames &names, ItemBytes &out, bool &changed) {
  const uint8_t *cursor = bytes;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    if (item.character)
      addVnum(out, item.character);
    else if (!nestedCommand(item, names, out, changed))
      return false;
  }
  // An item cut short: the stream is not one this walk can rebuild.
  return remaining == 0;
}

// The numbers a text effect's paint follows: on/off, then up to `signed_`
// numbers (shadow, reverse) or a number and a signed one (underline),
// each only while payload remains.
void effectNumbers(uint32_t code, Payload &p, ItemBytes &out) {
  p.number(out);
  const int upTo = code == kUnderline ? 2 : code == kOutline ? 0 : 4;
  for (int n = 0; n < upTo && p.left > 0; ++n) p.number(out);
}

// The replacement of one top-level command, or nothing when no reference
// in it changes. Text effects are looked into when renaming a text only.
bool topReplacement(const TextItem &item, const TagNames &names, bool textStream, ItemBytes &out) {
  bool changed = false;
  if (isTagCode(item.code) || item.code == kNestedItem ||
      (item.code >= kFirstBlockItem && item.code <= kLastBlockItem)) {
    if (!nestedCommand(item, names, out, changed)) return false;
    return changed;
  }
  if (item.code < kOutline || item.code > kUnderline || !textStream || !names.newname) return false;
  Payload p{item.payload, static_cast<int32_t>(item.length)};
  ItemBytes payload;
  effectNumbers(item.code, p, payload);
  if (!nestedStream(p.at, static_cast<uint32_t>(std::max(p.left, 0)), names, payload, changed) || !changed)
    return false;
  addCommand(out, item.code, item.flags, payload);
  return true;
}

// ------------------------------------------------------- stream rewrites

// Where a handle keeps its stream: texts and tag data a length word, then
// the items; paint a leading word, the length word, then the items.
struct StreamLayout {
  uint32_t lengthAt;
  uint32_t itemsAt;
};
constexpr StreamLayout kTextLayout{0, kLengthWord};
constexpr StreamLayout kPaintLayout{kLengthWord, 2 * kLengthWord};

uint32_t storedLength(MHandle handle, const StreamLayout &layout) {
  uint32_t length = 0;
  std::memcpy(&length, static_cast<uint8_t *>(handle->data) + layout.lengthAt, kLengthWord);
  return static_cast<uint32_t>(std::min<size_t>(length, handle->size - layout.itemsAt));
}

// A shift of a text's stored positions: those after `anchor` moved by
// `change` bytes.
struct Shift {
  uint32_t anchor;
  int32_t change;
};

void shiftText(TextEdit *edit, const Shift &shift) {
  VLM_TextEditEvent(edit, TEE_ADJUSTOFFSETS, TEETAG_Offset, shift.anchor, TEETAG_Change,
                    static_cast<uintptr_t>(static_cast<intptr_t>(shift.change)), TAG_END);
}

// The old bytes of a rewritten handle, and for a text the shifts that were
// sent, to be sent back the other way.
struct StreamRecord {
  MHandle handle;
  StyleTag *tag;  // a tag's data is found through the tag: its undo swaps handles
  uint8_t *bytes;
  uint32_t size;
  TextEdit edit;  // kind 0: no text
  Shift *shifts;
  uint32_t shiftcount;
};

MHandle handleOf(const StreamRecord &record) { return record.tag ? record.tag->data : record.handle; }

void freeRecord(StreamRecord &record) {
  TV_MFree(record.bytes);
  TV_MFree(record.shifts);
  record.bytes = nullptr;
  record.shifts = nullptr;
}

uint8_t *copyBytes(const void *bytes, uint32_t size) {
  auto *copy = static_cast<uint8_t *>(TV_MAlloc(vlmApp, std::max<uint32_t>(size, 1)));
  if (copy && size) std::memcpy(copy, bytes, size);
  return copy;
}

// The record a redo needs: the present bytes and the shifts, last first
// with their signs turned, that lead back to what the undo restores.
bool reverseRecord(const StreamRecord &record, StreamRecord &reverse) {
  const MHandle handle = handleOf(record);
  reverse = record;
  reverse.bytes = copyBytes(handle->data, static_cast<uint32_t>(handle->size));
  reverse.size = static_cast<uint32_t>(handle->size);
  reverse.shifts =
      record.shiftcount ? static_cast<Shift *>(TV_MAlloc(vlmApp, record.shiftcount * sizeof(Shift))) : nullptr;
  if (!reverse.bytes || (record.shiftcount && !reverse.shifts)) {
    freeRecord(reverse);
    return false;
  }
  for (uint32_t n = 0; n < record.shiftcount; ++n) {
    const Shift &shift = record.shifts[record.shiftcount - 1 - n];
    reverse.shifts[n] = Shift{shift.anchor, -shift.change};
  }
  return true;
}

int32_t undo_stream(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<StreamRecord *>(data);
  if (mode == UNDO_TAKEBACK && record.bytes && handleOf(record)) {
    StreamRecord reverse{};
    if (redo && reverseRecord(record, reverse) && !captureRecord(redo, undo_stream, reverse)) freeRecord(reverse);
    const MHandle handle = handleOf(record);
    if (TV_MHRealloc(handle, record.size)) {
      if (record.size) std::memcpy(handle->data, record.bytes, record.size);
      if (record.edit.kind) {
        for (uint32_t n = record.shiftcount; n > 0; --n) {
          const Shift &shift = record.shifts[n - 1];
          shiftText(&record.edit, Shift{shift.anchor, -shift.change});
        }
        VLM_TextEditEvent(&record.edit, TEE_DAMAGERANGE, TEETAG_Offset, 0, TAG_END);
      }
    }
  }
  freeRecord(record);
  return 1;
}

// Rewrites one handle in place. A replacement that the handle cannot grow
// for, or an item that cannot be rebuilt, leaves the item as it is; an
// item cut short ends the walk with the rest unchanged.
class StreamRewrite {
 public:
  StreamRewrite(MHandle handle, const StreamLayout &layout, TextEdit *edit, const TagNames &names,
                StyleTag *tag = nullptr)
      : handle_(handle), layout_(layout), edit_(edit), names_(names), tag_(tag) {}

  void run(UndoCapture *capture) {
    if (!handle_ || handle_->size < layout_.itemsAt) return;
    uint32_t offset = 0;
    for (;;) {
      const uint32_t length = storedLength(handle_, layout_);
      if (offset >= length) break;
      const uint8_t *start = items() + offset;
      const uint8_t *cursor = start;
      auto remaining = static_cast<int32_t>(length - offset);
      TextItem item{};
      if (!nextTextItem(cursor, remaining, item)) break;
      const auto size = static_cast<uint32_t>(cursor - start);
      ItemBytes replacement;
      if (!item.character && topReplacement(item, names_, edit_ != nullptr, replacement) &&
          replace(offset, size, replacement, capture))
        offset += static_cast<uint32_t>(replacement.size());
      else
        offset += size;
    }
    keep(capture);
  }

 private:
  uint8_t *items() { return static_cast<uint8_t *>(handle_->data) + layout_.itemsAt; }

  bool replace(uint32_t offset, uint32_t size, const ItemBytes &with, UndoCapture *capture) {
    if (capture && !old_) {
      oldSize_ = static_cast<uint32_t>(handle_->size);
      if (!(old_ = copyBytes(handle_->data, oldSize_))) return false;
    }
    const auto grown = static_cast<int64_t>(with.size()) - size;
    const size_t total = handle_->size;
    const size_t tail = total - layout_.itemsAt - offset - size;
    if (grown > 0 && !TV_MHRealloc(handle_, total + static_cast<size_t>(grown))) return false;
    uint8_t *at = items() + offset;
    std::memmove(at + with.size(), at + size, tail);
    std::memcpy(at, with.data(), with.size());
    if (grown < 0) TV_MHRealloc(handle_, total - static_cast<size_t>(-grown));
    uint32_t length = 0;
    std::memcpy(&length, static_cast<uint8_t *>(handle_->data) + layout_.lengthAt, kLengthWord);
    length = static_cast<uint32_t>(static_cast<int64_t>(length) + grown);
    std::memcpy(static_cast<uint8_t *>(handle_->data) + layout_.lengthAt, &length, kLengthWord);
    if (edit_) {
      if (grown) {
        // Positions after the last byte the old and new items share move:
        // a caret just after the item stays just after it.
        const Shift shift{offset + static_cast<uint32_t>(std::min<size_t>(size, with.size())) - 1,
                          static_cast<int32_t>(grown)};
        shiftText(edit_, shift);
        shifts_.push_back(shift);
      }
      VLM_TextEditEvent(edit_, TEE_DAMAGERANGE, TEETAG_Offset, offset, TAG_END);
    }
    return true;
  }

  void keep(UndoCapture *capture) {
    if (!old_) return;
    StreamRecord record{handle_, tag_, old_, oldSize_, edit_ ? *edit_ : TextEdit{}, nullptr, 0};
    if (!shifts_.empty()) {
      record.shifts = reinterpret_cast<Shift *>(copyBytes(shifts_.data(), shifts_.size() * sizeof(Shift)));
      record.shiftcount = record.shifts ? static_cast<uint32_t>(shifts_.size()) : 0;
    }
    old_ = nullptr;
    if (!captureRecord(capture, undo_stream, record)) freeRecord(record);
  }

  MHandle handle_;
  StreamLayout layout_;
  TextEdit *edit_;
  const TagNames &names_;
  StyleTag *tag_;
  uint8_t *old_ = nullptr;
  uint32_t oldSize_ = 0;
  std::vector<Shift> shifts_;
};

// A tag's next-style name as it was.
struct NextRecord {
  StyleTag *tag;
  VStr64 next;
};

int32_t undo_next(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<NextRecord *>(data);
  if (mode == UNDO_TAKEBACK && record.tag) {
    captureRecord(redo, undo_next, NextRecord{record.tag, record.tag->next});
    record.tag->next = record.next;
  }
  return 1;
}

// ---------------------------------------------------------------- walks

UndoCapture *captureOf(const TagItem *tags, uint32_t tag) {
  return reinterpret_cast<UndoCapture *>(tagData(tags, tag));
}

// What a rename or a deletion hands its callbacks: the pair of names, or
// the deleted name alone.
bool bothNames(const TagNames *names) { return names && names->oldname && names->newname; }

TagNames renameNames(const TagItem *tags, uint32_t tag, bool &found) {
  const auto *names = reinterpret_cast<const TagNames *>(tagData(tags, tag));
  found = bothNames(names);
  return found ? *names : TagNames{};
}

TagNames deleteNames(const TagItem *tags, uint32_t tag, bool &found) {
  const auto *name = reinterpret_cast<const VStr *>(tagData(tags, tag));
  found = name != nullptr;
  return TagNames{name, nullptr};
}

using NamesReader = TagNames (*)(const TagItem *tags, uint32_t tag, bool &found);

void rewriteText(TextEdit *edit, const TagItem *tags, NamesReader read) {
  bool found = false;
  const TagNames names = read(tags, TEXTWALKTAG_Data, found);
  if (edit && found) StreamRewrite(edit->text, kTextLayout, edit, names).run(captureOf(tags, TEETAG_Capture));
}

void rewriteFsd(FSD fsd, const TagItem *tags, NamesReader read) {
  bool found = false;
  const TagNames names = read(tags, OBJTAG_Data, found);
  if (fsd && found) StreamRewrite(fsd, kPaintLayout, nullptr, names).run(captureOf(tags, OBJTAG_Capture));
}

// Object events 3 and 58 call back with their own tags; the walk's tags
// ride in their data.
using ObjectCallback = int32_t (*)(Object *object, const TagItem *tags);
using FsdCallback = int32_t (*)(Object *object, FSD fsd, int16_t filled, int16_t stroked, const TagItem *tags);
using TextCallback = int32_t (*)(TextEdit *edit, const TagItem *tags);

const TagItem *walkTags(const TagItem *eventTags) {
  return reinterpret_cast<const TagItem *>(tagData(eventTags, OBJTAG_Data));
}

template <ObjectCallback Callback>
int32_t fromObjectEvent(Object *object, const TagItem *eventTags) {
  return Callback(object, walkTags(eventTags));
}

template <FsdCallback Callback>
int32_t fromFsdEvent(Object *object, FSD fsd, int16_t filled, int16_t stroked, const TagItem *eventTags) {
  return Callback(object, fsd, filled, stroked, walkTags(eventTags));
}

// The object's own paint, then what it keeps besides (a table's cells).
int32_t rewriteObjectPaint(Object *object, const TagItem *tags, NamesReader read, FsdCallback more) {
  if (!object) return 1;
  rewriteFsd(object->fsd, tags, read);
  const TagItem cells[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(more)},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(tags)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_FSDCALLBACK, cells);
  return 1;
}

// One walk: the names its streams are rewritten with, the callbacks the
// object events get, and the data those find in their tags (the pair of
// names, or the deleted name).
struct Walk {
  TagNames names;
  ObjectCallback object;
  TextCallback text;
  const void *data;
};

Walk renameWalk(const TagNames &names) {
  return {names, fromObjectEvent<renametag_objectcallback>, renametag_textcallback, &names};
}

Walk deleteWalk(const VStr *name) {
  return {TagNames{name, nullptr}, fromObjectEvent<deletetag_objectcallback>, deletetag_textcallback, name};
}

void rewriteTagData(StyleTag *tag, const TagNames &names, UndoCapture *capture) {
  if (!tag || !names.oldname) return;
  const VStr *with = names.newname;
  if (tag->next.length && VStrsEqual(asVStr(tag->next), names.oldname) &&
      captureRecord(capture, undo_next, NextRecord{tag, tag->next})) {
    tag->next.length = 0;
    if (with) VStrCopy2(reinterpret_cast<VStr *>(&tag->next), with, STYLETAG_NAMESIZE);
  }
  StreamRewrite(tag->data, kTextLayout, nullptr, names, tag).run(capture);
}

int32_t rewriteArticle(Article *article, const Walk &walk, UndoCapture *capture) {
  TextEdit *edit = createtextedit_ARTICLE(article);
  if (!edit) return 0;
  StreamRewrite(edit->text, kTextLayout, edit, walk.names).run(capture);
  TV_MFree(edit);
  return 1;
}

int32_t rewriteObject(Object *object, const Walk &walk, UndoCapture *capture) {
  if (!object) return 1;
  const TagItem data[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(walk.data)},
                          {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                          {TAG_END, 0}};
  const TagItem paint[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(walk.object)},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(data)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, paint);
  const TagItem textData[] = {{TEXTWALKTAG_Data, reinterpret_cast<uintptr_t>(walk.data)},
                              {TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                              {TAG_END, 0}};
  const TagItem text[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(walk.text)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(textData)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, text);
  return 1;
}

// Child pages first (the pages of a spread), then the page's objects.
int32_t rewritePage(void *page, const Walk &walk, UndoCapture *capture) {
  if (!page) return 1;
  for (void *child = TV_FirstNode(get_pghlisthandle(page)); child; child = TV_NextNode(child))
    rewritePage(child, walk, capture);
  for (void *object = TV_FirstNode(get_obhlisthandle(page)); object; object = TV_NextNode(object))
    rewriteObject(static_cast<Object *>(object), walk, capture);
  return 1;
}

bool ownsName(LayoutElement *element, const VStr *name) {
  for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node))
    if (VStrsEqual(asVStr(static_cast<StyleTag *>(node)->name), name)) return true;
  return false;
}

// A chapter that has a tag of the old name of its own keeps its streams:
// there the name means the chapter's tag.
int32_t rewriteElement(LayoutElement *element, int16_t root, const Walk &walk, UndoCapture *capture) {
  if (!element || !walk.names.oldname) return 0;
  if (!root && ownsName(element, walk.names.oldname)) return 1;
  for (void *tag = TV_FirstNode(element->styletags); tag; tag = TV_NextNode(tag))
    rewriteTagData(static_cast<StyleTag *>(tag), walk.names, capture);
  for (void *article = TV_FirstNode(element->articles); article; article = TV_NextNode(article))
    rewriteArticle(static_cast<Article *>(article), walk, capture);
  for (void *object = TV_FirstNode(element->pasteboard); object; object = TV_NextNode(object))
    rewriteObject(static_cast<Object *>(object), walk, capture);
  for (void *master = TV_FirstNode(element->masterpages); master; master = TV_NextNode(master))
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg; mpg = TV_NextNode(mpg))
      rewritePage(mpg, walk, capture);
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page)) rewritePage(page, walk, capture);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    rewriteElement(static_cast<LayoutElement *>(chapter), 0, walk, capture);
  return 1;
}

// The item rule on one top-level item.
int32_t checkCommand(const uint8_t *at, uint32_t remaining, const TagNames &names, int16_t textstream, int16_t *changed,
                     uint8_t **item, uint32_t *length) {
  *changed = 0;
  *item = nullptr;
  *length = 0;
  const uint8_t *cursor = at;
  auto left = saturate(remaining);
  TextItem read{};
  if (!names.oldname || !nextTextItem(cursor, left, read)) return 0;
  ItemBytes replacement;
  if (!read.character && topReplacement(read, names, textstream != 0, replacement)) {
    if (!(*item = copyBytes(replacement.data(), static_cast<uint32_t>(replacement.size())))) return 0;
    *length = static_cast<uint32_t>(replacement.size());
    *changed = 1;
  }
  return static_cast<int32_t>(cursor - at);
}

int32_t parseNested(const uint8_t *bytes, uint32_t length, const TagNames &names, ItemBytes *out, int16_t *changed) {
  bool any = false;
  if (!names.oldname || !out || !nestedStream(bytes, length, names, *out, any)) return 0;
  if (changed) *changed = any;
  return 1;
}

}  // namespace

// ============================================================ the rules

int32_t renametag_checkcmd(const uint8_t *at, uint32_t remaining, const TagNames *names, int16_t textstream,
                           int16_t *changed, uint8_t **item, uint32_t *length) {
  if (!bothNames(names)) return 0;
  return checkCommand(at, remaining, *names, textstream, changed, item, length);
}

// Deleting never looks into the paint of text effects, so no stream needs
// telling apart.
int32_t deletetag_checkcmd(const uint8_t *at, uint32_t remaining, const VStr *name, int16_t *changed, uint8_t **item,
                           uint32_t *length) {
  return checkCommand(at, remaining, TagNames{name, nullptr}, 0, changed, item, length);
}

int32_t talvenor::vlm::renametag_subcmdparse(const uint8_t *bytes, uint32_t length, const TagNames *names,
                                             ItemBytes *out, int16_t *changed) {
  if (!bothNames(names)) return 0;
  return parseNested(bytes, length, *names, out, changed);
}

int32_t talvenor::vlm::deletetag_subcmdparse(const uint8_t *bytes, uint32_t length, const VStr *name, ItemBytes *out,
                                             int16_t *changed) {
  return parseNested(bytes, length, TagNames{name, nullptr}, out, changed);
}

// ========================================================= the callbacks

int32_t renametag_textcallback(TextEdit *edit, const TagItem *tags) {
  rewriteText(edit, tags, renameNames);
  return 1;
}

int32_t deletetag_textcallback(TextEdit *edit, const TagItem *tags) {
  rewriteText(edit, tags, deleteNames);
  return 1;
}

int32_t renametag_fsdcallback(Object *, FSD fsd, int16_t, int16_t, const TagItem *tags) {
  rewriteFsd(fsd, tags, renameNames);
  return 1;
}

int32_t deletetag_fsdcallback(Object *, FSD fsd, int16_t, int16_t, const TagItem *tags) {
  rewriteFsd(fsd, tags, deleteNames);
  return 1;
}

int32_t renametag_objectcallback(Object *object, const TagItem *tags) {
  return rewriteObjectPaint(object, tags, renameNames, fromFsdEvent<renametag_fsdcallback>);
}

int32_t deletetag_objectcallback(Object *object, const TagItem *tags) {
  return rewriteObjectPaint(object, tags, deleteNames, fromFsdEvent<deletetag_fsdcallback>);
}

// ============================================================ the walks

int32_t renametag_tag(StyleTag *tag, const TagNames *names, UndoCapture *capture) {
  if (!tag || !bothNames(names)) return 0;
  rewriteTagData(tag, *names, capture);
  return 1;
}

int32_t deletetag_tag(StyleTag *tag, const VStr *name, UndoCapture *capture) {
  if (!tag || !name) return 0;
  rewriteTagData(tag, TagNames{name, nullptr}, capture);
  return 1;
}

int32_t renametag_article(Article *article, const TagNames *names, UndoCapture *capture) {
  if (!article || !bothNames(names)) return 0;
  return rewriteArticle(article, renameWalk(*names), capture);
}

int32_t deletetag_article(Article *article, const VStr *name, UndoCapture *capture) {
  if (!article || !name) return 0;
  return rewriteArticle(article, deleteWalk(name), capture);
}

int32_t renametag_object(Object *object, const TagNames *names, UndoCapture *capture) {
  if (!bothNames(names)) return 0;
  return rewriteObject(object, renameWalk(*names), capture);
}

int32_t deletetag_object(Object *object, const VStr *name, UndoCapture *capture) {
  if (!name) return 0;
  return rewriteObject(object, deleteWalk(name), capture);
}

int32_t renametag_page(void *page, const TagNames *names, UndoCapture *capture) {
  if (!bothNames(names)) return 0;
  return rewritePage(page, renameWalk(*names), capture);
}

int32_t deletetag_page(void *page, const VStr *name, UndoCapture *capture) {
  if (!name) return 0;
  return rewritePage(page, deleteWalk(name), capture);
}

int32_t renametag_lehandle(LayoutElement *element, int16_t root, const VStr *oldname, const VStr *newname,
                           UndoCapture *capture) {
  if (!newname) return 0;
  const TagNames names{oldname, newname};
  return rewriteElement(element, root, renameWalk(names), capture);
}

int32_t deletetag_lehandle(LayoutElement *element, int16_t root, const VStr *name, UndoCapture *capture) {
  return rewriteElement(element, root, deleteWalk(name), capture);
}
