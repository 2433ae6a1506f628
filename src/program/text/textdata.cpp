// Text data interchange: runs of text cut out of a stream with the
// attribute set in force at their start, put into a stream followed by the
// set in force there, turned into a document-independent form for plug-ins
// and back, and streams cleaned of commands that change nothing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

using Bytes = std::vector<uint8_t>;

// The codes of an attribute set, in the order a set states them.
// clang-format off
const uint16_t kSetCodes[] = {
    STYLETAG_PARAGRAPH, STYLETAG_CHARACTER, TEXT_TYPEFONT, TEXT_TYPESIZE, TEXT_TYPEWIDTH, 28, 29, 30, 31, 32, 33,
    34, 35, 36, 37, TEXT_TRACKING, TEXT_TRACKTABLE, TEXT_TRACKRANGE, TEXT_ALIGNMENT, TEXT_LASTLINEFLUSH,
    TEXT_MINLINELENGTH, TEXT_LEADING, TEXT_MAINTAINLEAD, TEXT_BASELINE, TEXT_BASELINELEAD, TEXT_PARALEADBEFORE,
    TEXT_PARALEADAFTER, TEXT_WIDOWORPHAN, TEXT_TRACKSTRETCH, TEXT_DROPCAP, TEXT_LEFTINDENT, TEXT_RIGHTINDENT,
    TEXT_FIRSTLINE, TEXT_BULLET, TEXT_AKERN, TEXT_OPTICALALIGN, TEXT_HANGINGPUNC, TEXT_ALIGATURE, TEXT_AHYPHEN,
    TEXT_AHYPHENLANGUAGE, TEXT_TABRULER, TEXT_DEFAULTTABSTOP, TEXT_NUMBERED, TEXT_RULEABOVE, TEXT_RULEBELOW,
    TEXT_DIRECTION, TEXT_LANGUAGE, FSD_FILLED, FSD_STROKED, FSD_FILL, FSD_STROKE, FSD_SCREEN};
// clang-format on

constexpr uint8_t kNoFont[] = {'<', 'N', 'o', ' ', 'F', 'o', 'n', 't', '>'};
// Marks a value with no removable command in the run being cleaned. Being negative, it is below
// any real offset, so the shift after a deletion in TextCleaner::step passes such elements by.
constexpr int64_t kNoPosition = -1;

// One value of a set: the whole command, when it was last recorded, and
// where it stands in the text being cleaned.
struct PoolElement {
  uint16_t code;
  // Holds the command as it stands in a stream, code and flags included, so it can be compared
  // byte for byte and written out without encoding it again.
  Bytes command;
  // Taken from a rising counter, so a larger number means a later recording.
  uint32_t order;
  int64_t position;
};

// The attribute set under construction: one element per code the defaults
// state, kept in code order so that a command finds its element fast.
class AttributePool {
 public:
  // Every code of the set has a writer that fails only when memory runs
  // out, so a missing command fails the whole set rather than leaving an
  // attribute unstated.
  bool create() {
    // Each default is asked for as a finished command, so defaults and commands read from a text
    // share one form and can be compared directly.
    auto defaults = std::make_unique<TextAttributes>();
    VLM_DefaultTextAttributes(defaults.get());
    if (!gd || !gd->textarrays) return false;
    elements_.reserve(std::size(kSetCodes));
    for (uint16_t code : kSetCodes) {
      uint32_t length = 0;
      // The writer returns a block this code must release; the holder frees it with TV_MFree on
      // each way out of the loop body, including when the copy into the element throws.
      const std::unique_ptr<uint8_t, decltype(&TV_MFree)> command(gd->textarrays->getcmd[code](defaults.get(), &length),
                                                                  &TV_MFree);
      if (!command) {
        elements_.clear();
        return false;
      }
      // The counter gives the defaults 0 to 51 in table order, so the first command recorded
      // afterwards gets 52 and sorts behind them all.
      elements_.push_back({code, Bytes(command.get(), command.get() + length), next_++, kNoPosition});
    }
    // find() searches by halves and depends on this order. No element is added or removed after
    // this, so pointers to elements stay valid while commands are recorded.
    std::sort(elements_.begin(), elements_.end(), [](const auto &a, const auto &b) { return a.code < b.code; });
    return !elements_.empty();
  }

  // Gives null for a code outside the set, which callers take as "not tracked" rather than as an
  // error. Works only while the elements are in code order, so not once emit() has reordered them.
  PoolElement *find(uint32_t code) {
    auto it = std::lower_bound(elements_.begin(), elements_.end(), code,
                               [](const PoolElement &element, uint32_t wanted) { return element.code < wanted; });
    return it != elements_.end() && it->code == code ? &*it : nullptr;
  }

  // The element takes the command as its value, last in the set's order.
  void record(PoolElement &element, const uint8_t *command, size_t length, int64_t position) {
    // The bytes are copied, so the element does not depend on the stream they came from, which may
    // move or change afterwards.
    element.command.assign(command, command + length);
    element.order = next_++;
    element.position = position;
    recorded_ = true;
  }

  // For commands that have no place in a text being cleaned, such as those read from a tag's data.
  // A code the set does not hold changes nothing and gives false.
  bool record(uint32_t code, const uint8_t *command, size_t length) {
    PoolElement *element = find(code);
    if (!element) return false;
    record(*element, command, length, kNoPosition);
    return true;
  }

  // Defaults never recorded keep their table order ahead of the recorded
  // commands; with nothing recorded the set stays in code order.
  Bytes emit() {
    // Sorting by order puts the latest command last: if the type size, fourth in the table with
    // order 3, is recorded first, it gets 52 and moves from fourth place to the end. This destroys
    // the code order find() needs, so it must be the last use of the pool.
    if (recorded_)
      std::stable_sort(elements_.begin(), elements_.end(),
                       [](const auto &a, const auto &b) { return a.order < b.order; });
    Bytes set;
    for (const PoolElement &element : elements_) set.insert(set.end(), element.command.begin(), element.command.end());
    return set;
  }

  // Open to callers for changing positions; changing a code here would upset the order find()
  // relies on.
  std::vector<PoolElement> &elements() { return elements_; }

 private:
  std::vector<PoolElement> elements_;
  uint32_t next_ = 0;
  bool recorded_ = false;
};

// Where an item just read ends: a command's payload closes it.
const uint8_t *itemEnd(const TextItem &item, const uint8_t *cursor) {
  // For a character the cursor already stands behind it. Subtracting the item's start from this
  // end gives the full length, command prefix included.
  return item.character ? cursor : item.payload + item.length;
}

// Replays the attribute commands in front of the offset over the defaults, so the last command of
// each code wins. Size 10, text, size 12 gives a set with size 12 only. Tag references are
// recorded as commands; the contents of the tags are not expanded here. `set` is written only on
// success.
bool attributeSetAt(MHandle text, uint32_t offset, Bytes &set) {
  AttributePool pool;
  if (!pool.create()) return false;
  const TextBytes bytes = textBytes(text);
  const uint8_t *cursor = bytes.items;
  // Limiting the bytes to the offset is what stops the walk there; an offset beyond the text is
  // treated as its end.
  auto remaining = static_cast<int32_t>(std::min<uint32_t>(offset, static_cast<uint32_t>(bytes.length)));
  TextItem item{};
  for (;;) {
    skipPlainCharacters(cursor, remaining);  // no character is an attribute
    // Remembered before reading, because the recorded command must include its prefix and not just
    // the payload the item points to.
    const uint8_t *begin = cursor;
    if (!nextTextItem(cursor, remaining, item)) break;
    if (isAttributeItem(item)) pool.record(item.code, begin, static_cast<size_t>(itemEnd(item, cursor) - begin));
  }
  set = pool.emit();
  return true;
}

// ------------------------------------------------------ writing items

void putVNum(Bytes &out, uint32_t value) {
  // The buffer has room for the longest encoding; only the bytes actually made are appended.
  uint8_t buffer[VNUM_MAXBYTES];
  const int32_t count = TV_MakeVNUM(buffer, value);
  out.insert(out.end(), buffer, buffer + count);
}

// The layout PayloadReader::block reads back: a count, then that many bytes. With length 0 only
// the count is written and `bytes` may be null.
void putBlock(Bytes &out, const uint8_t *bytes, uint32_t length) {
  putVNum(out, length);
  if (length) out.insert(out.end(), bytes, bytes + length);
}

// The leading zero is what sets a command apart from characters in the stream. Code, flags and the
// payload as a length block follow, so a walk can step over a command whose code it does not know.
void putCommand(Bytes &out, uint32_t code, uint32_t flags, const Bytes &payload) {
  putVNum(out, 0);
  putVNum(out, code);
  putVNum(out, flags);
  putBlock(out, payload.data(), static_cast<uint32_t>(payload.size()));
}

// A payload read from the front: numbers and length blocks, never past its
// end; `rest` is what has not been read.
struct PayloadReader {
  // Points into the item's payload without copying, so the stream must stay unchanged while the
  // reader or a block taken from it is in use.
  const uint8_t *cursor;
  int32_t remaining;

  explicit PayloadReader(const TextItem &item) : cursor(item.payload), remaining(static_cast<int32_t>(item.length)) {}

  bool number(uint32_t &value) { return TV_GetVNumL(&cursor, &remaining, &value) != 0; }

  // A block that claims more than remains gives what remains.
  void block(const uint8_t *&bytes, uint32_t &length) {
    // A count that cannot be read is taken as 0 and gives an empty block. With 4 bytes left, a
    // claim of 10 gives those 4 and leaves nothing for the next read.
    uint32_t n = 0;
    if (!TV_GetVNumL(&cursor, &remaining, &n)) n = 0;
    length = std::min(n, static_cast<uint32_t>(remaining));
    bytes = cursor;
    cursor += length;
    remaining -= static_cast<int32_t>(length);
  }

  // Copies without moving the cursor, so it belongs after the last number or block has been read.
  void rest(Bytes &out) const { out.insert(out.end(), cursor, cursor + remaining); }
};

// The name of the topic, type or bookmark with that id, or none.
template <class Entry>
const VStr64 *nameOfId(List *list, uint32_t id) {
  // The result points into the document's own entry; it is to be used at once and not kept or
  // freed.
  const auto *entry = static_cast<const Entry *>(TV_FindNodeUserData(list, id, nullptr));
  return entry ? &entry->name : nullptr;
}

// A missing entry is written as an empty name, so the reader of the general form cannot tell the
// two apart. The length is capped at VSTR_NAMESIZE whatever the entry claims.
void putName(Bytes &out, const VStr64 *name) {
  if (name) {
    putBlock(out, name->text, std::min<uint32_t>(name->length, VSTR_NAMESIZE));
  } else {
    putVNum(out, 0);
  }
}

// One item of a run in the document-independent form.
void generalizeItem(Document *document, const TextItem &item, const uint8_t *begin, const uint8_t *end, Bytes &out) {
  PayloadReader payload(item);
  uint32_t number = 0, id = 0;
  Bytes general;
  // Ids mean something only within one document, so marks that carry them are rewritten with
  // names. A payload too short for its numbers breaks out to the copy at the end, and nothing half
  // built reaches `out`.
  switch (item.code) {
    case TEXT_BOOKMARK:
      if (!payload.number(id)) break;
      putName(general, nameOfId<Bookmark>(document->bookmarks, id));
      putCommand(out, TEXT_BOOKMARK, TEXTFLAG_MARKER, general);
      return;
    case TEXT_FIGUREMARK: {
      // The mark number is kept as it is; localizeItem moves it into the target document's range
      // later.
      if (!payload.number(number) || !payload.number(id)) break;
      putVNum(general, number);
      // Id 0 stands for a figure mark without a type and becomes an empty name with no lookup.
      putName(general, id ? nameOfId<FigureType>(document->figuretypes, id) : nullptr);
      Bytes rest;
      payload.rest(rest);
      // What the mark encloses is wrapped in a length block here, and localizeItem unwraps it. The
      // two must change together; an index mark's remainder, by contrast, is appended bare on both
      // sides.
      putBlock(general, rest.data(), static_cast<uint32_t>(rest.size()));
      putCommand(out, TEXT_FIGUREMARK, item.flags, general);
      return;
    }
    case TEXT_INDEXMARK:
      if (!payload.number(number) || !payload.number(id)) break;
      putVNum(general, number);
      putName(general, nameOfId<IndexTopic>(document->indextopics, id));
      payload.rest(general);
      putCommand(out, TEXT_INDEXMARK, TEXTFLAG_MARKER, general);
      return;
    default: break;
  }
  out.insert(out.end(), begin, end);
}

// Gives an owned copy the caller must free, since the block in the payload is not a counted
// string.
VStr *blockName(const uint8_t *bytes, uint32_t length) { return VStrCreate(length, bytes); }

// One item of a general run with names turned into this document's ids;
// false when an index topic cannot be had.
bool localizeItem(Document *document, const TextItem &item, const uint8_t *begin, const uint8_t *end, Bytes &out,
                  UndoCapture *capture) {
  // The reverse of generalizeItem: blocks must be read in the order they were written there.
  // Unknown items and marks whose number cannot be read are copied unchanged.
  PayloadReader payload(item);
  uint32_t number = 0;
  const uint8_t *name = nullptr;
  uint32_t namelength = 0;
  Bytes local;
  switch (item.code) {
    case TEXT_INDEXMARK: {
      if (!payload.number(number)) break;
      payload.block(name, namelength);
      VStr *topicname = blockName(name, namelength);
      IndexTopic *topic = topicname ? VLM_CreateIndexTopic(document, topicname) : nullptr;
      VStrFree(topicname);
      // An index mark without a topic is refused, which ends the walk and makes localize_text
      // return null. A bookmark that cannot be made is merely dropped, and a figure mark falls
      // back to no type.
      if (!topic) return false;
      // Adding one base to all index marks of the run keeps their distances: with a base of 40,
      // marks 1 and 3 become 41 and 43. The base must be set in the document before localizing.
      putVNum(local, number + document->indexmarkbase);
      putVNum(local, topic->id);
      payload.rest(local);
      putCommand(out, TEXT_INDEXMARK, TEXTFLAG_MARKER, local);
      return true;
    }
    case TEXT_MARK:
      if (!payload.number(number)) break;
      // Text marks carry no id, so only their number moves; the rest of the payload is passed
      // through.
      putVNum(local, number + document->textmarkbase);
      payload.rest(local);
      putCommand(out, TEXT_MARK, TEXTFLAG_MARKER, local);
      return true;
    case TEXT_FIGUREMARK: {
      if (!payload.number(number)) break;
      payload.block(name, namelength);
      VStr *typename_ = blockName(name, namelength);
      FigureType *type = typename_ ? VLM_FindFigureType(document, typename_) : nullptr;
      // An existing type of that name is used first. A new one is made only for a name that is not
      // empty, so an untyped mark does not create a type.
      if (!type && typename_ && typename_->length) type = VLM_CreateFigureType(document, typename_, capture);
      VStrFree(typename_);
      const uint8_t *enclosed = nullptr;
      uint32_t enclosedlength = 0;
      // Read after the name, because the cursor must be past that block before the enclosed bytes
      // can be found.
      payload.block(enclosed, enclosedlength);
      putVNum(local, number + document->figuremarkbase);
      // Id 0 is written when there is no type, matching what generalizeItem reads as an empty
      // name.
      putVNum(local, type ? type->id : 0);
      local.insert(local.end(), enclosed, enclosed + enclosedlength);
      putCommand(out, TEXT_FIGUREMARK, TEXTFLAG_MARKER, local);
      return true;
    }
    case TEXT_BOOKMARK: {
      payload.block(name, namelength);
      VStr *markname = blockName(name, namelength);
      Bookmark *bookmark = markname ? VLM_CreateBookmark(document, markname, capture) : nullptr;
      VStrFree(markname);
      if (!bookmark) return true;  // the command is left out
      // A bookmark is known by its id alone, so no base is added as for the numbered marks.
      putVNum(local, bookmark->id);
      payload.rest(local);
      putCommand(out, TEXT_BOOKMARK, TEXTFLAG_MARKER, local);
      return true;
    }
    default: break;
  }
  out.insert(out.end(), begin, end);
  return true;
}

// Walks the whole items of a run; an item cut short ends it. Characters
// below 128 come as whole runs, one visit each with the run's first
// character: the visits use characters only as bytes to keep or drop.
template <class Visit>
bool eachItem(const uint8_t *data, uint32_t length, Visit visit) {
  // False means that a visit refused an item; running out of items, even at one cut short, still
  // gives true. The visits get pointers into `data`, which must therefore not be changed or moved
  // until the walk is over.
  const uint8_t *cursor = data;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  for (;;) {
    const uint8_t *begin = cursor;
    // One pass can make two visits, first for a run of plain characters and then for the item
    // behind it, so `begin` has to move up in between.
    if (skipPlainCharacters(cursor, remaining)) {
      item = TextItem{};
      item.character = *begin;
      if (!visit(item, begin, cursor)) return false;
      begin = cursor;
    }
    if (!nextTextItem(cursor, remaining, item)) return true;
    if (!visit(item, begin, itemEnd(item, cursor))) return false;
  }
}

// Asks for at least one byte so that empty text still gives a block and null means failure.
// `length` is left alone on failure. The caller owns the block and frees it with TV_MFree.
uint8_t *newBlock(const Bytes &bytes, uint32_t *length) {
  auto *block = static_cast<uint8_t *>(TV_MAlloc(vlmApp, std::max<size_t>(bytes.size(), 1)));
  if (!block) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  if (length) *length = static_cast<uint32_t>(bytes.size());
  return block;
}

// The run [start, end) of a text, cut to the text's whole items.
Bytes runOf(MHandle text, uint32_t start, uint32_t end) {
  const TextBytes bytes = textBytes(text);
  const auto size = static_cast<uint32_t>(bytes.length);
  // The start is limited first because std::clamp needs its lower bound not above its upper one.
  // In a text of 100 bytes, start 120 and end 50 both become 100 and give an empty run.
  start = std::min(start, size);
  end = std::clamp(end, start, size);
  return Bytes(bytes.items + start, bytes.items + end);
}

// Writes the set in front of the run, so the run reads correctly without the text it was cut from.
// The handle holds bare items with no stream header and at least one byte, so only `length` tells
// how much is meant.
bool storeRun(MHandle out, const Bytes &set, const Bytes &run, uint32_t *length) {
  const size_t total = set.size() + run.size();
  if (!out || !TV_MHRealloc(out, std::max<size_t>(total, 1))) return false;
  auto *at = static_cast<uint8_t *>(out->data);
  if (!set.empty()) std::memcpy(at, set.data(), set.size());
  if (!run.empty()) std::memcpy(at + set.size(), run.data(), run.size());
  if (length) *length = static_cast<uint32_t>(total);
  return true;
}

// Without a document there are no lists to look names up in, and the run is passed on with its
// ids.
Bytes generalized(Document *document, const uint8_t *data, uint32_t length) {
  if (!document) return Bytes(data, data + length);
  Bytes out;
  out.reserve(length);
  eachItem(data, length, [&](const TextItem &item, const uint8_t *begin, const uint8_t *end) {
    if (item.character)
      out.insert(out.end(), begin, end);
    else
      generalizeItem(document, item, begin, end, out);
    return true;
  });
  return out;
}

// ------------------------------------------------------------- clean-up

bool isNoFont(const TextItem &item) {
  // The length is compared first, so the byte comparison stays within the payload. kNoFont has no
  // closing zero, so its size is exactly the 9 bytes of the name.
  return item.code == TEXT_TYPEFONT && item.length == sizeof kNoFont &&
         std::memcmp(item.payload, kNoFont, sizeof kNoFont) == 0;
}

bool isTagReference(uint32_t code) { return code >= STYLETAG_PARAGRAPH && code <= STYLETAG_LPATTERN; }

// Null covers both a name no tag answers to and a failed allocation; callers then carry on as if
// the item referred to nothing.
StyleTag *referencedTag(LayoutElement *element, const TextItem &item) {
  PayloadReader payload(item);
  const uint8_t *name = nullptr;
  uint32_t length = 0;
  payload.block(name, length);
  VStr *tagname = VStrCreate(length, name);
  if (!tagname) return nullptr;
  StyleTag *tag = VLM_SearchTag(element, nullptr, nullptr, tagname);
  VStrFree(tagname);
  return tag;
}

// Takes missing-font commands out of the tag's data, follows its references
// to other tags (never back to the tag being cleaned or the current one,
// and at most so deep), and, with a pool, records the tag's commands as
// the values in force.
bool recursive_cleanuptext_tag(LayoutElement *element, StyleTag *cleaned, StyleTag *tag, AttributePool *pool,
                               int32_t depth) {
  // Reaching the limit counts as success, since false is kept for failures. The limit is also what
  // ends a circle of tags that refer to each other without passing through the one being cleaned.
  if (!tag || depth > TEXT_TAGDEPTH) return true;
  const TextBytes data = textBytes(tag->data);
  Bytes kept;
  bool removed = false;
  // Referenced tags are only collected during the walk and handled after it, so no tag's data is
  // replaced while its bytes are being read.
  std::vector<StyleTag *> based;
  eachItem(data.items, static_cast<uint32_t>(data.length),
           [&](const TextItem &item, const uint8_t *begin, const uint8_t *end) {
             if (!item.character && isNoFont(item)) {
               removed = true;
               return true;
             }
             kept.insert(kept.end(), begin, end);
             if (item.character) return true;
             if (isTagReference(item.code))
               if (StyleTag *other = referencedTag(element, item); other && other != cleaned && other != tag)
                 based.push_back(other);
             return true;
           });
  // The tag is written back only when something was taken out; otherwise its data is left
  // untouched.
  if (removed && !VLM_SetTagData(tag, kept.data(), static_cast<uint32_t>(kept.size()))) return false;
  // Referenced tags go before the tag's own commands, so the tag's own values win: a base with
  // size 10 under a tag with size 12 leaves 12 in the pool.
  for (StyleTag *other : based)
    if (!recursive_cleanuptext_tag(element, cleaned, other, pool, depth + 1)) return false;
  if (pool) {
    // Read afresh, because the tag's data may have been replaced since the first walk.
    const TextBytes now = textBytes(tag->data);
    eachItem(now.items, static_cast<uint32_t>(now.length),
             [&](const TextItem &item, const uint8_t *begin, const uint8_t *end) {
               // Recorded without a position: these commands stand in the tag and not in the text,
               // so step() must not try to delete them there. Codes the pool does not hold are
               // ignored.
               if (!item.character) pool->record(item.code, begin, static_cast<size_t>(end - begin));
               return true;
             });
  }
  return true;
}

// Walks a text once, comparing each attribute command with the value the pool holds for its code.
// A command that repeats the value goes, and so does one replaced before any character has used
// it. Deletions in the text are made through VLM_RawDelete with the given capture.
class TextCleaner {
 public:
  TextCleaner(TextEdit *edit, UndoCapture *capture) : edit_(edit), capture_(capture) {}

  bool run() {
    if (!pool_.create()) return false;
    uint32_t offset = 0;
    while (true) {
      // Fetched again on each turn, because a deletion may have changed or moved the text since
      // the last one.
      const TextBytes bytes = textBytes(edit_->text);
      if (offset >= static_cast<uint32_t>(bytes.length)) return true;
      const uint8_t *cursor = bytes.items + offset;
      int32_t remaining = bytes.length - static_cast<int32_t>(offset);
      TextItem item{};
      // An incomplete item at the end stops the walk without being touched and counts as success.
      if (!nextTextItem(cursor, remaining, item)) return true;
      const auto length = static_cast<uint32_t>(itemEnd(item, cursor) - (bytes.items + offset));
      bool deleted = false;
      if (!step(item, bytes.items + offset, length, offset, deleted)) return false;
      // After a deletion the next item already stands at this offset; adding the length would skip
      // it.
      if (!deleted) offset += length;
    }
  }

 private:
  // Handles the item at `offset`; `deleted` says it went and the walk goes
  // on at the same offset. `offset` moves back when an earlier command of
  // the run goes instead.
  bool step(const TextItem &item, const uint8_t *at, uint32_t length, uint32_t &offset, bool &deleted) {
    // Anything that is not an attribute, a character above all, makes use of the commands before
    // it, so those can no longer be removed when a later one replaces them.
    if (!isAttributeItem(item)) {
      endRun();
      return true;
    }
    if (isNoFont(item)) return erase(offset, length, deleted);
    if (isTagReference(item.code))
      if (StyleTag *tag = referencedTag(edit_->element, item))
        if (!recursive_cleanuptext_tag(edit_->element, tag, tag, &pool_, 0)) return false;
    PoolElement *element = pool_.find(item.code);
    if (!element) {
      endRun();
      return true;
    }
    // The pool starts from the defaults and keeps its values across characters. A size command
    // equal to the default goes even at the very start, and in "size 12, abc, size 12, def" the
    // second command goes.
    if (element->command.size() == length && std::memcmp(element->command.data(), at, length) == 0)
      return erase(offset, length, deleted);
    // Copied before the deletion below, since `at` points into the text that is about to change.
    Bytes command(at, at + length);
    // A position here means the earlier command of this code has had no characters after it, so
    // the new one makes it pointless.
    if (element->position != kNoPosition) {
      const auto earlier = static_cast<uint32_t>(element->position);
      const auto earlierlength = static_cast<uint32_t>(element->command.size());
      if (!VLM_RawDelete(edit_, earlier, earlierlength, capture_)) return false;
      // The current command slides forward with the deletion. If size 12 takes bytes 0 to 5 and
      // size 14 bytes 6 to 11, the offset goes from 6 to 0, and run() then adds 6 to reach the
      // next item.
      offset -= earlierlength;
      // Commands behind the deleted one slide too. With size at 0 taking 6 bytes and a font at 6,
      // replacing the size moves the font's position to 0; without this a later deletion would hit
      // the wrong bytes.
      for (PoolElement &other : pool_.elements())
        if (other.position > element->position) other.position -= earlierlength;
    }
    // Must come after the shift, as `offset` is now where the command really stands.
    pool_.record(*element, command.data(), command.size(), offset);
    inrun_ = true;
    return true;
  }

  // The pool needs no change here: the item either repeated the value in force or named no font. A
  // failed deletion gives false, which ends the whole clean-up.
  bool erase(uint32_t offset, uint32_t length, bool &deleted) {
    deleted = VLM_RawDelete(edit_, offset, length, capture_) != 0;
    return deleted;
  }

  void endRun() {
    if (!inrun_) return;
    // Only the positions are forgotten; the values stay in force for what follows. The flag spares
    // this loop for every further character.
    for (PoolElement &element : pool_.elements()) element.position = kNoPosition;
    inrun_ = false;
  }

  TextEdit *edit_;
  UndoCapture *capture_;
  AttributePool pool_;
  bool inrun_ = false;
};

}  // namespace

// The caller owns the returned block. Running out of memory is turned into null here, so no
// exception leaves the function.
uint8_t *VLM_BuildAttributeSet(MHandle text, uint32_t offset, uint32_t *length) try {
  Bytes set;
  if (!attributeSetAt(text, offset, set)) return nullptr;
  return newBlock(set, length);
} catch (const std::bad_alloc &) {
  return nullptr;
}

// The run keeps its ids and mark numbers as they are, so the result is meaningful only for the
// same document.
int32_t readlocaltextdata(Document *, MHandle text, uint32_t start, uint32_t end, MHandle out, uint32_t *length) try {
  Bytes set;
  if (!attributeSetAt(text, start, set)) return 0;
  return storeRun(out, set, runOf(text, start, end), length) ? 1 : 0;
} catch (const std::bad_alloc &) {
  return 0;
}

// Differs from the local form only in the run, whose marks are given names; the set in front is
// stored as built.
int32_t readgeneraltextdata(Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                            uint32_t *length) try {
  Bytes set;
  if (!attributeSetAt(text, start, set)) return 0;
  const Bytes run = runOf(text, start, end);
  return storeRun(out, set, generalized(document, run.data(), static_cast<uint32_t>(run.size())), length) ? 1 : 0;
} catch (const std::bad_alloc &) {
  return 0;
}

int32_t writetextdata(Document *document, TextEdit *edit, uint32_t *position, const uint8_t *data, uint32_t length,
                      UndoCapture *capture) try {
  // Null data is accepted with length 0; the set is then still inserted at the position.
  if (!edit || !position || (!data && length)) return 0;
  Bytes set;
  // Must be taken before anything is inserted: it is what restores the attributes for the text
  // behind the insertion, whatever the new data changes.
  if (!attributeSetAt(edit->text, *position, set)) return 0;
  if (document) {
    // These are the bases localizeItem adds to mark numbers. They are taken ahead of the
    // insertion, before the new data's own marks are in the text.
    document->textmarkbase = VLM_GetNextMark(&document->le, TEXT_MARK);
    document->indexmarkbase = VLM_GetNextMark(&document->le, TEXT_INDEXMARK);
    document->figuremarkbase = VLM_GetNextMark(&document->le, TEXT_FIGUREMARK);
  }
  // The position moves only past what has gone in, so the set lands directly behind the data and
  // the caller ends up behind both.
  if (VLM_RawInsert(edit, *position, data, length, capture) != 1) return 0;
  *position += length;
  if (VLM_RawInsert(edit, *position, set.data(), static_cast<uint32_t>(set.size()), capture) != 1) return 0;
  *position += static_cast<uint32_t>(set.size());
  return 1;
} catch (const std::bad_alloc &) {
  return 0;
}

uint8_t *generalize_text(Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength) try {
  if (!data && length) return nullptr;
  return newBlock(generalized(document, data, length), newlength);
} catch (const std::bad_alloc &) {
  return nullptr;
}

uint8_t *localize_text(Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength,
                       UndoCapture *capture) try {
  if (!data && length) return nullptr;
  if (!document) return newBlock(Bytes(data, data + length), newlength);
  Bytes out;
  out.reserve(length);
  // Characters stay as they are: each run of them is copied at once.
  const uint8_t *run = data, *runEnd = data;
  // Appends the pending characters. It has to run before a command is written, or the two would
  // change places in the output.
  const auto flush = [&] { out.insert(out.end(), run, runEnd); };
  // A run grows as long as each stretch starts where the last one ended. With "ab", a command at
  // bytes 2 to 6 and "cd", "ab" is flushed at the command, the command is localized, and a new run
  // starts at 7.
  const bool whole = eachItem(data, length, [&](const TextItem &item, const uint8_t *begin, const uint8_t *end) {
    if (item.character && begin == runEnd) {
      runEnd = end;
      return true;
    }
    flush();
    run = runEnd = end;
    if (!item.character) return localizeItem(document, item, begin, end, out, capture);
    run = begin;
    return true;
  });
  if (!whole) return nullptr;
  // Characters behind the last command are still pending here and would otherwise be lost.
  flush();
  return newBlock(out, newlength);
} catch (const std::bad_alloc &) {
  return nullptr;
}

// Rewrites the whole text in place with local ids. No capture is passed, so entries created on the
// way are not recorded for undo through it.
int32_t localize_textedit_callback(TextEdit *edit, Document *document) {
  if (!edit || !edit->text) return 0;
  const TextBytes bytes = textBytes(edit->text);
  uint32_t length = 0;
  uint8_t *local = localize_text(document, bytes.items, static_cast<uint32_t>(bytes.length), &length, nullptr);
  if (!local) return 0;
  const bool resized = TV_MHRealloc(edit->text, length + 8) != 0;
  if (resized) {
    const auto count = static_cast<int32_t>(length);
    // The stream begins with the byte count of its items, which must match the new length; the
    // items follow behind the header.
    std::memcpy(edit->text->data, &count, sizeof count);
    if (length) std::memcpy(static_cast<uint8_t *>(edit->text->data) + TEXTSTREAM_HEADER, local, length);
  }
  TV_MFree(local);
  if (edit->kind == TEXTKIND_ARTICLE) textRewritten(static_cast<Article *>(edit->owner));
  return resized ? 1 : 0;
}

int32_t cleanup_textcallback(TextEdit *edit, const TagItem *tags) try {
  if (!edit) return 0;
  TextCleaner cleaner(edit, tagValue<UndoCapture *>(tags, TEETAG_Capture));
  return cleaner.run() ? 1 : 0;
} catch (const std::bad_alloc &) {
  return 0;
}

int32_t cleanup_styletag(StyleTag *tag) try {
  if (!tag) return 0;
  // With no pool nothing is recorded: only missing-font commands are taken out, in this tag and in
  // those it refers to. The tag's parent must be a layout element, as the cast does not check it.
  return recursive_cleanuptext_tag(static_cast<LayoutElement *>(tag->node.parent), tag, tag, nullptr, 0) ? 1 : 0;
} catch (const std::bad_alloc &) {
  return 0;
}

// ------------------------------------------------------ plug-in access

namespace {

// Nodes are told apart by the 16-bit type they begin with. The three tests below read that type
// with no null check of their own, so this one has to come first.
bool knownNode(void *node) {
  if (!node) return false;
  switch (*static_cast<uint16_t *>(node)) {
    case NODETYPE_ARTICLE:
    case NODETYPE_TEXTRANGE:
    case NODETYPE_OBJECT:
    case NODETYPE_OBJECT | 0x8000:
    case NODETYPE_CELL:
    case NODETYPE_CELL | 0x8000: return true;
    default: return false;
  }
}

// Articles, and ranges of their text.
bool articleText(void *node) {
  const uint16_t type = *static_cast<uint16_t *>(node);
  return type == NODETYPE_ARTICLE ||
         (type == NODETYPE_TEXTRANGE && static_cast<TextRange *>(node)->kind == TEXTKIND_ARTICLE);
}

// Table cells, and ranges of a cell's text.
bool cellText(void *node) {
  const uint16_t type = *static_cast<uint16_t *>(node);
  return type == NODETYPE_CELL || (type == NODETYPE_TEXTRANGE && static_cast<TextRange *>(node)->kind == TEXTKIND_CELL);
}

// Text objects, references to them and ranges of their text.
bool textObjectText(void *node) {
  const uint16_t type = *static_cast<uint16_t *>(node);
  if (type == NODETYPE_TEXTRANGE) return static_cast<TextRange *>(node)->kind == TEXTKIND_TEXTOBJ;
  const Object *object = talvenor::vlm::objectOfNode(node);
  return (type == NODETYPE_OBJECT || type == (NODETYPE_OBJECT | 0x8000)) && object && object->kind == KIND_TEXTOBJ;
}

}  // namespace

int32_t write_text(void *node, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  // Settles null and foreign nodes before any type test. A known node can still match none of the
  // tests, such as an object that is not a text object, and then gives 0.
  if (!knownNode(node)) return invalidParameter();
  if (cellText(node)) return write_celltextdata(node, data, length, capture);
  if (textObjectText(node)) return write_textobjdata(node, data, length, capture);
  return articleText(node) ? write_articledata(node, data, length, capture) : 0;
}

// The same as write_text with no capture to record the change in.
int32_t Mwrite_text(void *node, const uint8_t *data, uint32_t length) {
  return write_text(node, data, length, nullptr);
}

// Uses the same tests in the same order as write_text, so a node is read by the counterpart of the
// function that writes it.
int32_t Mread_text(void *node, MHandle out, uint32_t *length) {
  if (!knownNode(node)) return invalidParameter();
  if (cellText(node)) return Mread_celltextdata(node, out, length);
  if (textObjectText(node)) return Mread_textobjdata(node, out, length);
  return articleText(node) ? Mread_articledata(node, out, length) : 0;
}
