// The text commands: the five dispatch arrays, the handlers that apply a
// command's payload to the attributes of a walk (paint inside text
// included), and the handlers that write an attribute back as a command.
//
// Payloads come from documents and plug-ins. Every reader stays within the
// payload it is handed, whatever its counts say; a value the payload does
// not hold keeps the value in force; a field too small for what it is given
// takes what fits, cut at a whole character.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"

namespace vlm = talvenor::vlm;
using vlm::wholeUtf8;
using vlm::Writer;

namespace {

// ------------------------------------------------------------- reading

constexpr uint8_t kVnumMore = 0x80;
// A byte belongs inside a UTF-8 character, not at its start, when its top two bits are 10. So 0xA9
// & 0xC0 gives 0x80 and is a continuation, while 0xC3 & 0xC0 gives 0xC0 and starts a character.
// wholeUtf8 uses the pair to find where a text may be cut.
constexpr uint8_t kUtf8Follow = 0xC0, kUtf8Continuation = 0x80;

// A payload: a cursor and the bytes after it, both advanced as values are
// taken. Every read answers false and leaves the value as it was when the
// payload has ended.
class Payload {
 public:
  // Holds references, so reading here moves the caller's own cursor and count. In a handler those
  // are the copies walkTextCommands made for one command, which is why a handler may stop early or
  // read to the end without disturbing the walk.
  Payload(const uint8_t *&at, int32_t &left) : at_(at), left_(left) {}

  bool more() const { return left_ > 0; }
  const uint8_t *at() const { return at_; }
  int32_t left() const { return left_; }

  // An unsigned number, kept at the width of the value.
  template <typename T>
  bool u(T &value) {
    // The number is read at 32 bits and then narrowed, so a large one wraps: 300 read into a
    // uint8_t field gives 44. It goes through a local so that a failed read leaves the caller's
    // value alone, which is what lets handlers preload a value with the one in force.
    uint32_t number = 0;
    if (!more() || !TV_GetVNumL(&at_, &left_, &number)) return false;
    value = static_cast<T>(number);
    return true;
  }

  // A signed number, kept at the width of the value.
  template <typename T>
  bool s(T &value) {
    // Narrowed like the unsigned read: 70000 read into an int16_t gives 4464. Callers compare the
    // value after this narrowing, so change detection works on what the field can really hold.
    int32_t number = 0;
    if (!more() || !TV_GetSVNumL(&at_, &left_, &number)) return false;
    value = static_cast<T>(number);
    return true;
  }

  // Passes over one number whose value the caller has no use for, such as the leading 1 that the
  // writers put before a stroke weight, a stroke offset and the fill geometry.
  bool skip() { return more() && TV_SkipVNum(&at_, &left_) > 0; }

  // A counted block. A count beyond the payload ends the command: nothing
  // of the payload is left.
  bool block(const uint8_t *&bytes, int32_t &size) {
    // With 5 bytes left and a count of 9, the five bytes are taken, bytes and size describe them,
    // and the answer is still false. When not even a count can be read, bytes and size stay as the
    // caller had them, so they mean something new only after a true answer.
    uint32_t count = 0;
    if (!u(count)) return false;
    // The comparison is made unsigned and before the count is turned into an int32_t. A count of
    // 0xFFFFFFFF would otherwise become -1, pass as small and move the cursor backwards.
    if (count > static_cast<uint32_t>(left_)) {
      rest(bytes, size);
      return false;
    }
    bytes = at_;
    size = static_cast<int32_t>(count);
    at_ += count;
    left_ -= static_cast<int32_t>(count);
    return true;
  }

  // Takes `size` bytes, or none when fewer remain.
  bool take(int32_t size, const uint8_t *&bytes) {
    // Here the size comes from the caller instead of from the payload, and a remainder that is too
    // short is left unread, where block would swallow it. A size of 0 succeeds and moves nothing.
    if (size < 0 || size > left_) return false;
    bytes = at_;
    at_ += size;
    left_ -= size;
    return true;
  }

  // Takes the rest of the payload.
  void rest(const uint8_t *&bytes, int32_t &size) {
    // On an ended payload this gives size 0 with a pointer to the end, which the callers may hand
    // on to a copy of no bytes. Handlers whose last value is a name or nested commands without a
    // count of their own take it this way.
    bytes = at_;
    size = left_;
    at_ += left_;
    left_ = 0;
  }

 private:
  // Both refer to variables of the caller, so a Payload must not outlive them. That is also why a
  // nested block is first read into named variables and then wrapped in a Payload of its own.
  const uint8_t *&at_;
  int32_t &left_;
};

// The bytes of whole VNUM characters among the first `size`, at most `limit`.
int32_t wholeCharacters(const uint8_t *bytes, int32_t size, int32_t limit) {
  // In a VNUM character the bytes before the last have the top bit set. The cut therefore steps
  // back while the byte just before it says that more follows. For 41 81 20 with a limit of 2, the
  // byte 81 is unfinished, so the cut moves from 2 to 1 and keeps just 41. A run that fits is
  // returned as it is.
  if (size <= limit) return size;
  int32_t cut = limit;
  while (cut > 0 && (bytes[cut - 1] & kVnumMore)) --cut;
  return cut;
}

// The limit must not exceed the room in name.text. Bytes after the copied name are not cleared, so
// a name is to be read by its length; sameName does that. An empty name skips the copy and just
// sets the length to 0.
void copyName(VStr64 &name, const uint8_t *bytes, int32_t size, int32_t limit = VSTR_NAMESIZE) {
  name.length = static_cast<uint32_t>(wholeCharacters(bytes, size, limit));
  if (name.length) std::memcpy(name.text, bytes, name.length);
}

// The lengths are compared first, and the byte comparison is held to the size of the field, so a
// record whose length says more than the field can hold does not make it read past the text.
bool sameName(const VStr64 &a, const VStr64 &b) {
  return a.length == b.length && std::memcmp(a.text, b.text, std::min<uint32_t>(a.length, VSTR_NAMESIZE)) == 0;
}

// The same storage seen as the variable-length type that the name functions take; nothing is
// copied, so the result lasts as long as the name it was made from.
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// A font name: UTF-8 up to a zero byte, at most TEXT_NAMESIZE - 1 bytes.
void copyFont(char (&font)[TEXT_NAMESIZE], const uint8_t *bytes, int32_t size) {
  // The name is ended at a zero byte first and cut to the field afterwards, at a character
  // boundary, so the closing zero has room. Bytes of the field after that zero are left as they
  // were, which is why fonts are compared as strings and not as whole arrays.
  int32_t length = 0;
  while (length < size && bytes[length]) ++length;
  length = wholeUtf8(bytes, length, TEXT_NAMESIZE - 1);
  std::memcpy(font, bytes, static_cast<size_t>(length));
  font[length] = 0;
}

// VNUM characters as native text in a field of `size` bytes.
void copyNative(char *field, int32_t size, const uint8_t *bytes, int32_t length) {
  // The text is cut twice because the two encodings differ in length: a character of two bytes as
  // a VNUM can take three as UTF-8. The first cut bounds what is converted, the second what is
  // stored, leaving room for the closing zero. A conversion that fails gives an empty field.
  char native[4 * VSTR_NAMESIZE + 1] = "";
  length = wholeCharacters(bytes, length, size - 1);
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, bytes, length, 0)) native[0] = 0;
  const auto *text = reinterpret_cast<const uint8_t *>(native);
  const int32_t kept = wholeUtf8(text, static_cast<int32_t>(std::strlen(native)), size - 1);
  std::memcpy(field, native, static_cast<size_t>(kept));
  field[kept] = 0;
}

// ------------------------------------------------------------- writing

// ------------------------------------------------------------- the walk

TextAttributes &attrs(PositionStruct *context) { return context->current.attributes; }

// An attribute's bit number is split into the word that holds it and a mask within that word. The
// same number addresses definedBits here and mixedBits below, so one TABIT constant serves both
// sets.
void define(FormatAttributes &record, int bit) { record.definedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit); }
void mix(FormatAttributes &record, int bit) { record.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit); }

// What a change of the attribute does besides its mixed bit.
constexpr unsigned kStale = 0x1;   // glyph metrics change
constexpr unsigned kNoPair = 0x2;  // no pair kern across the change

// Every application defines the attribute; only a change marks it mixed.
void settle(PositionStruct *context, int bit, bool changed, unsigned effects = 0) {
  // Applying size 12 to text already at size 12 sets the defined bit and stops there: the
  // attribute was given, but nothing differs along the walk, so the metrics stay valid and pair
  // kerning goes on. Callers must work out `changed` against the old value, before or while they
  // overwrite the field.
  TextAttributes &record = attrs(context);
  define(record, bit);
  if (!changed) return;
  mix(record, bit);
  if (effects & kStale) context->metricsstale = 1;
  if (effects & kNoPair) context->pairkern = 0;
}

// Nested runs inside payloads (drop caps, bullets, paint, style tags) are
// applied at most this deep, so that a crafted stream cannot exhaust the
// stack.
constexpr int kNestingLimit = 32;
// Shared by walkTextCommands and applyOrnament, which raise it on entry and lower it on the way
// out. It has to be balanced on each path, or later walks would be refused. It is a plain
// file-wide counter like the tag chain below, so two walks must not run on different threads at
// once.
int nesting = 0;

// The tags being replayed, outermost first.
StyleTag *tagChain[TEXT_TAGDEPTH];
// The number of entries of tagChain in use. enterStyleTag pushes and leaveStyleTag pops; entries
// from this index on are left over from earlier replays and mean nothing.
int tagDepth = 0;

// Null before create_funcarrays has succeeded and after destroy_funcarrays. The callers test for
// that and then apply nothing.
TextCommandArrays *arrays() { return gd ? gd->textarrays : nullptr; }

// Puts the four paint targets back as they were when it goes.
class SavedTargets {
 public:
  // Must be made before the targets are aimed elsewhere, since it remembers what it finds at that
  // moment. A handler can then return at any point, or a nested run can re-aim the targets itself,
  // and the outer run continues with its own.
  explicit SavedTargets(PositionStruct *context)
      : context_(context),
        paint_(context->paintTarget),
        stroke_(context->strokeTarget),
        fill_(context->fillTarget),
        colour_(context->colourTarget) {}
  // Puts back the pointers alone. What was written through the nested targets stays in the record,
  // which is the purpose of the nested run.
  ~SavedTargets() {
    context_->paintTarget = paint_;
    context_->strokeTarget = stroke_;
    context_->fillTarget = fill_;
    context_->colourTarget = colour_;
  }
  // A copy would restore the targets a second time, at the end of its own life, and could undo an
  // aim taken in between.
  SavedTargets(const SavedTargets &) = delete;
  SavedTargets &operator=(const SavedTargets &) = delete;

 private:
  PositionStruct *context_;
  FillStrokeEdit *paint_;
  StrokeEdit *stroke_;
  FillEdit *fill_;
  ColorEdit *colour_;
};

// Aims the targets at the record: its fill and that fill's first colour,
// no stroke.
void targetPaint(PositionStruct *context, FillStrokeEdit &record) {
  // With no stroke target, stroke commands met at this level find nothing to change;
  // getattr_STROKE aims one for the length of a stroke's block. The old targets are not kept here,
  // so a nested use needs SavedTargets first.
  context->paintTarget = &record;
  context->strokeTarget = nullptr;
  context->fillTarget = &record.fill;
  context->colourTarget = &record.fill.colors[0];
}

// Applies the run through the getattr array.
void applyRun(PositionStruct *context, const uint8_t *bytes, int32_t size) {
  // A null run, which tagCommands answers for a tag without data, may be passed in:
  // walkTextCommands turns it away.
  if (TextCommandArrays *all = arrays()) vlm::walkTextCommands(context, all->getattr, bytes, size);
}

// Applies the rest of the payload as paint commands with the record as the
// paint target, through the array given.
void applyPaint(PositionStruct *context, const uint8_t **cursor, int32_t *remaining, FillStrokeEdit *record,
                TextCommandFunc const *array) {
  // The payload is consumed before the checks, so the caller's cursor ends at the same place
  // whether or not the paint can be applied. The array is a parameter because drawing runs its
  // paint through the display array and the attribute walk through getattr.
  Payload p(*cursor, *remaining);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  if (!array || !record) return;
  SavedTargets saved(context);
  targetPaint(context, *record);
  vlm::walkTextCommands(context, array, bytes, size);
}

// The rest of the payload as paint of the record, through the getattr array.
void applyPaint(PositionStruct *context, Payload &p, FillStrokeEdit &record) {
  // Takes the bytes out into local variables because the function above works on a cursor and a
  // count, which a Payload keeps to itself. Without arrays it passes null, and the paint is read
  // over without effect.
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  applyPaint(context, &bytes, &size, &record, arrays() ? arrays()->getattr : nullptr);
}

// ----------------------------------------------------- attribute handlers

enum class Num { U, S };

// The encoding is chosen apart from the type of the field, since a field of a signed type may
// still travel as an unsigned number. fieldCommand makes the same choice when writing, and the two
// must agree for a code.
template <Num N, typename T>
bool readNumber(Payload &p, T &value) {
  if constexpr (N == Num::U)
    return p.u(value);
  else
    return p.s(value);
}

// A command that sets one field.
template <auto Member, Num N, int Bit, unsigned Effects = 0>
void fieldHandler(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The value starts as a copy of the field, so an empty payload compares equal and the attribute
  // is marked defined but not mixed. The comparison comes before the field is overwritten; after
  // it there would be no difference left to see.
  Payload p(*cursor, *remaining);
  auto &field = attrs(context).*Member;
  auto value = field;
  readNumber<N>(p, value);
  settle(context, Bit, value != field, Effects);
  field = value;
}

void getattr_STYLETAG(PositionStruct *context, const uint8_t **cursor, int32_t *remaining,
                      VStr64 FormatAttributes::*field, TextAttributes *PositionContext::*saved, int bit);

// Paragraph and character tags differ in three things: the name field, the slot that holds the
// attributes from before the tag, and the bit. The separate slots let a character tag be replaced
// without going back to what was in force before the paragraph tag.
void getattr_STYLETAG_PARAGRAPH(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  getattr_STYLETAG(context, cursor, remaining, &FormatAttributes::paragraphTag, &PositionContext::savedparagraph,
                   TABIT_PARAGRAPHTAG);
}

void getattr_STYLETAG_CHARACTER(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  getattr_STYLETAG(context, cursor, remaining, &FormatAttributes::characterTag, &PositionContext::savedcharacter,
                   TABIT_CHARACTERTAG);
}

// The attributes before the outermost tag, kept in the context's own
// buffer; a buffer shared with the saved context is left to it.
void saveBeforeTag(PositionStruct *context, TextAttributes *PositionContext::*saved) {
  // The context's saved position may point to the same buffer as the current one. Writing to it
  // would change what the saved position goes back to, so the current side drops the shared
  // pointer and takes a buffer of its own. If no memory is to be had the slot stays null, and a
  // later tag then finds nothing to go back to.
  TextAttributes *&slot = context->current.*saved;
  if (slot && slot == context->saved.*saved) slot = nullptr;
  if (!slot) slot = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  if (slot) *slot = attrs(context);
}

// Back to the attributes before the outermost tag; what changed since
// stays marked mixed.
void restoreBeforeTag(PositionStruct *context, TextAttributes *PositionContext::*saved) {
  // The slot must not be null here; both callers test it. The mixed bits gathered since are merged
  // into the stored record before it is copied back, because the copy replaces the whole record,
  // its bit sets included. A size changed by the old tag thus still counts as varying along the
  // walk.
  TextAttributes *&slot = context->current.*saved;
  TextAttributes &record = attrs(context);
  for (int word = 0; word < 2; ++word) slot->mixedBits[word] |= record.mixedBits[word];
  record = *slot;
  context->metricsstale = 1;
  context->pairkern = 0;
  // The buffer is freed just when it is not the saved position's as well. The slot is cleared
  // either way, so that the next outermost tag stores a fresh state.
  if (slot != context->saved.*saved) TV_MFree(slot);
  slot = nullptr;
}

const uint8_t *tagCommands(const StyleTag *tag, uint32_t *length) {
  *length = 0;
  // A tag's data starts with a uint32_t length and the commands follow it. The stored length is
  // held to what the block really contains: a block of 20 bytes that claims 100 gives 16. Without
  // data, or with fewer than four bytes, the answer is null and the length 0.
  if (!tag || !tag->data || !tag->data->data || tag->data->size < sizeof(uint32_t)) return nullptr;
  const auto *bytes = static_cast<const uint8_t *>(tag->data->data);
  uint32_t stored = 0;
  std::memcpy(&stored, bytes, sizeof stored);
  *length = std::min<uint32_t>(stored, static_cast<uint32_t>(tag->data->size - sizeof stored));
  return bytes + sizeof stored;
}

// The tag of that name for the walked text; NULL with error 1006 when
// there is none. An empty name is no tag, and attributes walked without a
// layout element (the defaults) have no tags to look in: the name stands
// alone, which is no error of the command being carried out.
StyleTag *findTag(PositionStruct *context, const VStr64 &name, StyleTag *skip, StyleTag *skip2) {
  LayoutElement *element = context->view ? context->view->element : nullptr;
  if (!name.length || !element) return nullptr;
  return VLM_SearchTag(element, skip, skip2, asVStr(name));
}

// Replays the tag's commands through the getattr array with the targets as
// they are. A tag already being replayed, here or further out, is passed
// over, so tags based on each other end.
void replayTag(PositionStruct *context, StyleTag *tag, bool textTag) {
  // For a text tag, insidetag is what makes a style tag met among the replayed commands behave as
  // a nested one: it adds its attributes without touching the stored state or the recorded name.
  // Paint references pass false for textTag and leave this state alone, since a colour or object
  // tag does not begin a text style.
  if (!vlm::enterStyleTag(tag)) return;
  StyleTag *first = context->firsttag, *current = context->currenttag;
  const uint16_t inside = context->insidetag;
  if (textTag) {
    if (!context->firsttag) context->firsttag = tag;
    context->currenttag = tag;
    context->insidetag = 1;
  }
  uint32_t length = 0;
  const uint8_t *bytes = tagCommands(tag, &length);
  applyRun(context, bytes, static_cast<int32_t>(length));
  // Put back by hand to what it was on entry, which for a nested tag is the state of the tag
  // around it and not simply empty. leaveStyleTag must be reached whenever enterStyleTag answered
  // true, and no return lies between them.
  context->firsttag = first;
  context->currenttag = current;
  context->insidetag = inside;
  vlm::leaveStyleTag();
}

void getattr_STYLETAG(PositionStruct *context, const uint8_t **cursor, int32_t *remaining,
                      VStr64 FormatAttributes::*field, TextAttributes *PositionContext::*saved, int bit) {
  // Take outermost tags A, then B, then an empty name. A stores the plain attributes and adds its
  // commands. B first goes back to the plain attributes, stores them again and adds its own, so
  // nothing of A remains. The empty name finds no tag and just goes back. A name longer than
  // TEXT_TAGNAMEMAX is ignored whole, without even defining the attribute.
  Payload p(*cursor, *remaining);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (!p.block(bytes, size) || size > TEXT_TAGNAMEMAX) return;
  VStr64 name{};
  copyName(name, bytes, size);
  const bool outermost = !context->insidetag;
  if (StyleTag *tag = findTag(context, name, context->firsttag, context->currenttag)) {
    // A tag takes the place of the one before it: it starts from the
    // attributes in force before that one, not on top of them.
    if (outermost && context->current.*saved) restoreBeforeTag(context, saved);
    // Stored after the going back and before the replay, so the slot holds the attributes without
    // this tag. A nested tag skips both steps: it builds on the tag around it, and the slot of the
    // outermost one must survive.
    if (outermost) saveBeforeTag(context, saved);
    replayTag(context, tag, true);
  } else if (outermost && context->current.*saved) {
    restoreBeforeTag(context, saved);
  }
  // A tag used by another tag adds its commands but not its name; the record keeps naming the tag
  // that the text itself asked for.
  if (!outermost) return;
  TextAttributes &record = attrs(context);
  // The name is set last because going back replaces the whole record, the name in it too. The
  // comparison is therefore with the name from before the earlier tag, not with the tag just
  // replaced.
  const bool changed = !sameName(name, record.*field);
  if (changed) record.*field = name;
  settle(context, bit, changed);
}

void getattr_TEXT_TYPEFONT(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // An empty payload keeps the font in force but still defines the attribute. The test is on the
  // payload's size, so a payload that starts with a zero byte does ask for the empty name and is
  // applied.
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  char font[TEXT_NAMESIZE];
  copyFont(font, bytes, size);
  const bool changed = size > 0 && !StringsEqual(font, record.fontName);
  if (changed) std::memcpy(record.fontName, font, sizeof font);
  settle(context, TABIT_FONT, changed, kStale | kNoPair);
}

void getattr_TEXT_ROTATE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The slant follows the angle unless a second number is given: a payload of 300 sets both to
  // 300, while 300 and 0 sets the angle to 300 and the slant to 0. An empty payload keeps both.
  // writeRotate relies on this when it leaves out a slant equal to the angle.
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  int32_t angle = record.typeAngle, slant = record.slantAngle;
  if (p.s(angle)) {
    slant = angle;
    p.s(slant);
  }
  settle(context, TABIT_ANGLE, angle != record.typeAngle || slant != record.slantAngle);
  record.typeAngle = angle;
  record.slantAngle = slant;
}

// A character-style switch: kind 0 turns the style off; any other kind
// turns it on with the parameters `params` reads (answering whether they
// changed). Answers whether the style is on afterwards, for the paint that
// may follow.
template <typename Params>
bool styleSwitch(PositionStruct *context, Payload &p, uint32_t style, int bit, unsigned effects, Params params) {
  // The order of the payload is the kind, then the parameters, then the paint for the styles that
  // have one. Without a kind the style is defined as it stands and the answer is false, even for a
  // style that is on, so the caller does not go looking for paint.
  TextAttributes &record = attrs(context);
  const bool was = record.styleBits & style;
  uint8_t kind = 0;
  if (!p.u(kind)) {
    settle(context, bit, false);
    return false;
  }
  if (kind == 0) {
    // The parameters stay in the record when a style goes off. A later command that gives just a
    // kind turns the style on again with the values it had.
    record.styleBits &= ~style;
    settle(context, bit, was, effects);
    return false;
  }
  // The call of params must stay to the left of the ||. It reads the parameters out of the
  // payload; if it were skipped because the style was off before, its numbers would be left for
  // the caller to take as paint commands.
  const bool changed = params(record, kind) || !was;
  record.styleBits |= style;
  settle(context, bit, changed, effects);
  return true;
}

// Writes the field and answers whether that changed it. Handlers join several calls with | and not
// ||, because || would stop at the first change and leave the fields after it unwritten.
template <typename T>
bool store(T &field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Bold has no parameters: any kind but 0 turns it on and the kind itself is not kept, so writeBold
// writes 1. The change is decided by whether bold was on before.
void getattr_TEXT_BOLD(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  styleSwitch(context, p, TEXTSTYLE_BOLD, TABIT_BOLD, kStale, [](TextAttributes &, uint8_t) { return false; });
}

// The angle is preloaded from the record, so a payload with a kind alone keeps the italic angle in
// force.
void getattr_TEXT_ITALIC(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  styleSwitch(context, p, TEXTSTYLE_ITALIC, TABIT_ITALIC, kStale, [&](TextAttributes &r, uint8_t kind) {
    int32_t angle = r.italicAngle;
    p.s(angle);
    return store(r.italicKind, kind) | store(r.italicAngle, angle);
  });
}

void getattr_TEXT_OUTLINE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (styleSwitch(context, p, TEXTSTYLE_OUTLINE, TABIT_OUTLINE, 0,
                  [](TextAttributes &r, uint8_t kind) { return store(r.outlineKind, kind); }))
    applyPaint(context, p, attrs(context).outlinePaint);
}

// The values go by position, so reading ends at the first one missing and those after it keep what
// is in force. A payload of kind 1 and x 10 changes the kind and the x offset and leaves y,
// rotation and skew. Paint, if there is any, starts after the skew, so it can follow just when the
// four numbers are there.
void getattr_TEXT_SHADOW(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (styleSwitch(context, p, TEXTSTYLE_SHADOW, TABIT_SHADOW, 0, [&](TextAttributes &r, uint8_t kind) {
        int16_t x = r.shadowOffsetX, y = r.shadowOffsetY;
        int32_t rotation = r.shadowRotation, skew = r.shadowSkew;
        p.s(x) && p.s(y) && p.s(rotation) && p.s(skew);
        return store(r.shadowKind, kind) | store(r.shadowOffsetX, x) | store(r.shadowOffsetY, y) |
               store(r.shadowRotation, rotation) | store(r.shadowSkew, skew);
      }))
    applyPaint(context, p, attrs(context).shadowPaint);
}

// Extents are stored as they are read. The first one missing ends the loop and the rest keep their
// values.
void getattr_TEXT_REVERSE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (styleSwitch(context, p, TEXTSTYLE_REVERSE, TABIT_REVERSE, 0, [&](TextAttributes &r, uint8_t kind) {
        bool changed = store(r.reverseKind, kind);
        for (int16_t &extent : r.reverseExtents) {
          int16_t value = extent;
          if (!p.s(value)) break;
          changed |= store(extent, value);
        }
        return changed;
      }))
    applyPaint(context, p, attrs(context).reversePaint);
}

void getattr_TEXT_UNDERLINE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (styleSwitch(context, p, TEXTSTYLE_UNDERLINE, TABIT_UNDERLINE, 0, [&](TextAttributes &r, uint8_t kind) {
        uint8_t extent = r.underlineExtent;
        int16_t position = r.underlinePosition;
        p.u(extent) && p.s(position);
        return store(r.underlineKind, kind) | store(r.underlineExtent, extent) | store(r.underlinePosition, position);
      }))
    applyPaint(context, p, attrs(context).underlinePaint);
}

// One command covers two styles: kinds 1 and 2 are superscript, 3 and 4 subscript, 0 turns both
// off. A kind of 5 or more defines the attribute and changes nothing. Each style has its own
// fields, so going from one to the other does not disturb the offsets and sizes kept for the
// first.
void getattr_TEXT_SCRIPT(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  constexpr uint32_t kBoth = TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT;
  const uint32_t before = record.styleBits & kBoth;
  uint8_t kind = 0;
  if (!p.u(kind) || kind >= 5) {
    settle(context, TABIT_SCRIPT, false);
    return;
  }
  if (kind == 0) {
    record.styleBits &= ~kBoth;
    settle(context, TABIT_SCRIPT, before != 0, kStale);
    return;
  }
  const bool super = kind <= 2;
  const uint32_t style = super ? TEXTSTYLE_SUPERSCRIPT : TEXTSTYLE_SUBSCRIPT;
  uint8_t &fieldKind = super ? record.superscriptKind : record.subscriptKind;
  int16_t &fieldOffset = super ? record.superscriptOffset : record.subscriptOffset;
  uint16_t &fieldWidth = super ? record.superscriptWidth : record.subscriptWidth;
  uint16_t &fieldSize = super ? record.superscriptSize : record.subscriptSize;
  int16_t offset = fieldOffset;
  uint16_t width = fieldWidth, size = fieldSize;
  p.s(offset) && p.u(width) && p.u(size);
  // Comparing the old style bits with the new one catches a change of side as well as a switch
  // from off to on. With superscript on, a kind of 3 counts as a change even if the subscript
  // fields already hold the values given.
  const bool changed = (before != style) | store(fieldKind, kind) | store(fieldOffset, offset) |
                       store(fieldWidth, width) | store(fieldSize, size);
  // Both bits are cleared before the new one is set, so superscript and subscript are not on
  // together after this command.
  record.styleBits = (record.styleBits & ~kBoth) | style;
  settle(context, TABIT_SCRIPT, changed, kStale);
}

void getattr_TEXT_SMALLCAPS(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  styleSwitch(context, p, TEXTSTYLE_SMALLCAPS, TABIT_SMALLCAPS, kStale, [&](TextAttributes &r, uint8_t kind) {
    uint16_t first = r.smallCapsScales[0], second = r.smallCapsScales[1];
    uint8_t letters = r.smallCapsLetters;
    p.u(first) && p.u(second) && p.u(letters);
    return store(r.smallCapsKind, kind) | store(r.smallCapsScales[0], first) | store(r.smallCapsScales[1], second) |
           store(r.smallCapsLetters, letters);
  });
}

void getattr_TEXT_CASE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  styleSwitch(context, p, TEXTSTYLE_CASE, TABIT_CASE, 0,
              [](TextAttributes &r, uint8_t kind) { return store(r.caseMode, kind); });
}

// Readers ignore the command unless its format value is 1 and all three
// values are there.
void getattr_TEXT_TRACKSTRETCH(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The three values are read into a local array first, so a payload with two of them leaves the
  // record as it was. Unlike the other attribute commands, an incomplete one does not mark the
  // attribute defined either.
  Payload p(*cursor, *remaining);
  int16_t format = 0;
  uint16_t values[3] = {};
  if (!p.s(format) || format != 1 || !p.u(values[0]) || !p.u(values[1]) || !p.u(values[2])) return;
  TextAttributes &record = attrs(context);
  bool changed = false;
  for (int i = 0; i < 3; ++i) changed |= store(record.trackStretch[i], values[i]);
  settle(context, TABIT_TRACKSTRETCH, changed);
}

// Works on a copy of the whole range, so values that the payload does not hold compare equal to
// those in force. The two spacings and scales are signed and unsigned in that order, and the
// record is replaced in one assignment after the comparison.
void getattr_TEXT_TRACKRANGE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  auto range = record.trackRange;
  for (int16_t &value : range.spacing) p.s(value);
  for (uint16_t &value : range.scale) p.u(value);
  const bool changed = std::memcmp(&range, &record.trackRange, sizeof range) != 0;
  record.trackRange = range;
  settle(context, TABIT_TRACKRANGE, changed);
}

// Two bits for one command: each marks its own part changed, both are
// defined.
void settleTwo(PositionStruct *context, int first, bool firstChanged, int second, bool secondChanged) {
  settle(context, first, firstChanged);
  settle(context, second, secondChanged);
}

// The mode decides what follows it: a signed value for 1, an unsigned one for 2 to 4, and nothing
// for 5, which sets the leading to 0. Other modes keep the leading in force. The number of mode 1
// must be read as signed, as getcmd_TEXT_LEADING writes it; read otherwise, its bytes would give a
// different value.
void getattr_TEXT_LEADING(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t mode = record.leadingMode;
  int32_t leading = record.leading;
  if (p.u(mode)) {
    if (mode == 1)
      p.s(leading);
    else if (mode >= 2 && mode <= 4)
      p.u(leading);
    else if (mode == 5)
      leading = 0;
  }
  settleTwo(context, TABIT_LEADINGMODE, store(record.leadingMode, mode), TABIT_LEADING, store(record.leading, leading));
}

void getattr_TEXT_BASELINELEAD(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t mode = record.baselineLeadMode;
  uint32_t value = record.baselineLead;
  p.u(mode) && p.u(value);
  settleTwo(context, TABIT_BASELINELEADMODE, store(record.baselineLeadMode, mode), TABIT_BASELINELEAD,
            store(record.baselineLead, value));
}

// Serves the space before and after a paragraph. Modes 0 and 4 have no value and set it to 0, mode
// 2 takes a signed one, the others an unsigned one. spaceCommand makes the same three-way choice
// and has to be changed along with it.
template <uint8_t FormatAttributes::*Mode, int32_t FormatAttributes::*Value, int ModeBit, int ValueBit>
void paragraphSpace(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t mode = record.*Mode;
  int32_t value = record.*Value;
  if (p.u(mode)) {
    if (mode == 0 || mode == 4)
      value = 0;
    else if (mode == 2)
      p.s(value);
    else
      p.u(value);
  }
  settleTwo(context, ModeBit, store(record.*Mode, mode), ValueBit, store(record.*Value, value));
}

// One line count stands for both: a mode with 2 gives 2 and 2, a mode with 2 and 3 gives 2 and 3.
// With no count at all, both stay as they were and the mode alone may change.
void getattr_TEXT_WIDOWORPHAN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t mode = record.widowOrphanMode;
  uint16_t first = record.widowOrphanLines[0], second = record.widowOrphanLines[1];
  if (p.u(mode) && p.u(first)) {
    second = first;
    p.u(second);
  }
  settle(context, TABIT_WIDOWORPHAN,
         store(record.widowOrphanMode, mode) | store(record.widowOrphanLines[0], first) |
             store(record.widowOrphanLines[1], second));
}

// The nested block of a drop cap, bullet or number: its own font, its
// outdent flag and its paint; any other command goes to the getattr array
// with the paint as target. The font is empty and the outdent off unless
// the block gives them, and the paint starts with neither switch given.
// Answers whether the font changed.
bool applyOrnament(PositionStruct *context, Payload &p, char (&field)[TEXT_NAMESIZE], uint8_t &outdent,
                   FillStrokeEdit &paint) {
  // The resets come before the block is read, so a command without a block still clears the font,
  // the outdent and the two paint switches. Otherwise an ornament would keep the font of the one
  // before it.
  char font[TEXT_NAMESIZE] = "";
  outdent = 0;
  paint.contentflags &= ~(FSEDIT_FILLED | FSEDIT_STROKED);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (p.block(bytes, size) && arrays() && nesting < kNestingLimit) {
    // This loop does its own dispatch instead of calling walkTextCommands, because it has to catch
    // the font and the indent mark before they reach the text's own attributes. It therefore
    // counts its level of nesting itself.
    ++nesting;
    SavedTargets saved(context);
    targetPaint(context, paint);
    uint32_t item[4];
    while (size > 0 && TV_GetVNumArray(&bytes, &size, item)) {
      // An item whose first number is not 0 is no command and is passed over. For a command,
      // item[1] is the code and item[3] the length of its payload, which lies at bytes.
      if (item[0]) continue;
      const uint8_t *at = bytes;
      auto left = static_cast<int32_t>(item[3]);
      // The loop moves past the payload before the command is carried out and hands out copies of
      // the cursor and the length, so it goes on at the next item however much of the payload a
      // handler reads.
      bytes += item[3];
      size -= static_cast<int32_t>(item[3]);
      if (item[1] == TEXT_TYPEFONT) {
        copyFont(font, at, left);
      } else if (item[1] == TEXT_INDENTMARK) {
        Payload flag(at, left);
        flag.u(outdent);
      } else if (item[1] < TEXT_CODES) {
        arrays()->getattr[item[1]](context, &at, &left);
      }
    }
    --nesting;
  }
  if (std::strcmp(font, field) == 0) return false;
  std::memcpy(field, font, sizeof font);
  return true;
}

// The first value of a block, kept when the block holds none; false when
// there is no block.
template <typename T>
bool firstOfBlock(Payload &p, T &value) {
  // Takes the block whole and looks at its first number, so whatever else the block contains is
  // passed over and the caller's payload stands at the ornament that follows. What an empty block
  // means is up to the value the caller preloads.
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (!p.block(bytes, size)) return false;
  Payload inner(bytes, size);
  inner.u(value);
  return true;
}

// The number of characters is required and the number of lines is optional. A payload of a single
// 0, as getcmd_TEXT_DROPCAP writes for no drop cap, keeps the line count, while applyOrnament
// finds no block and clears the font and the outdent.
void getattr_TEXT_DROPCAP(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t chars = record.dropCapChars, lines = record.dropCapLines;
  if (!p.u(chars)) return settle(context, TABIT_DROPCAP, false);
  p.u(lines);
  bool changed = applyOrnament(context, p, record.dropCapFont, record.dropCapOutdent, record.dropCapPaint);
  changed |= store(record.dropCapChars, chars) | store(record.dropCapLines, lines);
  settle(context, TABIT_DROPCAP, changed);
}

// An empty character block is no bullet.
void getattr_TEXT_BULLET(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  // Preloaded with 0 and not with the bullet in force, which is how an empty block comes to mean
  // none.
  uint32_t bullet = 0;
  if (!firstOfBlock(p, bullet)) return settle(context, TABIT_BULLET, false);
  bool changed = applyOrnament(context, p, record.bulletFont, record.bulletOutdent, record.bulletPaint);
  // store stands to the left of the || so that the character is written even when the font has
  // already counted as a change.
  settle(context, TABIT_BULLET, store(record.bulletChar, bullet) || changed);
}

// The style of numbering is preloaded from the record, so an empty block keeps it, where an empty
// block of the bullet command removes the bullet. Turning numbering off takes an explicit 0.
void getattr_TEXT_NUMBERED(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t numbering = record.numbering;
  if (!firstOfBlock(p, numbering)) return settle(context, TABIT_NUMBERED, false);
  bool changed = applyOrnament(context, p, record.numberFont, record.numberOutdent, record.numberPaint);
  settle(context, TABIT_NUMBERED, store(record.numbering, numbering) || changed);
}

// The values after the switch start at 0 here, not at those in force. A payload of 1 alone turns
// kerning on with 0 for both of the others, and a payload of 0 clears them too. Ligatures and
// hyphenation below treat their missing values the same way.
void getattr_TEXT_AKERN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t on = 0, above = 0;
  uint32_t size = 0;
  if (!p.u(on)) return settle(context, TABIT_AKERN, false);
  p.u(above) && p.u(size);
  settle(context, TABIT_AKERN,
         store(record.kernAuto, on) | store(record.kernAbove, above) | store(record.kernAboveSize, size));
}

void getattr_TEXT_ALIGATURE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t on = 0, set = 0;
  int16_t low = 0, high = 0;
  if (!p.u(on)) return settle(context, TABIT_ALIGATURE, false);
  p.u(set) && p.s(low) && p.s(high);
  settle(context, TABIT_ALIGATURE,
         store(record.ligatures, on) | store(record.ligatureSet, set) | store(record.ligatureTrackMin, low) |
             store(record.ligatureTrackMax, high));
}

// In the payload the zone comes before the count. Both start at 0, so a command that gives the
// switch alone clears them.
void getattr_TEXT_AHYPHEN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint8_t on = 0, count = 0;
  uint32_t zone = 0;
  if (!p.u(on)) return settle(context, TABIT_AHYPHEN, false);
  p.u(zone) && p.u(count);
  settle(context, TABIT_AHYPHEN,
         store(record.autoHyphenate, on) | store(record.hyphenZone, zone) | store(record.hyphenCount, count));
}

// Two blocks, the language name and then its data. The second is looked for just when the first
// was whole. If it is missing, the data in force stays even though the name may have changed.
void getattr_TEXT_AHYPHENLANGUAGE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  bool changed = false;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (p.block(bytes, size)) {
    VStr64 name{};
    copyName(name, bytes, size);
    if (!sameName(name, record.hyphenLanguage)) {
      record.hyphenLanguage = name;
      changed = true;
    }
    if (p.block(bytes, size)) {
      const auto length = static_cast<uint16_t>(std::min(size, TEXT_HYPHENDATA));
      // The lengths are compared first and the bytes just when they are equal, so the comparison
      // stays within the data the record holds. The stored length is the cut one, at most
      // TEXT_HYPHENDATA.
      changed |= length != record.hyphenDataLength || std::memcmp(bytes, record.hyphenData, length) != 0;
      record.hyphenDataLength = length;
      std::memcpy(record.hyphenData, bytes, length);
    }
  }
  settle(context, TABIT_AHYPHENLANGUAGE, changed);
}

// Compared field by field because the bytes that pad the structure may differ between two equal
// stops.
bool operator==(const TabStop &a, const TabStop &b) {
  return a.kind == b.kind && a.position == b.position && a.alignChar == b.alignChar && a.leaderChar == b.leaderChar;
}

// One stop: kind, position and its block of the alignment character (kind
// 6) and keyed sub-items, of which key 1 holds the leader character.
bool readTabStop(Payload &p, TabStop &stop) {
  // The stop is reset first, so a leader or alignment character missing from the payload reads as
  // 0 and does not come from the stop read before. The answer is false when kind, position or
  // block is not whole, and the caller then drops the stop.
  stop = TabStop{};
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (!p.u(stop.kind) || !p.u(stop.position) || !p.block(bytes, size)) return false;
  Payload inner(bytes, size);
  // Just the character kind has its alignment character in the block; for point and comma it is
  // filled in from the kind. The keyed items follow directly, so reading a character for another
  // kind would take the first key for it.
  if (stop.kind == TABKIND_CHARACTER) inner.u(stop.alignChar);
  if (stop.kind == TABKIND_POINT) stop.alignChar = '.';
  if (stop.kind == TABKIND_COMMA) stop.alignChar = ',';
  uint16_t key = 0;
  const uint8_t *item = nullptr;
  int32_t itemSize = 0;
  // Each item is taken as a block before its key is looked at, so items with other keys are passed
  // over whole and the next key is read from the right place.
  while (inner.u(key) && inner.block(item, itemSize)) {
    Payload value(item, itemSize);
    if (key == 1) value.u(stop.leaderChar);
  }
  return true;
}

// Stops beyond the record's forty, and stops the payload does not hold
// whole, are dropped.
void getattr_TEXT_TABRULER(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // A stop is read into a local and stored when whole, and `read` counts the stored ones. If the
  // payload announces three stops and holds two, tabCount becomes 2. Array entries past tabCount
  // may still hold older stops and must not be looked at.
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  uint16_t count = 0;
  if (!p.u(count)) return settle(context, TABIT_TABRULER, false);
  count = std::min<uint16_t>(count, TEXT_TABSTOPS);
  uint16_t read = 0;
  bool changed = false;
  for (TabStop stop; read < count && readTabStop(p, stop); ++read)
    if (!(stop == record.tabStops[read])) {
      record.tabStops[read] = stop;
      changed = true;
    }
  changed |= store(record.tabCount, read);
  settle(context, TABIT_TABRULER, changed);
}

// The whole payload is the name, with no count before it. An empty payload keeps the language in
// force, so this command cannot clear it.
void getattr_TEXT_LANGUAGE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &record = attrs(context);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  VStr64 name{};
  copyName(name, bytes, size);
  const bool changed = size > 0 && !VStrsEqual(asVStr(name), asVStr(record.language));
  if (changed) record.language = name;
  settle(context, TABIT_LANGUAGE, changed);
}

// The fields of one paragraph rule.
struct Rule {
  // References into the text record, so applyRule can serve the rule above and the rule below with
  // one body. The five TABIT numbers of a rule must stay consecutive and in the order mode,
  // offset, width, insets, style, because applyRule counts up from the first.
  uint8_t &mode, &width, &style;
  int32_t &offset;
  int32_t (&insets)[2];
  FillStrokeEdit &paint;
  int bit;  // of the mode; offset, width, insets and style follow
};

// Weights of the two standard strokes, four to one. Style 1 takes the thick one, style 2 has its
// paint in the payload, and other styles take the thin one.
constexpr int32_t kThickRule = 101600;
constexpr int32_t kThinRule = 25400;

// The default paint is set first and the weight put into it afterwards; the other way round the
// weight would be overwritten.
void standardRule(FillStrokeEdit &paint, int32_t weight) {
  VLM_DefaultFillStrokeEdit(&paint);
  paint.strokes[0].weight = weight;
}

// The payload runs: mode, offset for modes 2 and 3, width, insets, style, and paint for style 2.
// What is present depends on the values before it, so the reading order is fixed. changed[] is
// indexed like the bits, with mode at 0 and style at 4. Without a mode the five attributes are
// defined and none is changed.
void applyRule(PositionStruct *context, Payload &p, const Rule &rule) {
  uint8_t mode = rule.mode;
  if (!p.u(mode)) {
    for (int bit = rule.bit; bit < rule.bit + 5; ++bit) settle(context, bit, false);
    return;
  }
  const bool wasOn = rule.mode != 0;
  bool changed[5] = {};
  // A new mode counts as a change of the offset as well, because the mode decides whether the
  // offset is given. When the rule goes on or off, the width, insets and style count as changed
  // too, although their fields may keep the same numbers.
  if (store(rule.mode, mode)) {
    changed[0] = changed[1] = true;
    if (!wasOn || mode == 0) changed[2] = changed[3] = changed[4] = true;
  }
  if (mode != 0) {
    int32_t offset = rule.offset;
    if (mode == 2 || mode == 3) p.s(offset);
    changed[1] |= store(rule.offset, offset);
    uint8_t width = rule.width;
    p.u(width);
    changed[2] |= store(rule.width, width);
    int32_t insets[2] = {rule.insets[0], rule.insets[1]};
    // Widths 1 and 2 take one inset for both sides, so an inset of 500 is stored as 500 and 500.
    // Widths 3 and 4 take the two sides apart. For other widths no inset is read and those in
    // force stay; reading one there would take the style for it.
    if (width == 1 || width == 2) {
      if (p.s(insets[0])) insets[1] = insets[0];
    } else if (width == 3 || width == 4) {
      p.s(insets[0]) && p.s(insets[1]);
    }
    changed[3] |= store(rule.insets[0], insets[0]) | store(rule.insets[1], insets[1]);
    uint8_t style = rule.style;
    p.u(style);
    changed[4] |= store(rule.style, style);
    // Style 2 uses the rest of the payload as the paint of the rule. For the other styles the
    // paint is built afresh on each application, so paint from an earlier style 2 does not show
    // through.
    if (style == 2)
      applyPaint(context, p, rule.paint);
    else
      standardRule(rule.paint, style == 1 ? kThickRule : kThinRule);
  }
  for (int i = 0; i < 5; ++i) settle(context, rule.bit + i, changed[i]);
}

// The values in braces follow the order in which Rule declares its fields, not the order of the
// payload. Mode, width and style are of the same type, so two of them swapped would compile
// without complaint.
void getattr_TEXT_RULEABOVE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &r = attrs(context);
  applyRule(context, p,
            {r.ruleAboveMode, r.ruleAboveWidthMode, r.ruleAboveStyle, r.ruleAboveOffset, r.ruleAboveInsets,
             r.ruleAbovePaint, TABIT_RULEABOVEMODE});
}

void getattr_TEXT_RULEBELOW(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  TextAttributes &r = attrs(context);
  applyRule(context, p,
            {r.ruleBelowMode, r.ruleBelowWidthMode, r.ruleBelowStyle, r.ruleBelowOffset, r.ruleBelowInsets,
             r.ruleBelowPaint, TABIT_RULEBELOWMODE});
}

using FA = FormatAttributes;
// The handlers for commands of a single number. Num::S marks those that may be negative, such as
// tracking, baseline shift and first-line indent. Width and size also invalidate the glyph metrics
// and stop pair kerning across the change.
constexpr TextCommandFunc getattr_TEXT_TYPEWIDTH = fieldHandler<&FA::typeWidth, Num::U, TABIT_WIDTH, kStale | kNoPair>;
constexpr TextCommandFunc getattr_TEXT_TYPESIZE = fieldHandler<&FA::typeSize, Num::U, TABIT_SIZE, kStale | kNoPair>;
constexpr TextCommandFunc getattr_TEXT_TRACKING = fieldHandler<&FA::tracking, Num::S, TABIT_TRACKING>;
constexpr TextCommandFunc getattr_TEXT_TRACKTABLE = fieldHandler<&FA::trackTable, Num::U, TABIT_TRACKTABLE>;
constexpr TextCommandFunc getattr_TEXT_ALIGNMENT = fieldHandler<&FA::alignment, Num::U, TABIT_ALIGNMENT>;
constexpr TextCommandFunc getattr_TEXT_LASTLINEFLUSH = fieldHandler<&FA::lastLineFlush, Num::U, TABIT_LASTLINEFLUSH>;
constexpr TextCommandFunc getattr_TEXT_MINLINELENGTH = fieldHandler<&FA::minLineLength, Num::U, TABIT_MINLINELENGTH>;
constexpr TextCommandFunc getattr_TEXT_MAINTAINLEAD = fieldHandler<&FA::maintainLeading, Num::U, TABIT_MAINTAINLEAD>;
constexpr TextCommandFunc getattr_TEXT_BASELINE = fieldHandler<&FA::baselineShift, Num::S, TABIT_BASELINE>;
constexpr TextCommandFunc getattr_TEXT_LEFTINDENT = fieldHandler<&FA::leftIndent, Num::U, TABIT_LEFTINDENT>;
constexpr TextCommandFunc getattr_TEXT_FIRSTLINE = fieldHandler<&FA::firstLineIndent, Num::S, TABIT_FIRSTLINE>;
constexpr TextCommandFunc getattr_TEXT_OPTICALALIGN = fieldHandler<&FA::opticalAlign, Num::U, TABIT_OPTICALALIGN>;
constexpr TextCommandFunc getattr_TEXT_HANGINGPUNC = fieldHandler<&FA::hangingPunctuation, Num::U, TABIT_HANGINGPUNC>;
constexpr TextCommandFunc getattr_TEXT_DIRECTION = fieldHandler<&FA::direction, Num::U, TABIT_DIRECTION>;
constexpr TextCommandFunc getattr_TEXT_DEFAULTTABSTOP = fieldHandler<&FA::defaultTabStop, Num::U, TABIT_DEFAULTTABSTOP>;
constexpr TextCommandFunc getattr_TEXT_RIGHTINDENT = fieldHandler<&FA::rightIndent, Num::U, TABIT_RIGHTINDENT>;
constexpr TextCommandFunc getattr_TEXT_PARALEADBEFORE =
    paragraphSpace<&FA::spaceBeforeMode, &FA::spaceBefore, TABIT_SPACEBEFOREMODE, TABIT_SPACEBEFORE>;
constexpr TextCommandFunc getattr_TEXT_PARALEADAFTER =
    paragraphSpace<&FA::spaceAfterMode, &FA::spaceAfter, TABIT_SPACEAFTERMODE, TABIT_SPACEAFTER>;

// --------------------------------------------------------- paint handlers

void paintStale(PositionStruct *context) { context->metricsstale = 1; }

// Read straight into the record; a failed read leaves it alone. The content flag notes that the
// switch was given, whatever its value. writeOrnament later uses that flag to decide whether an
// ornament has paint worth writing.
void getattr_FILLED(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (!context->paintTarget || !p.u(context->paintTarget->filled)) return;
  context->paintTarget->contentflags |= FSEDIT_FILLED;
  paintStale(context);
}

void getattr_STROKED(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (!context->paintTarget || !p.u(context->paintTarget->stroked)) return;
  context->paintTarget->contentflags |= FSEDIT_STROKED;
  paintStale(context);
}

// Applies a nested run with the stroke, fill and colour targets given, and
// puts the three back afterwards.
void applyWithTargets(PositionStruct *context, const uint8_t *bytes, int32_t size, StrokeEdit *stroke, FillEdit *fill) {
  // The paint target is not re-aimed, so commands for the whole paint inside a nested run still
  // reach the record around it. The colour target falls on the first colour until a colour command
  // picks another.
  SavedTargets saved(context);
  context->strokeTarget = stroke;
  context->fillTarget = fill;
  context->colourTarget = fill ? &fill->colors[0] : nullptr;
  applyRun(context, bytes, size);
}

// Passes no stroke, so inside a fill the stroke commands change nothing, even when this fill was
// itself reached from within a stroke.
void getattr_FILL(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  if (!context->paintTarget) return;
  applyWithTargets(context, bytes, size, nullptr, &context->paintTarget->fill);
  paintStale(context);
}

// Strokes beyond the record's two are left unread.
void getattr_STROKE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The count is held to FS_STROKES before it is stored, so strokecount can be used to index the
  // strokes. Each stroke has a block of its own, and its commands reach that stroke and the fill
  // inside it. If blocks are missing, the strokes they were for keep their earlier values.
  Payload p(*cursor, *remaining);
  FillStrokeEdit *paint = context->paintTarget;
  uint16_t count = 0;
  if (!paint || !p.u(count)) return;
  count = std::min<uint16_t>(count, FS_STROKES);
  paint->strokecount = count;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  for (uint16_t i = 0; i < count && p.block(bytes, size); ++i)
    applyWithTargets(context, bytes, size, &paint->strokes[i], &paint->strokes[i].fill);
  paintStale(context);
}

// Colours beyond the fill's two are read and dropped.
void getattr_COLOR(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The fill may be that of the paint or of a stroke, whichever the run around it aimed at. The
  // colour target moves from one colour to the next, and SavedTargets puts the former one back
  // after the loop.
  Payload p(*cursor, *remaining);
  FillEdit *fill = context->fillTarget;
  uint16_t count = 0;
  if (!fill || !p.u(count)) return;
  SavedTargets saved(context);
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  for (uint16_t i = 0; i < count && i < FS_FILLCOLORS && p.block(bytes, size); ++i) {
    context->colourTarget = &fill->colors[i];
    applyRun(context, bytes, size);
  }
  paintStale(context);
}

constexpr int32_t kGradientSpan = 1828800;  // two inches
constexpr int32_t kShapeSize = 228600;      // a quarter inch
// The three gradient styles must stay consecutive: this handler and getcmd_fedit test for a
// gradient with a range from kFillLinear to kFillShape.
constexpr uint16_t kFillLinear = 2, kFillRadial = 3, kFillShape = 4;

// A ramp sub-item: the ramp type and, for a named ramp, its name.
void readRamp(Payload &item, FillEdit &fill) {
  // A named ramp has its name in the rest of the item, cut at a whole character. For other ramps
  // the old name stays in the record unused, since the writer gives it just for FSRAMP_NAMED.
  if (!item.u(fill.ramp) || fill.ramp != FSRAMP_NAMED) return;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  item.rest(bytes, size);
  fill.rampnamelength = static_cast<uint32_t>(wholeCharacters(bytes, size, FS_NAMESIZE));
  std::memcpy(fill.rampname, bytes, fill.rampnamelength);
}

// For a gradient the defaults are filled in first and the keyed items then replace what they name,
// so a payload of just the style gives a usable gradient and no leftovers of the one before. The
// meaning of geometry[] depends on the style: one size for a shape, two numbers and an extent for
// a radial, four numbers for a linear one.
void getattr_FILL_STYLE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  FillEdit *fill = context->fillTarget;
  if (!fill || !p.u(fill->style)) return;
  paintStale(context);
  const uint16_t style = fill->style;
  if (style < kFillLinear || style > kFillShape) return;
  fill->ramp = FSRAMP_LINEAR;
  if (style == kFillShape) {
    fill->geometry[0] = kShapeSize;
  } else if (style == kFillRadial) {
    fill->geometry[0] = fill->geometry[1] = 0;
    fill->geometry[2] = kGradientSpan;
  } else {
    // The angle of a linear gradient stands directly after the style, outside the keyed items. It
    // must be read before the loop, which would take it for a key.
    p.s(fill->angle);
    fill->geometry[0] = fill->geometry[1] = 0;
    fill->geometry[2] = fill->geometry[3] = kGradientSpan;
  }
  uint16_t key = 0;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  // The block is taken before the key is examined, so an unknown key, or one that does not fit the
  // style, is passed over without losing the place.
  while (p.u(key) && p.block(bytes, size)) {
    Payload item(bytes, size);
    if (key == FSKEY_RAMP) {
      readRamp(item, *fill);
      continue;
    }
    // Geometry and extent items begin with a number that is read over; getcmd_fedit writes a 1
    // there. A ramp item has none, which is why it is dealt with before this line.
    if (!item.skip()) continue;
    if (key == FSKEY_GEOMETRY && style == kFillShape) item.u(fill->geometry[0]);
    if (key == FSKEY_GEOMETRY && style == kFillRadial) item.s(fill->geometry[0]) && item.s(fill->geometry[1]);
    if (key == FSKEY_EXTENT && style == kFillRadial) item.u(fill->geometry[2]);
    if (key == FSKEY_GEOMETRY && style == kFillLinear)
      item.s(fill->geometry[0]) && item.s(fill->geometry[1]) && item.s(fill->geometry[2]) && item.s(fill->geometry[3]);
  }
}

// Kind 1 is the solid pattern. Kind 2 gives a width in pixels, a number of rows and then the rows
// themselves, the form getcmd_fedit writes as 8 by 8. Other kinds leave the pattern alone.
void getattr_FILL_PATTERN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  FillEdit *fill = context->fillTarget;
  uint16_t kind = 0;
  if (!fill || !p.u(kind)) return;
  paintStale(context);
  if (kind == 1) {
    std::memset(fill->pattern, 0xFF, sizeof fill->pattern);
    return;
  }
  uint16_t width = 0, rows = 0;
  if (kind != 2 || !p.u(width) || !p.u(rows)) return;
  // A width of 0 has no row data; as many pattern bytes as there are rows are cleared, held to the
  // size of the pattern.
  if (width == 0) {
    std::memset(fill->pattern, 0, std::min<size_t>(rows, sizeof fill->pattern));
    return;
  }
  // Rounded up to whole bytes, so a width of 10 takes 2 bytes a row. Of each row the last byte is
  // kept. The row number wraps at the size of the pattern: with eight pattern bytes, row 9
  // replaces row 1. Rows that the payload does not hold leave their bytes as they were.
  const int32_t rowBytes = (width + 7) / 8;
  const uint8_t *bytes = nullptr;
  for (uint16_t row = 0; row < rows && p.take(rowBytes, bytes); ++row)
    fill->pattern[row % sizeof fill->pattern] = bytes[rowBytes - 1];
}

void getattr_FILL_TRAPPING(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  FillEdit *fill = context->fillTarget;
  if (!fill || !p.u(fill->trapping)) return;
  if (fill->trapping == FSTRAP_CHOKE || fill->trapping == FSTRAP_SPREAD) p.u(fill->trappingamount);
  paintStale(context);
}

// Stroke commands change nothing outside a stroke. Dash data and line-end
// shapes are the rest of the payload, cut to their fields.
void getattr_STROKE_STYLE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // A solid stroke leaves the dash data in the record; the style tells whether it counts, and
  // getcmd_sedit leaves it out for a solid stroke.
  Payload p(*cursor, *remaining);
  StrokeEdit *stroke = context->strokeTarget;
  if (!stroke || !p.u(stroke->style)) return;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  p.rest(bytes, size);
  if (stroke->style != FSSTROKE_SOLID) {
    stroke->dashlength = static_cast<uint32_t>(std::min(size, FS_DASHSIZE - 1));
    std::memcpy(stroke->dash, bytes, stroke->dashlength);
  }
  paintStale(context);
}

// The first number is read over and the second is the weight, matching the 1 that getcmd_sedit
// writes before it. The offset below has the same form with a signed value.
void getattr_STROKE_WEIGHT(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  StrokeEdit *stroke = context->strokeTarget;
  if (!stroke || !p.skip() || !p.u(stroke->weight)) return;
  paintStale(context);
}

void getattr_STROKE_OFFSET(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  StrokeEdit *stroke = context->strokeTarget;
  if (!stroke || !p.skip() || !p.s(stroke->offset)) return;
  paintStale(context);
}

// A miter limit follows just for the miter join and is raised to FS_MITERFLOOR if it is below.
// getcmd_sedit applies the same floor when writing, so a record filled some other way also comes
// out within the range.
void getattr_STROKE_JOIN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  StrokeEdit *stroke = context->strokeTarget;
  if (!stroke || !p.u(stroke->join)) return;
  if (stroke->join == FSJOIN_MITER && p.s(stroke->miterlimit))
    stroke->miterlimit = std::max(stroke->miterlimit, FS_MITERFLOOR);
  paintStale(context);
}

// Shared by both ends of a stroke. The rest of the payload is a shape name for the named kind. For
// another kind the old name stays behind, so the name may be used just when the kind is
// FSEND_NAMED.
void lineEnd(PositionStruct *context, Payload &p, uint16_t &kind, uint32_t &length, uint8_t (&shape)[FS_NAMESIZE]) {
  if (!context->strokeTarget || !p.u(kind)) return;
  if (kind == FSEND_NAMED) {
    const uint8_t *bytes = nullptr;
    int32_t size = 0;
    p.rest(bytes, size);
    length = static_cast<uint32_t>(wholeCharacters(bytes, size, FS_NAMESIZE));
    std::memcpy(shape, bytes, length);
  }
  paintStale(context);
}

// The stroke is tested here although lineEnd tests it as well, because the references to its
// fields are formed before that call.
void getattr_STROKE_LINESTART(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (StrokeEdit *s = context->strokeTarget)
    lineEnd(context, p, s->linestart, s->linestartnamelength, s->linestartname);
}

void getattr_STROKE_LINEEND(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (StrokeEdit *s = context->strokeTarget) lineEnd(context, p, s->lineend, s->lineendnamelength, s->lineendname);
}

void getattr_STROKE_CAPEND(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  StrokeEdit *stroke = context->strokeTarget;
  if (!stroke || !p.u(stroke->cap)) return;
  paintStale(context);
}

// A colour is either named or defined. Each handler that decides it clears both flags and sets its
// own, keeping the other flag bits as they are.
constexpr uint8_t kColourFlagBits = FSCOLOR_NAMED | FSCOLOR_DEFINED;

// The first number packs two switches: bit 0 is overprint and bit 1 is spot, so 3 means both.
// After it come the process values, the definition tint, the model and then the model's own
// numbers. Values that are missing at the end keep what the record has, the model included.
void getattr_COLOR_STYLE(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  ColorEdit *colour = context->colourTarget;
  uint16_t bits = 0;
  if (!colour || !p.u(bits)) return;
  colour->flags = static_cast<uint8_t>((colour->flags & ~kColourFlagBits) | FSCOLOR_DEFINED);
  colour->overprint = bits & 1;
  colour->spot = (bits >> 1) & 1;
  for (uint16_t &value : colour->process) p.u(value);
  p.u(colour->definitiontint);
  p.u(colour->model);
  int32_t *values = colour->values.components;
  switch (colour->model) {
    // Black and white have their component filled in here because the payload has no numbers for
    // them, and getcmd_cedit writes none.
    case FSMODEL_BLACK: values[0] = 10000; break;
    case FSMODEL_WHITE: values[0] = 0; break;
    case FSMODEL_GRAY: p.u(values[0]); break;
    case FSMODEL_RGB: p.u(values[0]) && p.u(values[1]) && p.u(values[2]); break;
    case FSMODEL_CMYK: p.u(values[0]) && p.u(values[1]) && p.u(values[2]) && p.u(values[3]); break;
    case FSMODEL_HLS:
    // The first number of these two models is signed and the others are not; getcmd_cedit writes
    // them the same way.
    case FSMODEL_HSV: p.s(values[0]) && p.u(values[1]) && p.u(values[2]); break;
    case FSMODEL_LIBRARY: {
      const uint8_t *bytes = nullptr;
      int32_t size = 0;
      if (p.block(bytes, size)) copyNative(colour->values.library.id, FS_LIBRARYID, bytes, size);
      if (p.block(bytes, size)) copyNative(colour->values.library.name, FS_LIBRARYNAME, bytes, size);
      break;
    }
    default: break;
  }
  paintStale(context);
}

void getattr_COLOR_TINT(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  if (context->colourTarget && p.u(context->colourTarget->tint)) paintStale(context);
}

// The amount is cleared before the solid kind reads its own, so an amount from an earlier blend
// does not stay with a kind that has none.
void getattr_COLOR_BLEND(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  ColorEdit *colour = context->colourTarget;
  if (!colour || !p.u(colour->blend)) return;
  colour->blendamount = 0;
  if (colour->blend == FSBLEND_SOLID) p.u(colour->blendamount);
  paintStale(context);
}

// Screens beyond the record's four are read and dropped.
void getattr_SCREEN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  // The loop runs to the announced count and takes each block, but hands on just those that have a
  // place in the record. A screen is parsed by VLM_ParsePlateEdit and not through the command
  // arrays.
  Payload p(*cursor, *remaining);
  FillStrokeEdit *paint = context->paintTarget;
  uint16_t count = 0;
  if (!paint || !p.u(count)) return;
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  for (uint16_t i = 0; i < count && p.block(bytes, size); ++i)
    if (i < FS_SCREENS) VLM_ParsePlateEdit(nullptr, &paint->screens[i], bytes, static_cast<uint32_t>(size));
  paintStale(context);
}

// The name block of a style reference, cut to a tag name.
bool referenceName(Payload &p, VStr64 &name) {
  // A name that is too long is cut to TEXT_TAGNAMEMAX here, whereas getattr_STYLETAG ignores the
  // whole command in that case.
  const uint8_t *bytes = nullptr;
  int32_t size = 0;
  if (!p.block(bytes, size)) return false;
  copyName(name, bytes, size, TEXT_TAGNAMEMAX);
  return true;
}

// Replays a referenced tag's paint with the targets as they are; a tag
// already being replayed is passed over.
void replayReference(PositionStruct *context, const VStr64 &name) {
  if (StyleTag *tag = findTag(context, name, nullptr, nullptr)) replayTag(context, tag, false);
}

// The name is recorded before the tag is looked for, so the paint keeps the reference even when no
// such tag exists at the moment. Commands that follow in the same run are applied after the tag's
// and so override it.
void getattr_STYLETAG_OBJECT(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  FillStrokeEdit *paint = context->paintTarget;
  VStr64 name{};
  if (!paint || !referenceName(p, name)) return;
  if (!VStrsEqual(asVStr(name), asVStr(paint->objectstyle))) paint->objectstyle = name;
  paint->contentflags |= FSEDIT_OBJECTSTYLE;
  replayReference(context, name);
}

// The colour stays named after its tag's definition has been replayed.
void getattr_STYLETAG_COLOR(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  ColorEdit *colour = context->colourTarget;
  VStr64 name{};
  if (!colour || !referenceName(p, name)) return;
  colour->name = name;
  colour->flags = static_cast<uint8_t>((colour->flags & ~kColourFlagBits) | FSCOLOR_NAMED);
  // The tag's definition usually holds a colour style command, and that handler clears the named
  // flag and sets the defined one. Keeping the flags over the replay leaves the colour marked as
  // named while its values come from the tag.
  const uint8_t flags = colour->flags;
  replayReference(context, name);
  colour->flags = flags;
}

// Serves both pattern codes. The record has no place for a pattern's name, so the reference takes
// effect just through the commands of the tag, applied to the current targets.
void getattr_STYLETAG_PATTERN(PositionStruct *context, const uint8_t **cursor, int32_t *remaining) {
  Payload p(*cursor, *remaining);
  VStr64 name{};
  if (referenceName(p, name)) replayReference(context, name);
}

// ----------------------------------------------------------- the writers

// A new command string from what the body writes; NULL when it cannot be
// made whole.
template <typename Body>
uint8_t *newString(uint32_t *length, Body body) {
  // The length is set to 0 first, so it is right on each way out without a string. The builder is
  // closed exactly once, by the abort or by the end call, and must not be used after that.
  if (length) *length = 0;
  Writer w(TV_BeginCommandString());
  body(w);
  if (!w.ok()) {
    TV_AbortCommandString(w.builder());
    return nullptr;
  }
  uint32_t made = 0;
  uint8_t *string = TV_EndCommandString(w.builder(), &made);
  if (string && length) *length = made;
  return string;
}

// A new command string holding the one command the body writes.
template <typename Body>
uint8_t *oneCommand(uint32_t *length, uint32_t code, uint32_t flags, Body body) {
  return newString(length, [&](Writer &w) { w.command(code, flags, [&] { body(w); }); });
}

// The paint inside a character style's command: as text commands, for
// the display library, or left out.
enum class Paint { Commands, Display, None };

// strokeOnly matters just for the display form. As text commands the paint is written whole, so
// that it can be read back complete, and Paint::None writes nothing.
void writePaint(Writer &w, const FillStrokeEdit &paint, Paint mode, bool strokeOnly = false) {
  if (mode == Paint::Commands) w.check(getcmd_fsedit(w.builder(), &paint));
  if (mode == Paint::Display)
    w.check(strokeOnly ? BuildStrokeAttr(w.builder(), &paint, FSBUILD_USUAL)
                       : BuildFillStrokeAttr(w.builder(), &paint, FSBUILD_USUAL));
}

// The writers of the look of the characters: each writes one whole
// command; a character style writes its values when it is on, else the
// single value 0.
using LookWriter = void (*)(Writer &w, const TextAttributes &r, Paint mode);

// The 0 for a style that is off has to be written: styleSwitch takes it as the order to turn the
// style off, while an empty payload would leave the style as it is.
template <typename Body>
void writeStyle(Writer &w, uint32_t code, bool on, Body body) {
  w.command(code, TEXTFLAG_STYLE, [&] {
    if (on)
      body();
    else
      w.u(0);
  });
}

// Written without a closing zero; copyFont takes the end of the payload as the end of the name.
// The bound keeps the search for the zero inside the field.
void writeFont(Writer &w, const char *font) { w.data(font, static_cast<uint32_t>(strnlen(font, TEXT_NAMESIZE - 1))); }

void writeTypeFont(Writer &w, const TextAttributes &r, Paint) {
  w.command(TEXT_TYPEFONT, 0, [&] { writeFont(w, r.fontName); });
}

void writeTypeSize(Writer &w, const TextAttributes &r, Paint) {
  w.command(TEXT_TYPESIZE, 0, [&] { w.u(static_cast<uint32_t>(r.typeSize)); });
}

void writeTypeWidth(Writer &w, const TextAttributes &r, Paint) {
  w.command(TEXT_TYPEWIDTH, 0, [&] { w.u(r.typeWidth); });
}

// An equal slant is left out because getattr_TEXT_ROTATE copies the angle to the slant when no
// second number follows.
void writeRotate(Writer &w, const TextAttributes &r, Paint) {
  w.command(TEXT_ROTATE, 0, [&] {
    w.s(r.typeAngle);
    if (r.slantAngle != r.typeAngle) w.s(r.slantAngle);
  });
}

void writeBold(Writer &w, const TextAttributes &r, Paint) {
  writeStyle(w, TEXT_BOLD, r.styleBits & TEXTSTYLE_BOLD, [&] { w.u(1); });
}

void writeItalic(Writer &w, const TextAttributes &r, Paint) {
  writeStyle(w, TEXT_ITALIC, r.styleBits & TEXTSTYLE_ITALIC, [&] { w.u(r.italicKind).s(r.italicAngle); });
}

void writeOutline(Writer &w, const TextAttributes &r, Paint mode) {
  writeStyle(w, TEXT_OUTLINE, r.styleBits & TEXTSTYLE_OUTLINE, [&] {
    w.u(r.outlineKind);
    writePaint(w, r.outlinePaint, mode);
  });
}

// The numbers have no keys, so their order must be the one getattr_TEXT_SHADOW reads, and the
// paint must come last because the handler takes the rest of the payload for it. The same holds
// for the other styles with paint.
void writeShadow(Writer &w, const TextAttributes &r, Paint mode) {
  writeStyle(w, TEXT_SHADOW, r.styleBits & TEXTSTYLE_SHADOW, [&] {
    w.u(r.shadowKind).s(r.shadowOffsetX).s(r.shadowOffsetY).s(r.shadowRotation).s(r.shadowSkew);
    writePaint(w, r.shadowPaint, mode);
  });
}

void writeReverse(Writer &w, const TextAttributes &r, Paint mode) {
  writeStyle(w, TEXT_REVERSE, r.styleBits & TEXTSTYLE_REVERSE, [&] {
    w.u(r.reverseKind);
    for (int16_t extent : r.reverseExtents) w.s(extent);
    writePaint(w, r.reversePaint, mode);
  });
}

// For the display library the underline takes the strokes of its paint
// alone.
void writeUnderline(Writer &w, const TextAttributes &r, Paint mode) {
  writeStyle(w, TEXT_UNDERLINE, r.styleBits & TEXTSTYLE_UNDERLINE, [&] {
    w.u(r.underlineKind).u(r.underlineExtent).s(r.underlinePosition);
    writePaint(w, r.underlinePaint, mode, true);
  });
}

// Both script styles share one command, so the single 0 is written just when neither is on. If a
// record should have both bits set, superscript is the one written.
void writeScript(Writer &w, const TextAttributes &r, Paint) {
  w.command(TEXT_SCRIPT, TEXTFLAG_STYLE, [&] {
    if (r.styleBits & TEXTSTYLE_SUPERSCRIPT)
      w.u(r.superscriptKind).s(r.superscriptOffset).u(r.superscriptWidth).u(r.superscriptSize);
    else if (r.styleBits & TEXTSTYLE_SUBSCRIPT)
      w.u(r.subscriptKind).s(r.subscriptOffset).u(r.subscriptWidth).u(r.subscriptSize);
    else
      w.u(0);
  });
}

void writeSmallCaps(Writer &w, const TextAttributes &r, Paint) {
  writeStyle(w, TEXT_SMALLCAPS, r.styleBits & TEXTSTYLE_SMALLCAPS,
             [&] { w.u(r.smallCapsKind).u(r.smallCapsScales[0]).u(r.smallCapsScales[1]).u(r.smallCapsLetters); });
}

void writeCase(Writer &w, const TextAttributes &r, Paint) {
  writeStyle(w, TEXT_CASE, r.styleBits & TEXTSTYLE_CASE, [&] { w.u(r.caseMode); });
}

// Makes a table function out of a writer. lookString uses the same writers, so a change to one of
// them shows in both the single commands and the whole look.
template <LookWriter Write>
uint8_t *lookCommand(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return newString(length, [&](Writer &w) { Write(w, *record, Paint::Commands); });
}

// The look in the order the display library takes it; the paint of the
// characters goes after the angles.
const LookWriter kLookBefore[] = {writeTypeFont, writeTypeSize, writeTypeWidth, writeRotate};
const LookWriter kLookAfter[] = {writeBold,      writeItalic,    writeOutline, writeShadow, writeReverse,
                                 writeUnderline, writeSmallCaps, writeScript,  writeCase};

// The paint of the characters themselves goes in for the display form alone. With Paint::None the
// styles keep their kinds and numbers but lose their paint, which leaves a string of what bears on
// the shape of the text.
uint8_t *lookString(const TextAttributes *record, uint32_t *length, Paint mode) {
  if (length) *length = 0;
  if (!record) return nullptr;
  return newString(length, [&](Writer &w) {
    for (LookWriter write : kLookBefore) write(w, *record, mode);
    if (mode == Paint::Display) w.check(BuildFillStrokeAttr(w.builder(), &record->textPaint, FSBUILD_USUAL));
    for (LookWriter write : kLookAfter) write(w, *record, mode);
  });
}

// The block is written also for an empty name. On reading, that is what ends a tag and goes back
// to the attributes before it.
uint8_t *getcmd_STYLETAG_PARAGRAPH(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, STYLETAG_PARAGRAPH, 0, [&](Writer &w) { w.block([&] { w.name(record->paragraphTag); }); });
}

uint8_t *getcmd_STYLETAG_CHARACTER(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, STYLETAG_CHARACTER, 0, [&](Writer &w) { w.block([&] { w.name(record->characterTag); }); });
}

uint8_t *getcmd_TEXT_TRACKSTRETCH(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_TRACKSTRETCH, 0, [&](Writer &w) {
    // The format value that getattr_TEXT_TRACKSTRETCH asks for; with another number there the
    // reader ignores the command.
    w.s(1);
    for (uint16_t value : record->trackStretch) w.u(value);
  });
}

uint8_t *getcmd_TEXT_TRACKRANGE(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_TRACKRANGE, 0, [&](Writer &w) {
    for (int16_t value : record->trackRange.spacing) w.s(value);
    for (uint16_t value : record->trackRange.scale) w.u(value);
  });
}

uint8_t *getcmd_TEXT_LEADING(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_LEADING, 0, [&](Writer &w) {
    w.u(record->leadingMode);
    if (record->leadingMode == 1) w.s(record->leading);
    if (record->leadingMode >= 2 && record->leadingMode <= 4) w.u(static_cast<uint32_t>(record->leading));
  });
}

uint8_t *getcmd_TEXT_BASELINELEAD(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_BASELINELEAD, 0,
                    [&](Writer &w) { w.u(record->baselineLeadMode).u(record->baselineLead); });
}

// Follows paragraphSpace mode by mode: no number for 0 and 4, which are read back as 0, a signed
// one for 2 and an unsigned one otherwise.
template <uint32_t Code, uint8_t FormatAttributes::*Mode, int32_t FormatAttributes::*Value>
uint8_t *spaceCommand(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, Code, 0, [&](Writer &w) {
    const uint8_t mode = record->*Mode;
    w.u(mode);
    if (mode == 2)
      w.s(record->*Value);
    else if (mode != 0 && mode != 4)
      w.u(static_cast<uint32_t>(record->*Value));
  });
}

// Line counts go out just for mode 2, and the second just when it differs, since the reader copies
// the first. In other modes the reader keeps the counts it has.
uint8_t *getcmd_TEXT_WIDOWORPHAN(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_WIDOWORPHAN, 0, [&](Writer &w) {
    w.u(record->widowOrphanMode);
    if (record->widowOrphanMode != 2) return;
    w.u(record->widowOrphanLines[0]);
    if (record->widowOrphanLines[1] != record->widowOrphanLines[0]) w.u(record->widowOrphanLines[1]);
  });
}

// The nested block of a drop cap, bullet or number.
void writeOrnament(Writer &w, const char *font, uint8_t outdent, const FillStrokeEdit &paint) {
  // An empty font is left out because applyOrnament starts from an empty one. Paint is written
  // when the filled switch was once given. getcmd_fsedit writes that switch itself, so reading the
  // block back sets the flag again and the paint survives another round.
  w.block([&] {
    if (font[0]) w.command(TEXT_TYPEFONT, 0, [&] { writeFont(w, font); });
    w.command(TEXT_INDENTMARK, TEXTFLAG_STRUCTURAL, [&] { w.u(outdent); });
    if (paint.contentflags & FSEDIT_FILLED) w.check(getcmd_fsedit(w.builder(), &paint));
  });
}

uint8_t *getcmd_TEXT_DROPCAP(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_DROPCAP, 0, [&](Writer &w) {
    w.u(record->dropCapChars);
    if (!record->dropCapChars) return;
    w.u(record->dropCapLines);
    writeOrnament(w, record->dropCapFont, record->dropCapOutdent, record->dropCapPaint);
  });
}

// The character block is always present because the handler needs it; left empty, it means no
// bullet. Nothing follows it then, and the handler clears the ornament's font.
uint8_t *getcmd_TEXT_BULLET(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_BULLET, 0, [&](Writer &w) {
    w.block([&] {
      if (record->bulletChar) w.u(record->bulletChar);
    });
    if (record->bulletChar) writeOrnament(w, record->bulletFont, record->bulletOutdent, record->bulletPaint);
  });
}

// Here 0 is written inside the block instead of an empty block, since the handler takes an empty
// one to mean that the numbering stays.
uint8_t *getcmd_TEXT_NUMBERED(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_NUMBERED, 0, [&](Writer &w) {
    w.block([&] { w.u(record->numbering); });
    if (record->numbering) writeOrnament(w, record->numberFont, record->numberOutdent, record->numberPaint);
  });
}

// The two further numbers go out just for the value 1. For others they are left out, and the
// handler sets them to 0. Ligatures and hyphenation follow the same rule.
uint8_t *getcmd_TEXT_AKERN(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_AKERN, 0, [&](Writer &w) {
    w.u(record->kernAuto);
    if (record->kernAuto == 1) w.u(record->kernAbove).u(record->kernAboveSize);
  });
}

uint8_t *getcmd_TEXT_ALIGATURE(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_ALIGATURE, 0, [&](Writer &w) {
    w.u(record->ligatures);
    if (record->ligatures == 1) w.u(record->ligatureSet).s(record->ligatureTrackMin).s(record->ligatureTrackMax);
  });
}

uint8_t *getcmd_TEXT_AHYPHEN(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_AHYPHEN, 0, [&](Writer &w) {
    w.u(record->autoHyphenate);
    if (record->autoHyphenate == 1) w.u(record->hyphenZone).u(record->hyphenCount);
  });
}

// Both blocks are written even when empty, so the reader can tell the name from the data by
// position. The data length is held to the field in case the record says more.
uint8_t *getcmd_TEXT_AHYPHENLANGUAGE(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_AHYPHENLANGUAGE, 0, [&](Writer &w) {
    w.block([&] { w.name(record->hyphenLanguage); });
    w.block([&] { w.data(record->hyphenData, std::min<uint32_t>(record->hyphenDataLength, TEXT_HYPHENDATA)); });
  });
}

// Example: a character stop aligned on '-' with '.' as leader has the block 45, 1, and a nested
// block with 46. A point or comma stop has no alignment character in it, as readTabStop fills that
// in from the kind, and a stop without leader has no key 1.
uint8_t *getcmd_TEXT_TABRULER(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_TABRULER, 0, [&](Writer &w) {
    const uint16_t count = std::min<uint16_t>(record->tabCount, TEXT_TABSTOPS);
    w.u(count);
    for (const TabStop &stop : std::span(record->tabStops, count)) {
      w.u(static_cast<uint16_t>(stop.kind)).u(static_cast<uint32_t>(stop.position));
      w.block([&] {
        if (stop.kind == TABKIND_CHARACTER) w.u(stop.alignChar);
        if (stop.leaderChar) w.u(1).block([&] { w.u(stop.leaderChar); });
      });
    }
  });
}

uint8_t *getcmd_TEXT_LANGUAGE(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, TEXT_LANGUAGE, 0, [&](Writer &w) { w.name(record->language); });
}

// A mode of 0 stands alone, and the reader then leaves the other fields as they are. One inset is
// enough for widths 1 and 2 because applyRule copies it to the other side. Paint goes out for
// style 2; for the others standardRule builds it again on reading.
void writeRule(Writer &w, uint8_t mode, int32_t offset, uint8_t width, const int32_t (&insets)[2], uint8_t style,
               const FillStrokeEdit &paint) {
  w.u(mode);
  if (mode == 0) return;
  if (mode != 1) w.s(offset);
  w.u(width);
  if (width == 1 || width == 2) w.s(insets[0]);
  if (width == 3 || width == 4) w.s(insets[0]).s(insets[1]);
  w.u(style);
  if (style == 2) w.check(getcmd_fsedit(w.builder(), &paint));
}

uint8_t *getcmd_TEXT_RULEABOVE(const TextAttributes *r, uint32_t *length) {
  if (!r) return nullptr;
  return oneCommand(length, TEXT_RULEABOVE, 0, [&](Writer &w) {
    writeRule(w, r->ruleAboveMode, r->ruleAboveOffset, r->ruleAboveWidthMode, r->ruleAboveInsets, r->ruleAboveStyle,
              r->ruleAbovePaint);
  });
}

uint8_t *getcmd_TEXT_RULEBELOW(const TextAttributes *r, uint32_t *length) {
  if (!r) return nullptr;
  return oneCommand(length, TEXT_RULEBELOW, 0, [&](Writer &w) {
    writeRule(w, r->ruleBelowMode, r->ruleBelowOffset, r->ruleBelowWidthMode, r->ruleBelowInsets, r->ruleBelowStyle,
              r->ruleBelowPaint);
  });
}

// The counterpart of fieldHandler. The choice of signed or unsigned for a code in the table below
// must match the one its handler was made with, or values read back differ from those written.
template <uint32_t Code, auto Member, Num N>
uint8_t *fieldCommand(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, Code, 0, [&](Writer &w) {
    if constexpr (N == Num::U)
      w.u(static_cast<uint32_t>(record->*Member));
    else
      w.s(static_cast<int32_t>(record->*Member));
  });
}

// The paint of the characters, one command of it at a time.
uint8_t *getcmd_FILLED(const TextAttributes *record, uint32_t *length) {
  // Just a stored 1 counts as filled; another value goes out as 0. getcmd_fsedit treats both
  // switches in the same way.
  if (!record) return nullptr;
  return oneCommand(length, FSD_FILLED, 0, [&](Writer &w) { w.u(record->textPaint.filled == 1); });
}

uint8_t *getcmd_STROKED(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, FSD_STROKED, 0, [&](Writer &w) { w.u(record->textPaint.stroked == 1); });
}

uint8_t *getcmd_FILL(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, FSD_FILL, 0,
                    [&](Writer &w) { w.check(getcmd_fedit(w.builder(), &record->textPaint.fill)); });
}

// The count written is the one held to the array, so it matches the number of blocks that follow.
// The block around each stroke lets the reader give each one its own targets.
void writeStrokes(Writer &w, const FillStrokeEdit &paint) {
  const uint16_t count = std::min<uint16_t>(paint.strokecount, FS_STROKES);
  w.u(count);
  for (const StrokeEdit &stroke : std::span(paint.strokes, count))
    w.block([&] { w.check(getcmd_sedit(w.builder(), &stroke)); });
}

uint8_t *getcmd_STROKE(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, FSD_STROKE, 0, [&](Writer &w) { writeStrokes(w, record->textPaint); });
}

// A paint has a fixed number of screens and no count of its own, so the full number goes out, with
// unset ones as blocks of empty commands.
void writeScreens(Writer &w, const FillStrokeEdit &paint) {
  w.u(FS_SCREENS);
  for (const ScreenEdit &screen : paint.screens) w.block([&] { w.check(getcmd_pedit(w.builder(), &screen)); });
}

uint8_t *getcmd_SCREEN(const TextAttributes *record, uint32_t *length) {
  if (!record) return nullptr;
  return oneCommand(length, FSD_SCREEN, 0, [&](Writer &w) { writeScreens(w, record->textPaint); });
}

using TA = TextAttributes;

// ------------------------------------------------------------ the tables

struct Entry {
  // The code is used as an index into the arrays without a test, so it must be below TEXT_CODES.
  uint16_t code;
  TextCommandFunc handler;
};

struct CommandEntry {
  uint16_t code;
  GetCommandFunc handler;
};

// clang-format off
// The place-bound items, whose work is done in composition, positions and
// drawing, change no attribute.
const Entry getattr_func[] = {
    {STYLETAG_PARAGRAPH, getattr_STYLETAG_PARAGRAPH}, {STYLETAG_CHARACTER, getattr_STYLETAG_CHARACTER},
    {STYLETAG_OBJECT, getattr_STYLETAG_OBJECT}, {STYLETAG_COLOR, getattr_STYLETAG_COLOR},
    {STYLETAG_FPATTERN, getattr_STYLETAG_PATTERN}, {STYLETAG_LPATTERN, getattr_STYLETAG_PATTERN},
    {TEXT_TAB, getattr_ignore}, {TEXT_RINDENTTAB, getattr_ignore}, {TEXT_NEWPARA, getattr_ignore},
    {TEXT_NEWLINE, getattr_ignore}, {TEXT_EOC, getattr_ignore}, {TEXT_EOP, getattr_ignore},
    {TEXT_NUMBER, getattr_ignore}, {TEXT_REVISION, getattr_ignore}, {TEXT_DATE, getattr_ignore},
    {TEXT_TIME, getattr_ignore}, {TEXT_NAME, getattr_ignore},
    {TEXT_TYPEFONT, getattr_TEXT_TYPEFONT}, {TEXT_TYPEWIDTH, getattr_TEXT_TYPEWIDTH},
    {TEXT_TYPESIZE, getattr_TEXT_TYPESIZE}, {TEXT_ROTATE, getattr_TEXT_ROTATE}, {TEXT_BOLD, getattr_TEXT_BOLD},
    {TEXT_ITALIC, getattr_TEXT_ITALIC}, {TEXT_OUTLINE, getattr_TEXT_OUTLINE}, {TEXT_SHADOW, getattr_TEXT_SHADOW},
    {TEXT_REVERSE, getattr_TEXT_REVERSE}, {TEXT_UNDERLINE, getattr_TEXT_UNDERLINE},
    {TEXT_SCRIPT, getattr_TEXT_SCRIPT}, {TEXT_SMALLCAPS, getattr_TEXT_SMALLCAPS}, {TEXT_CASE, getattr_TEXT_CASE},
    {TEXT_TRACKSTRETCH, getattr_TEXT_TRACKSTRETCH}, {TEXT_TRACKING, getattr_TEXT_TRACKING},
    {TEXT_TRACKTABLE, getattr_TEXT_TRACKTABLE}, {TEXT_TRACKRANGE, getattr_TEXT_TRACKRANGE},
    {TEXT_ALIGNMENT, getattr_TEXT_ALIGNMENT}, {TEXT_LASTLINEFLUSH, getattr_TEXT_LASTLINEFLUSH},
    {TEXT_MINLINELENGTH, getattr_TEXT_MINLINELENGTH}, {TEXT_LEADING, getattr_TEXT_LEADING},
    {TEXT_MAINTAINLEAD, getattr_TEXT_MAINTAINLEAD}, {TEXT_BASELINE, getattr_TEXT_BASELINE},
    {TEXT_BASELINELEAD, getattr_TEXT_BASELINELEAD}, {TEXT_PARALEADBEFORE, getattr_TEXT_PARALEADBEFORE},
    {TEXT_WIDOWORPHAN, getattr_TEXT_WIDOWORPHAN}, {TEXT_LEFTINDENT, getattr_TEXT_LEFTINDENT},
    {TEXT_FIRSTLINE, getattr_TEXT_FIRSTLINE}, {TEXT_INDENTMARK, getattr_ignore},
    {TEXT_DROPCAP, getattr_TEXT_DROPCAP}, {TEXT_BULLET, getattr_TEXT_BULLET},
    {TEXT_KERN, getattr_ignore}, {TEXT_KERN2, getattr_ignore}, {TEXT_AKERN, getattr_TEXT_AKERN},
    {TEXT_OPTICALALIGN, getattr_TEXT_OPTICALALIGN}, {TEXT_HANGINGPUNC, getattr_TEXT_HANGINGPUNC},
    {TEXT_ALIGATURE, getattr_TEXT_ALIGATURE}, {TEXT_HYPHEN, getattr_ignore}, {TEXT_HYPHEN2, getattr_ignore},
    {TEXT_AHYPHEN, getattr_TEXT_AHYPHEN}, {TEXT_AHYPHENLANGUAGE, getattr_TEXT_AHYPHENLANGUAGE},
    {TEXT_SOFTBREAK, getattr_ignore}, {TEXT_NONBREAKING, getattr_ignore}, {TEXT_INDEXMARK, getattr_ignore},
    {TEXT_MARK, getattr_ignore}, {TEXT_RANGE, getattr_ignore}, {TEXT_FOOTNOTE, getattr_ignore},
    {TEXT_TABRULER, getattr_TEXT_TABRULER}, {TEXT_NUMBERED, getattr_TEXT_NUMBERED},
    {TEXT_DIRECTION, getattr_TEXT_DIRECTION}, {TEXT_LANGUAGE, getattr_TEXT_LANGUAGE},
    {TEXT_BREAKING, getattr_ignore}, {TEXT_DEFAULTTABSTOP, getattr_TEXT_DEFAULTTABSTOP},
    {TEXT_RIGHTINDENT, getattr_TEXT_RIGHTINDENT}, {TEXT_PARALEADAFTER, getattr_TEXT_PARALEADAFTER},
    {TEXT_INLINEOBJECT, getattr_ignore}, {TEXT_FIGUREMARK, getattr_ignore}, {TEXT_BOOKMARK, getattr_ignore},
    {TEXT_RULEABOVE, getattr_TEXT_RULEABOVE}, {TEXT_RULEBELOW, getattr_TEXT_RULEBELOW},
    {FSD_FILL, getattr_FILL}, {FSD_STROKE, getattr_STROKE}, {FSD_COLOR, getattr_COLOR},
    {FSD_FILL_STYLE, getattr_FILL_STYLE}, {FSD_FILL_PATTERN, getattr_FILL_PATTERN},
    {FSD_STROKE_STYLE, getattr_STROKE_STYLE}, {FSD_STROKE_WEIGHT, getattr_STROKE_WEIGHT},
    {FSD_STROKE_JOIN, getattr_STROKE_JOIN}, {FSD_STROKE_LINESTART, getattr_STROKE_LINESTART},
    {FSD_STROKE_LINEEND, getattr_STROKE_LINEEND}, {FSD_STROKE_CAPEND, getattr_STROKE_CAPEND},
    {FSD_COLOR_STYLE, getattr_COLOR_STYLE}, {FSD_COLOR_TINT, getattr_COLOR_TINT},
    {FSD_STROKE_OFFSET, getattr_STROKE_OFFSET}, {FSD_SCREEN, getattr_SCREEN},
    {FSD_FILL_TRAPPING, getattr_FILL_TRAPPING}, {FSD_COLOR_BLEND, getattr_COLOR_BLEND},
    {FSD_FILLED, getattr_FILLED}, {FSD_STROKED, getattr_STROKED},
};

// Attribute and paint codes position with their getattr handlers. The
// place-bound codes hold the do-nothing handler until composition gives
// them their own.
const uint16_t kPositionOwn[] = {
    STYLETAG_PARAGRAPH, STYLETAG_CHARACTER, TEXT_TAB, TEXT_RINDENTTAB, TEXT_NUMBER, TEXT_REVISION, TEXT_DATE,
    TEXT_TIME, TEXT_NAME, TEXT_KERN, TEXT_KERN2, TEXT_HYPHEN, TEXT_HYPHEN2, TEXT_SOFTBREAK, TEXT_NONBREAKING,
    TEXT_FOOTNOTE, TEXT_BREAKING, TEXT_INLINEOBJECT,
};
// Codes listed here or in kPositionOwn do not take over their getattr handler for positions and
// keep position_ignore, unless position_func gives them a handler.
const uint16_t kPositionNone[] = {TEXT_FIGUREMARK, TEXT_BOOKMARK};

// A code without an entry keeps getcmd_ignore, which answers NULL and a length of 0. A new
// attribute needs a row here as well as in getattr_func to be both read and written.
const CommandEntry getcmd_func[] = {
    {STYLETAG_PARAGRAPH, getcmd_STYLETAG_PARAGRAPH}, {STYLETAG_CHARACTER, getcmd_STYLETAG_CHARACTER},
    {TEXT_TYPEFONT, lookCommand<writeTypeFont>},
    {TEXT_TYPEWIDTH, lookCommand<writeTypeWidth>},
    {TEXT_TYPESIZE, lookCommand<writeTypeSize>},
    {TEXT_ROTATE, lookCommand<writeRotate>}, {TEXT_BOLD, lookCommand<writeBold>},
    {TEXT_ITALIC, lookCommand<writeItalic>},
    {TEXT_OUTLINE, lookCommand<writeOutline>}, {TEXT_SHADOW, lookCommand<writeShadow>},
    {TEXT_REVERSE, lookCommand<writeReverse>},
    {TEXT_UNDERLINE, lookCommand<writeUnderline>}, {TEXT_SCRIPT, lookCommand<writeScript>},
    {TEXT_SMALLCAPS, lookCommand<writeSmallCaps>}, {TEXT_CASE, lookCommand<writeCase>},
    {TEXT_TRACKSTRETCH, getcmd_TEXT_TRACKSTRETCH},
    {TEXT_TRACKING, fieldCommand<TEXT_TRACKING, &TA::tracking, Num::S>},
    {TEXT_TRACKTABLE, fieldCommand<TEXT_TRACKTABLE, &TA::trackTable, Num::U>},
    {TEXT_TRACKRANGE, getcmd_TEXT_TRACKRANGE},
    {TEXT_ALIGNMENT, fieldCommand<TEXT_ALIGNMENT, &TA::alignment, Num::U>},
    {TEXT_LASTLINEFLUSH, fieldCommand<TEXT_LASTLINEFLUSH, &TA::lastLineFlush, Num::U>},
    {TEXT_MINLINELENGTH, fieldCommand<TEXT_MINLINELENGTH, &TA::minLineLength, Num::U>},
    {TEXT_LEADING, getcmd_TEXT_LEADING},
    {TEXT_MAINTAINLEAD, fieldCommand<TEXT_MAINTAINLEAD, &TA::maintainLeading, Num::U>},
    {TEXT_BASELINE, fieldCommand<TEXT_BASELINE, &TA::baselineShift, Num::S>},
    {TEXT_BASELINELEAD, getcmd_TEXT_BASELINELEAD},
    {TEXT_PARALEADBEFORE, spaceCommand<TEXT_PARALEADBEFORE, &FA::spaceBeforeMode, &FA::spaceBefore>},
    {TEXT_WIDOWORPHAN, getcmd_TEXT_WIDOWORPHAN},
    {TEXT_LEFTINDENT, fieldCommand<TEXT_LEFTINDENT, &TA::leftIndent, Num::U>},
    {TEXT_FIRSTLINE, fieldCommand<TEXT_FIRSTLINE, &TA::firstLineIndent, Num::S>},
    {TEXT_DROPCAP, getcmd_TEXT_DROPCAP}, {TEXT_BULLET, getcmd_TEXT_BULLET}, {TEXT_AKERN, getcmd_TEXT_AKERN},
    {TEXT_OPTICALALIGN, fieldCommand<TEXT_OPTICALALIGN, &TA::opticalAlign, Num::U>},
    {TEXT_HANGINGPUNC, fieldCommand<TEXT_HANGINGPUNC, &TA::hangingPunctuation, Num::U>},
    {TEXT_ALIGATURE, getcmd_TEXT_ALIGATURE}, {TEXT_AHYPHEN, getcmd_TEXT_AHYPHEN},
    {TEXT_AHYPHENLANGUAGE, getcmd_TEXT_AHYPHENLANGUAGE}, {TEXT_TABRULER, getcmd_TEXT_TABRULER},
    {TEXT_NUMBERED, getcmd_TEXT_NUMBERED},
    {TEXT_DIRECTION, fieldCommand<TEXT_DIRECTION, &TA::direction, Num::U>},
    {TEXT_LANGUAGE, getcmd_TEXT_LANGUAGE},
    {TEXT_DEFAULTTABSTOP, fieldCommand<TEXT_DEFAULTTABSTOP, &TA::defaultTabStop, Num::U>},
    {TEXT_RIGHTINDENT, fieldCommand<TEXT_RIGHTINDENT, &TA::rightIndent, Num::U>},
    {TEXT_PARALEADAFTER, spaceCommand<TEXT_PARALEADAFTER, &FA::spaceAfterMode, &FA::spaceAfter>},
    {TEXT_RULEABOVE, getcmd_TEXT_RULEABOVE}, {TEXT_RULEBELOW, getcmd_TEXT_RULEBELOW},
    {FSD_FILL, getcmd_FILL}, {FSD_STROKE, getcmd_STROKE}, {FSD_SCREEN, getcmd_SCREEN},
    {FSD_FILLED, getcmd_FILLED}, {FSD_STROKED, getcmd_STROKED},
};
// clang-format on

bool isPaintCode(uint16_t code) { return (code >= STYLETAG_OBJECT && code <= STYLETAG_LPATTERN) || code >= FSD_FILL; }

bool listed(const uint16_t *codes, size_t count, uint16_t code) {
  return std::find(codes, codes + count, code) != codes + count;
}

}  // namespace

// ------------------------------------------------------- the interface

void getattr_ignore(PositionStruct *, const uint8_t **, int32_t *) {}
// Together with the one above and those below, these fill the arrays before the real handlers go
// in, so a walk can call through the array for each code below TEXT_CODES without testing for
// null.
void position_ignore(PositionStruct *, const uint8_t **, int32_t *) {}
void display_ignore(PositionStruct *, const uint8_t **, int32_t *) {}
void format_ignore(FormatStruct *, const uint8_t **, int32_t *) {}
uint8_t *getcmd_ignore(const TextAttributes *, uint32_t *length) {
  if (length) *length = 0;
  return nullptr;
}

// The arrays run from code 0 to the largest code of the tables, which is
// the last paint code. Format and display handlers of the attribute and
// place-bound codes join with composition and drawing.
void create_funcarrays(void) {
  // A second call does nothing while the arrays exist. If there is no memory for them,
  // gd->textarrays stays null, and the walks that start from it apply nothing.
  if (!gd || gd->textarrays) return;
  auto *all = static_cast<TextCommandArrays *>(TV_MAlloc(vlmApp, sizeof(TextCommandArrays)));
  if (!all) return;
  std::fill(std::begin(all->getattr), std::end(all->getattr), getattr_ignore);
  std::fill(std::begin(all->position), std::end(all->position), position_ignore);
  std::fill(std::begin(all->display), std::end(all->display), display_ignore);
  std::fill(std::begin(all->format), std::end(all->format), format_ignore);
  std::fill(std::begin(all->getcmd), std::end(all->getcmd), getcmd_ignore);
  // The order of the passes matters: the do-nothing handlers first, then the attribute handlers,
  // then the rows of composition, positions and drawing, which replace what stands there. Run
  // earlier, those rows would be overwritten by this loop where the codes meet.
  for (const Entry &entry : getattr_func) {
    all->getattr[entry.code] = entry.handler;
    if (!listed(kPositionOwn, std::size(kPositionOwn), entry.code) &&
        !listed(kPositionNone, std::size(kPositionNone), entry.code))
      all->position[entry.code] = entry.handler;
    // Drawing reads paint into records just as the attribute walk does, so the paint codes share
    // their handlers with it. Rows of display_func may still replace them.
    if (isPaintCode(entry.code)) all->display[entry.code] = entry.handler;
  }
  for (const CommandEntry &entry : getcmd_func) all->getcmd[entry.code] = entry.handler;
  // These three tables end with a row whose handler is null, so a row without a handler in the
  // middle would hide those after it.
  for (const FormatCommandRow *row = format_func; row->handler; ++row) all->format[row->code] = row->handler;
  for (const PositionCommandRow *row = position_func; row->handler; ++row) all->position[row->code] = row->handler;
  for (const PositionCommandRow *row = display_func; row->handler; ++row) all->display[row->code] = row->handler;
  // Set last, once the arrays are filled, so arrays() does not hand out a half-built set.
  gd->textarrays = all;
}

// Clearing the pointer lets create_funcarrays build the arrays again and makes arrays() answer
// null in the meantime.
void destroy_funcarrays(void) {
  if (!gd) return;
  TV_MFree(gd->textarrays);
  gd->textarrays = nullptr;
}

void getattr_parsefsedit(PositionStruct *context, const uint8_t **cursor, int32_t *remaining, FillStrokeEdit *record) {
  if (!context || !cursor || !remaining) return;
  applyPaint(context, cursor, remaining, record, arrays() ? arrays()->getattr : nullptr);
}

// The display array serves the first level of the paint. Fill, stroke and colour commands in it
// apply their nested runs through applyRun, which uses the getattr array.
void display_parsefsedit(PositionStruct *context, const uint8_t **cursor, int32_t *remaining, FillStrokeEdit *record) {
  if (!context || !cursor || !remaining) return;
  applyPaint(context, cursor, remaining, record, arrays() ? arrays()->display : nullptr);
}

// ------------------------------------------------------- paint writers

int32_t getcmd_fsedit(CommandStringBuilder *builder, const FillStrokeEdit *record) {
  // Writes into the builder the caller has open, so the commands land inside the caller's payload.
  // Both switches are written even when off, because a reader keeps the earlier state of a switch
  // that is not given. The answer is 1 when the writing succeeded.
  if (!record) return 0;
  Writer w(builder);
  w.command(FSD_FILLED, 0, [&] { w.u(record->filled == 1); });
  w.command(FSD_STROKED, 0, [&] { w.u(record->stroked == 1); });
  w.command(FSD_FILL, 0, [&] { w.check(getcmd_fedit(builder, &record->fill)); });
  w.command(FSD_STROKE, 0, [&] { writeStrokes(w, *record); });
  w.command(FSD_SCREEN, 0, [&] { writeScreens(w, *record); });
  return w.ok() ? 1 : 0;
}

// Gives back what getattr_FILL_STYLE, getattr_FILL_PATTERN and getattr_COLOR read. The 1 that
// opens the geometry and extent blocks is the number the reader passes over; the ramp block has
// none. A gradient writes two colours, another fill its first one.
int32_t getcmd_fedit(CommandStringBuilder *builder, const FillEdit *fill) {
  if (!fill) return 0;
  Writer w(builder);
  const uint16_t style = fill->style;
  const bool gradient = style >= kFillLinear && style <= kFillShape;
  w.command(FSD_FILL_STYLE, 0, [&] {
    w.u(style);
    if (style == kFillShape) w.u(FSKEY_GEOMETRY).block([&] { w.u(1).u(static_cast<uint32_t>(fill->geometry[0])); });
    if (style == kFillRadial) {
      w.u(FSKEY_GEOMETRY).block([&] { w.u(1).s(fill->geometry[0]).s(fill->geometry[1]); });
      w.u(FSKEY_EXTENT).block([&] { w.u(1).u(static_cast<uint32_t>(fill->geometry[2])); });
    }
    if (style == kFillLinear) {
      // The angle must precede the keyed items, where the reader expects it for this style.
      w.s(fill->angle);
      w.u(FSKEY_GEOMETRY).block([&] {
        w.u(1).s(fill->geometry[0]).s(fill->geometry[1]).s(fill->geometry[2]).s(fill->geometry[3]);
      });
    }
    if (gradient)
      w.u(FSKEY_RAMP).block([&] {
        w.u(fill->ramp);
        if (fill->ramp == FSRAMP_NAMED) w.data(fill->rampname, std::min<uint32_t>(fill->rampnamelength, FS_NAMESIZE));
      });
  });
  // A pattern with all bits set has the short form, kind 1 alone. Otherwise kind 2 follows, with a
  // width of 8, 8 rows and the pattern bytes, one a row.
  const bool solid =
      std::all_of(std::begin(fill->pattern), std::end(fill->pattern), [](uint8_t b) { return b == 0xFF; });
  w.command(FSD_FILL_PATTERN, 0, [&] {
    if (solid)
      w.u(1);
    else
      w.u(2).u(8).u(8).data(fill->pattern, sizeof fill->pattern);
  });
  w.command(FSD_COLOR, 0, [&] {
    const uint16_t colours = gradient ? 2 : 1;
    w.u(colours);
    for (const ColorEdit &colour : std::span(fill->colors, colours))
      w.block([&] { w.check(getcmd_cedit(builder, &colour)); });
  });
  return w.ok() ? 1 : 0;
}

int32_t getcmd_sedit(CommandStringBuilder *builder, const StrokeEdit *stroke) {
  if (!stroke) return 0;
  Writer w(builder);
  w.command(FSD_STROKE_STYLE, 0, [&] {
    w.u(stroke->style);
    if (stroke->style != FSSTROKE_SOLID) w.data(stroke->dash, std::min<uint32_t>(stroke->dashlength, FS_DASHSIZE - 1));
  });
  // The leading 1, here and for the offset below, is the number that the two handlers skip before
  // they read the value.
  w.command(FSD_STROKE_WEIGHT, 0, [&] { w.u(1).u(static_cast<uint32_t>(stroke->weight)); });
  w.command(FSD_STROKE_OFFSET, 0, [&] { w.u(1).s(stroke->offset); });
  w.command(FSD_STROKE_JOIN, 0, [&] {
    w.u(stroke->join);
    if (stroke->join == FSJOIN_MITER) w.s(std::max(stroke->miterlimit, FS_MITERFLOOR));
  });
  w.command(FSD_STROKE_LINESTART, 0, [&] {
    w.u(stroke->linestart);
    if (stroke->linestart == FSEND_NAMED)
      w.data(stroke->linestartname, std::min<uint32_t>(stroke->linestartnamelength, FS_NAMESIZE));
  });
  w.command(FSD_STROKE_LINEEND, 0, [&] {
    w.u(stroke->lineend);
    if (stroke->lineend == FSEND_NAMED)
      w.data(stroke->lineendname, std::min<uint32_t>(stroke->lineendnamelength, FS_NAMESIZE));
  });
  w.command(FSD_STROKE_CAPEND, 0, [&] { w.u(stroke->cap); });
  // The fill's commands stand next to the stroke's own in the same block. getattr_STROKE has aimed
  // the fill target at this stroke's fill by then, so they do not reach the fill of the paint.
  w.check(getcmd_fedit(builder, &stroke->fill));
  return w.ok() ? 1 : 0;
}

constexpr uint16_t kSpotNamed = 1;

// An unset frequency or angle is written as a command with an empty payload, so the three commands
// are there for each screen. Spot kinds 2 and 3 are written as the bare number, the named kind
// with its name, and another kind leaves the payload empty.
int32_t getcmd_pedit(CommandStringBuilder *builder, const ScreenEdit *screen) {
  if (!screen) return 0;
  Writer w(builder);
  w.command(FSD_SCREEN_FREQUENCY, 0, [&] {
    if (screen->frequency != FS_UNSET) w.s(screen->frequency);
  });
  w.command(FSD_SCREEN_ANGLE, 0, [&] {
    if (screen->angle != FS_UNSET) w.s(screen->angle);
  });
  w.command(FSD_SCREEN_SPOT, 0, [&] {
    if (screen->spotkind == 2 || screen->spotkind == 3) w.u(screen->spotkind);
    if (screen->spotkind == kSpotNamed)
      w.u(kSpotNamed).data(screen->spotname, std::min<uint32_t>(screen->spotnamelength, FS_NAMESIZE));
  });
  return w.ok() ? 1 : 0;
}

// Native text of a library colour as a block of VNUM characters.
void writeNative(Writer &w, const char *field, size_t size) {
  // The field may be full without a closing zero. Copying at most one byte less than the cleared
  // buffer holds makes sure there is one. If the conversion fails an empty block is still written,
  // because the reader tells the library's id from its name by their order.
  char native[VSTR_NAMESIZE] = "";
  std::memcpy(native, field, std::min(size, sizeof native - 1));
  uint8_t characters[4 * VSTR_NAMESIZE];
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, characters, sizeof characters, &length, native, 0)) length = 0;
  w.block([&] { w.data(characters, static_cast<uint32_t>(length)); });
}

// The order matters when this is read back. The name comes first and may replay a tag's
// definition; the style, blend and tint after it then put this record's own values over the tag's.
// The style command also leaves the colour marked as defined while its name stays in the record.
int32_t getcmd_cedit(CommandStringBuilder *builder, const ColorEdit *colour) {
  if (!colour) return 0;
  Writer w(builder);
  w.command(STYLETAG_COLOR, 0, [&] { w.block([&] { w.name(colour->name); }); });
  w.command(FSD_COLOR_STYLE, 0, [&] {
    // Packed as getattr_COLOR_STYLE unpacks it: overprint alone is 1, spot alone 2, both together
    // 3.
    w.u((colour->overprint ? 1u : 0u) | (colour->spot ? 2u : 0u));
    for (uint16_t value : colour->process) w.u(value);
    w.u(colour->definitiontint).u(colour->model);
    const int32_t *values = colour->values.components;
    switch (colour->model) {
      case FSMODEL_GRAY: w.u(static_cast<uint32_t>(values[0])); break;
      case FSMODEL_RGB:
        for (int i = 0; i < 3; ++i) w.u(static_cast<uint32_t>(values[i]));
        break;
      case FSMODEL_CMYK:
        for (int i = 0; i < 4; ++i) w.u(static_cast<uint32_t>(values[i]));
        break;
      case FSMODEL_HLS:
      case FSMODEL_HSV: w.s(values[0]).u(static_cast<uint32_t>(values[1])).u(static_cast<uint32_t>(values[2])); break;
      case FSMODEL_LIBRARY:
        writeNative(w, colour->values.library.id, FS_LIBRARYID);
        writeNative(w, colour->values.library.name, FS_LIBRARYNAME);
        break;
      default: break;
    }
  });
  w.command(FSD_COLOR_BLEND, 0, [&] {
    w.u(colour->blend);
    if (colour->blend == FSBLEND_SOLID) w.u(colour->blendamount);
  });
  w.command(FSD_COLOR_TINT, 0, [&] { w.u(colour->tint); });
  return w.ok() ? 1 : 0;
}

// ------------------------------------------------------------- walking

void vlm::walkTextCommands(PositionStruct *context, TextCommandFunc const *array, const uint8_t *bytes,
                           uint32_t length) {
  // The centre of reading: handlers for nested runs come back here through applyRun, and each
  // level counts against kNestingLimit. A run met at the limit is passed over, and the walk around
  // it goes on.
  if (!context || !array || !bytes || nesting >= kNestingLimit) return;
  ++nesting;
  // Lengths come in as uint32_t but the reading functions count down in int32_t, so the length is
  // held to what fits instead of turning negative.
  auto left = vlm::saturate(length);
  uint32_t item[4];
  while (left > 0 && TV_GetVNumArray(&bytes, &left, item)) {
    if (item[0]) continue;
    // The handler gets its own copies of the payload's start and size, and the walk moves on
    // before the call. A handler that reads half of its payload, or none, therefore does not shift
    // the commands after it. A code of TEXT_CODES or more is passed over together with its
    // payload.
    const uint8_t *payload = bytes;
    auto size = static_cast<int32_t>(item[3]);
    bytes += item[3];
    left -= size;
    if (item[1] < TEXT_CODES) array[item[1]](context, &payload, &size);
  }
  --nesting;
}

// Refuses a null tag, a full chain and a tag that is already in it. If A uses B and B uses A, then
// A and B are entered, the second A is refused, and the replay ends. The same tag used twice in
// succession is fine, since it has left the chain in between. Each true answer needs one
// leaveStyleTag.
bool vlm::enterStyleTag(StyleTag *tag) {
  if (!tag || tagDepth >= TEXT_TAGDEPTH || std::find(tagChain, tagChain + tagDepth, tag) != tagChain + tagDepth)
    return false;
  tagChain[tagDepth++] = tag;
  return true;
}

void vlm::leaveStyleTag(void) {
  if (tagDepth > 0) --tagDepth;
}

// To be called before a walk over text, so that paint commands standing directly in the text
// change the paint of the characters.
void vlm::resetPaintTargets(PositionStruct *context) {
  if (context) targetPaint(context, context->current.attributes.textPaint);
}

// Runs the commands over a copy of the record in a temporary context, so the record is touched
// just when the walk has been done. The fields not set here, insidetag and the two saved slots
// among them, have to be zero from the allocation. A null element is allowed, and style tags are
// then not looked up.
bool vlm::applyTextCommands(TextAttributes *record, LayoutElement *element, const uint8_t *bytes, uint32_t length) {
  if (!record || !gd || !gd->textarrays) return false;
  auto *context = static_cast<PositionStruct *>(TV_MAlloc(vlmApp, sizeof(PositionStruct)));
  if (!context) return false;
  ContainerView view{};
  view.element = element;
  context->view = &view;
  context->current.attributes = *record;
  context->pairkern = 1;
  resetPaintTargets(context);
  walkTextCommands(context, gd->textarrays->getattr, bytes, length);
  *record = context->current.attributes;
  // A style tag among the commands leaves the attributes from before it in these slots. The
  // context's saved position was given no buffers here, so the two belong to the current position
  // alone and have to be freed with it.
  TV_MFree(context->current.savedparagraph);
  TV_MFree(context->current.savedcharacter);
  TV_MFree(context);
  return true;
}

// The paint is named by a member pointer because the commands work on the context's copy of the
// record, where a pointer into the caller's record would miss. The view has no layout element, so
// style references keep their names but find no tags to replay.
bool vlm::applyTextPaint(TextAttributes *record, FillStrokeEdit TextAttributes::*paint, const uint8_t *bytes,
                         uint32_t length) {
  if (!record || !paint || !gd || !gd->textarrays) return false;
  auto *context = static_cast<PositionStruct *>(TV_MAlloc(vlmApp, sizeof(PositionStruct)));
  if (!context) return false;
  ContainerView view{};
  context->view = &view;
  context->current.attributes = *record;
  targetPaint(context, context->current.attributes.*paint);
  walkTextCommands(context, gd->textarrays->getattr, bytes, length);
  *record = context->current.attributes;
  TV_MFree(context->current.savedparagraph);
  TV_MFree(context->current.savedcharacter);
  TV_MFree(context);
  return true;
}

// ------------------------------------------------- attribute strings

uint8_t *VLM_BuildFormatTextAttr(const TextAttributes *record, uint32_t *length) {
  return lookString(record, length, Paint::None);
}

uint8_t *VLM_BuildTextAttr(const TextAttributes *record, uint32_t *length) {
  return lookString(record, length, Paint::Display);
}

uint8_t *VLM_BuildTextColorAttr(const TextAttributes *record, uint32_t *length) {
  if (length) *length = 0;
  // For outlined characters the answer is NULL with a length of 0, which looks the same as a
  // failure, so a caller has to accept NULL as a normal result.
  if (!record || (record->styleBits & TEXTSTYLE_OUTLINE)) return nullptr;
  return newString(length,
                   [&](Writer &w) { w.check(BuildFillStrokeAttr(w.builder(), &record->textPaint, FSBUILD_USUAL)); });
}

int32_t talvenor::vlm::wholeUtf8(const uint8_t *bytes, int32_t size, int32_t limit) {
  // Looks at the first byte that would be dropped: if it is a continuation byte, the cut falls
  // inside a character and moves back. For 61 C3 A9 with a limit of 2, A9 moves the cut to 1,
  // where C3 starts a character, so just 61 is kept. wholeCharacters looks at the byte before the
  // cut instead, because VNUM bytes say whether more follow.
  if (size <= limit) return size;
  int32_t cut = limit;
  while (cut > 0 && (bytes[cut] & kUtf8Follow) == kUtf8Continuation) --cut;
  return cut;
}
