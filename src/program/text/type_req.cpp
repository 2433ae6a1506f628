// The Type menu's direct commands and its dialogs: the font menu and
// chooser, the plain style and the style toggles, fixed sizes and widths,
// the size and width dialog, line and fill of text, the eight style
// dialogs with their sample, the type style dialog and the text attributes
// dialog. Each edits a copy of the attributes at the selection and hands
// the result to the issuers, so that every change is a recorded line.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::documents::asVStr;

namespace typereq {
namespace {

// Sizes are counted in units of 25400 to the point, so 72 points make the 1828800 that sizeLabel
// divides by. A quarter point, 6350, is the least size that leastSize lets through.
constexpr COORD kTypePoint = 25400;
constexpr COORD kQuarterPoint = 6350;
// OK, Cancel and closing the window end the dialogs below. A result is taken over only when the
// ending message is a control message with the id kOK.
constexpr uint16_t kOK = 1, kCancel = 2, kApplyButton = 3;
constexpr uint16_t kTextStrings = 101, kSampleString = 101;

// The sizes of the size pop-up, the widths of the width pop-up.
constexpr COORD kSizeList[] = {6 * kTypePoint,  7 * kTypePoint,   8 * kTypePoint,  9 * kTypePoint,  10 * kTypePoint,
                               11 * kTypePoint, 12 * kTypePoint,  13 * kTypePoint, 14 * kTypePoint, 15 * kTypePoint,
                               16 * kTypePoint, 18 * kTypePoint,  20 * kTypePoint, 24 * kTypePoint, 30 * kTypePoint,
                               36 * kTypePoint, 42 * kTypePoint,  48 * kTypePoint, 56 * kTypePoint, 64 * kTypePoint,
                               72 * kTypePoint, 108 * kTypePoint, 144 * kTypePoint};
// Widths are hundredths of a percent: 5000 is 50%, 20000 is 200%. The order of the table is the
// order of the pop-up items, since positionOf returns a table index that is used as the item
// number.
constexpr uint16_t kWidthList[] = {5000,  7500,  8000,  8500,  9000,  9500,  10000,
                                   10500, 11000, 11500, 12000, 12500, 15000, 20000};

// Mixed means that the attribute has no single value, so the matching value field must not be
// taken as definite while the bit is set. The bits are spread over several words, hence a word
// index and a mask from the same bit number.
bool isMixed(const FormatAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

// Touches nothing but the one bit. The value field beside it stays as it was, so code that sets a
// definite value has to clear the mixed bit itself, as toggleStyle and fixedSize do.
void markMixed(FormatAttributes &record, int bit, bool on) {
  if (on)
    record.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit);
  else
    record.mixedBits[TEXTBIT_WORD(bit)] &= ~TEXTBIT_MASK(bit);
}

// The plain state (the normal box) has a mixed bit of its own, beside the
// bits of the styles.
constexpr int kPlainBit = 6;

// The menu commands' common start: the window's typing first, then the
// attributes at the selection and the word that ends every line.
template <typename Act>
void atSelection(Act act) {
  // Nothing happens without a current window or without attributes. The window pointer is fetched
  // once, so the flush and the action work on the same window.
  DWindow *window = CurDWindow;
  if (!window) return;
  // The buffered typing has to be in the document before the attributes are read; otherwise they
  // would describe the text as it was before the last keystrokes.
  VLM_FlushTextBuffer(window);
  const char *word = nullptr;
  TextAttributes *record = VLM_GetTSTextAttributes(&word);
  if (!record) return;
  // The action borrows the record and may change it freely, but must not keep a pointer to it. An
  // early return inside a lambda leaves just the lambda, so the record is still freed on the next
  // line.
  act(*window, *record, word);
  TV_MFree(record);
}

// For command words without arguments. If the command cannot be begun, nothing is executed and the
// caller is not told.
void runWord(const char *name) {
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, name)) TV_ExecuteCmd(cmd);
}

// Lines that form one step: one undo step and one recomposition.
template <typename Issue>
void captured(Issue issue) {
  // The two words must stay paired. An action that gives up early returns here and still reaches
  // the closing word, so the issue step should not leave by any other way.
  runWord("BEGINCOMMANDCAPTURE");
  issue();
  runWord("ENDCOMMANDCAPTURE");
}

// ------------------------------------------------------------ controls

std::string stringOf(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as an integer that holds a pointer. Copying the text into a string at
  // once makes the result independent of later changes to the control or of its release; a null
  // pointer becomes an empty string.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// True for an empty string as well as for one of spaces and tabs. The size and attribute dialogs
// take such a field as mixed instead of reading a 0 from it.
bool blank(const std::string &text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Tri-state boxes: 0 off, 1 on, 2 undefined.
constexpr uintptr_t kOff = 0, kOn = 1, kUndefined = 2;

// The result is one of the three states above and is compared with them directly, so an undefined
// box must not be tested as a plain true or false.
uintptr_t stateOf(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState); }

void setState(WindowHandle *requester, uint16_t id, uintptr_t state) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_MixedState, state, TAG_END);
}

const char *degreeText() {
  // A missing string is replaced by an empty one, so that showAngle hands TV_DtoA a usable unit in
  // either case.
  const char *unit = programText(STR_DEGREES);
  return unit ? unit : "";
}

// Angles are kept in thousandths of a degree: 12000 is shown as 12 degrees. The custom readers
// undo this by reading the field with the same factor of 1000.
void showAngle(WindowHandle *requester, uint16_t id, int32_t thousandths) {
  char buffer[64] = {};
  TV_DtoA(thousandths, 1000, degreeText(), buffer);
  setControlText(requester, id, buffer);
}

void showSize(WindowHandle *requester, uint16_t id, COORD size) {
  char buffer[64] = {};
  VLM_TCtoA(size, buffer);
  setControlText(requester, id, buffer);
}

// Returns hundredths of a percent, so a field with 80 gives 8000. The value is unbounded here;
// signedPercent, scalePercent and widthWithin bring it into the range of their fields.
int32_t percentOf(WindowHandle *requester, uint16_t id) {
  return TV_AtoD(stringOf(requester, id).c_str(), 100, nullptr, nullptr);
}

int16_t signedPercent(WindowHandle *requester, uint16_t id) {
  // The bounds are applied before the value is narrowed to 16 bits. A typed 400% is 40000 and
  // becomes 32767; a bare cast would turn it into a negative number.
  return static_cast<int16_t>(std::clamp<int32_t>(percentOf(requester, id), -32767, 32767));
}

uint16_t scalePercent(WindowHandle *requester, uint16_t id) {
  // For scales, which may not reach 0: the range is 100 to 65535, that is 1% to 655.35%. An entry
  // of 0 or a negative one becomes 1%.
  return static_cast<uint16_t>(std::clamp<int32_t>(percentOf(requester, id), 100, 65535));
}

// A size of 0 is raised to 6350, a quarter point, so a field with a meaningless entry cannot make
// text without height.
COORD leastSize(COORD size) { return std::max<COORD>(kQuarterPoint, size); }
// The same limits as scalePercent, for a width that has already been parsed. A width of 70000
// becomes 65535 and does not wrap round to 4464.
uint16_t widthWithin(int32_t width) { return static_cast<uint16_t>(std::clamp<int32_t>(width, 100, 65535)); }

// ------------------------------------------------------------ styles

// The check boxes of the styles: box, button of its dialog, style bit and
// mixed bit, in the order of the dialogs.
struct StyleBox {
  // The box ids are even, and the button that opens the style's dialog has the next odd id: italic
  // is box 24 and button 25. Bold has a box but no dialog, so styleButton starts at 25.
  uint16_t box;
  uint32_t style;
  int bit;
};
// Superscript and subscript are kept out of the table below because they share the one mixed bit
// TABIT_SCRIPT and exclude each other, which the row by row loops cannot express.
constexpr uint16_t kNormalBox = 20, kSuperBox = 36, kSubBox = 38;
constexpr StyleBox kStyleBoxes[] = {
    {22, TEXTSTYLE_BOLD, TABIT_BOLD},           {24, TEXTSTYLE_ITALIC, TABIT_ITALIC},
    {26, TEXTSTYLE_UNDERLINE, TABIT_UNDERLINE}, {28, TEXTSTYLE_OUTLINE, TABIT_OUTLINE},
    {30, TEXTSTYLE_SHADOW, TABIT_SHADOW},       {32, TEXTSTYLE_REVERSE, TABIT_REVERSE},
    {34, TEXTSTYLE_SMALLCAPS, TABIT_SMALLCAPS},
};
// Used to decide whether text is plain. TEXTSTYLE_CASE is included although it has no box, so text
// with just that style shows the normal box off while the style boxes are off too.
constexpr uint32_t kEveryStyle = TEXTSTYLE_BOLD | TEXTSTYLE_ITALIC | TEXTSTYLE_UNDERLINE | TEXTSTYLE_OUTLINE |
                                 TEXTSTYLE_REVERSE | TEXTSTYLE_SHADOW | TEXTSTYLE_SMALLCAPS | TEXTSTYLE_SUPERSCRIPT |
                                 TEXTSTYLE_SUBSCRIPT | TEXTSTYLE_CASE;

uintptr_t boxState(const TextAttributes &record, int bit, uint32_t style) {
  // The mixed bit wins over the style bit: with the mixed bit set, the box is undefined whatever
  // the style bit says.
  return isMixed(record, bit) ? kUndefined : (record.styleBits & style) ? kOn : kOff;
}

}  // namespace
}  // namespace typereq

// ============================================================ controls

void talvenor::vlm::setControlText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

int32_t talvenor::vlm::controlItem(WindowHandle *requester, uint16_t id) {
  // The attribute is read as an unsigned pointer-sized value. Going through the signed type of the
  // same size brings a stored -1 back as -1, which callers use for no item.
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

void talvenor::vlm::showControlItem(WindowHandle *requester, uint16_t id, int32_t item) {
  // Widening with the sign keeps -1, the position that positionOf and the item functions give for
  // no match, so that controlItem can read it back unchanged.
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, static_cast<intptr_t>(item), TAG_END);
}

void talvenor::vlm::enableControl(WindowHandle *requester, uint16_t id, bool on) {
  // The control's attribute says disabled, so the meaning of the flag is turned round here.
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

void talvenor::vlm::showControlPercent(WindowHandle *requester, uint16_t id, int32_t hundredths) {
  // Takes hundredths of a percent, the unit of the records: 6500 is shown as 65%. percentOf reads
  // the text back with the same factor.
  char buffer[64] = {};
  TV_DtoA(hundredths, 100, "%", buffer);
  setControlText(requester, id, buffer);
}

// ============================================================ style boxes

void talvenor::vlm::showStyleBoxes(WindowHandle *requester, const TextAttributes &record) {
  using namespace typereq;
  // The normal box follows from the others and has no style bit of its own. A set mixed bit makes
  // it undefined, any style bit turns it off, and a record without styles turns it on.
  setState(requester, kNormalBox,
           isMixed(record, kPlainBit)         ? kUndefined
           : (record.styleBits & kEveryStyle) ? kOff
                                              : kOn);
  for (const StyleBox &row : kStyleBoxes) setState(requester, row.box, boxState(record, row.bit, row.style));
  // Both boxes look at the same mixed bit, so a selection with mixed script shows both as
  // undefined, never just one of them.
  setState(requester, kSuperBox, boxState(record, TABIT_SCRIPT, TEXTSTYLE_SUPERSCRIPT));
  setState(requester, kSubBox, boxState(record, TABIT_SCRIPT, TEXTSTYLE_SUBSCRIPT));
}

// The boxes back into the record: undefined marks the style mixed, on sets
// its bit, off clears both; superscript and subscript are read together.
void talvenor::vlm::readStyleBoxes(WindowHandle *requester, TextAttributes &record) {
  using namespace typereq;
  // The styles are rebuilt from zero, except TEXTSTYLE_CASE: it has no box to be read from and
  // would be lost if it were cleared here.
  record.styleBits &= TEXTSTYLE_CASE;
  // A normal box that is on needs no step of its own. styleBoxEvent has turned the other boxes off
  // by then, so the cleared bits simply stay cleared.
  markMixed(record, kPlainBit, stateOf(requester, kNormalBox) == kUndefined);
  for (const StyleBox &row : kStyleBoxes) {
    const uintptr_t state = stateOf(requester, row.box);
    // An undefined box leaves the style bit at 0 and sets the mixed bit, so the 0 does not mean
    // that the style is off. Code that uses the record has to look at the mixed bit first.
    markMixed(record, row.bit, state == kUndefined);
    if (state == kOn) record.styleBits |= row.style;
  }
  // One mixed bit must cover two boxes. On and off give superscript, off and on give subscript,
  // and both off give neither. Any undefined box, or both on at once, counts as mixed and sets no
  // script bit.
  const uintptr_t super = stateOf(requester, kSuperBox), sub = stateOf(requester, kSubBox);
  bool mixedScript = false;
  if (super == kUndefined)
    mixedScript = true;
  else if (super == kOn)
    sub == kOff ? void(record.styleBits |= TEXTSTYLE_SUPERSCRIPT) : void(mixedScript = true);
  else if (sub == kUndefined)
    mixedScript = true;
  else if (sub == kOn)
    record.styleBits |= TEXTSTYLE_SUBSCRIPT;
  // Written once, after both boxes are known; writing it for each box in turn would let the second
  // wipe out what the first found.
  markMixed(record, TABIT_SCRIPT, mixedScript);
}

// The exclusions of the boxes: normal on clears every style, a style on
// clears normal, superscript and subscript clear each other.
void talvenor::vlm::styleBoxEvent(WindowHandle *requester, uint16_t id, uintptr_t state, bool undefinedSpreads) {
  using namespace typereq;
  // Called after a box has changed, with the state it has now. It adjusts just the other boxes and
  // not the record, which is filled later by readStyleBoxes.
  if (id == kNormalBox) {
    // Turning normal off by itself changes nothing, since no style would be named by that. With
    // undefinedSpreads an undefined normal box makes the style boxes undefined too; without it
    // that state stays where it is.
    if (state == kOn || (undefinedSpreads && state == kUndefined)) {
      const uintptr_t others = state == kOn ? kOff : kUndefined;
      for (const StyleBox &row : kStyleBoxes) setState(requester, row.box, others);
      setState(requester, kSuperBox, others);
      setState(requester, kSubBox, others);
    }
    return;
  }
  // Ids that belong to no style box fall through without effect, so callers may pass the id of any
  // control.
  const bool styleBox =
      std::any_of(std::begin(kStyleBoxes), std::end(kStyleBoxes), [id](const StyleBox &row) { return row.box == id; });
  if ((styleBox || id == kSuperBox || id == kSubBox) && state == kOn) setState(requester, kNormalBox, kOff);
  if (id == kSuperBox || id == kSubBox) {
    const uint16_t other = id == kSuperBox ? kSubBox : kSuperBox;
    // Bold and italic may stand together, but the two scripts may not. If subscript is on and
    // superscript is turned on, subscript goes off and normal goes off as well.
    if (state == kOn) setState(requester, other, kOff);
    if (undefinedSpreads && state == kUndefined) setState(requester, other, kUndefined);
  }
}

// ============================================================ text sample

uint32_t VLM_GetTextBackgroundPen(const TextAttributes *record) {
  using namespace typereq;
  // The result picks the background for the sample: 0xFFFFFF for white, 0 for black.
  // update_textsample tests it for nonzero. Without a record the background is white.
  if (!record) return 0xFFFFFFu;
  // Outlined text is painted with its outline paint, so its visible colour comes from there and
  // not from the text paint.
  const FillStrokeEdit &paint = (record->styleBits & TEXTSTYLE_OUTLINE) ? record->outlinePaint : record->textPaint;
  // Where the paint is stroked and has a stroke, the first stroke's fill is judged, otherwise the
  // area's fill. The count is tested first so that an unused stroke entry is not read.
  const FillEdit &fill = paint.stroked == 1 && paint.strokecount ? paint.strokes[0].fill : paint.fill;
  // Two colours are worked out because some fill styles need the second one. Each component is
  // scaled by the tint, where 10000 is full: 8000 at a tint of 5000 gives 4000. The tint is capped
  // at 10000, and the product is made in 32 bits because 16 would overflow.
  uint16_t grey[2] = {};
  for (int n = 0; n < 2; ++n) {
    const ColorEdit &color = fill.colors[n];
    uint16_t cmyk[4];
    for (int i = 0; i < 4; ++i)
      cmyk[i] = static_cast<uint16_t>(uint32_t{color.process[i]} * std::min<uint16_t>(color.tint, 10000) / 10000);
    TVD_CMYKtoGRAY(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &grey[n]);
  }
  // Light text is shown on black so that it stays visible.
  constexpr uint16_t kLight = 8000;
  bool dark;
  // A grey below 8000 counts as dark and asks for white behind it. Style 2 is dark if either
  // colour is: greys of 9000 and 3000 give white. Styles 3 and 4 go by the second colour alone,
  // the others by the first.
  switch (fill.style) {
    case 2: dark = grey[0] < kLight || grey[1] < kLight; break;
    case 3:
    case 4: dark = grey[1] < kLight; break;
    default: dark = grey[0] < kLight; break;
  }
  return dark ? 0xFFFFFFu : 0u;
}

talvenor::vlm::TextSampleGeometry talvenor::vlm::textSampleGeometry(int32_t height, int32_t resolution) {
  using namespace typereq;
  TextSampleGeometry geometry{};
  // Two pixels of margin above and two below are taken off. An area of 4 pixels or less gives 0
  // and so a size and baseline of 0, not negative ones.
  const int32_t inner = std::max<int32_t>(0, height - 4);
  // Pixels divided by pixels per inch give inches, which are then scaled to coordinates: 36 inner
  // pixels at a resolution of 72 make half an inch of type. The product is formed in 64 bits, and
  // a resolution of 0 is taken as 1 to avoid a division by zero.
  geometry.typeSize = static_cast<COORD>(int64_t{TVD_COORD_PER_INCH} * inner / std::max<int32_t>(1, resolution));
  // The baseline lies 84% of the way down, in whole pixels, which leaves the rest for descenders.
  // A height of 104 gives 100 inner pixels and a baseline of 84, counted from the top margin.
  geometry.baseline = inner * 84 / 100;
  return geometry;
}

void update_textsample(WindowHandle *requester, uint16_t id, const char *text, TextAttributes *record,
                       TVD_Output **output) {
  // A text that is null is allowed and gives an empty background, but the record and the place for
  // the output are required.
  if (!requester || !record || !output) return;
  BusyPointer busy;
  // The output is opened at the first drawing and kept in the caller's variable for the next ones.
  // The caller therefore owns it and has to close it, as runStyleDialog does.
  if (!*output) *output = openGlyphArea(requester, id);
  int32_t width = 0, height = 0;
  // If the area cannot be begun, nothing is drawn and endGlyphArea is not called either. The width
  // and height are valid only after it succeeds.
  if (*output && beginGlyphArea(*output, &width, &height)) {
    TVD_Output *out = *output;
    // The sample fills the area inside a margin of two pixels.
    const int32_t innerWidth = std::max<int32_t>(0, width - 4), innerHeight = std::max<int32_t>(0, height - 4);
    const CBBox inner{glyphCoordX(out, 2), glyphCoordY(out, 2), glyphCoordX(out, 2 + innerWidth),
                      glyphCoordY(out, 2 + innerHeight)};
    // The background depends on the paint of the record being shown, so it is chosen afresh at
    // each drawing and may change when the user edits the colours.
    if (VLM_GetTextBackgroundPen(record))
      VLM_SetWhiteFill(out);
    else
      VLM_SetBlackFill(out);
    TVD_FillCBBox(out, &inner);
    if (text && *text) {
      const TextSampleGeometry geometry = textSampleGeometry(height, std::max<int32_t>(1, out->yresolution));
      uint32_t length = 0;
      // The look is a block that belongs to this function. It stays allocated until the line of
      // text has been ended and is freed whether or not that line could be begun.
      uint8_t *look = setGlyphLook(out, record, geometry.typeSize, &length);
      // The text starts five pixels inside the margin of two, so that the first letter does not
      // touch the edge of the background.
      COORD x = glyphCoordX(out, 2 + 5);
      const COORD y = glyphCoordY(out, 2 + geometry.baseline);
      if (TVD_BeginTextLine(out)) {
        for (const char *at = text; *at; ++at) {
          // Going through an unsigned byte keeps character codes above 127 positive. Where char is
          // signed, a direct conversion would turn them into huge numbers.
          const auto code = static_cast<uint32_t>(static_cast<uint8_t>(*at));
          // The advance is measured with the same size as the look and moves x on for the next
          // character, so the line is laid out glyph by glyph from the left.
          const COORD advance = glyphAdvance(out, code, geometry.typeSize);
          TVD_OutputChar(out, x, y, code, advance);
          x += advance;
        }
        TVD_EndTextLine(out);
      }
      TV_MFree(look);
    }
    endGlyphArea(out);
  }
}

// ============================================================ style dialogs

namespace typereq {
namespace {

// Ids have a meaning within one requester only. The sample area has the number 20 here, which in
// the dialogs with style boxes is the normal box.
constexpr uint16_t kKindPopup = 10, kLineFillButton = 5, kSampleArea = 20;

// A style dialog's own record: where it was opened, the working copy and
// the sample's output.
struct StyleDialog {
  WindowHandle *parent;
  LayoutElement *element;
  // A full copy: the fields, the line and fill dialog and the sample work on it, and the caller's
  // record is written once, when OK has been accepted.
  TextAttributes working;
  // Null until the sample has been drawn for the first time; update_textsample fills it in.
  TVD_Output *sample;
  WindowHandle *requester;
  const struct StyleKind *kind;
};

// What a style dialog knows of its style.
struct StyleKind {
  uint16_t requester;
  uint32_t style;  // the style bit the dialog sets
  int bit;         // its mixed bit
  int32_t custom;  // the pop-up's custom item
  // Zero where the style has no paint. enableDetails then leaves the line and fill button alone.
  uint16_t lineFillMode;
  // The member of TextAttributes that holds the style's paint, or null. Through it one callback
  // can edit the underline, outline, shadow or reverse paint without knowing which it is.
  FillStrokeEdit TextAttributes::*paint;
  // The ids of the fields that can be edited with the custom item. Unused places hold 0, which
  // enableDetails skips.
  uint16_t details[4];
  // The pop-up's item for the record's mode (-1: none); a standard item
  // chosen (its values into the record and fields); the custom fields read
  // into the record; the record's values shown in the fields.
  int32_t (*item)(const TextAttributes &);
  void (*standard)(StyleDialog &, int32_t);
  void (*readCustom)(StyleDialog &);
  void (*show)(StyleDialog &);
  // Runs once at OK. For the styles with paint it sets the kind and the numbers but does not reset
  // the paint, unlike standard. A record opened with a standard item and accepted unchanged thus
  // keeps its own colours.
  void (*store)(StyleDialog &, int32_t);
};

void redrawSample(StyleDialog &dialog) {
  // Before the first drawing there is no output to redraw, and the drawing message will show the
  // current values anyway.
  if (dialog.sample) redrawGlyphArea(dialog.sample);
}

void enableDetails(StyleDialog &dialog, bool on) {
  // Standard items fix their values, so their fields are shown but locked. The line and fill
  // button follows the same rule and opens up together with the custom fields.
  for (uint16_t id : dialog.kind->details)
    if (id) enableControl(dialog.requester, id, on);
  if (dialog.kind->lineFillMode) enableControl(dialog.requester, kLineFillButton, on);
}

// ---- italic

int32_t italicItem(const TextAttributes &r) {
  // Kinds 2, 3 and 1 are items 1, 2 and 3, so the custom kind 1 comes last in the pop-up. An
  // unknown kind gives -1 and no item is selected.
  return r.italicKind == 2 ? 1 : r.italicKind == 3 ? 2 : r.italicKind == 1 ? 3 : -1;
}
void italicStandard(StyleDialog &d, int32_t item) {
  // Item 2 is kind 3 and leans by -12 degrees; the other standard item is kind 2 with 12 degrees.
  // The field is updated as well, so that a change to custom starts from this angle.
  d.working.italicKind = item == 2 ? 3 : 2;
  d.working.italicAngle = item == 2 ? -12000 : 12000;
  showAngle(d.requester, 11, d.working.italicAngle);
}
void italicCustom(StyleDialog &d) {
  d.working.italicKind = 1;
  // The text is read in thousandths, so 15 becomes 15000. No bounds are applied to the angle here.
  d.working.italicAngle = TV_AtoD(stringOf(d.requester, 11).c_str(), 1000, nullptr, nullptr);
}
void italicShow(StyleDialog &d) { showAngle(d.requester, 11, d.working.italicAngle); }
// Italic has no paint that could be reset, so the standard function can serve again at OK.
void italicStore(StyleDialog &d, int32_t item) { item == 3 ? italicCustom(d) : italicStandard(d, item); }

// ---- underline

int32_t underlineItem(const TextAttributes &r) {
  // The standard kinds 2 to 4 are items 1 to 3, and the custom kind 1 is item 4. The store
  // functions go the other way with item + 1.
  return r.underlineKind >= 2 && r.underlineKind <= 4 ? r.underlineKind - 1 : r.underlineKind == 1 ? 4 : -1;
}
void underlineWords(StyleDialog &d) {
  // Items 1 and 2 are stored as they are; the remaining item, or none at all, is stored as 3.
  // underlineShow matches this by showing item 0 for any extent other than 1 or 2.
  const int32_t item = controlItem(d.requester, 11);
  d.working.underlineExtent = item == 2 ? 2 : item == 1 ? 1 : 3;
}
void underlineStandard(StyleDialog &d, int32_t item) {
  TextAttributes &r = d.working;
  // Item 1 becomes kind 2, item 2 kind 3 and item 3 kind 4. Item 3 lies at -3000, that is -30%,
  // the others at 1000, that is 10%.
  r.underlineKind = static_cast<uint8_t>(item + 1);
  r.underlinePosition = item == 3 ? -3000 : 1000;
  showControlPercent(d.requester, 12, r.underlinePosition);
  // The default paint wipes out what the line and fill dialog had changed, then filling is
  // switched off because an underline is drawn with strokes. The order matters, as the defaults
  // would overwrite the flag.
  VLM_DefaultFillStrokeEdit(&r.underlinePaint);
  r.underlinePaint.filled = 0;
  if (item == 2) {
    // Double: a second stroke one point below the first.
    r.underlinePaint.strokecount = 2;
    r.underlinePaint.strokes[1] = r.underlinePaint.strokes[0];
    r.underlinePaint.strokes[1].offset = kTypePoint;
  }
}
void underlineCustom(StyleDialog &d) {
  // The paint is left as it is, so a switch to custom goes on from the last standard underline or
  // from the record's own paint.
  d.working.underlineKind = 1;
  d.working.underlinePosition = signedPercent(d.requester, 12);
}
void underlineShow(StyleDialog &d) {
  const uint8_t words = d.working.underlineExtent;
  showControlItem(d.requester, 11, words == 1 ? 1 : words == 2 ? 2 : 0);
  showControlPercent(d.requester, 12, d.working.underlinePosition);
}
void underlineStore(StyleDialog &d, int32_t item) {
  if (item == 4) {
    underlineCustom(d);
  } else {
    // The kind and position are set again without a call to underlineStandard, which would put the
    // default paint over the paint in the record.
    d.working.underlineKind = static_cast<uint8_t>(item + 1);
    d.working.underlinePosition = item == 3 ? -3000 : 1000;
  }
  // The extent is read for standard and custom items alike, as it does not depend on the kind of
  // line.
  underlineWords(d);
}

// ---- outline

int32_t twoItems(uint8_t kind) { return kind == 2 ? 1 : kind == 1 ? 2 : -1; }
int32_t outlineItem(const TextAttributes &r) { return twoItems(r.outlineKind); }
void outlineStandard(StyleDialog &d, int32_t) {
  // The default strokes stay and the fill becomes white. The parameter is unused because there is
  // just one standard item, but the table needs the common signature.
  d.working.outlineKind = 2;
  VLM_DefaultFillStrokeEdit(&d.working.outlinePaint);
  VLM_DefaultWhiteColor(&d.working.outlinePaint.fill.colors[0]);
}
// Custom has no fields to read. Its values are the paint itself, which the line and fill button
// edits directly in the working copy.
void outlineCustom(StyleDialog &d) { d.working.outlineKind = 1; }
void outlineShow(StyleDialog &) {}
// Item 2 is kind 1 and item 1 is kind 2, the inverse of twoItems. The paint is not touched here.
void outlineStore(StyleDialog &d, int32_t item) { d.working.outlineKind = item == 2 ? 1 : 2; }

// ---- reverse

constexpr int16_t kReverseStandard[4] = {500, 8500, 500, 2500};
int32_t reverseItem(const TextAttributes &r) { return twoItems(r.reverseKind); }
void reverseShow(StyleDialog &d) {
  // The fields 11 to 14 stand in the order of the four extents. reverseCustom reads them with the
  // same offset, so both loops must change together.
  for (uint16_t n = 0; n < 4; ++n)
    showControlPercent(d.requester, static_cast<uint16_t>(11 + n), d.working.reverseExtents[n]);
}
void reverseStandard(StyleDialog &d, int32_t) {
  d.working.reverseKind = 2;
  // The standard extents are 5%, 85%, 5% and 25%. They go into the record first and from there
  // into the fields, so both show the same numbers.
  std::copy(std::begin(kReverseStandard), std::end(kReverseStandard), d.working.reverseExtents);
  reverseShow(d);
  VLM_DefaultFillStrokeEdit(&d.working.reversePaint);
  VLM_DefaultWhiteColor(&d.working.reversePaint.fill.colors[0]);
  // The reverse area is filled with white and has no line. This has to follow the default paint,
  // which would otherwise set the flag again.
  d.working.reversePaint.stroked = 0;
}
void reverseCustom(StyleDialog &d) {
  d.working.reverseKind = 1;
  // Extents may be negative, hence the signed reader. A field that is too large is held at 32767,
  // or 327.67%.
  for (uint16_t n = 0; n < 4; ++n)
    d.working.reverseExtents[n] = signedPercent(d.requester, static_cast<uint16_t>(11 + n));
}
void reverseStore(StyleDialog &d, int32_t item) {
  if (item == 2) {
    reverseCustom(d);
  } else {
    // Sets the numbers again but leaves the paint, for the same reason as in the underline:
    // calling the standard function would reset the colours at OK.
    d.working.reverseKind = 2;
    std::copy(std::begin(kReverseStandard), std::end(kReverseStandard), d.working.reverseExtents);
  }
}

// ---- shadow

int32_t shadowItem(const TextAttributes &r) { return twoItems(r.shadowKind); }
void shadowShow(StyleDialog &d) {
  showControlPercent(d.requester, 11, d.working.shadowOffsetX);
  showControlPercent(d.requester, 12, d.working.shadowOffsetY);
  showAngle(d.requester, 13, d.working.shadowRotation);
}
void shadowStandard(StyleDialog &d, int32_t) {
  // The standard shadow lies 5% off in both directions, is not turned, and is filled with grey
  // without a line. The paint is reset after the fields have been shown, since the fields do not
  // depend on it.
  TextAttributes &r = d.working;
  r.shadowKind = 2;
  r.shadowOffsetX = r.shadowOffsetY = 500;
  r.shadowRotation = 0;
  shadowShow(d);
  VLM_DefaultFillStrokeEdit(&r.shadowPaint);
  VLM_DefaultGrayColor(&r.shadowPaint.fill.colors[0]);
  r.shadowPaint.stroked = 0;
}
void shadowCustom(StyleDialog &d) {
  // Offsets are signed, so the shadow may fall to either side. The angle is read in thousandths of
  // a degree, and the paint stays as the line and fill dialog left it.
  TextAttributes &r = d.working;
  r.shadowKind = 1;
  r.shadowOffsetX = signedPercent(d.requester, 11);
  r.shadowOffsetY = signedPercent(d.requester, 12);
  r.shadowRotation = TV_AtoD(stringOf(d.requester, 13).c_str(), 1000, nullptr, nullptr);
}
void shadowStore(StyleDialog &d, int32_t item) {
  TextAttributes &r = d.working;
  if (item == 2) {
    // The fields are read again at OK, so that the record holds what they show at that moment.
    shadowCustom(d);
  } else {
    r.shadowKind = 2;
    r.shadowOffsetX = r.shadowOffsetY = 500;
    r.shadowRotation = 0;
  }
  // A second angle of 0: a turned shadow is issued as a skew, none as a
  // rotation.
  r.shadowSkew = 0;
}

// ---- small capitals

int32_t smallCapsItem(const TextAttributes &r) {
  // The standard kind covers two items, told apart by the letters: a value of 0 is item 2, any
  // other is item 1. The custom kind is item 3, and an unknown kind selects nothing.
  if (r.smallCapsKind == 2) return r.smallCapsLetters == 0 ? 2 : 1;
  return r.smallCapsKind == 1 ? 3 : -1;
}
void smallCapsShow(StyleDialog &d) {
  showControlPercent(d.requester, 11, d.working.smallCapsScales[0]);
  showControlPercent(d.requester, 12, d.working.smallCapsScales[1]);
  // The pop-up's last item is 4, so a larger value in the record is shown as that item.
  showControlItem(d.requester, 14, std::min<int32_t>(d.working.smallCapsLetters, 4));
}
void smallCapsStandard(StyleDialog &d, int32_t item) {
  TextAttributes &r = d.working;
  // Both standard items scale by 100% and 80%. They differ in the letters alone, 1 for item 1 and
  // 0 for item 2, which is what smallCapsItem looks at when the dialog is opened again.
  r.smallCapsKind = 2;
  r.smallCapsScales[0] = 10000;
  r.smallCapsScales[1] = 8000;
  r.smallCapsLetters = item == 1 ? 1 : 0;
  showControlPercent(d.requester, 11, 10000);
  showControlPercent(d.requester, 12, 8000);
  showControlItem(d.requester, 14, 0);
}
void smallCapsCustom(StyleDialog &d) {
  TextAttributes &r = d.working;
  r.smallCapsKind = 1;
  r.smallCapsScales[0] = scalePercent(d.requester, 11);
  r.smallCapsScales[1] = scalePercent(d.requester, 12);
  // A pop-up without a selected item gives -1. The bounds turn that into 0, so the cast to an
  // unsigned byte cannot make 255 of it.
  r.smallCapsLetters = static_cast<uint8_t>(std::clamp<int32_t>(controlItem(d.requester, 14), 0, 4));
}
void smallCapsStore(StyleDialog &d, int32_t item) { item == 3 ? smallCapsCustom(d) : smallCapsStandard(d, item); }

// ---- superscript and subscript

void scriptShow(StyleDialog &d, uint16_t width, uint16_t size, int16_t offset) {
  // Both script dialogs have their fields in the same order: width in 11, size in 12, offset in
  // 13. The custom readers rely on that order too.
  showControlPercent(d.requester, 11, width);
  showControlPercent(d.requester, 12, size);
  showControlPercent(d.requester, 13, offset);
}
int32_t superItem(const TextAttributes &r) { return twoItems(r.superscriptKind); }
void superShow(StyleDialog &d) {
  scriptShow(d, d.working.superscriptWidth, d.working.superscriptSize, d.working.superscriptOffset);
}
void superStandard(StyleDialog &d, int32_t) {
  // The standard superscript is set at 65% width and 60% size and raised by an offset of 40%. The
  // fields are filled from the record, so custom starts with these numbers.
  TextAttributes &r = d.working;
  r.superscriptKind = 2;
  r.superscriptOffset = 4000;
  r.superscriptWidth = 6500;
  r.superscriptSize = 6000;
  superShow(d);
}
void superCustom(StyleDialog &d) {
  TextAttributes &r = d.working;
  r.superscriptKind = 1;
  // Width and size must stay at 1% or more, while the offset may be negative; hence the two
  // different readers.
  r.superscriptWidth = scalePercent(d.requester, 11);
  r.superscriptSize = scalePercent(d.requester, 12);
  r.superscriptOffset = signedPercent(d.requester, 13);
}
void superStore(StyleDialog &d, int32_t item) { item == 2 ? superCustom(d) : superStandard(d, item); }

// Subscript counts its kinds differently from superscript: 4 is the standard and 3 the custom one.
// twoItems would not recognise them, so the mapping is written out.
int32_t subItem(const TextAttributes &r) { return r.subscriptKind == 4 ? 1 : r.subscriptKind == 3 ? 2 : -1; }
void subShow(StyleDialog &d) {
  scriptShow(d, d.working.subscriptWidth, d.working.subscriptSize, d.working.subscriptOffset);
}
void subStandard(StyleDialog &d, int32_t) {
  TextAttributes &r = d.working;
  // The kind must be 4 here and 3 in subCustom, or subItem would find no item when the dialog is
  // opened again. The scales equal those of superscript, and the offset is 20%.
  r.subscriptKind = 4;
  r.subscriptOffset = 2000;
  r.subscriptWidth = 6500;
  r.subscriptSize = 6000;
  subShow(d);
}
void subCustom(StyleDialog &d) {
  TextAttributes &r = d.working;
  r.subscriptKind = 3;
  r.subscriptWidth = scalePercent(d.requester, 11);
  r.subscriptSize = scalePercent(d.requester, 12);
  r.subscriptOffset = signedPercent(d.requester, 13);
}
void subStore(StyleDialog &d, int32_t item) { item == 2 ? subCustom(d) : subStandard(d, item); }

// clang-format off
const StyleKind kItalic{1037, TEXTSTYLE_ITALIC, TABIT_ITALIC, 3, 0, nullptr, {11, 0, 0, 0},
                        italicItem, italicStandard, italicCustom, italicShow, italicStore};
// Item 4 is custom, after three standard lines. The mode allows several strokes, which the double
// line with its two strokes needs, and offers no fill.
const StyleKind kUnderline{1038, TEXTSTYLE_UNDERLINE, TABIT_UNDERLINE, 4, LINEFILL_SEVERAL | LINEFILL_STROKES,
                           &TextAttributes::underlinePaint, {11, 12, 0, 0},
                           underlineItem, underlineStandard, underlineCustom, underlineShow, underlineStore};
// No custom fields at all: with the custom item just the line and fill button opens up.
const StyleKind kOutline{1133, TEXTSTYLE_OUTLINE, TABIT_OUTLINE, 2, LINEFILL_STROKES | LINEFILL_FILL,
                         &TextAttributes::outlinePaint, {0, 0, 0, 0},
                         outlineItem, outlineStandard, outlineCustom, outlineShow, outlineStore};
const StyleKind kShadow{1039, TEXTSTYLE_SHADOW, TABIT_SHADOW, 2, LINEFILL_STROKES | LINEFILL_FILL,
                        &TextAttributes::shadowPaint, {11, 12, 13, 0},
                        shadowItem, shadowStandard, shadowCustom, shadowShow, shadowStore};
const StyleKind kReverse{1141, TEXTSTYLE_REVERSE, TABIT_REVERSE, 2, LINEFILL_STROKES | LINEFILL_FILL,
                         &TextAttributes::reversePaint, {11, 12, 13, 14},
                         reverseItem, reverseStandard, reverseCustom, reverseShow, reverseStore};
// Control 13 is not among the fields because runStyleDialog hides it for this style. Without paint
// there is no line and fill button either.
const StyleKind kSmallCaps{1040, TEXTSTYLE_SMALLCAPS, TABIT_SMALLCAPS, 3, 0, nullptr, {11, 12, 14, 0},
                           smallCapsItem, smallCapsStandard, smallCapsCustom, smallCapsShow, smallCapsStore};
// Superscript and subscript share the mixed bit, so accepting an item in either dialog settles the
// script as a whole.
const StyleKind kSuperscript{1041, TEXTSTYLE_SUPERSCRIPT, TABIT_SCRIPT, 2, 0, nullptr, {11, 12, 13, 0},
                             superItem, superStandard, superCustom, superShow, superStore};
const StyleKind kSubscript{1042, TEXTSTYLE_SUBSCRIPT, TABIT_SCRIPT, 2, 0, nullptr, {11, 12, 13, 0},
                           subItem, subStandard, subCustom, subShow, subStore};
// clang-format on

// The style bit that shows the style in the sample; the script styles
// replace each other.
void showStyleBit(StyleDialog &dialog, bool on) {
  // Works on the working copy, so the bit steers the sample at once and becomes part of the result
  // at OK. For the scripts both bits are cleared first; turning one off therefore leaves neither.
  uint32_t &bits = dialog.working.styleBits;
  const uint32_t style = dialog.kind->style;
  if (style == TEXTSTYLE_SUPERSCRIPT || style == TEXTSTYLE_SUBSCRIPT)
    bits &= ~(TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT);
  if (on)
    bits |= style;
  else
    bits &= ~style;
}

void kindChosen(StyleDialog &dialog, int32_t item) {
  const StyleKind &kind = *dialog.kind;
  // Item 0 stands for an undefined style and -1 for no selection. The sample then shows the text
  // without the style.
  if (item <= 0) {
    enableDetails(dialog, false);
    showStyleBit(dialog, false);
  } else if (item == kind.custom) {
    // The fields still hold the values of the last standard item or of the record, and reading
    // them makes those the start of the custom setting. Superscript changed from standard to
    // custom begins with 65%, 60% and 40%.
    enableDetails(dialog, true);
    kind.readCustom(dialog);
    showStyleBit(dialog, true);
  } else {
    // The standard values are written and shown before the fields are locked, so the locked fields
    // display what is in force.
    kind.standard(dialog, item);
    enableDetails(dialog, false);
    showStyleBit(dialog, true);
  }
  // Comes after the style bit and the values are settled, because drawing takes both from the
  // working copy.
  redrawSample(dialog);
}

int32_t styledialog_callback(WinMsg *message) {
  // Returning -1 ends the dialog, 0 lets it run on. Closing the window also ends it, but not with
  // a control message, so runStyleDialog treats it like Cancel.
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<StyleDialog *>(message->userdata);
  if (!dialog) return 0;
  // The address of the sample is passed on, since this first drawing is where its output gets
  // opened.
  if (message->type == WINMSG_DRAWCONTROL && message->id == kSampleArea) {
    update_textsample(dialog->requester, kSampleArea, TV_GetString(vlmApp, kTextStrings, kSampleString),
                      &dialog->working, &dialog->sample);
    return 0;
  }
  // These messages ask for the existing output to be drawn again and do nothing while there is
  // none.
  if (message->type == WINMSG_SIZE || message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN) {
    redrawSample(*dialog);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  const StyleKind &kind = *dialog->kind;
  const uint16_t id = message->id;
  if (id == kOK || id == kCancel) return -1;
  if (id == kKindPopup) {
    kindChosen(*dialog, controlItem(dialog->requester, kKindPopup));
  } else if (id == kLineFillButton && kind.paint) {
    // The line and fill dialog gets the paint in the working copy itself. A result of 1 means it
    // was accepted, and only then does the sample need drawing again.
    if (get_linefill(dialog->requester, dialog->element, &(dialog->working.*kind.paint), kind.lineFillMode, nullptr,
                     nullptr) == 1)
      redrawSample(*dialog);
  } else if (std::find(std::begin(kind.details), std::end(kind.details), id) != std::end(kind.details)) {
    // A changed field counts only while the custom item is selected. With a standard item the
    // numbers are fixed, and reading them here would turn the record's kind into custom.
    if (controlItem(dialog->requester, kKindPopup) == kind.custom) {
      kind.readCustom(*dialog);
      // The letters of small capitals do not change the sample.
      if (!(kind.style == TEXTSTYLE_SMALLCAPS && id == 14)) redrawSample(*dialog);
    }
  }
  return 0;
}

// Shared by the eight style dialogs. It returns 1 only after OK; in every other case, failures
// included, the caller's record is unchanged.
int32_t runStyleDialog(const StyleKind &kind, WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  if (!record) return 0;
  // The record is large, so it lives on the heap, and a failed allocation ends quietly with 0
  // instead of an exception. The pointer frees it on each way out.
  std::unique_ptr<StyleDialog> dialog(new (std::nothrow) StyleDialog{});
  if (!dialog) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kind.requester);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog->parent = parent;
  dialog->element = element;
  dialog->working = *record;
  dialog->requester = requester;
  dialog->kind = &kind;
  if (kind.style == TEXTSTYLE_SMALLCAPS) TV_SetReqObjAttr(requester, 13, CTRLATTR_Hidden, 1, TAG_END);
  // The fields are filled before the pop-up is set, so that they show the record's numbers even
  // where they will be locked.
  kind.show(*dialog);
  // A mixed style has no kind worth showing: the pop-up starts at item 0, the fields are locked
  // and the sample is plain.
  if (isMixed(dialog->working, kind.bit)) {
    showControlItem(requester, kKindPopup, 0);
    enableDetails(*dialog, false);
    showStyleBit(*dialog, false);
  } else {
    // The style is shown in the sample even if the selection does not have it yet, as the dialog
    // is about how it will look. The fields open up only if the record's kind is the custom one.
    const int32_t item = kind.item(dialog->working);
    showControlItem(requester, kKindPopup, item);
    enableDetails(*dialog, item == kind.custom);
    showStyleBit(*dialog, true);
  }
  // The address handed over here is what the callback finds as its user data, so the dialog must
  // live until this call returns. It does not return before the dialog has ended.
  const WinMsg *ending = TV_DoRequester(requester, styledialog_callback, reinterpret_cast<uintptr_t>(dialog.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    // The controls must be read before the requester is freed further down. An accepted dialog
    // without a chosen item marks the style as mixed and keeps it from becoming definite.
    const int32_t item = controlItem(requester, kKindPopup);
    if (item <= 0) {
      markMixed(dialog->working, kind.bit, true);
    } else {
      // The fields are stored first, then the mixed bit is cleared and the style bit set. OK with
      // a chosen item therefore also turns the style on.
      kind.store(*dialog, item);
      markMixed(dialog->working, kind.bit, false);
      showStyleBit(*dialog, true);
    }
    *record = dialog->working;
  }
  // The output was opened on an area of the requester, so it is closed while the requester still
  // exists.
  if (dialog->sample) TVD_CloseOutput(dialog->sample);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

}  // namespace
}  // namespace typereq

// The eight entry points differ in their table alone. They keep one signature so that they fit
// StyleDialogFunc, the button table and styleMenu.
int32_t get_italicstyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kItalic, p, e, r);
}
int32_t get_underlinestyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kUnderline, p, e, r);
}
int32_t get_outlinestyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kOutline, p, e, r);
}
int32_t get_shadowstyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kShadow, p, e, r);
}
int32_t get_reversestyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kReverse, p, e, r);
}
int32_t get_smallcapsstyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kSmallCaps, p, e, r);
}
int32_t get_superscriptstyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kSuperscript, p, e, r);
}
int32_t get_subscriptstyle(WindowHandle *p, LayoutElement *e, TextAttributes *r) {
  using namespace typereq;
  return runStyleDialog(kSubscript, p, e, r);
}

namespace typereq {
namespace {

using StyleDialogFunc = int32_t (*)(WindowHandle *, LayoutElement *, TextAttributes *);

// The dialog behind each style button (25 to 39, odd), in box order.
constexpr StyleDialogFunc kStyleButtons[] = {get_italicstyle,      get_underlinestyle, get_outlinestyle,
                                             get_shadowstyle,      get_reversestyle,   get_smallcapsstyle,
                                             get_superscriptstyle, get_subscriptstyle};

}  // namespace
}  // namespace typereq

bool talvenor::vlm::styleButton(uint16_t id, WindowHandle *requester, LayoutElement *element, TextAttributes &record) {
  using namespace typereq;
  // Button 25 gives index 0 and 39 gives index 7; 31 gives (31 - 25) / 2 = 3, the shadow dialog.
  // Even ids in this range are boxes and are refused. The order of kStyleButtons must follow the
  // ids.
  if (id < 25 || id > 39 || !(id & 1)) return false;
  // The dialog's result is not needed, as the record changes only on OK. The function returns true
  // for a cancelled dialog too, since the id has been dealt with.
  kStyleButtons[(id - 25) / 2](requester, element, &record);
  return true;
}

namespace typereq {
namespace {

// A style dialog from the menu: on OK its issuer, in a capture where the
// style also writes paint.
void styleMenu(StyleDialogFunc dialog, void (*issuer)(const TextAttributes *, const char *), bool capture) {
  // The element goes along so that the line and fill dialog can be opened from the style dialog.
  // On Cancel nothing is issued and no capture is begun.
  atSelection([&](DWindow &window, TextAttributes &record, const char *word) {
    if (dialog(window.window, window.layoutelement, &record) != 1) return;
    if (capture)
      captured([&] { issuer(&record, word); });
    else
      issuer(&record, word);
  });
}

// ---- the type style dialog

struct TypeStyleDialog {
  WindowHandle *requester;
  LayoutElement *element;
  // Filled from the caller's record at the start. The style buttons write their details straight
  // into it, while the boxes are read into it at OK.
  TextAttributes working;
};

int32_t typestyle_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  auto *dialog = reinterpret_cast<TypeStyleDialog *>(message->userdata);
  if (!dialog) return 0;
  // The id is offered to the style buttons first; if it is none of them, it is treated as a box
  // with its present state. Ids that are neither have no effect.
  if (!styleButton(message->id, dialog->requester, dialog->element, dialog->working))
    styleBoxEvent(dialog->requester, message->id, stateOf(dialog->requester, message->id), false);
  return 0;
}

}  // namespace
}  // namespace typereq

int32_t style_callback(WinMsg *message) {
  using namespace typereq;
  // A function with outside linkage around the one in the unnamed namespace, so that the callback
  // can be named from elsewhere.
  return typestyle_callback(message);
}

int32_t get_style(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace typereq;
  if (!record) return 0;
  std::unique_ptr<TypeStyleDialog> dialog(new (std::nothrow) TypeStyleDialog{});
  if (!dialog) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1117);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog->requester = requester;
  dialog->element = element;
  dialog->working = *record;
  // Needs the finished requester and must come before the dialog runs, since the boxes are later
  // read back as the user's answer.
  showStyleBoxes(requester, dialog->working);
  const WinMsg *ending = TV_DoRequester(requester, style_callback, reinterpret_cast<uintptr_t>(dialog.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    // The boxes decide which styles are on, even if a style dialog has changed a style bit
    // meanwhile. Angles, scales and paints set in those dialogs are not touched by this.
    readStyleBoxes(requester, dialog->working);
    *record = dialog->working;
  }
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

void Rstyle_set(void) {
  using namespace typereq;
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    if (get_style(window.window, window.layoutelement, &record) != 1) return;
    captured([&] {
      // All eight issuers run, also for styles the user did not change; mixed ones can be told by
      // their mixed bit in the record. The capture makes one undo step of the lines.
      for (auto issuer :
           {Rsetbold, Rsetitalic, Rsetunderline, Rsetoutline, Rsetreverse, Rsetshadow, Rsetsmallcaps, Rsetscript})
        issuer(&record, word);
    });
  });
}

void Ritalic_style(void) {
  using namespace typereq;
  // No capture is asked for: italic has no paint to write beside its own values. The underline,
  // outline, reverse and shadow commands ask for one.
  styleMenu(get_italicstyle, Rsetitalic, false);
}
void Runderline_style(void) {
  using namespace typereq;
  styleMenu(get_underlinestyle, Rsetunderline, true);
}
void Routline_style(void) {
  using namespace typereq;
  styleMenu(get_outlinestyle, Rsetoutline, true);
}
void Rreverse_style(void) {
  using namespace typereq;
  styleMenu(get_reversestyle, Rsetreverse, true);
}
void Rshadow_style(void) {
  using namespace typereq;
  styleMenu(get_shadowstyle, Rsetshadow, true);
}
void Rsmallcaps_style(void) {
  using namespace typereq;
  styleMenu(get_smallcapsstyle, Rsetsmallcaps, false);
}
void Rsuperscript_style(void) {
  using namespace typereq;
  // Both script commands use the one issuer Rsetscript, which gets the style bits along with the
  // rest of the record.
  styleMenu(get_superscriptstyle, Rsetscript, false);
}
void Rsubscript_style(void) {
  using namespace typereq;
  styleMenu(get_subscriptstyle, Rsetscript, false);
}

// ============================================================ font, style, size and width

void Rfont(void) {
  using namespace typereq;
  // Just the word is used from this call; the record is released at the end without being read.
  const char *word = nullptr;
  TextAttributes *record = VLM_GetTSTextAttributes(&word);
  if (!record) return;
  char name[TEXT_NAMESIZE * 4] = {};
  // No font chosen or an empty name ends the command without a line being issued.
  if (TV_GetFontMenuName(vlmApp, name) && name[0]) {
    MacroCmd *cmd = TV_BeginCmd(vlmApp, "SETFONT");
    // The name comes first and the word last, and the word is left out if there is none. If an
    // argument cannot be added, the half-built command is freed instead of executed; it must not
    // get both.
    if (cmd && TV_AddCmdStr(cmd, name) && (!word || TV_AddCmdStr(cmd, word)))
      TV_ExecuteCmd(cmd);
    else if (cmd)
      TV_FreeCmd(cmd);
  }
  TV_MFree(record);
}

int32_t get_font(WindowHandle *parent, LayoutElement *element, TextAttributes *record, uint16_t mode) {
  using namespace typereq;
  if (!record) return 0;
  uint32_t length = 0;
  // The chooser gets the attributes as a built block, which belongs to this function and is freed
  // whatever the user does.
  uint8_t *look = VLM_BuildTextAttr(record, &length);
  // Goes in as 1 if the selection has several fonts and comes back saying whether that is still
  // so. It is carried into the mixed bit only when the result is 1.
  uint16_t noFont = isMixed(*record, TABIT_FONT) ? 1 : 0;
  // The substitution table belongs to the document. Without an element there is no document to
  // ask, and null is passed.
  Document *document = element ? VLM_ParentDOC(element) : nullptr;
  void *substitution = document ? document->fontsubstitution : nullptr;
  // The chooser works directly on the record's font name, with TEXT_NAMESIZE as the limit of that
  // array.
  const int32_t result = TVD_SelectFont(gd->display, parent, substitution, record->fontName, TEXT_NAMESIZE, &noFont,
                                        mode, look, static_cast<int32_t>(length));
  if (result == 1) markMixed(*record, TABIT_FONT, noFont != 0);
  TV_MFree(look);
  return result;
}

void Rfont_chooser(void) {
  using namespace typereq;
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    if (get_font(window.window, window.layoutelement, &record, 1) == 1) Rsetfont(&record, word);
  });
}

void Rstyle_normal(void) {
  using namespace typereq;
  // Needs neither the window nor the record, but goes through atSelection for its flush and for
  // the word that ends the line.
  atSelection([](DWindow &, TextAttributes &, const char *word) {
    MacroCmd *cmd = TV_BeginCmd(vlmApp, "SETNORMAL");
    if (!cmd) return;
    // A command whose argument could not be added is freed here, as it will not be executed.
    if (word && !TV_AddCmdStr(cmd, word)) {
      TV_FreeCmd(cmd);
      return;
    }
    TV_ExecuteCmd(cmd);
  });
}

namespace typereq {
namespace {

void toggleStyle(uint32_t style, uint32_t clears, int bit, void (*issuer)(const TextAttributes *, const char *),
                 bool capture) {
  atSelection([=](DWindow &, TextAttributes &record, const char *word) {
    // The excluded style is cleared before the toggle. Superscript on subscript text clears the
    // one and sets the other; a second call clears superscript and leaves plain script.
    record.styleBits &= ~clears;
    record.styleBits ^= style;
    // The issuer must see a definite value. For a mixed selection the toggle starts from whatever
    // the bit holds and makes it the same for the whole selection.
    markMixed(record, bit, false);
    if (capture)
      captured([&] { issuer(&record, word); });
    else
      issuer(&record, word);
  });
}

void fixedSize(int32_t points) {
  atSelection([points](DWindow &, TextAttributes &record, const char *word) {
    // 12 points become 12 * 25400 = 304800. The mixed bit is cleared afterwards, so that text of
    // several sizes gets this one.
    record.typeSize = points * kTypePoint;
    markMixed(record, TABIT_SIZE, false);
    Rsettypesize(&record, word);
  });
}

void fixedWidth(int32_t percent) {
  atSelection([percent](DWindow &, TextAttributes &record, const char *word) {
    // The percentage is turned into hundredths: 80 becomes 8000. The largest one used, 200, gives
    // 20000 and fits the 16 bits.
    record.typeWidth = static_cast<uint16_t>(percent * 100);
    markMixed(record, TABIT_WIDTH, false);
    Rsettypewidth(&record, word);
  });
}

}  // namespace
}  // namespace typereq

void Rbold(void) {
  using namespace typereq;
  // No other style is excluded here, hence the 0. The last argument follows the rule of the style
  // dialogs: true for the styles that carry paint.
  toggleStyle(TEXTSTYLE_BOLD, 0, TABIT_BOLD, Rsetbold, false);
}
void Ritalic(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_ITALIC, 0, TABIT_ITALIC, Rsetitalic, false);
}
void Runderline(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_UNDERLINE, 0, TABIT_UNDERLINE, Rsetunderline, true);
}
void Routline(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_OUTLINE, 0, TABIT_OUTLINE, Rsetoutline, true);
}
void Rreverse(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_REVERSE, 0, TABIT_REVERSE, Rsetreverse, true);
}
void Rshadow(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_SHADOW, 0, TABIT_SHADOW, Rsetshadow, true);
}
void Rsmallcaps(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_SMALLCAPS, 0, TABIT_SMALLCAPS, Rsetsmallcaps, false);
}
void Rsuperscript(void) {
  using namespace typereq;
  // The second argument names the script to be cleared; Rsubscript passes the same pair the other
  // way round. Both clear the shared mixed bit.
  toggleStyle(TEXTSTYLE_SUPERSCRIPT, TEXTSTYLE_SUBSCRIPT, TABIT_SCRIPT, Rsetscript, false);
}
void Rsubscript(void) {
  using namespace typereq;
  toggleStyle(TEXTSTYLE_SUBSCRIPT, TEXTSTYLE_SUPERSCRIPT, TABIT_SCRIPT, Rsetscript, false);
}

// The size commands hand plain points to fixedSize. Their sizes are those of kSizeList from 7
// points on, so the size dialog finds an item in its pop-up for each of them.
void Rsize_set7(void) {
  using namespace typereq;
  fixedSize(7);
}
void Rsize_set8(void) {
  using namespace typereq;
  fixedSize(8);
}
void Rsize_set9(void) {
  using namespace typereq;
  fixedSize(9);
}
void Rsize_set10(void) {
  using namespace typereq;
  fixedSize(10);
}
void Rsize_set11(void) {
  using namespace typereq;
  fixedSize(11);
}
void Rsize_set12(void) {
  using namespace typereq;
  fixedSize(12);
}
void Rsize_set13(void) {
  using namespace typereq;
  fixedSize(13);
}
void Rsize_set14(void) {
  using namespace typereq;
  fixedSize(14);
}
void Rsize_set15(void) {
  using namespace typereq;
  fixedSize(15);
}
void Rsize_set16(void) {
  using namespace typereq;
  fixedSize(16);
}
void Rsize_set18(void) {
  using namespace typereq;
  fixedSize(18);
}
void Rsize_set20(void) {
  using namespace typereq;
  fixedSize(20);
}
void Rsize_set24(void) {
  using namespace typereq;
  fixedSize(24);
}
void Rsize_set30(void) {
  using namespace typereq;
  fixedSize(30);
}
void Rsize_set36(void) {
  using namespace typereq;
  fixedSize(36);
}
void Rsize_set42(void) {
  using namespace typereq;
  fixedSize(42);
}
void Rsize_set48(void) {
  using namespace typereq;
  fixedSize(48);
}
void Rsize_set56(void) {
  using namespace typereq;
  fixedSize(56);
}
void Rsize_set64(void) {
  using namespace typereq;
  fixedSize(64);
}
void Rsize_set72(void) {
  using namespace typereq;
  fixedSize(72);
}
void Rsize_set108(void) {
  using namespace typereq;
  fixedSize(108);
}
void Rsize_set144(void) {
  using namespace typereq;
  fixedSize(144);
}
// The width commands hand whole percentages to fixedWidth. They match kWidthList entry for entry,
// so a new width belongs in both places.
void Rwidth_set50(void) {
  using namespace typereq;
  fixedWidth(50);
}
void Rwidth_set75(void) {
  using namespace typereq;
  fixedWidth(75);
}
void Rwidth_set80(void) {
  using namespace typereq;
  fixedWidth(80);
}
void Rwidth_set85(void) {
  using namespace typereq;
  fixedWidth(85);
}
void Rwidth_set90(void) {
  using namespace typereq;
  fixedWidth(90);
}
void Rwidth_set95(void) {
  using namespace typereq;
  fixedWidth(95);
}
void Rwidth_set100(void) {
  using namespace typereq;
  fixedWidth(100);
}
void Rwidth_set105(void) {
  using namespace typereq;
  fixedWidth(105);
}
void Rwidth_set110(void) {
  using namespace typereq;
  fixedWidth(110);
}
void Rwidth_set115(void) {
  using namespace typereq;
  fixedWidth(115);
}
void Rwidth_set120(void) {
  using namespace typereq;
  fixedWidth(120);
}
void Rwidth_set125(void) {
  using namespace typereq;
  fixedWidth(125);
}
void Rwidth_set150(void) {
  using namespace typereq;
  fixedWidth(150);
}
void Rwidth_set200(void) {
  using namespace typereq;
  fixedWidth(200);
}

// ---- the size and width dialog

namespace typereq {
namespace {

// Pop-up and text field come in pairs. The text field holds the answer; the pop-up is a shortcut
// that fills it in.
constexpr uint16_t kSizePopup = 10, kSizeText = 11, kWidthPopup = 12, kWidthText = 13;

struct SizeDialog {
  WindowHandle *parent;
  LayoutElement *element;
  TextAttributes *record;
  // Made and freed by get_fontsize. The pop-ups just refer to them while the dialog is open.
  List *sizes, *widths;
};

// Builds the items in table order, so that an item's number is its index in the table. The label
// function must stay within the 64 characters of the buffer. Null is returned if there is no list.
List *itemList(int32_t count, void (*label)(int32_t, char *)) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  for (int32_t n = 0; n < count; ++n) {
    char text[64] = {};
    label(n, text);
    void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, text, TAG_END);
    if (node) TV_AddNodeTail(list, node);
  }
  return list;
}

void sizeLabel(int32_t n, char *text) {
  // Turns the size back into points: 304800 * 72 / 1828800 is 12.
  const auto points = static_cast<int32_t>(int64_t{kSizeList[n]} * 72 / 1828800);
  std::snprintf(text, 64, "%d", points);
}
void widthLabel(int32_t n, char *text) { TV_DtoA(kWidthList[n], 100, "%", text); }

template <typename T, size_t N>
int32_t positionOf(const T (&list)[N], int64_t value) {
  // Looks for an exact match; a size of 12.5 points finds none and gives -1, which leaves the
  // pop-up without a selection. The 64-bit value takes both sizes and widths without loss.
  for (size_t n = 0; n < N; ++n)
    if (list[n] == value) return static_cast<int32_t>(n);
  return -1;
}

int32_t sizeset_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  // Messages from outside the dialog's own controls are dropped before the user data is looked at.
  if (message->type != WINMSG_CONTROL || message->id < 1 || message->id > 13) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  auto *dialog = reinterpret_cast<SizeDialog *>(message->userdata);
  if (!dialog) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case kSizePopup: {
      // No selection gives -1 and is ignored, so the typed text is not overwritten. The same holds
      // for the width.
      const int32_t item = controlItem(requester, kSizePopup);
      if (item >= 0 && item < static_cast<int32_t>(std::size(kSizeList)))
        showSize(requester, kSizeText, kSizeList[item]);
      break;
    }
    case kSizeText: {
      // The typed size is raised to the minimum exactly as at OK, so the pop-up shows the item for
      // the size that would be stored. Only the pop-up changes; the text stays as typed.
      const COORD size = leastSize(VLM_AtoTC(stringOf(requester, kSizeText).c_str(), nullptr, nullptr));
      showControlItem(requester, kSizePopup, positionOf(kSizeList, size));
      break;
    }
    case kWidthPopup: {
      const int32_t item = controlItem(requester, kWidthPopup);
      if (item >= 0 && item < static_cast<int32_t>(std::size(kWidthList)))
        showControlPercent(requester, kWidthText, kWidthList[item]);
      break;
    }
    case kWidthText:
      // The width is bounded first and then looked up, so that this too agrees with what OK
      // stores: 80 becomes 8000 and selects that item.
      showControlItem(requester, kWidthPopup, positionOf(kWidthList, widthWithin(percentOf(requester, kWidthText))));
      break;
    default: break;
  }
  return 0;
}

}  // namespace
}  // namespace typereq

int32_t sizeset_callback(WinMsg *message) {
  using namespace typereq;
  return sizeset_events(message);
}

int32_t get_fontsize(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace typereq;
  if (!record) return 0;
  // The record is not copied here. It is written only after OK, and the dialog lives on the stack
  // because the call below does not return until it has ended.
  SizeDialog dialog{parent, element, record, nullptr, nullptr};
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1116);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog.sizes = itemList(static_cast<int32_t>(std::size(kSizeList)), sizeLabel);
  dialog.widths = itemList(static_cast<int32_t>(std::size(kWidthList)), widthLabel);
  // Each list is attached before its current item is set, as the item number refers to the list.
  TV_SetReqObjAttr(requester, kSizePopup, CTRLATTR_List, dialog.sizes, TAG_END);
  showControlItem(requester, kSizePopup, positionOf(kSizeList, record->typeSize));
  showSize(requester, kSizeText, record->typeSize);
  TV_SetReqObjAttr(requester, kWidthPopup, CTRLATTR_List, dialog.widths, TAG_END);
  showControlItem(requester, kWidthPopup, positionOf(kWidthList, record->typeWidth));
  showControlPercent(requester, kWidthText, record->typeWidth);
  const WinMsg *ending = TV_DoRequester(requester, sizeset_callback, reinterpret_cast<uintptr_t>(&dialog));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    // Both texts are copied out before any value is written and while the requester still exists.
    // The pop-ups are not read.
    const std::string size = stringOf(requester, kSizeText), width = stringOf(requester, kWidthText);
    // A blank field means that the value stays open: it is marked mixed and the old number is left
    // in the record. Any other text is parsed, bounded and made definite.
    markMixed(*record, TABIT_SIZE, blank(size));
    if (!blank(size)) record->typeSize = leastSize(VLM_AtoTC(size.c_str(), nullptr, nullptr));
    markMixed(*record, TABIT_WIDTH, blank(width));
    if (!blank(width)) record->typeWidth = widthWithin(TV_AtoD(width.c_str(), 100, nullptr, nullptr));
  }
  // The lists are taken out of the pop-ups, then the requester is freed, then the lists. In this
  // order no control is left pointing to a freed list.
  TV_SetReqObjAttr(requester, kSizePopup, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kWidthPopup, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  if (dialog.sizes) TV_FreeList(dialog.sizes);
  if (dialog.widths) TV_FreeList(dialog.widths);
  return accepted ? 1 : 0;
}

void Rsize_set(void) {
  using namespace typereq;
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    if (get_fontsize(window.window, window.layoutelement, &record) != 1) return;
    // Size and width are issued together, so one Undo takes back both.
    captured([&] {
      Rsettypesize(&record, word);
      Rsettypewidth(&record, word);
    });
  });
}

void Rsize_other(void) {
  using namespace typereq;
  // Both commands for other values open the same dialog, which has the size and the width side by
  // side.
  Rsize_set();
}
void Rwidth_other(void) {
  using namespace typereq;
  Rsize_set();
}

// ---- line and fill of text

namespace typereq {
namespace {

struct LineFillApplied {
  // Set only if the group was opened by the dialog itself. It stays null when a group was open
  // already, and then nothing is taken back at the end.
  UndoCapture *capture;
  // Makes sure that the group is looked for once, at the first Apply, even if that attempt brought
  // no group.
  bool started;
};

}  // namespace
}  // namespace typereq

void typelinefill_apply(LayoutElement *element, FillStrokeEdit *record, void *context) {
  using namespace typereq;
  auto *applied = static_cast<LineFillApplied *>(context);
  if (!applied || !record) return;
  // The first Apply opens the step that Cancel takes back whole.
  // The first Apply opens a group that every later Apply joins, so that
  // Cancel takes them back at once; inside a group a script opened, the
  // lines join that one.
  Document *document = element ? VLM_ParentDOC(element) : nullptr;
  if (!applied->started && document) {
    applied->started = true;
    // Whether a group is open is tested first, since a group of someone else must not be
    // remembered as ours and undone later.
    if (!document->opengroup && VLM_BeginUndoGroup(document, nullptr)) applied->capture = document->opengroup;
  }
  // The line is issued for TEXT, while the final one after OK uses the word of the selection.
  captured([&] { Rsettypelinefill2(record, "TEXT"); });
}

void Rtype_linefill(void) {
  using namespace typereq;
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    // Shared with the apply function through the context pointer. It starts without a group, so a
    // dialog without any Apply leaves nothing to undo.
    LineFillApplied applied{nullptr, false};
    const int32_t result = get_linefill(window.window, window.layoutelement, &record.textPaint,
                                        LINEFILL_STROKES | LINEFILL_FILL, typelinefill_apply, &applied);
    // The Apply step stays open while the dialog runs, so that every Apply
    // joins it; it never reaches the undo list. It is taken back on OK as
    // well: the final lines then make one step from the text as it was, so
    // that Undo gives back the paint before the dialog.
    UndoCapture *capture = applied.capture;
    // The group is detached before it is undone, and only if it is still the open one, so that the
    // final lines do not end up in it.
    if (capture && capture->document && capture->document->opengroup == capture) capture->document->opengroup = nullptr;
    if (capture) VLM_DoUndo(capture, nullptr);
    // On Cancel the lines of Apply have been taken back by now and nothing new is issued.
    if (result == 1) captured([&] { Rsettypelinefill2(&record.textPaint, word); });
  });
}

// ============================================================ text attributes dialog

namespace typereq {
namespace {

constexpr uint16_t kParagraphPopup = 10, kCharacterPopup = 12, kFontMenu = 15, kTypeSize = 16, kTypeWidth = 17,
                   kLanguagePopup = 18, kTextPaintButton = 19, kAlignmentPopup = 50, kFontButton = 60;

struct AttributeDialog {
  WindowHandle *parent;
  LayoutElement *element;
  // The dialogs opened by the buttons write into this copy too. Their values reach the caller only
  // if this dialog ends with OK.
  TextAttributes working;
  List *paragraphs, *characters, *languages;
  WindowHandle *requester;
};

void showStylePopup(WindowHandle *requester, uint16_t id, List *list, const TextAttributes &record, int bit,
                    const VStr64 &name) {
  // A mixed style is looked up with null in place of a name, and the position that comes back
  // selects the item. List and item are then set in one call, so the number refers to the new
  // list.
  const int32_t position = VLM_SetCurrentStyle(list, isMixed(record, bit) ? nullptr : asVStr(name), 0);
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, list, CTRLATTR_Current, static_cast<intptr_t>(position), TAG_END);
}

void fillAttributes(AttributeDialog &dialog) {
  // Shows the working copy in the controls and changes nothing in it. It is also used to refresh
  // them after the paragraph format dialog, so it must not rely on running just once.
  WindowHandle *requester = dialog.requester;
  const TextAttributes &record = dialog.working;
  showStylePopup(requester, kParagraphPopup, dialog.paragraphs, record, TABIT_PARAGRAPHTAG, record.paragraphTag);
  showStylePopup(requester, kCharacterPopup, dialog.characters, record, TABIT_CHARACTERTAG, record.characterTag);
  TVD_SetCurrentFont(gd->display, requester, kFontMenu, isMixed(record, TABIT_FONT) ? nullptr : record.fontName);
  // An empty field stands for mixed, in the size and in the width. readAttributes reads a blank
  // field back as mixed, so an untouched field makes the round trip unchanged.
  if (isMixed(record, TABIT_SIZE))
    setControlText(requester, kTypeSize, "");
  else
    showSize(requester, kTypeSize, record.typeSize);
  if (isMixed(record, TABIT_WIDTH))
    setControlText(requester, kTypeWidth, "");
  else
    showControlPercent(requester, kTypeWidth, record.typeWidth);
  const int32_t language =
      VLM_SetCurrentLanguage(dialog.languages, isMixed(record, TABIT_LANGUAGE) ? nullptr : asVStr(record.language));
  TV_SetReqObjAttr(requester, kLanguagePopup, CTRLATTR_List, dialog.languages, CTRLATTR_Current,
                   static_cast<intptr_t>(language), TAG_END);
  showStyleBoxes(requester, record);
  // Item 0 is mixed, and alignments 0 to 3 are items 1 to 4. An alignment above 3 has no item and
  // gives -1.
  showControlItem(requester, kAlignmentPopup,
                  isMixed(record, TABIT_ALIGNMENT) ? 0
                  : record.alignment <= 3          ? record.alignment + 1
                                                   : -1);
}

void readStylePopup(WindowHandle *requester, uint16_t id, List *list, TextAttributes &record, int bit, VStr64 &name) {
  // The name is fetched into a local first, so a failed lookup leaves the record's own name alone
  // and just marks it mixed.
  VStr64 chosen{};
  if (list && VLM_GetCurrentStyle(list, controlItem(requester, id), asVStr(chosen), VSTR_NAMESIZE)) {
    name = chosen;
    markMixed(record, bit, false);
  } else {
    markMixed(record, bit, true);
  }
}

void readAttributes(AttributeDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  // Only attributes with a control here are overwritten. Leading, tracking, kerning and the like,
  // set by the dialogs behind the buttons, stay as they are in the working copy.
  TextAttributes &record = dialog.working;
  readStylePopup(requester, kParagraphPopup, dialog.paragraphs, record, TABIT_PARAGRAPHTAG, record.paragraphTag);
  readStylePopup(requester, kCharacterPopup, dialog.characters, record, TABIT_CHARACTERTAG, record.characterTag);
  char font[TEXT_NAMESIZE] = {};
  // An empty name counts as no choice: the font is marked mixed and the old name stays in the
  // record.
  if (TVD_GetCurrentFont(gd->display, requester, kFontMenu, font) && font[0]) {
    TV_strncpy(record.fontName, font, TEXT_NAMESIZE - 1);
    markMixed(record, TABIT_FONT, false);
  } else {
    markMixed(record, TABIT_FONT, true);
  }
  const std::string size = stringOf(requester, kTypeSize), width = stringOf(requester, kTypeWidth);
  // Blank is tested before parsing, since a blank field must not be stored as a size or width of
  // its own.
  markMixed(record, TABIT_SIZE, blank(size));
  if (!blank(size)) record.typeSize = BOUND_UCOORD_INC(VLM_AtoTC(size.c_str(), nullptr, nullptr));
  markMixed(record, TABIT_WIDTH, blank(width));
  if (!blank(width)) record.typeWidth = BOUND_UEMS_INC(TV_AtoD(width.c_str(), 100, nullptr, nullptr));
  VStr64 language{};
  if (dialog.languages && VLM_GetCurrentLanguage(dialog.languages, controlItem(requester, kLanguagePopup),
                                                 asVStr(language), VSTR_NAMESIZE)) {
    record.language = language;
    markMixed(record, TABIT_LANGUAGE, false);
  } else {
    markMixed(record, TABIT_LANGUAGE, true);
  }
  readStyleBoxes(requester, record);
  const int32_t alignment = controlItem(requester, kAlignmentPopup);
  // Item 0 and a missing selection both mean mixed. Otherwise the item is moved back by one: item
  // 1 is alignment 0, item 4 alignment 3.
  markMixed(record, TABIT_ALIGNMENT, alignment < 1 || alignment > 4);
  if (alignment >= 1 && alignment <= 4) record.alignment = static_cast<uint8_t>(alignment - 1);
}

int32_t textattr_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  auto *dialog = reinterpret_cast<AttributeDialog *>(message->userdata);
  if (!dialog) return 0;
  WindowHandle *requester = dialog->requester;
  TextAttributes &record = dialog->working;
  const uint16_t id = message->id;
  // The style buttons are tried first and work on the working copy. The remaining ids do not
  // overlap with theirs.
  if (styleButton(id, requester, dialog->element, record)) return 0;
  switch (id) {
    case kTextPaintButton:
      get_linefill(requester, dialog->element, &record.textPaint, LINEFILL_STROKES | LINEFILL_FILL, nullptr, nullptr);
      break;
    case 51:
      // The paragraph format dialog gets the record, so the fields are read into it first, or
      // edits made here would be missing. Afterwards the controls are filled again, because that
      // dialog may have changed what they show.
      readAttributes(*dialog);
      get_paragraphformat(requester, dialog->element, &record);
      fillAttributes(*dialog);
      break;
    // The buttons 52 to 57 edit parts of the record that have no field in this dialog, so nothing
    // is read before and nothing refreshed after.
    case 52: get_tabruler(requester, dialog->element, &record, 0); break;
    case 53: get_leading(requester, dialog->element, &record); break;
    case 54: get_tracking(requester, dialog->element, &record); break;
    case 55: get_hyphenation(requester, dialog->element, &record); break;
    case 56: get_kerning(requester, dialog->element, &record); break;
    case 57: get_paragraphrules(requester, dialog->element, &record); break;
    case kFontButton:
      // The font menu has to follow the choice made in the chooser, since readAttributes takes the
      // font from the menu and would otherwise bring back the earlier one.
      if (get_font(requester, dialog->element, &record, 1) == 1)
        TVD_SetCurrentFont(gd->display, requester, kFontMenu, isMixed(record, TABIT_FONT) ? nullptr : record.fontName);
      break;
    default:
      // A box turned on clears the boxes it excludes; other states leave
      // them alone.
      if (message->data == 1) styleBoxEvent(requester, id, kOn, false);
      break;
  }
  return 0;
}

}  // namespace
}  // namespace typereq

int32_t textattr_callback(WinMsg *message) {
  using namespace typereq;
  return textattr_events(message);
}

void update_attribute(WindowHandle *requester) {
  using namespace typereq;
  // For code that has just the window: the dialog is found through the user data that
  // get_textattributes sets. A window without it is left alone.
  auto *dialog = reinterpret_cast<AttributeDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData));
  if (dialog) fillAttributes(*dialog);
}

void read_attribute(WindowHandle *requester) {
  using namespace typereq;
  // The opposite direction of update_attribute. A caller that wants to change the record and show
  // it calls this first, so that typed entries are not lost.
  auto *dialog = reinterpret_cast<AttributeDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData));
  if (dialog) readAttributes(*dialog);
}

int32_t get_textattributes(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace typereq;
  if (!record) return 0;
  std::unique_ptr<AttributeDialog> dialog(new (std::nothrow) AttributeDialog{});
  if (!dialog) return 0;
  dialog->working = *record;
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1155);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog->parent = parent;
  dialog->element = element;
  dialog->requester = requester;
  // The pointer is stored on the window for update_attribute and read_attribute; the callback gets
  // the same pointer with its messages.
  TV_SetWindowAttr(requester, WINATTR_UserData, reinterpret_cast<uintptr_t>(dialog.get()), TAG_END);
  dialog->paragraphs = VLM_CreateStyleList(element, STYLEKIND_PARAGRAPH, STYLELIST_NONE | STYLELIST_CURRENT);
  dialog->characters = VLM_CreateStyleList(element, STYLEKIND_CHARACTER, STYLELIST_NONE | STYLELIST_CURRENT);
  // The element may be null here. The languages are then asked for without a document.
  dialog->languages = VLM_CreateLanguageList(element ? VLM_ParentDOC(element) : nullptr, LANGLIST_DEFAULT | 0x2u);
  TVD_SetFontList(gd->display, requester, kFontMenu, 1);
  // Must follow the creation of the lists and the font list, because it attaches the lists and
  // selects an item in each.
  fillAttributes(*dialog);
  const WinMsg *ending = TV_DoRequester(requester, textattr_callback, reinterpret_cast<uintptr_t>(dialog.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    // Style and language names are looked up in the lists by item number, so the reading has to
    // happen before the lists are detached and freed.
    readAttributes(*dialog);
    *record = dialog->working;
  }
  // The lists are detached from the pop-ups before they are freed, as the requester outlives them
  // by a few lines. This runs after Cancel as well as after OK.
  TV_SetReqObjAttr(requester, kParagraphPopup, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kCharacterPopup, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, kLanguagePopup, CTRLATTR_List, nullptr, TAG_END);
  if (dialog->paragraphs) VLM_FreeStyleList(dialog->paragraphs);
  if (dialog->characters) VLM_FreeStyleList(dialog->characters);
  // Undoes TVD_SetFontList while the requester still exists.
  TVD_ClearFontList(gd->display, requester, kFontMenu);
  if (dialog->languages) VLM_FreeLanguageList(dialog->languages);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

void Rattributes(void) {
  using namespace typereq;
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    // Anything but OK leaves here before the capture begins, so a cancelled dialog adds no line.
    if (get_textattributes(window.window, window.layoutelement, &record) != 1) return;
    captured([&] {
      // Paragraph and character style are issued first, so the lines for single attributes come
      // after them and apply on top. The capture turns the whole series into one undo step and one
      // recomposition.
      for (auto issuer :
           {Rsetparagraphstyle,  Rsetcharacterstyle, Rsetfont,      Rsettypesize,    Rsettypewidth, Rsetlanguage,
            Rsettypelinefill,    Rsetalignment,      Rsetbold,      Rsetitalic,      Rsetunderline, Rsetoutline,
            Rsetreverse,         Rsetshadow,         Rsetsmallcaps, Rsetscript,      Rsettracking,  Rsetleading,
            Rsetparagraphformat, Rsetparagraphrules, Rsettabruler,  Rsethyphenation, Rsetkerning})
        issuer(&record, word);
    });
  });
}
