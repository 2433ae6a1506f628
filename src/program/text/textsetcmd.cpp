// Attribute commands on text: where an attribute command goes (the
// defaults, a style tag, the command capture, the pending attributes or
// the selected text), and the merge of one command into a range of text so
// that its value holds exactly over the range and the old value again
// after it.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "styles/styles.h"
#include "text/text.h"
#include "text/text_internal.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

using Bytes = std::vector<uint8_t>;

// Style-tag references that a merge follows: the paragraph, character and
// paint tags.
bool isTagCode(uint32_t code) { return code >= STYLETAG_PARAGRAPH && code <= STYLETAG_LPATTERN; }

// The command the defaults state for a code; false when the code has no
// writer.
bool defaultValue(uint32_t code, Bytes &value) {
  if (!gd || !gd->textarrays || !gd->textdefaults || code >= TEXT_CODES) return false;
  uint32_t length = 0;
  uint8_t *bytes = gd->textarrays->getcmd[code](gd->textdefaults, &length);
  if (!bytes) return false;
  value.assign(bytes, bytes + length);
  TV_MFree(bytes);
  return true;
}

// Whether the code has a value in the attribute record: the codes without
// one (place-bound items, references to paint tags) write none.
bool holdsValue(uint32_t code) {
  return gd && gd->textarrays && code < TEXT_CODES && gd->textarrays->getcmd[code] != getcmd_ignore;
}

// The tag name a reference's payload holds (a counted block), cut to a
// tag name at a whole character.
bool referenceName(const TextItem &item, VStr64 &name) {
  const uint8_t *cursor = item.payload;
  auto remaining = static_cast<int32_t>(item.length);
  uint32_t size = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &size) || size > static_cast<uint32_t>(remaining)) return false;
  uint32_t kept = std::min<uint32_t>(size, TEXT_TAGNAMEMAX);
  if (kept < size)
    while (kept > 0 && (cursor[kept - 1] & 0x80)) --kept;
  name = VStr64{};
  name.length = kept;
  if (kept) std::memcpy(name.text, cursor, kept);
  return true;
}

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// Merges that clear a code follow no style tag: their walks are kept
// apart from those that do.
constexpr uint32_t kPlainMerge = 0x200;

// An offset that goes back by `length`, never before `limit`.
uint32_t back(uint32_t value, uint32_t length, uint32_t limit) {
  return value - limit > length ? value - length : limit;
}

// One item of the text at an offset, with its size in bytes.
struct Located {
  TextItem item;
  uint32_t size;
  const uint8_t *bytes;  // the whole item, valid until the text changes

  Bytes copy() const { return Bytes(bytes, bytes + size); }
};

// The value in force as a scan goes: the last command of the code, and
// while a style tag gives the value, the one from before the tag.
struct Value {
  Bytes value;
  std::optional<Bytes> kept;
};

// The merge of commands into one range of one text. The range moves with
// every insertion and deletion, so that it keeps denoting the same text.
class Merge {
 public:
  Merge(TextEdit *edit, uint32_t &start, uint32_t &end, UndoCapture *capture)
      : edit_(edit), start_(start), end_(end), capture_(capture) {}

  bool command(const Bytes &command, uint32_t code);
  bool clearTagAttributes(StyleTag *applied, StyleTag *current, uint32_t code, const uint8_t *data, uint32_t length,
                          int depth);

 private:
  // Where the range's walk begins (after the last position item wholly
  // before its start; 0 when there is none) and the values of codes in
  // force there, one a code: with `tags`, style-tag references give theirs.
  struct Start {
    uint32_t anchor = 0;
    std::vector<Value> values;
  };

  uint32_t length() const { return static_cast<uint32_t>(textBytes(edit_->text).length); }
  std::optional<Located> itemAt(uint32_t offset) const;
  bool startOf(const std::vector<uint32_t> &codes, bool tags, Start &start) const;
  void applyItem(const Located &item, uint32_t code, bool tags, Value &value) const;
  std::optional<Bytes> tagValue(const TextItem &reference, uint32_t code) const;
  static void followTag(Value &value, std::optional<Bytes> defined);
  void tagAttributes(StyleTag *applied, StyleTag *current, uint32_t code, const uint8_t *data, uint32_t length,
                     int depth, std::vector<uint32_t> &codes) const;
  bool clearAttributes(const std::vector<uint32_t> &codes);
  bool insert(uint32_t offset, const Bytes &bytes, bool atEnd);
  bool removeAt(uint32_t offset, uint32_t size);

  TextEdit *edit_;
  uint32_t &start_;
  uint32_t &end_;
  UndoCapture *capture_;
};

std::optional<Located> Merge::itemAt(uint32_t offset) const {
  const TextBytes text = textBytes(edit_->text);
  if (offset >= static_cast<uint32_t>(text.length)) return std::nullopt;
  const uint8_t *cursor = text.items + offset;
  int32_t remaining = text.length - static_cast<int32_t>(offset);
  Located found{};
  if (!nextTextItem(cursor, remaining, found.item)) return std::nullopt;
  found.size = static_cast<uint32_t>(cursor - (text.items + offset));
  found.bytes = text.items + offset;
  return found;
}

// ------------------------------------------------- the value at the start

// A walk's start kept as bytes: the value, then the kept value if any.
void putBytes(TextCheckpoints::State &out, const Bytes &bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  const auto *counted = reinterpret_cast<const uint8_t *>(&size);
  out.insert(out.end(), counted, counted + sizeof size);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool getBytes(const uint8_t *&cursor, const uint8_t *end, Bytes &bytes) {
  uint32_t size = 0;
  if (end - cursor < static_cast<std::ptrdiff_t>(sizeof size)) return false;
  std::memcpy(&size, cursor, sizeof size);
  cursor += sizeof size;
  if (static_cast<size_t>(end - cursor) < size) return false;
  bytes.assign(cursor, cursor + size);
  cursor += size;
  return true;
}

// The checkpoints of the text a merge walks: an article's own; other
// texts are short and walked from their start.
TextCheckpoints *checkpointsOf(const TextEdit *edit) {
  return edit->kind == TEXTKIND_ARTICLE ? textCheckpoints(static_cast<Article *>(edit->owner)) : nullptr;
}

uint32_t walkKind(uint32_t code, bool tags) { return (tags ? TextCheckpoints::kMerge : kPlainMerge) + code; }

// The value a walk kept at its last anchor for the kind, taken up; the
// offset it holds at, 0 when none is kept.
uint32_t resumeAt(TextCheckpoints &marks, uint32_t kind, const void *element, uint32_t offset, Value &value) {
  uint32_t kept = 0;
  const TextCheckpoints::State *state = marks.nearest(kind, element, offset, kept);
  if (!state) return 0;
  const uint8_t *cursor = state->data(), *end = cursor + state->size();
  Value resumed;
  if (!getBytes(cursor, end, resumed.value) || cursor >= end) return 0;
  const bool hasKept = *cursor++ != 0;
  Bytes held;
  if (hasKept && !getBytes(cursor, end, held)) return 0;
  if (hasKept) resumed.kept = std::move(held);
  value = std::move(resumed);
  return kept;
}

void keepAt(TextCheckpoints &marks, uint32_t kind, const void *element, uint32_t anchor, const Value &value) {
  if (marks.has(kind, element, anchor)) return;
  TextCheckpoints::State state;
  putBytes(state, value.value);
  state.push_back(value.kept ? 1 : 0);
  if (value.kept) putBytes(state, *value.kept);
  marks.keep(kind, element, anchor, std::move(state));
}

// Commands between the last position item and the range start belong to
// the range: each value counts only the items up to that position item.
// Each code's walk takes up where an earlier one of the code left off, and
// one walk from the earliest such place serves every code asked.
bool Merge::startOf(const std::vector<uint32_t> &codes, bool tags, Start &start) const {
  start = Start{};
  start.values.resize(codes.size());
  std::vector<uint32_t> from(codes.size(), 0);
  TextCheckpoints *marks = checkpointsOf(edit_);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!defaultValue(codes[i], start.values[i].value)) return false;
    if (marks) from[i] = resumeAt(*marks, walkKind(codes[i], tags), edit_->element, start_, start.values[i]);
  }
  uint32_t at = from.empty() ? 0 : *std::min_element(from.begin(), from.end());
  uint32_t applied = at;
  start.anchor = at;
  const auto applyUpTo = [&](uint32_t end) {
    for (uint32_t next = applied; next < end;) {
      const std::optional<Located> item = itemAt(next);
      if (!item) break;
      for (size_t i = 0; i < codes.size(); ++i)
        if (next >= from[i]) applyItem(*item, codes[i], tags, start.values[i]);
      next += item->size;
    }
  };
  const TextBytes text = textBytes(edit_->text);
  const uint32_t stop = std::min(start_, static_cast<uint32_t>(std::max(text.length, 0)));
  while (at < start_) {
    // Plain characters are position items that set no value: a run of
    // them is passed at once, the items before it applied.
    const uint8_t *cursor = stop > at ? text.items + at : nullptr;
    auto remaining = static_cast<int32_t>(stop > at ? stop - at : 0);
    if (const int32_t run = cursor ? skipPlainCharacters(cursor, remaining) : 0) {
      applyUpTo(at);
      at += static_cast<uint32_t>(run);
      applied = start.anchor = at;
      continue;
    }
    const std::optional<Located> found = itemAt(at);
    if (!found || at + found->size > start_) break;
    at += found->size;
    if (!isPositionItem(found->item)) continue;
    applyUpTo(at);
    applied = at;
    start.anchor = at;
  }
  // What the walk applied stops at the last position item: the anchor's.
  if (marks && start.anchor > 0)
    for (size_t i = 0; i < codes.size(); ++i)
      keepAt(*marks, walkKind(codes[i], tags), edit_->element, start.anchor, start.values[i]);
  return true;
}

// An item a walk passes sets the code's value, or with `tags` a style-tag
// reference gives the tag's.
void Merge::applyItem(const Located &item, uint32_t code, bool tags, Value &value) const {
  if (item.item.character) return;
  if (item.item.code == code)
    value.value = item.copy();
  else if (tags && isTagCode(item.item.code))
    followTag(value, tagValue(item.item, code));
}

// The command of the code that the referenced tag defines, if any.
std::optional<Bytes> Merge::tagValue(const TextItem &reference, uint32_t code) const {
  VStr64 name{};
  if (!referenceName(reference, name)) return std::nullopt;
  uint32_t size = 0;
  uint8_t *found = VLM_SearchTagForCmd(edit_->element, nullptr, nullptr, asVStr(name), code, &size);
  if (!found) return std::nullopt;
  Bytes value(found, found + size);
  TV_MFree(found);
  return value;
}

// A tag that defines the code takes over the value (the value before the
// first such tag is kept); a tag that does not gives that value back.
void Merge::followTag(Value &value, std::optional<Bytes> defined) {
  if (defined) {
    if (!value.kept) value.kept = std::move(value.value);
    value.value = std::move(*defined);
  } else if (value.kept) {
    value.value = std::move(*value.kept);
    value.kept.reset();
  }
}

// An insertion at the range end belongs to the range; one at its start
// does not, so that the start stays before it.
bool Merge::insert(uint32_t offset, const Bytes &bytes, bool atEnd) {
  const auto size = static_cast<uint32_t>(bytes.size());
  if (!VLM_RawInsert(edit_, offset, bytes.data(), size, capture_)) return false;
  if (offset < start_) start_ += size;
  if (offset < end_ || (atEnd && offset == end_)) end_ += size;
  return true;
}

bool Merge::removeAt(uint32_t offset, uint32_t size) {
  if (!VLM_RawDelete(edit_, offset, size, capture_)) return false;
  if (offset < start_) start_ = back(start_, size, offset);
  if (offset < end_) end_ = back(end_, size, offset);
  return true;
}

bool Merge::command(const Bytes &command, uint32_t code) {
  end_ = std::min(end_, length());
  start_ = std::min(start_, end_);

  // The value in force where the range begins.
  Start start;
  if (!startOf({code}, true, start)) return false;
  Value &value = start.values.front();
  const uint32_t anchor = start.anchor;

  uint32_t at = anchor;
  if (command != value.value) {
    if (!insert(anchor, command, true)) return false;
    at += static_cast<uint32_t>(command.size());
  }

  // Commands of the code inside the range go; the last of them, or a
  // tag's, is the value that held where the range ends, and holds again
  // from the first position after it.
  uint32_t restore = 0;
  for (;;) {
    const std::optional<Located> found = itemAt(at);
    if (!found || (isPositionItem(found->item) && at >= end_)) {
      restore = std::min(at, length());
      break;
    }
    const TextItem &item = found->item;
    if (!item.character && item.code == code) {
      value.value = found->copy();
      // A failed deletion would find the same command again for ever.
      if (!removeAt(at, found->size)) return false;
      continue;
    }
    at += found->size;
    if (!item.character && isTagCode(item.code)) {
      const std::optional<Bytes> defined = tagValue(item, code);
      // Inside the range the tag's own value must not win.
      const bool restate = defined && *defined != command;
      followTag(value, defined);
      if (restate) {
        if (!insert(at, command, false)) return false;
        at += static_cast<uint32_t>(command.size());
      }
    }
  }

  if (value.kept || value.value != command)
    if (!insert(restore, value.value, true)) return false;

  if (!isTagCode(code)) return true;
  VStr64 name{};
  const uint8_t *cursor = command.data();
  auto remaining = static_cast<int32_t>(command.size());
  TextItem item{};
  if (!nextTextItem(cursor, remaining, item) || !referenceName(item, name)) return true;
  StyleTag *tag = VLM_SearchTag(edit_->element, nullptr, nullptr, asVStr(name));
  if (!tag) return true;
  uint32_t tagLength = 0;
  const uint8_t *tagData = tagStream(tag, &tagLength);
  return clearTagAttributes(tag, tag, code, tagData, tagLength, 0);
}

bool Merge::clearTagAttributes(StyleTag *applied, StyleTag *current, uint32_t code, const uint8_t *data,
                               uint32_t length, int depth) {
  std::vector<uint32_t> codes;
  tagAttributes(applied, current, code, data, length, depth, codes);
  // Clearing a code again moves its restated value after the others: each
  // code is cleared once, where it came last.
  std::vector<uint32_t> once;
  for (auto each = codes.rbegin(); each != codes.rend(); ++each)
    if (std::find(once.begin(), once.end(), *each) == once.end()) once.push_back(*each);
  std::reverse(once.begin(), once.end());
  return once.empty() || clearAttributes(once);
}

// The codes with a value that a tag sets, in its order, a tag it is based
// on giving its own where it is named.
void Merge::tagAttributes(StyleTag *applied, StyleTag *current, uint32_t code, const uint8_t *data, uint32_t length,
                          int depth, std::vector<uint32_t> &codes) const {
  const uint8_t *cursor = data;
  auto remaining = data ? saturate(length) : 0;
  TextItem command{};
  while (nextTextItem(cursor, remaining, command)) {
    if (command.character) continue;
    if (command.code == code) {
      // Based on another tag of the kind: its attributes too, never past
      // the depth at which style-tag chains end.
      VStr64 name{};
      if (depth + 1 >= TEXT_TAGDEPTH || !referenceName(command, name)) continue;
      StyleTag *base = VLM_SearchTag(edit_->element, applied, current, asVStr(name));
      if (!base) continue;
      uint32_t baseLength = 0;
      const uint8_t *baseData = tagStream(base, &baseLength);
      tagAttributes(applied, base, code, baseData, baseLength, depth + 1, codes);
      continue;
    }
    // A code without a value has nothing in force to clear.
    if (holdsValue(command.code)) codes.push_back(command.code);
  }
}

// The commands of the codes go from the range, in one walk, and the value
// of each that held at its end holds again after it, in the codes' order.
// Style-tag references are not followed.
bool Merge::clearAttributes(const std::vector<uint32_t> &codes) {
  Start start;
  if (!startOf(codes, false, start)) return false;
  std::vector<Bytes> after;
  after.reserve(codes.size());
  for (const Value &value : start.values) after.push_back(value.value);
  uint32_t at = start.anchor, restore = 0;
  for (;;) {
    const std::optional<Located> found = itemAt(at);
    if (!found || (isPositionItem(found->item) && at >= end_)) {
      restore = std::min(at, length());
      break;
    }
    const auto code = std::find(codes.begin(), codes.end(), found->item.code);
    if (!found->item.character && code != codes.end()) {
      after[static_cast<size_t>(code - codes.begin())] = found->copy();
      if (!removeAt(at, found->size)) return false;
      continue;
    }
    at += found->size;
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    if (after[i] == start.values[i].value) continue;
    if (!insert(restore, after[i], true)) return false;
    restore += static_cast<uint32_t>(after[i].size());
  }
  return true;
}

// ------------------------------------------------------ counted handles

// A handle holding a 32-bit byte count and that many bytes, as the command
// capture, the pending attributes and style tags keep their commands.
bool appendCounted(MHandle &handle, const uint8_t *data, uint32_t length) {
  if (!handle) {
    handle = TV_MHAlloc(vlmApp, sizeof(uint32_t), 0);
    if (!handle) return false;
    std::memset(handle->data, 0, sizeof(uint32_t));
  }
  const TextBytes held = textBytes(handle);
  const auto count = static_cast<uint32_t>(held.length);
  if (length > UINT32_MAX - sizeof(uint32_t) - count) return false;
  if (!TV_MHRealloc(handle, sizeof(uint32_t) + count + length)) return false;
  auto *bytes = static_cast<uint8_t *>(handle->data);
  if (length) std::memcpy(bytes + sizeof(uint32_t) + count, data, length);
  const uint32_t total = count + length;
  std::memcpy(bytes, &total, sizeof total);
  return true;
}

// ------------------------------------------------------- the undo step

UndoFunc recordFunction(void *record) { return reinterpret_cast<UndoFunc>(TV_GetNodeAttr(record, NODEATTR_UserData)); }

// The undo step of one attribute command. Inside an open undo group the
// step is the group, whose earlier records belong to earlier commands:
// taking this command back touches only the records it added.
class CommandStep {
 public:
  explicit CommandStep(Document *document)
      : capture_(VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTATTRIBUTES))) {
    if (!capture_) return;
    first_ = TV_FirstNode(capture_->records);
    nested_ = document->opengroup == capture_;
  }

  UndoCapture *capture() const { return capture_; }

  void end() { VLM_EndUndoCapture(capture_); }

  // Every change this command recorded is taken back, newest first.
  void takeBack() {
    while (void *record = TV_FirstNode(capture_->records)) {
      if (record == first_) break;
      TV_RemoveNode(record);
      recordFunction(record)(record, UNDO_TAKEBACK, nullptr);
      TV_FreeNode(record);
    }
    if (nested_)
      VLM_EndUndoCapture(capture_);
    else
      VLM_AbortUndoCapture(capture_);
  }

 private:
  UndoCapture *capture_;
  void *first_ = nullptr;
  bool nested_ = false;
};

// -------------------------------------------------------- the targets

DWindow *textWindow(Document *document) {
  return CurDWindow && CurDWindow->document == document && CurDWindow->toolmode == TOOL_TEXT ? CurDWindow : nullptr;
}

bool hasRange(Document *document) {
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    if (static_cast<TextSelect *>(node)->start < static_cast<TextSelect *>(node)->end) return true;
  return false;
}

struct Attribute {
  const uint8_t *data;
  uint32_t length;
  UndoCapture *capture;
};

// Merges the data over a range of one text, then shows the range changed
// through a selection of its own that lives only for that.
bool mergeObjectText(TextEdit *edit, uint32_t start, uint32_t end, const Attribute &attribute) {
  const bool merged = VLM_SetCommand(edit, &start, &end, attribute.data, attribute.length, attribute.capture) != 0;
  if (List *scratch = TV_CreateList(vlmApp, TAG_END)) {
    void *select = reinterpret_cast<void *>(VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End,
                                                              end, TEETAG_List, scratch, TAG_END));
    if (select) {
      VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
      VLM_TextSelectEvent(select, TSE_REFRESH, TSETAG_Other, nullptr, TAG_END);
    }
    TV_FreeList(scratch);
  }
  return merged;
}

bool mergeFrame(Object *frame, bool wholeArticle, const Attribute &attribute) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(frame, &article, &container) || !article || !container) return true;
  TextEdit *edit = createtextedit_ARTICLE(article);
  if (!edit) return false;
  settleOffsets(article, container);
  const uint32_t start = wholeArticle ? 0 : container->textstart;
  const uint32_t end = wholeArticle ? UINT32_MAX : container->textend;
  const bool merged = mergeObjectText(edit, start, end, attribute);
  TV_MFree(edit);
  return merged;
}

bool mergeCells(Document *document, Object *table, const Attribute &attribute) {
  bool merged = true;
  OBEntry *entry = VLM_FindObjectInOBList(document->selection, table);
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part)) {
    auto *edit =
        reinterpret_cast<TextEdit *>(VLM_ObjectEvent(table, OBJEVENT_TEXTEDIT, OBJTAG_TextPosition, part, TAG_END));
    // A table with cells always answers a text for a part: none means it
    // could not be built, and that cell would go without the attribute.
    if (!edit) {
      merged = false;
      continue;
    }
    merged = mergeObjectText(edit, 0, UINT32_MAX, attribute) && merged;
    TV_MFree(edit);
  }
  return merged;
}

// Every text the object holds, one after the other (the cells of a table).
// A cell that could not be built fails the merge: it would go without the
// attribute.
bool mergeObject(Object *object, const Attribute &attribute) {
  bool merged = true, failed = false;
  TextEdit *edit = firstObjectText(object, failed);
  while (edit) {
    merged = mergeObjectText(edit, 0, UINT32_MAX, attribute) && merged;
    TextEdit *next = followingText(edit, failed);
    TV_MFree(edit);
    edit = next;
  }
  return merged && !failed;
}

bool mergeSelectedObjects(Document *document, int32_t count, char **words, const Attribute &attribute) {
  const bool wholeArticle = TV_FindArg(count, words, "ARTICLE") > 0;
  const bool cells = TV_FindArg(count, words, "CELL") > 0;
  VLM_ObjectDamageUndoCapture(attribute.capture, document, document->selection, 1);
  VLM_DamageOBList(document->selection);
  bool merged = true;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (object->flags & OBFLAG_TEXTFRAME)
      merged = mergeFrame(object, wholeArticle, attribute) && merged;
    else if (cells && object->kind == KIND_TABLE)
      merged = mergeCells(document, object, attribute) && merged;
    else
      merged = mergeObject(object, attribute) && merged;
    VLM_ObjectChanged(object);
  }
  VLM_DamageOBList(document->selection);
  VLM_ObjectDamageUndoCapture(attribute.capture, document, document->selection, 0);
  return merged;
}

bool mergeSelectedRanges(Document *document, const Attribute &attribute) {
  bool merged = true;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    if (select->start >= select->end) continue;
    auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
    if (!edit) {
      merged = false;
      continue;
    }
    uint32_t start = select->start, end = select->end;
    merged = VLM_SetCommand(edit, &start, &end, attribute.data, attribute.length, attribute.capture) && merged;
    TV_MFree(edit);
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
    VLM_TextSelectEvent(select, TSE_REFRESH, TSETAG_Other, nullptr, TAG_END);
  }
  return merged;
}

// A command that could not be carried out answers 0 with the error of
// the step that failed, or error 2 when that step set none.
int32_t failure() {
  if (!TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) invalidParameter();
  return 0;
}

// The command goes into the text of the document's selection: selected
// frames, articles or cells, or the selected ranges; one undo step.
int32_t applyToSelection(Document *document, int32_t count, char **words, const uint8_t *data, uint32_t length) {
  CommandStep step(document);
  UndoCapture *capture = step.capture();
  if (!capture) return failure();
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  DWindow *window = textWindow(document);
  if (window) VLM_RefreshTextSelection(document);
  VLM_RefreshSelectionHandles(document);

  SetError(vlmApp, 0, 0, nullptr);
  const Attribute attribute{data, length, capture};
  const bool objects =
      TV_FindArg(count, words, "FRAME") || TV_FindArg(count, words, "CELL") || TV_FindArg(count, words, "ARTICLE");
  const bool merged =
      objects ? mergeSelectedObjects(document, count, words, attribute) : mergeSelectedRanges(document, attribute);

  if (!TV_IsListEmpty(document->textselections)) VLM_GetTSPositions(document);
  VLM_RefreshSelectionHandles(document);
  if (window) VLM_RefreshNewTextSelection(document);
  if (!merged) {
    // Half a change is no change: what the merges did is taken back.
    step.takeBack();
    RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
    return failure();
  }
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  step.end();
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  return 1;
}

// A command used as a default while the program runs: the defaults
// describe no selection, so nothing in them is mixed, and they keep no
// trace of the commands that made them, as after they are first read.
void useAsDefaults(const uint8_t *data, uint32_t length) {
  TextAttributes *defaults = gd->textdefaults;
  ParseDefaultTA(defaults, data, length);
  if (!defaults) return;
  defaults->mixedBits[0] = defaults->mixedBits[1] = 0;
  defaults->definedBits[0] = defaults->definedBits[1] = 0;
}

}  // namespace

// ============================================================ interface

void ParseDefaultTA(TextAttributes *record, const uint8_t *data, uint32_t length) {
  if (!record || !data) return;
  applyTextCommands(record, nullptr, data, length);
}

int32_t VLM_SetCommand(TextEdit *edit, uint32_t *start, uint32_t *end, const uint8_t *data, uint32_t length,
                       UndoCapture *capture) {
  if (!length) return 1;
  if (!edit || !start || !end || !data) return invalidParameter();
  try {
    Merge merge(edit, *start, *end, capture);
    const uint8_t *cursor = data;
    auto remaining = saturate(length);
    for (const uint8_t *begin = cursor; remaining > 0; begin = cursor) {
      TextItem item{};
      if (!nextTextItem(cursor, remaining, item)) break;
      if (item.character) continue;
      if (!merge.command(Bytes(begin, cursor), item.code)) return 0;
    }
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int32_t VLM_SetTagSubCommand(StyleTag *tag, StyleTag *current, uint32_t code, TextEdit *edit, uint32_t *start,
                             uint32_t *end, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  if (!edit || !start || !end) return invalidParameter();
  try {
    Merge merge(edit, *start, *end, capture);
    return merge.clearTagAttributes(tag, current, code, data, length, 0) ? 1 : 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int32_t set_command(int32_t count, char **words, const uint8_t *data, uint32_t length) {
  if (!gd || (!data && length)) return invalidParameter();
  if (gd->loadingdefaults) {
    ParseDefaultTA(gd->textdefaults, data, length);
    return 1;
  }
  // The last word decides, whatever the words before it are called (a
  // style may be named Use).
  const int32_t last = count - 1;
  if (last > 0 && words[last] && StringsEqual(words[last], "USE")) {
    useAsDefaults(data, length);
    return VLM_SavePref(last, words);
  }
  if (last > 0 && words[last] && StringsEqual(words[last], "SAVE")) {
    useAsDefaults(data, length);
    return VLM_SavePref(count, words);
  }
  if (TV_FindArg(count, words, "STYLETAG")) {
    StyleTag *tag = VLM_GetTag(count, words);
    if (!tag) return 0;
    if (tag->flags & STYLEFLAG_LOCKED) return SetError(vlmApp, ERR_OBJECTLOCKED, 0, ERRSTR_OBJECTLOCKED);
    return appendCounted(tag->data, data, length) ? 1 : failure();
  }
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (document->capturenesting && document->commandcapture)
    return appendCounted(document->commandcapture, data, length) ? 1 : failure();
  const bool objects =
      TV_FindArg(count, words, "FRAME") || TV_FindArg(count, words, "CELL") || TV_FindArg(count, words, "ARTICLE");
  if (!objects && !hasRange(document)) {
    if (!appendCounted(document->commanddefaults, data, length)) return failure();
    RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
    return 1;
  }
  return applyToSelection(document, count, words, data, length);
}

int32_t begin_commandcapture(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (!VLM_BeginUndoGroup(document, programText(STR_UNDO_TEXTATTRIBUTES))) return 0;
  if (!document->commandcapture && !appendCounted(document->commandcapture, nullptr, 0)) {
    VLM_EndUndoGroup(document);
    return failure();
  }
  ++document->capturenesting;
  return 1;
}

int32_t end_commandcapture(int32_t count, char **words) {
  Document *document = nullptr;
  if (TV_FindArg(count, words, "STYLETAG")) {
    StyleTag *tag = VLM_GetTag(count, words);
    document = tag ? VLM_ParentDOC(tag) : nullptr;
  } else {
    document = VLM_GetDocument(count, words);
  }
  if (!document) return 0;
  int32_t applied = 1;
  bool tookNothing = false;
  if (document->capturenesting > 0 && document->commandcapture && --document->capturenesting == 0) {
    MHandle captured = document->commandcapture;
    document->commandcapture = nullptr;
    const TextBytes commands = textBytes(captured);
    // A capture that took no command changes nothing: no merge, no pending
    // attributes, no tag to unlock.
    tookNothing = commands.length <= 0;
    if (!tookNothing) applied = set_command(count, words, commands.items, static_cast<uint32_t>(commands.length));
    TV_MHFree(captured);
  }
  UndoCapture *group = document->opengroup;
  // Nor does it store an empty step, which would only cost the redo steps.
  if (tookNothing && group && group->nesting == 0 && TV_IsListEmpty(group->records)) {
    VLM_AbortUndoCapture(group);
    return 1;
  }
  // A group closed at an inner level stores nothing yet, which is no
  // failure of this command.
  VLM_EndUndoGroup(document);
  return applied && group ? 1 : 0;
}

int32_t apply_commands(Document *document, const uint8_t *data, uint32_t length, UndoCapture *capture) {
  if (!document) return 0;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    if (select->start >= select->end) continue;
    auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
    if (!edit) return 0;
    uint32_t start = select->start, end = select->end;
    const int32_t merged = VLM_SetCommand(edit, &start, &end, data, length, capture);
    TV_MFree(edit);
    if (!merged) return 0;
  }
  // A selection ends after its last position, not after the commands the
  // merge restored behind it.
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    if (select->start >= select->end) continue;
    const TextBytes text = textBytes(select->text);
    const uint32_t limit = std::min(select->end, static_cast<uint32_t>(text.length));
    const uint8_t *cursor = text.items + std::min(select->start, limit);
    auto remaining = static_cast<int32_t>(limit - std::min(select->start, limit));
    uint32_t last = select->start;
    TextItem item{};
    while (nextTextItem(cursor, remaining, item))
      if (isPositionItem(item)) last = static_cast<uint32_t>(cursor - text.items);
    if (last > select->start) select->end = last;
  }
  return 1;
}

int32_t apply_commanddefaults(Document *document, UndoCapture *capture) {
  if (!document) return 0;
  MHandle pending = document->commanddefaults;
  if (!pending) return 1;
  document->commanddefaults = nullptr;
  const TextBytes commands = textBytes(pending);
  const int32_t applied = apply_commands(document, commands.items, static_cast<uint32_t>(commands.length), capture);
  TV_MHFree(pending);
  return applied;
}

void VLM_ClearTextCommandDefaults(Document *document) {
  if (!document) return;
  TV_MHFree(document->commanddefaults);
  document->commanddefaults = nullptr;
}
