// What each text command does in composition (its format handler) and, where
// it is more than an attribute, in a position walk (its position handler).
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Carries out the commands met in a text stream. formatCommand and positionCommand pick a handler
// by the item's code and give it a cursor and count over the payload, from which it reads its
// values in stored order. Format handlers change the FormatStruct: attributes, pen, line end or
// saved break. Attribute values mostly pass through store, which marks just real differences, and
// changes that affect measuring call stale. Position handlers repeat the moves that composition
// made on a PositionStruct. Style tags replay their stored commands through formatCommand, so
// handlers can run nested.
constexpr uint32_t kHyphen = 0x2D;
constexpr uint32_t kTagColumn = 0x80000003u, kTagFlag = 0x80000002u;
// Longest font name a command may give: the field keeps its terminator.
constexpr int32_t kFontMax = TEXT_NAMESIZE - 1;

// -------------------------------------------------------- payload readers

// Each reads one value while bytes remain and leaves the value in force
// otherwise; the answer says whether a value was there.
bool read(const uint8_t **cursor, int32_t *left, uint8_t &value) { return TV_GetVNumB(cursor, left, &value) != 0; }
bool read(const uint8_t **cursor, int32_t *left, uint16_t &value) { return TV_GetVNumW(cursor, left, &value) != 0; }
bool read(const uint8_t **cursor, int32_t *left, uint32_t &value) { return TV_GetVNumL(cursor, left, &value) != 0; }
// The overload is chosen by the variable's type, and the signed types use a different decoder.
// Changing the type of a local passed to read therefore changes how the stored bytes are
// understood.
bool read(const uint8_t **cursor, int32_t *left, int16_t &value) { return TV_GetSVNumW(cursor, left, &value) != 0; }
bool read(const uint8_t **cursor, int32_t *left, int32_t &value) { return TV_GetSVNumL(cursor, left, &value) != 0; }

}  // namespace

// Gives a pointer into the payload, not a copy, and moves the cursor past the block. On failure
// the outputs keep the caller's values.
bool talvenor::vlm::readBlock(const uint8_t **cursor, int32_t *left, const uint8_t **bytes, int32_t *length) {
  uint32_t count = 0;
  if (!TV_GetVNumL(cursor, left, &count)) return false;
  // A block that claims more than is left consumes the rest, so the reads after it fail cleanly
  // and do not start in the middle of its data.
  if (count > static_cast<uint32_t>(*left)) {
    *cursor += *left;
    *left = 0;
    return false;
  }
  *bytes = *cursor;
  *length = static_cast<int32_t>(count);
  *cursor += count;
  *left -= static_cast<int32_t>(count);
  return true;
}

namespace {

// The longest start of UTF-8 bytes that fits `room` and ends on a whole
// character.
int32_t wholeCharacters(const uint8_t *bytes, int32_t length, int32_t room) {
  // The byte at the cut is readable because the text is longer than the room. While it is a
  // continuation byte the cut moves back: for 61 C3 A9 with room 2, the byte at 2 is A9, so the
  // cut moves to 1 and "a" is kept.
  if (length <= room) return length;
  int32_t cut = room;
  while (cut > 0 && (bytes[cut] & 0xC0) == 0x80) --cut;
  return cut;
}

// The same for VNUM characters: a VNUM's last byte has its top bit clear.
int32_t wholeVNums(const uint8_t *bytes, int32_t length, int32_t room) {
  // Looks at the byte before the cut, which must end a character. For 81 20 with room 1 that byte
  // is 81, which has its top bit set, so the cut goes back to 0.
  if (length <= room) return length;
  int32_t cut = room;
  while (cut > 0 && (bytes[cut - 1] & 0x80)) --cut;
  return cut;
}

// ------------------------------------------------------ format attributes

FormatAttributes &attrs(FormatStruct *f) { return f->current.attributes; }

// Just sets the bit. Bits go away when a whole set of attributes is put back, as formatStyleTag
// does.
void mark(FormatAttributes &a, int bit) { a.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit); }

// The output's text attributes are to be rebuilt, and the pair across the
// change is not kerned.
void stale(FormatStruct *f) {
  f->metricsstale = 1;
  f->pairkern = 0;
}

// Stores a value that differs from the one in force; true when it did.
template <class T>
bool store(FormatStruct *f, T &field, T value, int bit) {
  // An equal value is neither written nor marked. The answer lets a caller skip stale(), so
  // repeating a command with the value in force does not rebuild the metrics.
  if (field == value) return false;
  field = value;
  mark(attrs(f), bit);
  return true;
}

// A one-value attribute whose value is read as T.
template <class T, class Field>
void single(FormatStruct *f, const uint8_t **cursor, int32_t *left, Field &field, int bit) {
  // T decides how the bytes are read and may differ from the field's own type, for example an
  // unsigned length kept in a signed field. With no value in the payload nothing is stored.
  T value = static_cast<T>(field);
  if (read(cursor, left, value)) store(f, field, static_cast<Field>(value), bit);
}

void setStyle(FormatStruct *f, uint32_t style, bool on, int bit, bool &changed) {
  FormatAttributes &a = attrs(f);
  // Sets or clears just the given bits and leaves the other styles alone. The change is or-ed into
  // the caller's flag, so several stores can share one stale() call.
  const uint32_t bits = on ? a.styleBits | style : a.styleBits & ~style;
  changed |= store(f, a.styleBits, bits, bit);
}

// ------------------------------------------------------------- structure

void endLine(FormatStruct *f, uint16_t result) {
  // The result is assigned, not or-ed, which drops flags gathered earlier in the line. Together
  // with BREAK_NONE this ends the line at the command instead of at a break saved before it.
  f->result = result;
  f->stop = 1;
  f->breakkind = BREAK_NONE;
}

void format_TEXT_TAB(FormatStruct *f, const uint8_t **, int32_t *) {
  // The kind tells this tab from the one to the right indent, which sets 2. Both end the current
  // entry with LINERESULT_CONTINUES, so the text after them forms a new entry.
  f->tabkind = 1;
  endLine(f, LINERESULT_CONTINUES | LINERESULT_ENTRY);
}

void format_TEXT_RINDENTTAB(FormatStruct *f, const uint8_t **, int32_t *) {
  f->tabkind = 2;
  endLine(f, LINERESULT_CONTINUES | LINERESULT_ENTRY);
}

// A paragraph end or line break on a line not placed yet places it, so
// that it has a height; a line that finds no room stays overset.
void hardEnd(FormatStruct *f, uint16_t result) {
  // When GetNewline finds no place, the function returns without endLine, so the result that
  // stands is not replaced by a normal line end.
  if (f->placementneeded && !GetNewline(f)) return;
  endLine(f, result);
}

void format_TEXT_NEWPARA(FormatStruct *f, const uint8_t **, int32_t *) {
  hardEnd(f, LINERESULT_PARAGRAPHEND | LINERESULT_ENTRY);
}

void format_TEXT_NEWLINE(FormatStruct *f, const uint8_t **, int32_t *) { hardEnd(f, LINERESULT_ENTRY); }

void format_TEXT_EOC(FormatStruct *f, const uint8_t **, int32_t *) {
  endLine(f, LINERESULT_NEXTCOLUMN | LINERESULT_PARAGRAPHEND | LINERESULT_ENTRY);
}

void format_TEXT_EOP(FormatStruct *f, const uint8_t **, int32_t *) {
  // Ends the paragraph as the end-of-column command does, but marks the text overset and the entry
  // as the last instead of moving on to the next column.
  endLine(f, LINERESULT_OVERSET | LINERESULT_PARAGRAPHEND | LINERESULT_ENTRY | LINERESULT_LAST);
}

// ----------------------------------------------------------------- fields

using FieldFunc = int32_t (*)(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *);

// Shared by the fields whose functions have the FieldFunc form. The text starts zeroed because
// Field reads the length word before resetting it. When the function answers 0, nothing is
// composed, even if it had already written something.
void formatField(FormatStruct *f, const uint8_t **cursor, int32_t *left, FieldFunc make) {
  FieldText text{};
  if (make(f->view, &attrs(f), cursor, left, &text))
    format_string(f, text.text, static_cast<int32_t>(std::min<uint32_t>(text.length, FIELDTEXT_SIZE)));
}

void format_TEXT_NUMBER(FormatStruct *f, const uint8_t **c, int32_t *l) { formatField(f, c, l, string_TEXT_NUMBER); }
void format_TEXT_REVISION(FormatStruct *f, const uint8_t **c, int32_t *l) {
  formatField(f, c, l, string_TEXT_REVISION);
}
void format_TEXT_DATE(FormatStruct *f, const uint8_t **c, int32_t *l) { formatField(f, c, l, string_TEXT_DATE); }
void format_TEXT_TIME(FormatStruct *f, const uint8_t **c, int32_t *l) { formatField(f, c, l, string_TEXT_TIME); }
void format_TEXT_NAME(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FieldText text{};
  // Called directly because this function takes a room and no attributes, so it does not match
  // FieldFunc. Its answer need not be tested, as it is 0 just for a null output.
  string_TEXT_NAME(f->view, nullptr, cursor, left, &text, FIELDTEXT_SIZE);
  format_string(f, text.text, static_cast<int32_t>(std::min<uint32_t>(text.length, FIELDTEXT_SIZE)));
}

// -------------------------------------------------------------- type

// A font name from raw bytes, cut at a whole character.
void readFontName(const uint8_t *bytes, int32_t length, char (&out)[TEXT_NAMESIZE]) {
  // The cut leaves one byte of the buffer free for the terminator written below.
  const int32_t n = wholeCharacters(bytes, length, kFontMax);
  std::memcpy(out, bytes, static_cast<size_t>(n));
  out[n] = 0;
}

void format_TEXT_TYPEFONT(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  char name[TEXT_NAMESIZE];
  // The payload is the bare name without a count, so the rest of it is taken as the name and then
  // marked as consumed.
  readFontName(*cursor, *left, name);
  *cursor += *left;
  *left = 0;
  FormatAttributes &a = attrs(f);
  // The same font named in other letter case measures the same.
  if (StringsEqual(a.fontName, name)) return;
  std::memcpy(a.fontName, name, sizeof name);
  mark(a, TABIT_FONT);
  stale(f);
}

void format_TEXT_TYPEWIDTH(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  uint16_t width = attrs(f).typeWidth;
  // stale() runs only when a value was read and it differs from the one in force. Otherwise pair
  // kerning continues across the command.
  if (read(cursor, left, width) && store(f, attrs(f).typeWidth, width, TABIT_WIDTH)) stale(f);
}

void format_TEXT_TYPESIZE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  uint32_t size = static_cast<uint32_t>(attrs(f).typeSize);
  if (read(cursor, left, size) && store(f, attrs(f).typeSize, static_cast<int32_t>(size), TABIT_SIZE)) stale(f);
}

void format_TEXT_ROTATE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  int32_t angle = a.typeAngle;
  if (!read(cursor, left, angle)) return;
  // One value sets both angles; a second value, when present, replaces the slant. A payload of 450
  // alone gives 450 for both. The comparison below has to come before the assignments, or it would
  // compare the new values with themselves.
  int32_t slant = angle;
  read(cursor, left, slant);
  const bool changed = angle != a.typeAngle || slant != a.slantAngle;
  a.typeAngle = angle;
  a.slantAngle = slant;
  if (changed) mark(a, TABIT_ANGLE);
}

void format_TEXT_BOLD(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  // The default is off, so a command without a payload ends bold.
  uint8_t on = 0;
  read(cursor, left, on);
  bool changed = false;
  setStyle(f, TEXTSTYLE_BOLD, on != 0, TABIT_BOLD, changed);
  if (changed) stale(f);
}

void format_TEXT_ITALIC(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  bool changed = false;
  // Kind 0 turns the style off but keeps the stored kind and angle, so a later command that gives
  // a kind and no angle takes up the old angle again.
  if (kind) {
    int32_t slant = a.italicAngle;
    read(cursor, left, slant);
    changed |= store(f, a.italicKind, kind, TABIT_ITALIC);
    changed |= store(f, a.italicAngle, slant, TABIT_ITALIC);
  }
  setStyle(f, TEXTSTYLE_ITALIC, kind != 0, TABIT_ITALIC, changed);
  if (changed) stale(f);
}

// The drawing-only styles: their kind and values; the paint nested after
// them does not concern composition.
void format_TEXT_OUTLINE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  uint8_t kind = 0;
  read(cursor, left, kind);
  // setStyle needs the flag, but nothing follows from it here: the style affects drawing alone, so
  // the metrics stay valid.
  bool changed = false;
  if (kind) store(f, attrs(f).outlineKind, kind, TABIT_OUTLINE);
  setStyle(f, TEXTSTYLE_OUTLINE, kind != 0, TABIT_OUTLINE, changed);
}

void format_TEXT_SHADOW(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  bool changed = false;
  if (kind) {
    store(f, a.shadowKind, kind, TABIT_SHADOW);
    // The values are read in stored order, and a payload that ends early leaves the remaining ones
    // as they were. Each is stored as soon as it is read.
    single<int16_t>(f, cursor, left, a.shadowOffsetX, TABIT_SHADOW);
    single<int16_t>(f, cursor, left, a.shadowOffsetY, TABIT_SHADOW);
    single<int32_t>(f, cursor, left, a.shadowRotation, TABIT_SHADOW);
    single<int32_t>(f, cursor, left, a.shadowSkew, TABIT_SHADOW);
  }
  setStyle(f, TEXTSTYLE_SHADOW, kind != 0, TABIT_SHADOW, changed);
}

void format_TEXT_REVERSE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  bool changed = false;
  if (kind) {
    store(f, a.reverseKind, kind, TABIT_REVERSE);
    // Reads one extent after another in array order. When the payload runs out, the remaining
    // extents keep their values.
    for (int16_t &extent : a.reverseExtents) single<int16_t>(f, cursor, left, extent, TABIT_REVERSE);
  }
  setStyle(f, TEXTSTYLE_REVERSE, kind != 0, TABIT_REVERSE, changed);
}

void format_TEXT_UNDERLINE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  bool changed = false;
  if (kind) {
    store(f, a.underlineKind, kind, TABIT_UNDERLINE);
    single<uint8_t>(f, cursor, left, a.underlineExtent, TABIT_UNDERLINE);
    single<int16_t>(f, cursor, left, a.underlinePosition, TABIT_UNDERLINE);
  }
  setStyle(f, TEXTSTYLE_UNDERLINE, kind != 0, TABIT_UNDERLINE, changed);
}

void format_TEXT_SCRIPT(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  // Kinds from 5 up are ignored as a whole, so the script in force continues.
  if (kind >= 5) return;
  bool changed = false;
  if (kind == 0) {
    setStyle(f, TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT, false, TABIT_SCRIPT, changed);
  } else {
    // Kinds 1 and 2 are superscript, 3 and 4 subscript. The references pick the set of fields to
    // change, so the stored values of the other set survive a switch between the two.
    const bool super = kind <= 2;
    uint8_t &kindField = super ? a.superscriptKind : a.subscriptKind;
    int16_t &offset = super ? a.superscriptOffset : a.subscriptOffset;
    uint16_t &width = super ? a.superscriptWidth : a.subscriptWidth;
    uint16_t &size = super ? a.superscriptSize : a.subscriptSize;
    changed |= store(f, kindField, kind, TABIT_SCRIPT);
    // Offset, width and size are read into locals that start with the values in force, so missing
    // ones stay unchanged.
    int16_t o = offset;
    uint16_t w = width, s = size;
    read(cursor, left, o);
    read(cursor, left, w);
    read(cursor, left, s);
    changed |= store(f, offset, o, TABIT_SCRIPT);
    changed |= store(f, width, w, TABIT_SCRIPT);
    changed |= store(f, size, s, TABIT_SCRIPT);
    const uint32_t style = super ? TEXTSTYLE_SUPERSCRIPT : TEXTSTYLE_SUBSCRIPT;
    // Clears both script bits and sets one in a single store. Going from superscript to subscript
    // therefore leaves just subscript on, and giving the same script again changes nothing.
    changed |=
        store(f, a.styleBits, (a.styleBits & ~(TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT)) | style, TABIT_SCRIPT);
  }
  if (changed) stale(f);
}

void format_TEXT_SMALLCAPS(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t kind = 0;
  read(cursor, left, kind);
  bool changed = false;
  if (kind) {
    changed |= store(f, a.smallCapsKind, kind, TABIT_SMALLCAPS);
    // Both scales and the letters value start from those in force, so a short payload changes the
    // first of them and leaves the others.
    uint16_t first = a.smallCapsScales[0], second = a.smallCapsScales[1];
    uint8_t letters = a.smallCapsLetters;
    read(cursor, left, first);
    read(cursor, left, second);
    read(cursor, left, letters);
    changed |= store(f, a.smallCapsScales[0], first, TABIT_SMALLCAPS);
    changed |= store(f, a.smallCapsScales[1], second, TABIT_SMALLCAPS);
    changed |= store(f, a.smallCapsLetters, letters, TABIT_SMALLCAPS);
  }
  setStyle(f, TEXTSTYLE_SMALLCAPS, kind != 0, TABIT_SMALLCAPS, changed);
  if (changed) stale(f);
}

void format_TEXT_CASE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  uint8_t mode = 0;
  read(cursor, left, mode);
  bool changed = false;
  if (mode) store(f, attrs(f).caseMode, mode, TABIT_CASE);
  setStyle(f, TEXTSTYLE_CASE, mode != 0, TABIT_CASE, changed);
}

// ------------------------------------------------------------ spacing

void format_TEXT_TRACKSTRETCH(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  int16_t form = 0;
  uint16_t values[3];
  // Form 1 is the one that is handled. The three values are collected first and stored together,
  // so a payload that breaks off after two leaves the old set whole.
  if (!read(cursor, left, form) || form != 1) return;
  for (uint16_t &value : values)
    if (!read(cursor, left, value)) return;
  for (int i = 0; i < 3; ++i) store(f, attrs(f).trackStretch[i], values[i], TABIT_TRACKSTRETCH);
}

void format_TEXT_TRACKING(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<int16_t>(f, c, l, attrs(f).tracking, TABIT_TRACKING);
}
void format_TEXT_TRACKTABLE(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).trackTable, TABIT_TRACKTABLE);
}

void format_TEXT_TRACKRANGE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // The spacings come before the scales in the payload. Unlike the track stretch, values are
  // stored one by one, so a short payload changes the leading ones.
  for (int16_t &spacing : a.trackRange.spacing) single<int16_t>(f, cursor, left, spacing, TABIT_TRACKRANGE);
  for (uint16_t &scale : a.trackRange.scale) single<uint16_t>(f, cursor, left, scale, TABIT_TRACKRANGE);
}

void format_TEXT_ALIGNMENT(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).alignment, TABIT_ALIGNMENT);
}
void format_TEXT_LASTLINEFLUSH(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint32_t>(f, c, l, attrs(f).lastLineFlush, TABIT_LASTLINEFLUSH);
}
void format_TEXT_MINLINELENGTH(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint32_t>(f, c, l, attrs(f).minLineLength, TABIT_MINLINELENGTH);
}

void format_TEXT_LEADING(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint8_t mode = a.leadingMode;
  if (!read(cursor, left, mode)) return;
  store(f, a.leadingMode, mode, TABIT_LEADINGMODE);
  // The mode decides whether a value follows and how it is coded: none for 5, which sets the
  // leading to 0, a signed one for 1 and an unsigned one for 2 to 4. In another mode the leading
  // keeps its value.
  if (mode == 5) {
    store(f, a.leading, 0, TABIT_LEADING);
  } else if (mode == 1) {
    single<int32_t>(f, cursor, left, a.leading, TABIT_LEADING);
  } else if (mode >= 2 && mode <= 4) {
    single<uint32_t>(f, cursor, left, a.leading, TABIT_LEADING);
  }
}

void format_TEXT_MAINTAINLEAD(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).maintainLeading, TABIT_MAINTAINLEAD);
}
void format_TEXT_BASELINE(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<int32_t>(f, c, l, attrs(f).baselineShift, TABIT_BASELINE);
}

void format_TEXT_BASELINELEAD(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // The mode comes first and the distance second, each with its own change bit. A payload with the
  // mode alone keeps the distance.
  single<uint8_t>(f, cursor, left, a.baselineLeadMode, TABIT_BASELINELEADMODE);
  single<uint32_t>(f, cursor, left, a.baselineLead, TABIT_BASELINELEAD);
}

// Space before or after a paragraph: no value in modes 0 and 4, a signed
// percentage in mode 2, a length otherwise.
void paragraphSpace(FormatStruct *f, const uint8_t **cursor, int32_t *left, uint8_t &mode, int32_t &value,
                    int modeBit) {
  // Relies on the value's change bit directly following the mode's: the callers pass the mode bit
  // alone and modeBit + 1 is marked for the value. Reordering those bits would mark the wrong
  // attribute.
  uint8_t m = mode;
  if (!read(cursor, left, m)) return;
  store(f, mode, m, modeBit);
  if (m == 0 || m == 4)
    store(f, value, 0, modeBit + 1);
  else if (m == 2)
    single<int32_t>(f, cursor, left, value, modeBit + 1);
  else
    single<uint32_t>(f, cursor, left, value, modeBit + 1);
}

void format_TEXT_PARALEADBEFORE(FormatStruct *f, const uint8_t **c, int32_t *l) {
  paragraphSpace(f, c, l, attrs(f).spaceBeforeMode, attrs(f).spaceBefore, TABIT_SPACEBEFOREMODE);
}
void format_TEXT_PARALEADAFTER(FormatStruct *f, const uint8_t **c, int32_t *l) {
  paragraphSpace(f, c, l, attrs(f).spaceAfterMode, attrs(f).spaceAfter, TABIT_SPACEAFTERMODE);
}

void format_TEXT_WIDOWORPHAN(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  single<uint8_t>(f, cursor, left, a.widowOrphanMode, TABIT_WIDOWORPHAN);
  uint16_t first = a.widowOrphanLines[0];
  if (!read(cursor, left, first)) return;
  // A single number counts for both places: 2 alone gives 2 and 2, while 2 followed by 3 gives 2
  // and 3. Without a number the lines stay and just the mode may have changed.
  uint16_t second = first;
  read(cursor, left, second);
  store(f, a.widowOrphanLines[0], first, TABIT_WIDOWORPHAN);
  store(f, a.widowOrphanLines[1], second, TABIT_WIDOWORPHAN);
}

void format_TEXT_LEFTINDENT(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint32_t>(f, c, l, attrs(f).leftIndent, TABIT_LEFTINDENT);
}
void format_TEXT_FIRSTLINE(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<int32_t>(f, c, l, attrs(f).firstLineIndent, TABIT_FIRSTLINE);
}
void format_TEXT_RIGHTINDENT(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint32_t>(f, c, l, attrs(f).rightIndent, TABIT_RIGHTINDENT);
}

// The following lines of the paragraph start where the mark stands.
void format_TEXT_INDENTMARK(FormatStruct *f, const uint8_t **, int32_t *) {
  FormatContext &c = f->current;
  const TagItem tags[] = {{kTagColumn, c.column}, {kTagFlag, 0}, {TAG_END, 0}};
  const auto edge = static_cast<COORD>(VLM_TextStructEventA(f->view, TSTR_GETHLEFTEDGE, tags));
  // The end of the ink on the line, measured from the column's left edge: with linex 100, inkright
  // 40 and an edge at 60, the indent is 80. The sum is made in 64 bits before it is brought back
  // to a coordinate.
  const COORD mark = saturateAboveMarks(static_cast<int64_t>(c.linex) + c.inkright - edge);
  // A mark at or beyond the width available would leave following lines no room, so it is ignored
  // and an earlier indent stays.
  if (mark < c.available) f->indentmark = mark;
}

// ---------------------------------------------------- paragraph decorations

// The nested block of a drop cap, bullet or number: its font (code 25)
// and outdent flag (code 66); the rest, its paint, is passed over.
void readDecoration(const uint8_t **cursor, int32_t *left, char (&font)[TEXT_NAMESIZE], uint8_t &outdent) {
  // Both outputs are reset first, so a missing or broken block means no font of its own and no
  // outdent.
  font[0] = 0;
  outdent = 0;
  const uint8_t *block = nullptr;
  int32_t length = 0;
  if (!readBlock(cursor, left, &block, &length)) return;
  TextItem item;
  while (nextTextItem(block, length, item)) {
    // Characters in the block mean nothing here. If a code occurs twice, the later one wins.
    if (item.character) continue;
    if (item.code == TEXT_TYPEFONT) readFontName(item.payload, item.length, font);
    // Inside this block the indent mark's code carries the outdent flag as its payload. It does
    // not set an indent as it does in running text.
    if (item.code == TEXT_INDENTMARK) {
      const uint8_t *p = item.payload;
      int32_t n = item.length;
      read(&p, &n, outdent);
    }
  }
}

// Marks the attribute changed when a decoration's values differ.
template <class T>
void decorate(FormatStruct *f, T &field, const T &value, int bit) {
  // Compares whole objects byte by byte, including what lies behind the end of a short name.
  // Callers therefore start from zeroed buffers; otherwise equal names with different leftovers
  // would count as a change.
  if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
  std::memcpy(&field, &value, sizeof(T));
  mark(attrs(f), bit);
}

void format_TEXT_DROPCAP(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // Without a count the drop cap is off, while a missing number of lines keeps the one in force.
  // The decoration block follows these two values, so it has to be read after them.
  uint8_t count = 0, lines = a.dropCapLines;
  read(cursor, left, count);
  read(cursor, left, lines);
  char font[TEXT_NAMESIZE] = {};
  uint8_t outdent = 0;
  readDecoration(cursor, left, font, outdent);
  store(f, a.dropCapChars, count, TABIT_DROPCAP);
  store(f, a.dropCapLines, lines, TABIT_DROPCAP);
  decorate(f, a.dropCapFont, font, TABIT_DROPCAP);
  a.dropCapOutdent = outdent;
}

void format_TEXT_BULLET(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  const uint8_t *block = nullptr;
  int32_t length = 0;
  uint32_t bullet = 0;
  // The character sits in a block of its own. A missing or empty block leaves 0, which replaces
  // the bullet in force.
  if (readBlock(cursor, left, &block, &length)) TV_GetVNumL(&block, &length, &bullet);
  char font[TEXT_NAMESIZE] = {};
  uint8_t outdent = 0;
  readDecoration(cursor, left, font, outdent);
  store(f, a.bulletChar, bullet, TABIT_BULLET);
  decorate(f, a.bulletFont, font, TABIT_BULLET);
  a.bulletOutdent = outdent;
}

void format_TEXT_NUMBERED(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  const uint8_t *block = nullptr;
  int32_t length = 0;
  uint8_t on = 0;
  if (readBlock(cursor, left, &block, &length)) read(&block, &length, on);
  char font[TEXT_NAMESIZE] = {};
  uint8_t outdent = 0;
  readDecoration(cursor, left, font, outdent);
  // Numbering turned on counts again from 1.
  if (store(f, a.numbering, on, TABIT_NUMBERED) && on) f->restartnumbering = 1;
  decorate(f, a.numberFont, font, TABIT_NUMBERED);
  a.numberOutdent = outdent;
}

// ---------------------------------------------------------- kerning

COORD emOf(const FormatAttributes &a) { return scaled(a.typeSize, a.typeWidth); }

void format_TEXT_KERN(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  int16_t kern = 0;
  read(cursor, left, kern);
  // The kern is in ten-thousandths of an em: -250 at an em of 2000 moves the pen back by 50. The
  // product is formed in 64 bits because size times kern can exceed 32.
  f->current.penx += static_cast<COORD>(static_cast<int64_t>(emOf(attrs(f))) * kern / 10000);
  // The pen was moved by hand between the two characters, so automatic pair kerning is not added
  // on top.
  f->pairkern = 0;
}

void format_TEXT_AKERN(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // The switch starts from the value in force, but the two limits start from 0, so leaving them
  // out resets them. Without a first value the command changes nothing.
  uint8_t on = a.kernAuto, above = 0;
  uint32_t size = 0;
  if (!read(cursor, left, on)) return;
  read(cursor, left, above);
  read(cursor, left, size);
  store(f, a.kernAuto, on, TABIT_AKERN);
  store(f, a.kernAbove, above, TABIT_AKERN);
  store(f, a.kernAboveSize, size, TABIT_AKERN);
}

void format_TEXT_OPTICALALIGN(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).opticalAlign, TABIT_OPTICALALIGN);
}
void format_TEXT_HANGINGPUNC(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).hangingPunctuation, TABIT_HANGINGPUNC);
}

void format_TEXT_ALIGATURE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // As with automatic kerning, a missing switch value cancels the command, while a missing set or
  // tracking limit becomes 0.
  uint8_t on = a.ligatures, set = 0;
  int16_t low = 0, high = 0;
  if (!read(cursor, left, on)) return;
  read(cursor, left, set);
  read(cursor, left, low);
  read(cursor, left, high);
  store(f, a.ligatures, on, TABIT_ALIGATURE);
  store(f, a.ligatureSet, set, TABIT_ALIGATURE);
  store(f, a.ligatureTrackMin, low, TABIT_ALIGATURE);
  store(f, a.ligatureTrackMax, high, TABIT_ALIGATURE);
}

// -------------------------------------------------------------- breaks

// A break that shows its text only when the line ends there: the text is
// composed to see that it fits, saved as the break, then taken back.
void discretionary(FormatStruct *f, const uint8_t *text, int32_t length) {
  // While the line start is pending, nothing stands on the line yet that a break could follow.
  if (f->linestartpending) return;
  // Saves the state that lies before the attributes member, using the hyphen context as scratch
  // space. The attributes are left out, so a new member that composing text can move must be
  // placed before them, or it would not be taken back below.
  std::memcpy(static_cast<void *>(&f->hyphen), &f->current, offsetof(FormatContext, attributes));
  format_string(f, text, length);
  // A set stop means the text did not fit, so no break is offered here. Otherwise the break is
  // copied while the text is still in place, so that it includes the width the hyphen needs.
  if (!f->stop) {
    CopyFDContext(f, &f->breakat, &f->current);
    f->result |= LINERESULT_BREAKSAVED | LINERESULT_AFTERSPACE;
    f->breakkind = BREAK_HYPHEN;
  }
  // Puts the pen back to where it was before the text, so a word that does not break here goes on
  // as if the hyphen were absent.
  std::memcpy(static_cast<void *>(&f->current), &f->hyphen, offsetof(FormatContext, attributes));
}

void format_TEXT_HYPHEN(FormatStruct *f, const uint8_t **, int32_t *) {
  static const uint8_t hyphen[] = {kHyphen};
  discretionary(f, hyphen, sizeof hyphen);
}

void format_TEXT_SOFTBREAK(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  if (f->linestartpending) return;
  // The leading number is read just to get past it to the text block. It has no effect on
  // composition here.
  uint32_t leading = 0;
  const uint8_t *text = nullptr;
  int32_t length = 0;
  // An empty text is a plain break opportunity that shows nothing.
  if (read(cursor, left, leading) && readBlock(cursor, left, &text, &length)) discretionary(f, text, length);
}

void format_TEXT_NONBREAKING(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  const uint8_t *text = nullptr;
  int32_t length = 0;
  // The text is composed as ordinary content, and the command adds no break opportunity of its own
  // after it.
  if (readBlock(cursor, left, &text, &length)) format_string(f, text, length);
}

void format_TEXT_BREAKING(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  uint32_t leading = 0;
  const uint8_t *text = nullptr;
  int32_t length = 0;
  if (!read(cursor, left, leading) || !readBlock(cursor, left, &text, &length)) return;
  // Unlike a soft break, the text stays on the line whether or not the line ends there. The break
  // is saved after it, and is skipped when the text itself already ended the line.
  format_string(f, text, length);
  if (f->stop) return;
  CopyFDContext(f, &f->breakat, &f->current);
  f->result |= LINERESULT_BREAKSAVED | LINERESULT_AFTERSPACE;
  f->breakkind = BREAK_HYPHEN;
}

void format_TEXT_AHYPHEN(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  // Zone and count start from 0 and not from the values in force, so a command with the switch
  // alone clears both limits.
  uint8_t on = a.autoHyphenate, count = 0;
  uint32_t zone = 0;
  if (!read(cursor, left, on)) return;
  read(cursor, left, zone);
  read(cursor, left, count);
  store(f, a.autoHyphenate, on, TABIT_AHYPHEN);
  store(f, a.hyphenZone, zone, TABIT_AHYPHEN);
  store(f, a.hyphenCount, count, TABIT_AHYPHEN);
}

void format_TEXT_AHYPHENLANGUAGE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  const uint8_t *name = nullptr, *data = nullptr;
  int32_t nameLength = 0, dataLength = 0;
  if (!readBlock(cursor, left, &name, &nameLength)) return;
  VStr64 language{};
  // A name too long for the field is cut between characters. The rest of the structure is zero, as
  // the byte comparison in decorate needs.
  language.length = static_cast<uint32_t>(wholeVNums(name, nameLength, VSTR_NAMESIZE));
  std::memcpy(language.text, name, language.length);
  decorate(f, a.hyphenLanguage, language, TABIT_AHYPHENLANGUAGE);
  // The data block is optional: without it the language may change while the previous data and its
  // length stay.
  if (!readBlock(cursor, left, &data, &dataLength)) return;
  const auto used = static_cast<uint16_t>(std::min<int32_t>(dataLength, TEXT_HYPHENDATA));
  // Longer data is cut to the field's size. The zeros behind shorter data make equal contents
  // compare equal, and the length is stored apart because it cannot be seen from the padding.
  uint8_t bytes[TEXT_HYPHENDATA] = {};
  std::memcpy(bytes, data, used);
  store(f, a.hyphenDataLength, used, TABIT_AHYPHENLANGUAGE);
  decorate(f, a.hyphenData, bytes, TABIT_AHYPHENLANGUAGE);
}

// ---------------------------------------------------------------- tabs

void format_TEXT_TABRULER(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  FormatAttributes &a = attrs(f);
  uint16_t count = 0;
  if (!read(cursor, left, count)) return;
  // Zeroed so that unused places compare equal in decorate, whatever the number of stops.
  TabStop stops[TEXT_TABSTOPS] = {};
  uint16_t read_ = 0;
  // Stops beyond the size of the table are not read. A stop counts once its kind, position and
  // block are there, so a payload that announces 5 and breaks off in the third gives 2, and the
  // third place stays zero.
  for (; read_ < count && read_ < TEXT_TABSTOPS; ++read_) {
    TabStop &stop = stops[read_];
    uint16_t kind = 0;
    uint32_t position = 0;
    const uint8_t *block = nullptr;
    int32_t length = 0;
    if (!read(cursor, left, kind) || !read(cursor, left, position)) break;
    if (!readBlock(cursor, left, &block, &length)) break;
    stop.kind = static_cast<int16_t>(kind);
    stop.position = static_cast<int32_t>(position);
    // Point and comma tabs have their character built in. A character tab brings its own at the
    // start of the block, and reading it moves the block's cursor to the options that follow.
    stop.alignChar = kind == TABKIND_POINT ? 0x2E : kind == TABKIND_COMMA ? 0x2C : 0;
    if (kind == TABKIND_CHARACTER) read(&block, &length, stop.alignChar);
    uint16_t key = 0;
    // The rest of the block holds pairs of a key and a nested block. Key 1 gives the leader
    // character; other keys are stepped over, because readBlock has already passed their data.
    while (read(&block, &length, key)) {
      const uint8_t *sub = nullptr;
      int32_t subLength = 0;
      if (!readBlock(&block, &length, &sub, &subLength)) break;
      if (key == 1) read(&sub, &subLength, stop.leaderChar);
    }
  }
  store(f, a.tabCount, read_, TABIT_TABRULER);
  decorate(f, a.tabStops, stops, TABIT_TABRULER);
}

void format_TEXT_DEFAULTTABSTOP(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint32_t>(f, c, l, attrs(f).defaultTabStop, TABIT_DEFAULTTABSTOP);
}

// ------------------------------------------------------------ language

void format_TEXT_DIRECTION(FormatStruct *f, const uint8_t **c, int32_t *l) {
  single<uint8_t>(f, c, l, attrs(f).direction, TABIT_DIRECTION);
}

void format_TEXT_LANGUAGE(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  VStr64 language{};
  // As with the font, the payload is the bare name, so it is cut between characters if too long
  // and then consumed to its end.
  language.length = static_cast<uint32_t>(wholeVNums(*cursor, *left, VSTR_NAMESIZE));
  std::memcpy(language.text, *cursor, language.length);
  *cursor += *left;
  *left = 0;
  decorate(f, attrs(f).language, language, TABIT_LANGUAGE);
}

// ------------------------------------------------------- inline objects

}  // namespace

// The object anchored in the text under that id: the article's anchored
// objects, or the owner's children for the other kinds.
Object *talvenor::vlm::inlineObject(const ContainerView *view, uint32_t id) {
  // An article without a list of anchored objects also falls back to the owner's children. The
  // first object with the id is returned, or null when there is none.
  List *objects = nullptr;
  if (view->kind == TEXTKIND_ARTICLE && view->ownerdata[1])
    objects = static_cast<Article *>(view->ownerdata[1])->anchored;
  void *first = objects ? TV_FirstNode(objects) : (view->owner ? VLM_GetChildOB(view->owner) : nullptr);
  for (auto *object = static_cast<Object *>(first); object; object = static_cast<Object *>(TV_NextNode(object)))
    if (object->id == id) return object;
  return nullptr;
}

// The object's bounding box in its parent's coordinates.
CBBox talvenor::vlm::objectBox(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  // The map is made for this one request and has to live until the event has filled the box.
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  return box;
}

namespace {

bool inlineBox(const ContainerView *view, const uint8_t **cursor, int32_t *left, CBBox *box) {
  uint32_t id = 0;
  // An id of 0 refers to no object, and the command then takes up no room.
  if (!read(cursor, left, id) || !id) return false;
  Object *object = inlineObject(view, id);
  if (!object) return false;
  *box = objectBox(object);
  // A box with its edges the wrong way round is refused, so a negative width cannot move the pen
  // backwards. A box of zero width or height is accepted.
  return box->right >= box->left && box->bottom >= box->top;
}

void format_TEXT_INLINEOBJECT(FormatStruct *f, const uint8_t **cursor, int32_t *left) {
  CBBox box;
  if (!inlineBox(f->view, cursor, left, &box)) return;
  format_object(f, box.right - box.left, box.bottom - box.top);
  f->pairkern = 0;
}

// ---------------------------------------------------------------- rules

void rule(FormatStruct *f, const uint8_t **cursor, int32_t *left, uint8_t &mode, int32_t &offset, uint8_t &widthMode,
          int32_t (&insets)[2], uint8_t &style, int firstBit) {
  // The five attributes of a rule have change bits in a row from firstBit: mode, offset, width
  // mode, insets and style. Both rules share this function, so the bits of each must keep that
  // order.
  uint8_t m = 0;
  if (!read(cursor, left, m)) return;
  store(f, mode, m, firstBit);
  // Mode 0 turns the rule off and is the end of the command. The other values stay stored for the
  // next time a rule is set.
  if (m == 0) return;
  // In mode 1 the payload has no offset. Reading one would take the width mode for it and shift
  // the values behind.
  if (m != 1) single<int32_t>(f, cursor, left, offset, firstBit + 1);
  uint8_t w = widthMode;
  if (!read(cursor, left, w)) return;
  store(f, widthMode, w, firstBit + 2);
  // Width modes 1 and 2 carry one inset for both sides, so 500 sets 500 and 500. Modes 3 and 4
  // carry the two separately, and the others none, in which case the style follows at once.
  if (w >= 1 && w <= 2) {
    int32_t inset = insets[0];
    if (read(cursor, left, inset)) {
      store(f, insets[0], inset, firstBit + 3);
      store(f, insets[1], inset, firstBit + 3);
    }
  } else if (w >= 3 && w <= 4) {
    single<int32_t>(f, cursor, left, insets[0], firstBit + 3);
    single<int32_t>(f, cursor, left, insets[1], firstBit + 3);
  }
  single<uint8_t>(f, cursor, left, style, firstBit + 4);
}

void format_TEXT_RULEABOVE(FormatStruct *f, const uint8_t **c, int32_t *l) {
  FormatAttributes &a = attrs(f);
  rule(f, c, l, a.ruleAboveMode, a.ruleAboveOffset, a.ruleAboveWidthMode, a.ruleAboveInsets, a.ruleAboveStyle,
       TABIT_RULEABOVEMODE);
}
void format_TEXT_RULEBELOW(FormatStruct *f, const uint8_t **c, int32_t *l) {
  FormatAttributes &a = attrs(f);
  rule(f, c, l, a.ruleBelowMode, a.ruleBelowOffset, a.ruleBelowWidthMode, a.ruleBelowInsets, a.ruleBelowStyle,
       TABIT_RULEBELOWMODE);
}

// Stands in the table for marks, ranges and footnotes, which change nothing in composition.
// formatCommand calls its entry without testing for null, so a command without effect still needs
// a function.
void format_nothing(FormatStruct *, const uint8_t **, int32_t *) {}

// ------------------------------------------------------------ style tags

// The tag a command names: its name block, at most 63 bytes.
bool readTagName(const uint8_t **cursor, int32_t *left, VStr64 &name) {
  const uint8_t *bytes = nullptr;
  int32_t length = 0;
  // A name that is too long is refused instead of cut, because a shortened name could match
  // another tag. An empty name is accepted, and formatStyleTag takes it as the end of the tag.
  if (!readBlock(cursor, left, &bytes, &length) || length > TEXT_TAGNAMEMAX) return false;
  name.length = static_cast<uint32_t>(length);
  std::memcpy(name.text, bytes, static_cast<size_t>(length));
  return true;
}

StyleTag *findTag(LayoutElement *element, StyleTag *first, StyleTag *current, const VStr64 &name) {
  // An empty name or a missing element finds no tag, which leads formatStyleTag to put back the
  // attributes from before the tag.
  if (!element || !name.length) return nullptr;
  return VLM_SearchTag(element, first, current, reinterpret_cast<const VStr *>(&name));
}

// Hands each command of a tag's data to a handler.
template <class Handler>
void replayTag(StyleTag *tag, Handler handle) {
  // Walks the tag's data and hands on commands, passing over characters. The data is locked for
  // the whole walk because items point into it, and a handler may run further tags meanwhile.
  const TextBytes data = textBytes(tag->data);
  if (!data.items) return;
  TV_MHLock(tag->data);
  const uint8_t *cursor = data.items;
  int32_t length = data.length;
  TextItem item;
  while (nextTextItem(cursor, length, item))
    if (!item.character) handle(item);
  TV_MHUnlock(tag->data);
}

// Tells whether the saved break or the hyphen context still points at the buffer. Going back to
// such a context needs its old contents, so the buffer may then be neither overwritten nor freed.
bool sharedFormatBuffer(const FormatStruct *f, const FormatAttributes *buffer) {
  for (const FormatContext *other : {&f->breakat, &f->hyphen})
    if (other->savedparagraph == buffer || other->savedcharacter == buffer) return true;
  return false;
}

// Applies a tag named in the text. A tag that is found first takes back the previous tag's
// changes, keeps a copy of the attributes in force, and then replays its commands. A name that
// finds no tag ends the previous one by putting that copy back. Inside another tag just the replay
// happens. Paragraph and character tags go the same way but each keeps its own copy.
void formatStyleTag(FormatStruct *f, const uint8_t **cursor, int32_t *left, bool paragraph) {
  VStr64 name{};
  if (!readTagName(cursor, left, name)) return;
  FormatContext &c = f->current;
  FormatAttributes *&saved = paragraph ? c.savedparagraph : c.savedcharacter;
  StyleTag *tag = findTag(f->view->element, f->firsttag, f->currenttag, name);
  if (tag && enterStyleTag(tag)) {
    if (!f->insidetag) {
      // A tag takes the place of the one before it: it starts from the
      // attributes in force before that one, not on top of them.
      if (saved) {
        // If one tag raised the size from 12 to 14, the next tag starts from 12 again. The copy
        // made below is then again the state from before both tags.
        c.attributes = *saved;
        stale(f);
      }
      // A new buffer is taken when there is none yet, or when a saved break still refers to the
      // old one. If the allocation fails, the tag still applies, but there is no state to go back
      // to when it ends.
      if (!saved || sharedFormatBuffer(f, saved))
        saved = static_cast<FormatAttributes *>(TV_MAlloc(vlmApp, sizeof(FormatAttributes)));
      if (saved) *saved = c.attributes;
    }
    // Kept in locals because tags nest: the replay can come back into this function, and each
    // level must hand back the state it found.
    const uint16_t inside = f->insidetag;
    StyleTag *first = f->firsttag, *current = f->currenttag;
    f->insidetag = 1;
    f->currenttag = tag;
    // Just the outermost tag becomes the first one, while the current tag changes with each level.
    // findTag passes both to the search.
    if (!f->firsttag) f->firsttag = tag;
    // The tag's commands run through the same handlers as commands in the text, so they follow the
    // same rules for marking changes and stale metrics.
    replayTag(tag, [f](const TextItem &item) { formatCommand(f, item); });
    f->insidetag = inside;
    f->firsttag = first;
    f->currenttag = current;
    leaveStyleTag();
  } else if (!tag && !f->insidetag && saved) {
    // Reached when the tag ends in the text itself. Measuring depends on attributes that may
    // change here, hence stale().
    c.attributes = *saved;
    stale(f);
    // A buffer that a saved break still uses is not freed, but this context lets go of it in both
    // cases.
    if (!sharedFormatBuffer(f, saved)) TV_MFree(saved);
    saved = nullptr;
  }
  // A tag named within another tag's data does not become the tag of the text, so just the outer
  // name is recorded.
  if (f->insidetag) return;
  VStr64 &stored = paragraph ? c.attributes.paragraphTag : c.attributes.characterTag;
  // Recorded after the steps above, because putting the saved attributes back replaces the whole
  // structure, tag names included. The name is kept even when no tag was found for it.
  stored = name;
  // Any change here makes the next save a whole one.
  mark(c.attributes, paragraph ? TABIT_PARAGRAPHTAG : TABIT_CHARACTERTAG);
}

void format_STYLETAG_PARAGRAPH(FormatStruct *f, const uint8_t **c, int32_t *l) { formatStyleTag(f, c, l, true); }
void format_STYLETAG_CHARACTER(FormatStruct *f, const uint8_t **c, int32_t *l) { formatStyleTag(f, c, l, false); }

}  // namespace

// --------------------------------------------------------- position handlers

namespace {

COORD emOf(const TextAttributes &a) { return scaled(a.typeSize, a.typeWidth); }

// Caret and next position move together, so the distance between them stays the same.
void advance(PositionStruct *p, COORD amount) {
  p->current.caretx += amount;
  p->current.nextx += amount;
}

// A tab: the text after it is a new entry, so the caret goes to the end
// of the entry the tab ended.
void position_TEXT_TAB(PositionStruct *p, const uint8_t **, int32_t *) {
  // Without a line there is no entry whose end could be taken, and the caret stays.
  if (!p->line) return;
  p->current.caretx = p->current.nextx = p->line->linebox.right;
}

void positionField(PositionStruct *p, const uint8_t **cursor, int32_t *left, FieldFunc make) {
  FieldText text{};
  // Uses the same field functions as composition, with the attributes in force in the walk, so the
  // text measured here corresponds to the text that was composed. An answer of 0 moves nothing.
  if (make(p->view, &p->current.attributes, cursor, left, &text))
    position_string(p, text.text, static_cast<int32_t>(std::min<uint32_t>(text.length, FIELDTEXT_SIZE)));
}

void position_TEXT_NUMBER(PositionStruct *p, const uint8_t **c, int32_t *l) {
  positionField(p, c, l, string_TEXT_NUMBER);
}
void position_TEXT_REVISION(PositionStruct *p, const uint8_t **c, int32_t *l) {
  positionField(p, c, l, string_TEXT_REVISION);
}
void position_TEXT_DATE(PositionStruct *p, const uint8_t **c, int32_t *l) { positionField(p, c, l, string_TEXT_DATE); }
void position_TEXT_TIME(PositionStruct *p, const uint8_t **c, int32_t *l) { positionField(p, c, l, string_TEXT_TIME); }
void position_TEXT_NAME(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  FieldText text{};
  string_TEXT_NAME(p->view, nullptr, cursor, left, &text, FIELDTEXT_SIZE);
  position_string(p, text.text, static_cast<int32_t>(std::min<uint32_t>(text.length, FIELDTEXT_SIZE)));
}

void position_TEXT_KERN(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  int16_t kern = 0;
  read(cursor, left, kern);
  // The same calculation as in format_TEXT_KERN. The two must stay alike, or the caret would drift
  // from the composed text after a kern.
  advance(p, static_cast<COORD>(static_cast<int64_t>(emOf(p->current.attributes)) * kern / 10000));
  p->pairkern = 0;
}

bool atLineEnd(const PositionStruct *p) { return p->line && p->current.position == p->lineend; }

void position_TEXT_HYPHEN(PositionStruct *p, const uint8_t **, int32_t *) {
  // The counterpart of discretionary(): the hyphen has a width just where the line ends at it.
  // Elsewhere the command leaves the caret alone.
  if (atLineEnd(p)) PositionGlyph(p, nullptr, nullptr, kHyphen);
}

void position_TEXT_SOFTBREAK(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  uint32_t leading = 0;
  const uint8_t *text = nullptr;
  int32_t length = 0;
  // Returning before the payload is read does no harm, since positionCommand gave the handler its
  // own copy of cursor and count.
  if (!atLineEnd(p) || !read(cursor, left, leading) || !readBlock(cursor, left, &text, &length)) return;
  position_string(p, text, length);
}

void position_TEXT_NONBREAKING(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  const uint8_t *text = nullptr;
  int32_t length = 0;
  // Placed whether or not the line ends here, to match composition, which keeps this text on the
  // line.
  if (readBlock(cursor, left, &text, &length)) position_string(p, text, length);
}

void position_TEXT_BREAKING(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  uint32_t leading = 0;
  const uint8_t *text = nullptr;
  int32_t length = 0;
  // The leading number is read past as in composition. The text is placed in the middle of a line
  // too, unlike that of a soft break.
  if (read(cursor, left, leading) && readBlock(cursor, left, &text, &length)) position_string(p, text, length);
}

void position_TEXT_INLINEOBJECT(PositionStruct *p, const uint8_t **cursor, int32_t *left) {
  CBBox box;
  if (!inlineBox(p->view, cursor, left, &box)) return;
  // The walk goes along the line, so just the object's width matters. An object that composition
  // skipped is skipped here by the same test in inlineBox.
  advance(p, box.right - box.left);
  p->pairkern = 0;
}

void position_nothing(PositionStruct *, const uint8_t **, int32_t *) {}

// The style tags walk as their attribute handlers do.
void position_STYLETAG_PARAGRAPH(PositionStruct *p, const uint8_t **c, int32_t *l) {
  gd->textarrays->getattr[STYLETAG_PARAGRAPH](p, c, l);
}
void position_STYLETAG_CHARACTER(PositionStruct *p, const uint8_t **c, int32_t *l) {
  gd->textarrays->getattr[STYLETAG_CHARACTER](p, c, l);
}

}  // namespace

// ------------------------------------------------------------------ tables

// clang-format off
const struct FormatCommandRow format_func[] = {
    {STYLETAG_PARAGRAPH, format_STYLETAG_PARAGRAPH},   {STYLETAG_CHARACTER, format_STYLETAG_CHARACTER},
    {TEXT_TAB, format_TEXT_TAB},                       {TEXT_RINDENTTAB, format_TEXT_RINDENTTAB},
    {TEXT_NEWPARA, format_TEXT_NEWPARA},               {TEXT_NEWLINE, format_TEXT_NEWLINE},
    {TEXT_EOC, format_TEXT_EOC},                       {TEXT_EOP, format_TEXT_EOP},
    {TEXT_NUMBER, format_TEXT_NUMBER},                 {TEXT_REVISION, format_TEXT_REVISION},
    {TEXT_DATE, format_TEXT_DATE},                     {TEXT_TIME, format_TEXT_TIME},
    {TEXT_NAME, format_TEXT_NAME},                     {TEXT_TYPEFONT, format_TEXT_TYPEFONT},
    {TEXT_TYPEWIDTH, format_TEXT_TYPEWIDTH},           {TEXT_TYPESIZE, format_TEXT_TYPESIZE},
    {TEXT_ROTATE, format_TEXT_ROTATE},                 {TEXT_BOLD, format_TEXT_BOLD},
    {TEXT_ITALIC, format_TEXT_ITALIC},                 {TEXT_OUTLINE, format_TEXT_OUTLINE},
    {TEXT_SHADOW, format_TEXT_SHADOW},                 {TEXT_REVERSE, format_TEXT_REVERSE},
    {TEXT_UNDERLINE, format_TEXT_UNDERLINE},           {TEXT_SCRIPT, format_TEXT_SCRIPT},
    {TEXT_SMALLCAPS, format_TEXT_SMALLCAPS},           {TEXT_CASE, format_TEXT_CASE},
    {TEXT_TRACKSTRETCH, format_TEXT_TRACKSTRETCH},     {TEXT_TRACKING, format_TEXT_TRACKING},
    {TEXT_TRACKTABLE, format_TEXT_TRACKTABLE},         {TEXT_TRACKRANGE, format_TEXT_TRACKRANGE},
    {TEXT_ALIGNMENT, format_TEXT_ALIGNMENT},           {TEXT_LASTLINEFLUSH, format_TEXT_LASTLINEFLUSH},
    {TEXT_MINLINELENGTH, format_TEXT_MINLINELENGTH},   {TEXT_LEADING, format_TEXT_LEADING},
    {TEXT_MAINTAINLEAD, format_TEXT_MAINTAINLEAD},     {TEXT_BASELINE, format_TEXT_BASELINE},
    {TEXT_BASELINELEAD, format_TEXT_BASELINELEAD},     {TEXT_PARALEADBEFORE, format_TEXT_PARALEADBEFORE},
    {TEXT_WIDOWORPHAN, format_TEXT_WIDOWORPHAN},       {TEXT_LEFTINDENT, format_TEXT_LEFTINDENT},
    {TEXT_FIRSTLINE, format_TEXT_FIRSTLINE},           {TEXT_INDENTMARK, format_TEXT_INDENTMARK},
    {TEXT_DROPCAP, format_TEXT_DROPCAP},               {TEXT_BULLET, format_TEXT_BULLET},
    {TEXT_KERN, format_TEXT_KERN},                     {TEXT_KERN2, format_TEXT_KERN},
    {TEXT_AKERN, format_TEXT_AKERN},                   {TEXT_OPTICALALIGN, format_TEXT_OPTICALALIGN},
    {TEXT_HANGINGPUNC, format_TEXT_HANGINGPUNC},       {TEXT_ALIGATURE, format_TEXT_ALIGATURE},
    {TEXT_HYPHEN, format_TEXT_HYPHEN},                 {TEXT_HYPHEN2, format_TEXT_HYPHEN},
    {TEXT_AHYPHEN, format_TEXT_AHYPHEN},               {TEXT_AHYPHENLANGUAGE, format_TEXT_AHYPHENLANGUAGE},
    {TEXT_SOFTBREAK, format_TEXT_SOFTBREAK},           {TEXT_NONBREAKING, format_TEXT_NONBREAKING},
    {TEXT_INDEXMARK, format_nothing},                  {TEXT_MARK, format_nothing},
    {TEXT_RANGE, format_nothing},                      {TEXT_FOOTNOTE, format_nothing},
    {TEXT_TABRULER, format_TEXT_TABRULER},             {TEXT_NUMBERED, format_TEXT_NUMBERED},
    {TEXT_DIRECTION, format_TEXT_DIRECTION},           {TEXT_LANGUAGE, format_TEXT_LANGUAGE},
    {TEXT_BREAKING, format_TEXT_BREAKING},             {TEXT_DEFAULTTABSTOP, format_TEXT_DEFAULTTABSTOP},
    {TEXT_RIGHTINDENT, format_TEXT_RIGHTINDENT},       {TEXT_PARALEADAFTER, format_TEXT_PARALEADAFTER},
    {TEXT_INLINEOBJECT, format_TEXT_INLINEOBJECT},     {TEXT_FIGUREMARK, format_nothing},
    {TEXT_BOOKMARK, format_nothing},                   {TEXT_RULEABOVE, format_TEXT_RULEABOVE},
    {TEXT_RULEBELOW, format_TEXT_RULEBELOW},           {0, nullptr},
};

// Holds the commands that do more in a walk than change attributes, so one such as TEXT_BOLD has
// no row. Both tabs share a handler, as do the two kern and the two hyphen codes. The row with
// code 0 and a null handler closes the table, as in format_func.
const struct PositionCommandRow position_func[] = {
    {STYLETAG_PARAGRAPH, position_STYLETAG_PARAGRAPH}, {STYLETAG_CHARACTER, position_STYLETAG_CHARACTER},
    {TEXT_TAB, position_TEXT_TAB},                     {TEXT_RINDENTTAB, position_TEXT_TAB},
    {TEXT_NUMBER, position_TEXT_NUMBER},               {TEXT_REVISION, position_TEXT_REVISION},
    {TEXT_DATE, position_TEXT_DATE},                   {TEXT_TIME, position_TEXT_TIME},
    {TEXT_NAME, position_TEXT_NAME},                   {TEXT_KERN, position_TEXT_KERN},
    {TEXT_KERN2, position_TEXT_KERN},                  {TEXT_HYPHEN, position_TEXT_HYPHEN},
    {TEXT_HYPHEN2, position_TEXT_HYPHEN},              {TEXT_SOFTBREAK, position_TEXT_SOFTBREAK},
    {TEXT_NONBREAKING, position_TEXT_NONBREAKING},     {TEXT_FOOTNOTE, position_nothing},
    {TEXT_BREAKING, position_TEXT_BREAKING},           {TEXT_INLINEOBJECT, position_TEXT_INLINEOBJECT},
    {0, nullptr},
};
// clang-format on

void talvenor::vlm::formatCommand(FormatStruct *format, const TextItem &item) {
  // The code comes from the text data and is used as an index, so it has to be checked first. An
  // unknown code is ignored.
  if (item.code >= TEXT_CODES || !gd->textarrays) return;
  // The handler gets copies of pointer and length, so one that stops halfway through its payload
  // does not disturb the caller's walk over the items.
  const uint8_t *cursor = item.payload;
  int32_t left = item.length;
  gd->textarrays->format[item.code](format, &cursor, &left);
}

void talvenor::vlm::positionCommand(PositionStruct *position, const TextItem &item) {
  // The same guard as in formatCommand. The entry is called without a null test, so the position
  // array needs a function for each code below TEXT_CODES.
  if (item.code >= TEXT_CODES || !gd->textarrays) return;
  const uint8_t *cursor = item.payload;
  int32_t left = item.length;
  gd->textarrays->position[item.code](position, &cursor, &left);
}
