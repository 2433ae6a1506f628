// The graphics state of an output: its defaults, and the parser that applies
// text attribute strings and fill and stroke data to it, reporting whether
// anything in use changed.
#include <algorithm>
#include <cstring>
#include <span>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr int32_t kInch = TVD_COORD_PER_INCH;
constexpr int32_t kEighthInch = kInch / 8;
constexpr uint16_t kFull = 10000;  // 100 % in ten-thousandths
// The lowest miter limit that a join item may store: a payload asking for 1500 is raised to 2000.
constexpr uint16_t kLimitFloor = 2000;

// Blocks nest inside blocks; strings come from files, so the depth is bounded
// and anything deeper is passed over.
constexpr int kMaxNesting = 16;

// The bytes of one payload, read front to back. A number missing because the
// payload ran out reads as 0.
class Payload {
 public:
  // A null pointer or a negative length gives an empty payload, so remaining_ starts at 0 or more.
  // take() needs that when it converts remaining_ to unsigned.
  Payload(const uint8_t *data, int32_t length) : cursor_(data), remaining_(data ? std::max(length, 0) : 0) {}
  explicit Payload(std::span<const uint8_t> bytes) : Payload(bytes.data(), static_cast<int32_t>(bytes.size())) {}

  bool empty() const { return remaining_ <= 0; }
  uint32_t size() const { return remaining_ > 0 ? static_cast<uint32_t>(remaining_) : 0; }

  uint32_t vnum() {
    uint32_t value = 0;
    TV_GetVNumL(&cursor_, &remaining_, &value);
    return value;
  }

  int32_t svnum() {
    int32_t value = 0;
    TV_GetSVNumL(&cursor_, &remaining_, &value);
    return value;
  }

  void skip() { TV_SkipVNum(&cursor_, &remaining_); }

  // Hands out a view of the next bytes without copying them, so the caller's buffer must outlive
  // every span and nested Payload. The length is cut to what is left before it is narrowed to
  // signed: a block claiming 100 bytes with 7 left yields 7, and a length above the signed range
  // cannot turn negative.
  std::span<const uint8_t> take(uint32_t length) {
    const auto count = static_cast<int32_t>(std::min<uint32_t>(length, static_cast<uint32_t>(remaining_)));
    std::span<const uint8_t> bytes(cursor_, static_cast<size_t>(count));
    cursor_ += count;
    remaining_ -= count;
    return bytes;
  }

  std::span<const uint8_t> rest() { return take(static_cast<uint32_t>(remaining_)); }

  // A block: its VNUM length, then that many bytes.
  Payload block() { return Payload(take(vnum())); }

  // The next item: false at the end. A character item has a nonzero code 0.
  bool item(uint32_t (&header)[4], Payload &payload) {
    if (TV_GetVNumArray(&cursor_, &remaining_, header) == 0) return false;
    // Only an item whose header[0] is 0 has header[3] bytes of data. Taking them here moves the
    // reader past the item even if the caller ignores its code, so an unknown code does not
    // disturb the items after it.
    payload = header[0] == 0 ? Payload(take(header[3])) : Payload(nullptr, 0);
    return true;
  }

 private:
  const uint8_t *cursor_;
  int32_t remaining_;
};

// Writes a value only when it differs, noting that something changed.
class Change {
 public:
  template <class T, class V>
  void set(T &field, V value) {
    // The value is narrowed to the field's type before the comparison. 65537 meant for a 16-bit
    // field is compared as 1, the value it would be stored as, so repeating the same string
    // reports no second change.
    const auto v = static_cast<T>(value);
    if (field != v) {
      field = v;
      changed_ = true;
    }
  }

  void flag(uint32_t &flags, uint32_t bit, bool on) { set(flags, on ? flags | bit : flags & ~bit); }

  // Data of a fixed-capacity field and its length.
  void bytes(std::span<uint8_t> field, int32_t &length, std::span<const uint8_t> data) {
    const size_t count = std::min(data.size(), field.size());
    // Both the length and the bytes must match. Comparing the bytes alone would take a shortened
    // value for the current one.
    if (static_cast<size_t>(length) == count && std::equal(data.begin(), data.begin() + count, field.begin())) return;
    // The whole field is cleared first, so a shorter value leaves no tail of the longer one behind
    // it.
    std::ranges::fill(field, 0);
    std::copy_n(data.begin(), count, field.begin());
    length = static_cast<int32_t>(count);
    changed_ = true;
  }

  // A name kept with its zero; unchanged when it equals the current one
  // without regard to case.
  void name(std::span<char> field, std::span<const uint8_t> data, int32_t *length = nullptr) {
    // One byte is held back for the closing zero: a field of 32 keeps at most 31 bytes of the
    // name.
    const size_t count = std::min(data.size(), field.size() - 1);
    const auto *text = reinterpret_cast<const char *>(data.data());
    if (strnlen(field.data(), field.size()) == count &&
        TV_strnicmp(field.data(), text, static_cast<int32_t>(count)) == 0)
      return;
    std::ranges::fill(field, 0);
    std::copy_n(text, count, field.begin());
    if (length) *length = static_cast<int32_t>(count);
    changed_ = true;
  }

  bool changed() const { return changed_; }

 private:
  bool changed_ = false;
};

// A library colour's id or name: VNUM text in the application's character
// set, its first 8 bytes kept; text that cannot be converted gives none.
void unicodeToNative(apphandle app, std::span<const uint8_t> text, char (&out)[8]) {
  // The conversion goes through a larger buffer so that a long text is converted first and cut
  // afterwards. A failed conversion returns with out untouched, so the caller has to clear it
  // beforehand.
  char native[256];
  if (!TV_UnicodeToNativeBuffer(app, native, sizeof native, text.data(), static_cast<int32_t>(text.size()), 0)) return;
  // A name of eight bytes or more fills out completely and has no closing zero, so readers must
  // not treat it as an ordinary C string.
  std::copy_n(native, std::min(sizeof out, strnlen(native, sizeof native)), out);
}

// ----------------------------------------------------------- gradients

enum class Geometry { Linear, Radial, Shape };

// The values a gradient fill and a gradient mask share, worked on as a copy
// so that presets followed by the same values leave the record unchanged.
struct Gradient {
  int32_t angle;
  int32_t geometry[4];
  uint16_t ramp;
  int32_t ramplength;
  uint8_t rampdata[TVD_RAMPDATA_SIZE];
  uint8_t relative;
};

// A template because fills and masks are separate record types that use the same field names for
// their gradient. storeGradient is its counterpart and writes the copy back field by field.
template <class Record>
Gradient gradientOf(const Record &r) {
  Gradient g{r.angle,   {r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]}, r.ramp, r.ramplength, {},
             r.relative};
  std::copy(std::begin(r.rampdata), std::end(r.rampdata), g.rampdata);
  return g;
}

template <class Record>
void storeGradient(Change &change, Record &r, const Gradient &g) {
  change.set(r.angle, g.angle);
  for (int i = 0; i < 4; ++i) change.set(r.geometry[i], g.geometry[i]);
  change.set(r.ramp, g.ramp);
  // The length was copied from the record and may not have been set by readRamp, so it is bounded
  // to the array before a span is made from it.
  const size_t length = static_cast<size_t>(std::clamp<int32_t>(g.ramplength, 0, TVD_RAMPDATA_SIZE));
  change.bytes(r.rampdata, r.ramplength, std::span(g.rampdata, length));
  change.set(r.relative, g.relative);
}

// Resets only what each kind uses. Radial leaves geometry[3] and relative as they were, and Shape
// leaves geometry[1] to geometry[3]. The angle is not touched either, which lets readGradient read
// it before calling this.
void presetGradient(Gradient &g, Geometry kind) {
  g.ramp = TVD_RAMP_LINEAR;
  switch (kind) {
    case Geometry::Linear:
      g.geometry[0] = g.geometry[1] = 0;
      g.geometry[2] = g.geometry[3] = kInch;
      g.relative = 0;
      break;
    case Geometry::Radial:
      g.geometry[0] = g.geometry[1] = 0;
      g.geometry[2] = kInch;
      break;
    case Geometry::Shape: g.geometry[0] = kEighthInch; break;
  }
}

void readRamp(Gradient &g, Payload data) {
  g.ramp = static_cast<uint16_t>(data.vnum());
  // A ramp other than the custom one leaves the stored ramp bytes and their length alone, so they
  // are still there if a later item changes only other values.
  if (g.ramp != TVD_RAMP_CUSTOM) return;
  const auto bytes = data.rest();
  const size_t count = std::min(bytes.size(), sizeof g.rampdata);
  std::ranges::fill(g.rampdata, 0);
  std::copy_n(bytes.begin(), count, g.rampdata);
  g.ramplength = static_cast<int32_t>(count);
}

void readGeometry(Gradient &g, Geometry kind, Payload data) {
  // The first number of a geometry item is passed over and not stored; the coordinates start with
  // the second.
  data.skip();
  switch (kind) {
    case Geometry::Linear:
      // All four values are replaced, the missing ones by 0. A linear item that ends after two
      // coordinates therefore sets geometry[2] and geometry[3] to 0 and does not keep the one-inch
      // preset.
      for (int32_t &value : g.geometry) value = data.svnum();
      break;
    case Geometry::Radial:
      g.geometry[0] = data.svnum();
      g.geometry[1] = data.svnum();
      break;
    case Geometry::Shape: g.geometry[0] = static_cast<int32_t>(data.vnum()); break;
  }
}

// The meaning of key 3 depends on the kind: the relative switch for Linear, geometry[2] after one
// skipped number for Radial. Shape ignores it.
void readThird(Gradient &g, Geometry kind, Payload data) {
  if (kind == Geometry::Linear) {
    g.relative = static_cast<uint8_t>(data.vnum());
  } else if (kind == Geometry::Radial) {
    data.skip();
    g.geometry[2] = static_cast<int32_t>(data.vnum());
  }
}

// A style's presets, then its sub-items {VNUM key, VNUM length, data}.
Gradient readGradient(Gradient g, Geometry kind, Payload payload) {
  // The angle stands in front of the sub-items for Linear only. It must be read before the loop,
  // which would otherwise take it for a key and misread what follows.
  if (kind == Geometry::Linear) g.angle = payload.svnum();
  presetGradient(g, kind);
  // Sub-items may come in any order, and a repeated key overwrites the earlier one. The block is
  // taken before the key is tested, so an unknown key is stepped over whole.
  while (!payload.empty()) {
    const uint32_t key = payload.vnum();
    Payload data = payload.block();
    if (key == 1)
      readRamp(g, data);
    else if (key == 2)
      readGeometry(g, kind, data);
    else if (key == 3)
      readThird(g, kind, data);
  }
  return g;
}

// ----------------------------------------------------------------- parser

// What the items of one string act on. Fill items count when the paint
// uses the fill: filled for the paint's own fill, stroked for a stroke's.
struct Targets {
  // Any of these pointers may be null. An item whose target is null is ignored, and without a
  // paint neither fill nor stroke items can count as in use.
  TVD_Paint *paint;
  TVD_StrokeAttr *stroke;
  TVD_FillAttr *fill;
  TVD_ColorAttr *color;
  bool strokeFill;
};

// The first colour is the current one until an FSD_COLOR item selects another, so colour items
// placed directly in a fill act on colors[0].
Targets paintTargets(TVD_Paint &paint) { return {&paint, nullptr, &paint.fill, &paint.fill.colors[0], false}; }

bool isFilled(const Targets &t) { return t.paint && t.paint->filled; }
bool isStroked(const Targets &t) { return t.paint && t.paint->stroked; }
bool fillInUse(const Targets &t) { return t.strokeFill ? isStroked(t) : isFilled(t); }

// Applies item strings to the state and output it was built with. parse() walks the items and
// command() sends each to its handler; handlers for fills, strokes, colours and effect paints call
// parse() again on nested blocks with narrower Targets. Values are written as they are read, and
// the boolean passed back up says only whether a change matters to something in use, not whether
// anything was stored.
class Parser {
 public:
  Parser(TVD_GraphicsState *gs, TVD_Output *output) : gs_(gs), output_(output) {}

  // True when a change that counts was made.
  bool parse(Payload items, const Targets &t) {
    // The outermost call enters at depth 0, so sixteen levels run (0 to 15) and a seventeenth
    // returns without reading its items.
    if (depth_ >= kMaxNesting) return false;
    ++depth_;
    // Collected over the whole string and not returned at the first hit, because the items after a
    // change that counts must still be applied.
    bool counted = false;
    uint32_t header[4];
    Payload payload(nullptr, 0);
    while (items.item(header, payload))
      if (header[0] == 0 && command(header[1], payload, t)) counted = true;
    --depth_;
    return counted;
  }

 private:
  // In the conditions below the handler stands before the test for use. With the two swapped, a
  // change to an unfilled or unstroked paint would be dropped instead of stored for the time the
  // paint is switched on.
  bool command(uint32_t code, Payload p, const Targets &t) {
    // Relies on the text codes lying in one run from TEXT_TYPEFONT to TEXT_CASE; a paint code with
    // a value in between would be sent to text() and never reach the switch.
    if (code >= TEXT_TYPEFONT && code <= TEXT_CASE) return gs_ && text(code, p);
    switch (code) {
      case FSD_FILLED:
      // Switching the fill or stroke counts in both directions. Testing for use afterwards would
      // hide the change that turns it off.
      case FSD_STROKED: return t.paint && paintFlag(code == FSD_FILLED ? t.paint->filled : t.paint->stroked, p);
      // The filled flag is read after the nested items have run, so an FSD_FILLED among them
      // already decides whether this change counts.
      case FSD_FILL: return t.paint && parse(p, paintTargets(*t.paint)) && t.paint->filled;
      case FSD_STROKE: return t.paint && strokes(*t.paint, p);
      case FSD_SCREEN: return t.paint && screens(*t.paint, p) && (isFilled(t) || isStroked(t));
      case FSD_FILL_STYLE:
      case FSD_FILL_PATTERN:
      case FSD_FILL_TRAPPING: return t.fill && fillItem(code, *t.fill, p) && fillInUse(t);
      case FSD_COLOR: return t.fill && colors(p, t);
      case FSD_STROKE_STYLE:
      case FSD_STROKE_WEIGHT:
      case FSD_STROKE_JOIN:
      case FSD_STROKE_LINESTART:
      case FSD_STROKE_LINEEND:
      case FSD_STROKE_CAPEND:
      case FSD_STROKE_OFFSET: return t.stroke && strokeItem(code, *t.stroke, p) && isStroked(t);
      case FSD_STYLETAG_COLOR:
      case FSD_COLOR_STYLE:
      case FSD_COLOR_TINT:
      // No test for use is made here. For colours reached through FSD_FILL or FSD_STROKE the
      // enclosing case applies it, and for an effect's paint effectPaint() does.
      case FSD_COLOR_BLEND: return t.color && colorItem(code, *t.color, p);
      case FSD_MASK:
        if (output_) mask(output_->mask, p);
        return false;
      default: return false;
    }
  }

  // ---------------------------------------------------------- text

  bool text(uint32_t code, Payload p) {
    Change change;
    bool paintCounted = false;
    switch (code) {
      case TEXT_TYPEFONT: change.name(gs_->fontname, p.rest()); break;
      case TEXT_TYPEWIDTH: change.set(gs_->typewidth, p.vnum()); break;
      case TEXT_TYPESIZE: change.set(gs_->typesize, p.vnum()); break;
      case TEXT_ROTATE: {
        const int32_t angle = p.svnum();
        change.set(gs_->typeangle, angle);
        // One number sets both angles, two set them apart: 900 alone gives 900 for each, while 900
        // followed by 0 gives a typeangle of 900 and a slantangle of 0.
        change.set(gs_->slantangle, p.empty() ? angle : p.svnum());
        break;
      }
      case TEXT_BOLD: change.flag(gs_->styleflags, TVD_STYLE_BOLD, p.vnum() != 0); break;
      case TEXT_ITALIC: italic(change, p); break;
      case TEXT_OUTLINE: paintCounted = outline(change, p); break;
      case TEXT_SHADOW: paintCounted = shadow(change, p); break;
      case TEXT_REVERSE: paintCounted = reverse(change, p); break;
      case TEXT_UNDERLINE: paintCounted = underline(change, p); break;
      case TEXT_SCRIPT: script(change, p); break;
      case TEXT_SMALLCAPS: smallCaps(change, p); break;
      case TEXT_CASE: caseChange(change, p); break;
    }
    // The effects' own values take part in choosing the font; their paints do not.
    if (change.changed() && output_) closecurrentfont(output_);
    return change.changed() || paintCounted;
  }

  void italic(Change &change, Payload &p) {
    const uint32_t type = p.vnum();
    change.flag(gs_->styleflags, TVD_STYLE_ITALIC, type != 0);
    // Type 0 clears only the style flag. The last type and angle stay in the state, and the same
    // holds for the other effects when they are switched off.
    if (!type) return;
    change.set(gs_->italictype, type);
    if (!p.empty()) change.set(gs_->italicangle, p.svnum());
  }

  // The effect's switch and type, then its paint's items, which count while
  // the effect is on.
  bool effect(Change &change, uint32_t bit, uint8_t &typeField, uint32_t type) {
    change.flag(gs_->styleflags, bit, type != 0);
    if (type) change.set(typeField, type);
    return type != 0;
  }

  bool effectPaint(TVD_Paint &paint, Payload &p, bool on) {
    // The items are parsed first and the switch is tested second, so the paint of an effect that
    // is off is still updated but does not count.
    return parse(Payload(p.rest()), paintTargets(paint)) && on;
  }

  // For optional signed numbers placed before an effect's paint items. The number is read even
  // while the effect is off; leaving it unread would make the paint parser start in the middle of
  // the values.
  template <class T>
  void keptUnlessAbsent(Change &change, Payload &p, T &field, bool on) {
    if (p.empty()) return;
    const int32_t value = p.svnum();
    if (on) change.set(field, value);
  }

  bool outline(Change &change, Payload &p) {
    const bool on = effect(change, TVD_STYLE_OUTLINE, gs_->outlinetype, p.vnum());
    return effectPaint(gs_->outlinepaint, p, on);
  }

  // The order is fixed: type, four values, then paint items. A string with paint items must carry
  // all four values, since the bytes of an item would otherwise be read as the missing ones.
  bool shadow(Change &change, Payload &p) {
    const bool on = effect(change, TVD_STYLE_SHADOW, gs_->shadowtype, p.vnum());
    keptUnlessAbsent(change, p, gs_->shadowvalue1, on);
    keptUnlessAbsent(change, p, gs_->shadowvalue2, on);
    keptUnlessAbsent(change, p, gs_->shadowvalue3, on);
    keptUnlessAbsent(change, p, gs_->shadowvalue4, on);
    return effectPaint(gs_->shadowpaint, p, on);
  }

  bool reverse(Change &change, Payload &p) {
    const bool on = effect(change, TVD_STYLE_REVERSE, gs_->reversetype, p.vnum());
    for (int16_t &value : gs_->reversevalues) keptUnlessAbsent(change, p, value, on);
    return effectPaint(gs_->reversepaint, p, on);
  }

  // The number for underlinevalue2 comes before the one for underlinevalue. It is read separately
  // because it is unsigned, while keptUnlessAbsent reads signed numbers.
  bool underline(Change &change, Payload &p) {
    const bool on = effect(change, TVD_STYLE_UNDERLINE, gs_->underlinetype, p.vnum());
    if (!p.empty()) {
      const uint32_t second = p.vnum();
      if (on) change.set(gs_->underlinevalue2, second);
    }
    keptUnlessAbsent(change, p, gs_->underlinevalue, on);
    return effectPaint(gs_->underlinepaint, p, on);
  }

  void script(Change &change, Payload &p) {
    const uint32_t type = p.vnum();
    // An unknown type leaves the state as it is, flags included.
    if (type > 4) return;
    // Types 1 and 2 are superscript, 3 and 4 subscript. Both flags are written each time, so they
    // exclude each other: type 3 clears the superscript flag, sets the subscript flag and stores 3
    // in subtype. Type 0 clears both and keeps the stored values.
    const bool super = type == 1 || type == 2, sub = type == 3 || type == 4;
    change.flag(gs_->styleflags, TVD_STYLE_SUPERSCRIPT, super);
    change.flag(gs_->styleflags, TVD_STYLE_SUBSCRIPT, sub);
    if (!type) return;
    change.set(super ? gs_->supertype : gs_->subtype, type);
    int16_t &offset = super ? gs_->superoffset : gs_->suboffset;
    uint16_t &value1 = super ? gs_->supervalue1 : gs_->subvalue1;
    uint16_t &value2 = super ? gs_->supervalue2 : gs_->subvalue2;
    // Offset, value1 and value2 may be left off from the end, and a missing one keeps its current
    // value. To give value2 the string must give the two before it.
    if (!p.empty()) change.set(offset, p.svnum());
    if (!p.empty()) change.set(value1, p.vnum());
    if (!p.empty()) change.set(value2, p.vnum());
  }

  void smallCaps(Change &change, Payload &p) {
    const uint32_t type = p.vnum();
    change.flag(gs_->styleflags, TVD_STYLE_SMALLCAPS, type != 0);
    if (!type) return;
    change.set(gs_->smallcapstype, type);
    if (!p.empty()) change.set(gs_->smallcapsvalue1, p.vnum());
    if (!p.empty()) change.set(gs_->smallcapsvalue2, p.vnum());
    if (!p.empty()) change.set(gs_->smallcapsvalue3, p.vnum());
  }

  void caseChange(Change &change, Payload &p) {
    const uint32_t mode = p.vnum();
    change.flag(gs_->styleflags, TVD_STYLE_CASE, mode != 0);
    if (mode) change.set(gs_->casemode, mode);
  }

  // ---------------------------------------------------------- paint

  static bool paintFlag(uint16_t &field, Payload &p) {
    Change change;
    // Reduced to 0 or 1 before the comparison, so a payload of 5 on a flag that is already 1 is no
    // change.
    change.set(field, p.vnum() != 0);
    return change.changed();
  }

  // Up to four strokes, each from its own block; a larger count reads as four.
  bool strokes(TVD_Paint &paint, Payload &p) {
    Change change;
    const uint32_t count = std::min<uint32_t>(p.vnum(), TVD_STROKES);
    change.set(paint.strokecount, count);
    bool nested = false;
    for (uint32_t i = 0; i < count; ++i) {
      TVD_StrokeAttr &stroke = paint.strokes[i];
      // The last member marks the fill as a stroke's, so its fill items count by the paint's
      // stroked flag and not by filled. If the payload runs out early, the remaining strokes get
      // empty blocks and keep their values.
      if (parse(p.block(), {&paint, &stroke, &stroke.fill, &stroke.fill.colors[0], true})) nested = true;
    }
    // stroked is read after the blocks, which share this paint and may have switched it.
    return (change.changed() || nested) && paint.stroked;
  }

  bool screens(TVD_Paint &paint, Payload &p) {
    Change change;
    const uint32_t count = p.vnum();
    // The test for an empty payload ends the loop where the data ends, however large the count is.
    // Blocks past the last screen are read and dropped.
    for (uint32_t i = 0; i < count && !p.empty(); ++i) {
      Payload block = p.block();
      if (i < TVD_SCREENS) screen(change, paint.screens[i], block);
    }
    return change.changed();
  }

  static void screen(Change &change, TVD_ScreenAttr &s, Payload block) {
    uint32_t header[4];
    Payload p(nullptr, 0);
    while (block.item(header, p)) {
      if (header[0] != 0) continue;
      if (header[1] == FSD_SCREEN_FREQUENCY) {
        // An item present without a number resets the value to TVD_NOTSET. That differs from a
        // missing item, which leaves it, and from an explicit 0.
        change.set(s.frequency, p.empty() ? TVD_NOTSET : static_cast<int32_t>(p.vnum()));
      } else if (header[1] == FSD_SCREEN_ANGLE) {
        change.set(s.angle, p.empty() ? TVD_NOTSET : p.svnum());
      } else if (header[1] == FSD_SCREEN_SPOT) {
        const uint32_t kind = p.vnum();
        change.set(s.spotkind, kind);
        // A name keeps its zero, so at most TVD_SPOTNAME_SIZE - 1 bytes.
        if (kind == 1)
          change.name(s.spotname, p.rest(), &s.namelength);
        else
          change.set(s.namelength, 0);
      }
    }
  }

  // ---------------------------------------------------------- fills

  static bool fillItem(uint32_t code, TVD_FillAttr &fill, Payload &p) {
    Change change;
    if (code == FSD_FILL_STYLE)
      fillStyle(change, fill, p);
    else if (code == FSD_FILL_PATTERN)
      pattern(change, fill, p);
    else
      trapping(change, fill, p);
    return change.changed();
  }

  static void fillStyle(Change &change, TVD_FillAttr &fill, Payload &p) {
    // The style is stored whatever its value. Only the three gradient styles read further and
    // touch the gradient fields, so another style keeps the previous gradient in the record.
    const uint32_t style = p.vnum();
    change.set(fill.style, style);
    switch (style) {
      case TVD_FILL_LINEAR: storeGradient(change, fill, readGradient(gradientOf(fill), Geometry::Linear, p)); break;
      case TVD_FILL_RADIAL: storeGradient(change, fill, readGradient(gradientOf(fill), Geometry::Radial, p)); break;
      case TVD_FILL_SHAPE: storeGradient(change, fill, readGradient(gradientOf(fill), Geometry::Shape, p)); break;
    }
  }

  // A bitmap pattern: each row (width + 7) / 8 bytes read big-endian, its low
  // byte the pattern row (row mod 8). A size whose rows the payload cannot
  // hold, a width of 0 among them, is refused and changes nothing; of the
  // rows it holds only the last eight can count.
  static void pattern(Change &change, TVD_FillAttr &fill, Payload &p) {
    uint32_t type = p.vnum();
    uint8_t rows[TVD_PATTERN_ROWS];
    // Starts from the current rows because a bitmap of fewer than eight replaces only those it
    // has: a height of 4 sets rows 0 to 3 and keeps 4 to 7.
    std::copy(std::begin(fill.pattern), std::end(fill.pattern), rows);
    if (type == TVD_PATTERN_BITMAP) {
      const uint32_t width = p.vnum(), height = p.vnum();
      // Computed in 64 bits, since adding 7 to a width near the 32-bit limit would wrap to a tiny
      // row, and the product with the height could wrap past the size check.
      const uint64_t rowBytes = (uint64_t{width} + 7) / 8;
      if (height > 0 && (rowBytes == 0 || rowBytes * height > p.size())) return;
      // With a height of 10, two rows are passed over and rows 2 to 9 are read; rows 8 and 9 land
      // in pattern rows 0 and 1. The size check above also guarantees that the skipped length fits
      // in 32 bits and that each row read has a last byte.
      const uint32_t passed = height > TVD_PATTERN_ROWS ? height - TVD_PATTERN_ROWS : 0;
      p.take(static_cast<uint32_t>(rowBytes * passed));
      for (uint32_t row = passed; row < height; ++row)
        rows[row % TVD_PATTERN_ROWS] = p.take(static_cast<uint32_t>(rowBytes)).back();
      // A bitmap with every bit set is stored as the solid type, so it compares equal to a solid
      // pattern given directly and causes no change after one.
      if (std::ranges::all_of(rows, [](uint8_t r) { return r == 0xFF; })) type = TVD_PATTERN_SOLID;
    } else if (type == TVD_PATTERN_SOLID) {
      std::ranges::fill(rows, 0xFF);
    }
    change.set(fill.patterntype, type);
    for (int i = 0; i < TVD_PATTERN_ROWS; ++i) change.set(fill.pattern[i], rows[i]);
  }

  static void trapping(Change &change, TVD_FillAttr &fill, Payload &p) {
    const uint32_t mode = p.vnum();
    change.set(fill.trapmode, mode);
    // The amount follows only in modes 3 and 4; in the others the stored amount stays.
    if (mode == 3 || mode == 4) change.set(fill.trapamount, p.vnum());
  }

  // Colour i of the fill is current for block i; a fill holds two colours.
  bool colors(Payload &p, const Targets &t) {
    const uint32_t count = p.vnum();
    bool counted = false;
    for (uint32_t i = 0; i < count && !p.empty(); ++i) {
      Payload block = p.block();
      // Only the colour pointer changes for the nested block. The paint, stroke, fill and
      // strokeFill are handed on, so fill or stroke items inside the block still find their
      // targets and the right test for use.
      if (i < TVD_FILLCOLORS && parse(block, {t.paint, t.stroke, t.fill, &t.fill->colors[i], t.strokeFill}))
        counted = true;
    }
    return counted;
  }

  // ---------------------------------------------------------- strokes

  static bool strokeItem(uint32_t code, TVD_StrokeAttr &stroke, Payload &p) {
    Change change;
    switch (code) {
      case FSD_STROKE_STYLE: strokeStyle(change, stroke, p); break;
      case FSD_STROKE_WEIGHT:
        // The weight is the second number; the first is passed over. FSD_STROKE_OFFSET has the
        // same layout.
        p.skip();
        change.set(stroke.weight, p.vnum());
        break;
      case FSD_STROKE_JOIN: {
        const uint32_t join = p.vnum();
        change.set(stroke.join, join);
        // The limit is read for join 1 only, and one left out keeps the stored value instead of
        // falling to the floor.
        if (join == 1 && !p.empty()) change.set(stroke.miterlimit, std::max<int32_t>(p.svnum(), kLimitFloor));
        break;
      }
      case FSD_STROKE_LINESTART:
        lineEnd(change, stroke.linestart, stroke.linestartlength, stroke.linestartdata, p);
        break;
      case FSD_STROKE_LINEEND: lineEnd(change, stroke.lineend, stroke.lineendlength, stroke.lineenddata, p); break;
      case FSD_STROKE_CAPEND: change.set(stroke.cap, p.vnum()); break;
      case FSD_STROKE_OFFSET:
        p.skip();
        change.set(stroke.offset, p.svnum());
        break;
    }
    return change.changed();
  }

  // Dash data longer than the field's 63 bytes makes the stroke solid.
  static void strokeStyle(Change &change, TVD_StrokeAttr &stroke, Payload &p) {
    const uint32_t style = p.vnum();
    const auto dash = p.rest();
    if (dash.size() >= TVD_DASHDATA_SIZE) {
      change.set(stroke.style, 1);
      change.set(stroke.dashlength, 0);
      return;
    }
    change.set(stroke.style, style);
    // The dashes are replaced whatever the style, so an item that ends after the style number
    // empties them and sets the length to 0.
    change.bytes(std::span(stroke.dash, TVD_DASHDATA_SIZE - 1), stroke.dashlength, dash);
  }

  static void lineEnd(Change &change, uint16_t &type, int32_t &length, uint8_t (&data)[TVD_LINEENDDATA_SIZE],
                      Payload &p) {
    const uint32_t value = p.vnum();
    change.set(type, value);
    // Only type 1 carries data. Other types leave the earlier data and its length in the record.
    if (value == 1) change.bytes(data, length, p.rest());
  }

  // ---------------------------------------------------------- colours

  bool colorItem(uint32_t code, TVD_ColorAttr &color, Payload &p) {
    Change change;
    switch (code) {
      case FSD_STYLETAG_COLOR: change.name(color.name, p.take(p.vnum()), &color.namelength); break;
      case FSD_COLOR_STYLE: colorStyle(change, color, p); break;
      case FSD_COLOR_TINT: change.set(color.tint, p.vnum()); break;
      case FSD_COLOR_BLEND: {
        const uint32_t type = p.vnum();
        change.set(color.blendtype, type);
        // The amount is read for type 2 only. Any other type resets it to full, so an amount from
        // an earlier type 2 does not linger.
        change.set(color.blendamount, type == 2 ? p.vnum() : kFull);
        break;
      }
    }
    return change.changed();
  }

  // Reads in a fixed order: flags, c, m, y, k, definition tint, model, then the numbers of that
  // model. Each of the first seven is stored even if the payload has ended, so a short item sets
  // the rest to 0.
  void colorStyle(Change &change, TVD_ColorAttr &color, Payload &p) {
    const uint32_t flags = p.vnum();
    change.set(color.overprint, (flags & 0x1) != 0);
    change.set(color.spot, (flags & 0x2) != 0);
    change.set(color.c, p.vnum());
    change.set(color.m, p.vnum());
    change.set(color.y, p.vnum());
    change.set(color.k, p.vnum());
    change.set(color.definitiontint, p.vnum());
    const uint32_t model = p.vnum();
    change.set(color.model, model);
    int32_t *values = color.model_values.values;
    switch (model) {
      // Black and white carry no numbers of their own; the single value is fixed at full or 0.
      case TVD_MODEL_BLACK: change.set(values[0], kFull); break;
      case TVD_MODEL_WHITE: change.set(values[0], 0); break;
      case TVD_MODEL_GREY: change.set(values[0], p.vnum()); break;
      case TVD_MODEL_RGB:
        for (int i = 0; i < 3; ++i) change.set(values[i], p.vnum());
        break;
      case TVD_MODEL_HLS:
      case TVD_MODEL_HSV:
        // The first value is signed here, unlike the other two and the numbers of the other
        // models.
        change.set(values[0], p.svnum());
        change.set(values[1], p.vnum());
        change.set(values[2], p.vnum());
        break;
      case TVD_MODEL_CMYK:
        for (int i = 0; i < 4; ++i) change.set(values[i], p.vnum());
        break;
      case TVD_MODEL_LIBRARY:
        libraryName(change, color.model_values.library.id, p.block());
        libraryName(change, color.model_values.library.name, p.block());
        break;
    }
  }

  void libraryName(Change &change, char (&field)[8], Payload text) {
    // Zeroed because unicodeToNative writes nothing when it fails and no zero after a short name.
    // A failed conversion thus clears the field, and no bytes of an older name survive.
    char native[8] = {};
    unicodeToNative(output_ ? output_->app : nullptr, text.rest(), native);
    for (int i = 0; i < 8; ++i) change.set(field[i], native[i]);
  }

  // ---------------------------------------------------------- mask

  // Mask changes are stored without counting.
  static void mask(TVD_MaskState &m, Payload items) {
    // The setters need a Change to write through; its result is dropped on purpose.
    Change change;
    uint32_t header[4];
    Payload p(nullptr, 0);
    while (items.item(header, p)) {
      if (header[0] != 0) continue;
      if (header[1] == FSD_MASK_TYPE) maskType(change, m, p);
      if (header[1] == FSD_MASK_BLENDS) maskBlends(change, m, p);
    }
  }

  static void maskType(Change &change, TVD_MaskState &m, Payload &p) {
    const uint32_t type = p.vnum();
    change.set(m.type, type);
    if (type == TVD_MASK_LINEAR)
      storeGradient(change, m, readGradient(gradientOf(m), Geometry::Linear, p));
    else if (type == TVD_MASK_RADIAL)
      storeGradient(change, m, readGradient(gradientOf(m), Geometry::Radial, p));
    else if (type == TVD_MASK_SHAPE)
      storeGradient(change, m, readGradient(gradientOf(m), Geometry::Shape, p));
  }

  static void maskBlends(Change &change, TVD_MaskState &m, Payload &p) {
    const uint32_t count = p.vnum();
    for (uint32_t i = 0; i < count && !p.empty(); ++i) {
      Payload block = p.block();
      uint32_t header[4];
      Payload item(nullptr, 0);
      // Block i belongs to blend i. Its items are read to the end, and the last FSD_MASK_BLEND
      // among them wins; blocks past the last blend are read without being stored.
      while (block.item(header, item))
        if (header[0] == 0 && header[1] == FSD_MASK_BLEND && i < TVD_MASKBLENDS) change.set(m.blends[i], item.vnum());
    }
  }

  TVD_GraphicsState *gs_;
  TVD_Output *output_;
  int depth_ = 0;
};

// -------------------------------------------------------------- defaults

void defaultColor(TVD_ColorAttr &c) {
  c.k = kFull;
  c.tint = c.definitiontint = kFull;
  c.blendtype = 1;
  c.blendamount = kFull;
}

void defaultFill(TVD_FillAttr &fill) {
  fill.style = TVD_FILL_SOLID;
  fill.ramp = TVD_RAMP_LINEAR;
  for (TVD_ColorAttr &c : fill.colors) defaultColor(c);
  std::ranges::fill(fill.pattern, 0xFF);
}

// Expects a zeroed paint, as its helpers do. The strokes are prepared whether or not the paint is
// stroked, so that switching the stroke on later finds usable values.
void defaultPaint(TVD_Paint &paint, bool filled, bool stroked) {
  paint.filled = filled;
  paint.stroked = stroked;
  paint.strokecount = 1;
  for (TVD_ScreenAttr &s : paint.screens) s.frequency = s.angle = TVD_NOTSET;
  defaultFill(paint.fill);
  for (TVD_StrokeAttr &s : paint.strokes) {
    s.weight = 12700;  // half a point
    s.miterlimit = 11000;
    s.cap = s.join = s.style = 1;
    s.linestart = s.lineend = 2;
    // A copy of the finished fill, so defaultFill must have run on paint.fill before this loop.
    s.fill = paint.fill;
  }
}

}  // namespace

void defaulttextattributes(TVD_Display *display, TVD_GraphicsState *gs) {
  if (!gs) return;
  *gs = TVD_GraphicsState{};
  // The state was cleared just above, which these calls depend on. Each effect gets its own
  // starting switches: the underline is only stroked, the outline both filled and stroked.
  defaultPaint(gs->textpaint, true, false);
  defaultPaint(gs->underlinepaint, false, true);
  defaultPaint(gs->outlinepaint, true, true);
  defaultPaint(gs->reversepaint, true, false);
  defaultPaint(gs->shadowpaint, true, false);
  // Half of kFull, a 50 % tint. It has to follow defaultPaint, which sets the tint to full; the
  // fills of the shadow's strokes were copied earlier and stay at full.
  gs->shadowpaint.fill.colors[0].tint = 5000;
  // The default font name may be longer than the text state keeps.
  if (display) TV_strncpy(gs->fontname, display->defaultfont, TVD_FONTNAME_SIZE - 1);
  gs->typesize = 304800;  // 12 points
  gs->typewidth = kFull;
  gs->italicangle = 12000;
  gs->italictype = 2;
  gs->underlinevalue = 1000;
  gs->underlinetype = 2;
  gs->underlinevalue2 = 3;
  gs->outlinetype = 2;
  const int16_t reverse[4] = {500, 8500, 500, 2500};
  std::ranges::copy(reverse, gs->reversevalues);
  gs->reversetype = 2;
  gs->shadowvalue1 = gs->shadowvalue2 = 500;
  gs->shadowtype = 2;
}

// Entry to the parser. Any pointer may be null, and items meant for it are then ignored. Returns 1
// only if a change counted; 0 can also mean that values were stored in something not in use. A
// fill passed here is treated as the paint's own, so its items count by the filled flag.
int32_t parsecmdattr(TVD_GraphicsState *gs, TVD_Output *output, TVD_Paint *paint, TVD_StrokeAttr *stroke,
                     TVD_FillAttr *fill, TVD_ColorAttr *color, const uint8_t *string, int32_t length) {
  Parser parser(gs, output);
  return parser.parse(Payload(string, length), {paint, stroke, fill, color, false}) ? 1 : 0;
}
