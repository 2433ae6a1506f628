// The text attribute record: the program's defaults, from which every walk
// over a text starts, the commands of a find-and-replace pattern, and the
// comparison of a record with such a pattern.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"
#include "text/spell_internal.h"
#include "text/text.h"

namespace {

// Keeps one shared record of text defaults in gd->textdefaults and works with patterns, which are
// records whose definedBits say which attributes count. VLM_InitText fills the shared record
// through defaultFormat and defaultPaint. The two default functions copy it, or compute the same
// values afresh while it is absent. Building a pattern's commands and comparing a record with a
// pattern both walk kDefinedOrder and skip entries whose bits are not all defined, so one table
// decides what a pattern means in both. VLM_ExitText releases the shared record and the picked
// attributes.
constexpr char kFallbackFont[] = "Helvetica";

// The display library's default font, else the fallback; cut to the field
// at a whole character.
void defaultFont(char (&font)[TEXT_NAMESIZE]) {
  // Starts empty, so without a display, or when the query writes nothing, the test below picks the
  // fallback.
  char name[TVD_DEFAULTFONT_SIZE] = "";
  if (gd->display) TVD_GetDisplayAttr(gd->display, DISPATTR_DefaultFont, name, TAG_END);
  // Ends the name inside the buffer even if the query filled it completely, since strnlen and the
  // copy rely on that end.
  name[sizeof name - 1] = 0;
  const char *chosen = name[0] ? name : kFallbackFont;
  // Stops one short of the field to leave room for the closing zero.
  size_t length = strnlen(chosen, TEXT_NAMESIZE - 1);
  // Only a name that reaches the limit can have been cut. While the first byte left out is a UTF-8
  // continuation byte (10xxxxxx), the cut falls inside a character, so it moves back. With a
  // two-byte character starting at TEXT_NAMESIZE - 2, the length drops by one and the whole
  // character is left out. A name that fits exactly has its zero at this index and keeps its full
  // length.
  if (length == TEXT_NAMESIZE - 1)
    while (length > 0 && (static_cast<uint8_t>(chosen[length]) & 0xC0) == 0x80) --length;
  std::memcpy(font, chosen, length);
  font[length] = 0;
}

// Converts the program's default language name to the counted form of the record. The length is
// set to 0 first, so a missing name or a failed conversion leaves an empty language rather than a
// partial one.
void defaultLanguage(VStr64 &language) {
  language.length = 0;
  const char *name = talvenor::vlm::programText(STR_DEFAULTLANGUAGE);
  int32_t length = 0;
  // One byte more than the field: the conversion keeps one free.
  uint8_t characters[VSTR_NAMESIZE + 1];
  if (name && TV_NativeToUnicodeBuffer(vlmApp, characters, sizeof characters, &length, name, 0)) {
    // The bytes are counted, not zero-terminated: length alone says how many of text are valid.
    language.length = static_cast<uint32_t>(length);
    std::memcpy(language.text, characters, static_cast<size_t>(length));
  }
}

// The default hyphenation data: the VNUMs 6, 3, 2 and 1.
constexpr uint8_t kHyphenData[] = {6, 3, 2, 1};

// Resets the whole format part, then sets the fields whose default is not zero. A field not named
// here, such as tabCount, styleBits or definedBits, is therefore zero: no style is switched on,
// although the values a style would use are already filled in.
void defaultFormat(FormatAttributes &r) {
  // Must come first, since it clears everything set before it. It also zeroes the rest of the name
  // fields, of which the helpers write only the used part.
  r = FormatAttributes{};
  defaultFont(r.fontName);
  r.typeSize = 304800;
  r.typeWidth = 10000;
  r.italicKind = 2;
  r.italicAngle = 12000;
  r.underlineKind = 2;
  r.underlineExtent = 3;
  r.underlinePosition = 1000;
  r.outlineKind = 2;
  r.reverseKind = 2;
  // The element type has to stay that of reverseExtents, because the copy below moves raw bytes
  // and converts nothing.
  const int16_t reverse[] = {500, 8500, 500, 2500};
  std::memcpy(r.reverseExtents, reverse, sizeof reverse);
  r.shadowKind = 2;
  r.shadowOffsetX = r.shadowOffsetY = 500;
  r.smallCapsKind = 2;
  r.smallCapsScales[0] = 10000;
  r.smallCapsScales[1] = 8000;
  r.smallCapsLetters = 1;
  r.superscriptKind = 2;
  r.superscriptOffset = 4000;
  r.superscriptWidth = 6500;
  r.superscriptSize = 6000;
  r.subscriptKind = 4;
  r.subscriptOffset = 2000;
  r.subscriptWidth = 6500;
  r.subscriptSize = 6000;
  r.trackTable = 20;
  r.trackRange = {{-1000, 0, 2000}, {8000, 10000, 13000}};
  r.leadingMode = 3;
  r.leading = 12000;
  r.baselineLeadMode = 2;
  r.baselineLead = 8000;
  r.widowOrphanLines[0] = r.widowOrphanLines[1] = 3;
  r.trackStretch[0] = 9500;
  r.trackStretch[1] = 10000;
  r.trackStretch[2] = 10500;
  r.dropCapLines = 3;
  r.bulletOutdent = 1;
  r.hyphenCount = 3;
  r.hyphenZone = 457200;
  // Length and bytes come from the same array, so they stay in step when the data changes. The
  // language comparison relies on this length to know how many bytes count.
  r.hyphenDataLength = sizeof kHyphenData;
  std::memcpy(r.hyphenData, kHyphenData, sizeof kHyphenData);
  // The automatic kern in text_req.cpp applies only when kernAuto is 1 and the font size is at
  // least kernAboveSize, so by default it works from a size of 101600 upwards.
  r.kernAuto = 1;
  r.kernAbove = 1;
  r.kernAboveSize = 101600;
  r.numberOutdent = 1;
  r.ligatures = 1;
  r.ligatureSet = 1;
  r.ligatureTrackMin = -2000;
  r.ligatureTrackMax = 2000;
  r.direction = 2;
  defaultLanguage(r.language);
  r.minLineLength = 914400;
  r.defaultTabStop = 609600;
}

// The characters and what stands behind them are not stroked, the lines
// not filled; outlines and reverse bars are white, shadows grey; the
// ornaments of paragraphs follow the text until their own paint is given.
void defaultPaint(TextAttributes &r) {
  // Every paint gets the general default before any exception is made; run later, this loop would
  // undo the settings below. The outline paint is in neither of the next two lists, so it keeps
  // the general default for both fill and stroke.
  for (FillStrokeEdit *paint : {&r.textPaint, &r.underlinePaint, &r.outlinePaint, &r.reversePaint, &r.shadowPaint,
                                &r.ruleAbovePaint, &r.ruleBelowPaint, &r.dropCapPaint, &r.bulletPaint, &r.numberPaint})
    VLM_DefaultFillStrokeEdit(paint);
  for (FillStrokeEdit *paint :
       {&r.textPaint, &r.reversePaint, &r.shadowPaint, &r.dropCapPaint, &r.bulletPaint, &r.numberPaint})
    paint->stroked = 0;
  for (FillStrokeEdit *paint : {&r.underlinePaint, &r.ruleAbovePaint, &r.ruleBelowPaint}) paint->filled = 0;
  VLM_DefaultWhiteColor(&r.outlinePaint.fill.colors[0]);
  VLM_DefaultWhiteColor(&r.reversePaint.fill.colors[0]);
  VLM_DefaultGrayColor(&r.shadowPaint.fill.colors[0]);
  // Clears only the marks in contentflags. The stroked value set above stays in the record beside
  // them, so the bullet paint, for example, ends with stroked at 0 and neither mark set.
  for (FillStrokeEdit *paint : {&r.dropCapPaint, &r.bulletPaint, &r.numberPaint})
    paint->contentflags &= ~(FSEDIT_FILLED | FSEDIT_STROKED);
}

// ------------------------------------------------------------ patterns

struct Defined {
  // Serves both as the index into the getcmd table when commands are built and as the case that
  // matches() selects.
  uint16_t code;
  // The bits of one entry must be neighbours in the TABIT numbering, because allDefined counts
  // upwards from this one.
  int firstBit;
  int bits;  // consecutive bits that must all be defined
};

// The order in which a pattern's attributes are written.
// clang-format off
const Defined kDefinedOrder[] = {
    {STYLETAG_PARAGRAPH, TABIT_PARAGRAPHTAG, 1}, {STYLETAG_CHARACTER, TABIT_CHARACTERTAG, 1},
    {TEXT_TYPEFONT, TABIT_FONT, 1}, {TEXT_TYPESIZE, TABIT_SIZE, 1}, {TEXT_TYPEWIDTH, TABIT_WIDTH, 1},
    {TEXT_ROTATE, TABIT_ANGLE, 1}, {TEXT_BOLD, TABIT_BOLD, 1}, {TEXT_ITALIC, TABIT_ITALIC, 1},
    {TEXT_OUTLINE, TABIT_OUTLINE, 1}, {TEXT_SHADOW, TABIT_SHADOW, 1}, {TEXT_REVERSE, TABIT_REVERSE, 1},
    {TEXT_UNDERLINE, TABIT_UNDERLINE, 1}, {TEXT_SMALLCAPS, TABIT_SMALLCAPS, 1}, {TEXT_SCRIPT, TABIT_SCRIPT, 1},
    {TEXT_CASE, TABIT_CASE, 1}, {TEXT_ALIGNMENT, TABIT_ALIGNMENT, 1}, {TEXT_TRACKING, TABIT_TRACKING, 1},
    {TEXT_TRACKTABLE, TABIT_TRACKTABLE, 1}, {TEXT_TRACKRANGE, TABIT_TRACKRANGE, 1},
    {TEXT_TRACKSTRETCH, TABIT_TRACKSTRETCH, 1}, {TEXT_LASTLINEFLUSH, TABIT_LASTLINEFLUSH, 1},
    {TEXT_LEADING, TABIT_LEADINGMODE, 2}, {TEXT_MINLINELENGTH, TABIT_MINLINELENGTH, 1},
    {TEXT_MAINTAINLEAD, TABIT_MAINTAINLEAD, 1}, {TEXT_BASELINE, TABIT_BASELINE, 1},
    {TEXT_BASELINELEAD, TABIT_BASELINELEADMODE, 2}, {TEXT_PARALEADBEFORE, TABIT_SPACEBEFOREMODE, 2},
    {TEXT_PARALEADAFTER, TABIT_SPACEAFTERMODE, 2}, {TEXT_WIDOWORPHAN, TABIT_WIDOWORPHAN, 1},
    {TEXT_DROPCAP, TABIT_DROPCAP, 1}, {TEXT_LEFTINDENT, TABIT_LEFTINDENT, 1},
    {TEXT_RIGHTINDENT, TABIT_RIGHTINDENT, 1}, {TEXT_FIRSTLINE, TABIT_FIRSTLINE, 1}, {TEXT_BULLET, TABIT_BULLET, 1},
    {TEXT_AKERN, TABIT_AKERN, 1}, {TEXT_OPTICALALIGN, TABIT_OPTICALALIGN, 1},
    {TEXT_HANGINGPUNC, TABIT_HANGINGPUNC, 1}, {TEXT_ALIGATURE, TABIT_ALIGATURE, 1},
    {TEXT_AHYPHEN, TABIT_AHYPHEN, 1}, {TEXT_AHYPHENLANGUAGE, TABIT_AHYPHENLANGUAGE, 1},
    {TEXT_TABRULER, TABIT_TABRULER, 1}, {TEXT_DEFAULTTABSTOP, TABIT_DEFAULTTABSTOP, 1},
    {TEXT_NUMBERED, TABIT_NUMBERED, 1}, {TEXT_RULEABOVE, TABIT_RULEABOVEMODE, 5},
    {TEXT_RULEBELOW, TABIT_RULEBELOWMODE, 5}, {TEXT_DIRECTION, TABIT_DIRECTION, 1},
    {TEXT_LANGUAGE, TABIT_LANGUAGE, 1},
};
// clang-format on

bool isDefined(const FormatAttributes &pattern, int bit) {
  // The bits are spread over an array of words: one macro picks the word, the other the bit in it.
  // Any nonzero result becomes true, whatever the bit's position.
  return pattern.definedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit);
}

// An attribute made of several values counts only as a whole. TEXT_LEADING has 2 bits, so firstBit
// and firstBit + 1 are both tested; a pattern that defines just one of them neither writes nor
// compares the leading.
bool allDefined(const FormatAttributes &pattern, const Defined &entry) {
  for (int bit = entry.firstBit; bit < entry.firstBit + entry.bits; ++bit)
    if (!isDefined(pattern, bit)) return false;
  return true;
}

// ---------------------------------------------------------- comparison

using FA = FormatAttributes;

bool sameText(const VStr64 &a, const VStr64 &b) {
  // The cast relies on VStr64 beginning with the same layout as VStr, a length followed by the
  // text.
  return VStrsEqual(reinterpret_cast<const VStr *>(&a), reinterpret_cast<const VStr *>(&b)) != 0;
}

// Compares up to the first zero byte, so leftovers behind a shorter name do not matter, and never
// reads past the field. Case counts.
bool sameFont(const char *a, const char *b) { return std::strncmp(a, b, TEXT_NAMESIZE) == 0; }

// Compares the masked bits for equality, so a style that is off in the pattern demands that it be
// off in the record too.
bool sameStyle(const FA &p, const FA &r, uint32_t style) { return (p.styleBits & style) == (r.styleBits & style); }

// A switched style matches when both agree on the switch and, when the
// pattern's is on, on every value of it.
template <typename Values>
bool sameSwitch(const FA &p, const FA &r, uint32_t style, Values values) {
  // The values are compared only after the switches agree, so they are then in use on both sides.
  // With italic off in both, angles of 12000 and 0 still match; with italic on in both, they do
  // not.
  return sameStyle(p, r, style) && (!(p.styleBits & style) || values());
}

bool sameScript(const FA &p, const FA &r) {
  // One attribute code covers both scripts, so both switches must agree before any value is looked
  // at. A superscript pattern fails here against a subscript record, and a pattern with neither
  // script on matches only text that has neither.
  if (!sameStyle(p, r, TEXTSTYLE_SUPERSCRIPT) || !sameStyle(p, r, TEXTSTYLE_SUBSCRIPT)) return false;
  if ((p.styleBits & TEXTSTYLE_SUPERSCRIPT) &&
      (p.superscriptKind != r.superscriptKind || p.superscriptOffset != r.superscriptOffset ||
       p.superscriptWidth != r.superscriptWidth || p.superscriptSize != r.superscriptSize))
    return false;
  // Reached when the superscript is off or equal, so the subscript alone decides the result.
  return !(p.styleBits & TEXTSTYLE_SUBSCRIPT) ||
         (p.subscriptKind == r.subscriptKind && p.subscriptOffset == r.subscriptOffset &&
          p.subscriptWidth == r.subscriptWidth && p.subscriptSize == r.subscriptSize);
}

// Stops are compared by index, so the same stops in another order do not match. Two empty rulers
// match.
bool sameTabs(const FA &p, const FA &r) {
  if (p.tabCount != r.tabCount) return false;
  // The second bound keeps the index inside the array even if tabCount exceeds its size.
  for (int i = 0; i < p.tabCount && i < TEXT_TABSTOPS; ++i) {
    const TabStop &a = p.tabStops[i], &b = r.tabStops[i];
    if (a.kind != b.kind || a.position != b.position || a.leaderChar != b.leaderChar) return false;
    // The alignment character has meaning for this kind alone, so a difference in it is ignored
    // for the others. Testing one side is enough, as the kinds are already equal.
    if (a.kind == TABKIND_CHARACTER && a.alignChar != b.alignChar) return false;
  }
  return true;
}

// Compares values only where the mode makes them count. If both rules have mode 1, width 0 and the
// same style, offsets of 500 and 900 and any insets still match; with mode 2 the offsets would
// decide.
bool sameRule(uint8_t mode, uint8_t otherMode, int32_t offset, int32_t otherOffset, uint8_t width, uint8_t otherWidth,
              const int32_t (&insets)[2], const int32_t (&otherInsets)[2], uint8_t style, uint8_t otherStyle) {
  if (mode != otherMode) return false;
  // With mode 0 on both sides nothing else is compared, not even the style.
  if (mode == 0) return true;
  if (mode != 1 && offset != otherOffset) return false;
  if (width != otherWidth) return false;
  if (width != 0 && (insets[0] != otherInsets[0] || insets[1] != otherInsets[1])) return false;
  return style == otherStyle;
}

// Whether the record matches the pattern on the attribute of the code.
bool matches(const FA &p, const FA &r, uint16_t code) {
  switch (code) {
    case STYLETAG_PARAGRAPH: return sameText(p.paragraphTag, r.paragraphTag);
    case STYLETAG_CHARACTER: return sameText(p.characterTag, r.characterTag);
    case TEXT_AHYPHENLANGUAGE:
      // The lengths are compared first, so one length serves for both sides, and the cap keeps the
      // comparison inside the field. Equal language names with different hyphenation data do not
      // match.
      return sameText(p.hyphenLanguage, r.hyphenLanguage) && p.hyphenDataLength == r.hyphenDataLength &&
             std::memcmp(p.hyphenData, r.hyphenData, std::min<size_t>(p.hyphenDataLength, TEXT_HYPHENDATA)) == 0;
    case TEXT_LANGUAGE: return sameText(p.language, r.language);
    case TEXT_TYPEFONT: return sameFont(p.fontName, r.fontName);
    case TEXT_TYPESIZE: return p.typeSize == r.typeSize;
    case TEXT_TYPEWIDTH: return p.typeWidth == r.typeWidth;
    case TEXT_TRACKING: return p.tracking == r.tracking;
    case TEXT_TRACKTABLE: return p.trackTable == r.trackTable;
    case TEXT_ALIGNMENT: return p.alignment == r.alignment;
    case TEXT_LASTLINEFLUSH: return p.lastLineFlush == r.lastLineFlush;
    case TEXT_MAINTAINLEAD: return p.maintainLeading == r.maintainLeading;
    case TEXT_BASELINE: return p.baselineShift == r.baselineShift;
    case TEXT_MINLINELENGTH: return p.minLineLength == r.minLineLength;
    case TEXT_LEFTINDENT: return p.leftIndent == r.leftIndent;
    case TEXT_RIGHTINDENT: return p.rightIndent == r.rightIndent;
    case TEXT_FIRSTLINE: return p.firstLineIndent == r.firstLineIndent;
    case TEXT_OPTICALALIGN: return p.opticalAlign == r.opticalAlign;
    case TEXT_HANGINGPUNC: return p.hangingPunctuation == r.hangingPunctuation;
    case TEXT_DEFAULTTABSTOP: return p.defaultTabStop == r.defaultTabStop;
    case TEXT_DIRECTION: return p.direction == r.direction;
    case TEXT_ROTATE: return p.typeAngle == r.typeAngle && p.slantAngle == r.slantAngle;
    case TEXT_BOLD: return sameStyle(p, r, TEXTSTYLE_BOLD);
    case TEXT_ITALIC:
      return sameSwitch(p, r, TEXTSTYLE_ITALIC,
                        [&] { return p.italicKind == r.italicKind && p.italicAngle == r.italicAngle; });
    case TEXT_OUTLINE: return sameSwitch(p, r, TEXTSTYLE_OUTLINE, [&] { return p.outlineKind == r.outlineKind; });
    case TEXT_SHADOW:
      return sameSwitch(p, r, TEXTSTYLE_SHADOW, [&] {
        return p.shadowKind == r.shadowKind && p.shadowOffsetX == r.shadowOffsetX &&
               p.shadowOffsetY == r.shadowOffsetY && p.shadowRotation == r.shadowRotation &&
               p.shadowSkew == r.shadowSkew;
      });
    case TEXT_REVERSE:
      return sameSwitch(p, r, TEXTSTYLE_REVERSE, [&] {
        return p.reverseKind == r.reverseKind &&
               std::memcmp(p.reverseExtents, r.reverseExtents, sizeof p.reverseExtents) == 0;
      });
    case TEXT_UNDERLINE:
      return sameSwitch(p, r, TEXTSTYLE_UNDERLINE, [&] {
        return p.underlineKind == r.underlineKind && p.underlineExtent == r.underlineExtent &&
               p.underlinePosition == r.underlinePosition;
      });
    case TEXT_SMALLCAPS:
      return sameSwitch(p, r, TEXTSTYLE_SMALLCAPS, [&] {
        return p.smallCapsKind == r.smallCapsKind && p.smallCapsLetters == r.smallCapsLetters &&
               p.smallCapsScales[0] == r.smallCapsScales[0] && p.smallCapsScales[1] == r.smallCapsScales[1];
      });
    case TEXT_CASE: return sameSwitch(p, r, TEXTSTYLE_CASE, [&] { return p.caseMode == r.caseMode; });
    case TEXT_SCRIPT: return sameScript(p, r);
    // Compared as raw bytes, so the type has to stay free of padding, whose content could differ
    // between equal values.
    case TEXT_TRACKRANGE: return std::memcmp(&p.trackRange, &r.trackRange, sizeof p.trackRange) == 0;
    case TEXT_TRACKSTRETCH: return std::memcmp(p.trackStretch, r.trackStretch, sizeof p.trackStretch) == 0;
    // In mode 5 the amount is ignored, so leadings of 12000 and 0 match there. The baseline lead
    // below has no such exception.
    case TEXT_LEADING: return p.leadingMode == r.leadingMode && (p.leadingMode == 5 || p.leading == r.leading);
    case TEXT_BASELINELEAD: return p.baselineLeadMode == r.baselineLeadMode && p.baselineLead == r.baselineLead;
    case TEXT_PARALEADBEFORE:
      // Modes 0 and 4 ignore the amount; in any other mode it must be equal. The space after a
      // paragraph follows the same rule.
      return p.spaceBeforeMode == r.spaceBeforeMode &&
             (p.spaceBeforeMode == 0 || p.spaceBeforeMode == 4 || p.spaceBefore == r.spaceBefore);
    case TEXT_PARALEADAFTER:
      return p.spaceAfterMode == r.spaceAfterMode &&
             (p.spaceAfterMode == 0 || p.spaceAfterMode == 4 || p.spaceAfter == r.spaceAfter);
    case TEXT_DROPCAP:
      // With no drop cap characters on either side, the lines and font are left over values and do
      // not count. Bullets and numbering treat their fonts the same way.
      return p.dropCapChars == r.dropCapChars &&
             (!p.dropCapChars || (p.dropCapLines == r.dropCapLines && sameFont(p.dropCapFont, r.dropCapFont)));
    case TEXT_BULLET: return p.bulletChar == r.bulletChar && (!p.bulletChar || sameFont(p.bulletFont, r.bulletFont));
    case TEXT_NUMBERED: return p.numbering == r.numbering && (!p.numbering || sameFont(p.numberFont, r.numberFont));
    case TEXT_AKERN:
      // The threshold is compared only when kernAuto is 1; with any other equal value the match is
      // already settled. Ligatures and hyphenation below depend on their own switches in the same
      // way.
      return p.kernAuto == r.kernAuto &&
             (p.kernAuto != 1 || (p.kernAbove == r.kernAbove && p.kernAboveSize == r.kernAboveSize));
    case TEXT_ALIGATURE:
      return p.ligatures == r.ligatures &&
             (p.ligatures != 1 || (p.ligatureSet == r.ligatureSet && p.ligatureTrackMin == r.ligatureTrackMin &&
                                   p.ligatureTrackMax == r.ligatureTrackMax));
    case TEXT_AHYPHEN:
      return p.autoHyphenate == r.autoHyphenate &&
             (p.autoHyphenate != 1 || (p.hyphenZone == r.hyphenZone && p.hyphenCount == r.hyphenCount));
    case TEXT_TABRULER: return sameTabs(p, r);
    case TEXT_RULEABOVE:
      return sameRule(p.ruleAboveMode, r.ruleAboveMode, p.ruleAboveOffset, r.ruleAboveOffset, p.ruleAboveWidthMode,
                      r.ruleAboveWidthMode, p.ruleAboveInsets, r.ruleAboveInsets, p.ruleAboveStyle, r.ruleAboveStyle);
    case TEXT_RULEBELOW:
      return sameRule(p.ruleBelowMode, r.ruleBelowMode, p.ruleBelowOffset, r.ruleBelowOffset, p.ruleBelowWidthMode,
                      r.ruleBelowWidthMode, p.ruleBelowInsets, r.ruleBelowInsets, p.ruleBelowStyle, r.ruleBelowStyle);
    // A code added to kDefinedOrder needs its own case, or it lands here and matches every record.
    default: return true;  // widow and orphan control is never compared
  }
}

}  // namespace

// Returns 1 once the defaults are ready, 0 without gd or memory. A repeated call keeps the
// allocated record and refills it, and also drops the picked attributes. The display should be set
// in gd beforehand, because its default font is read here and then kept in the shared record.
int32_t VLM_InitText(void) {
  if (!gd) return 0;
  if (!gd->textdefaults) gd->textdefaults = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  if (!gd->textdefaults) return 0;
  defaultFormat(*gd->textdefaults);
  defaultPaint(*gd->textdefaults);
  TV_MFree(gd->pickedattributes);
  // Pointer, length and kind describe one block and are cleared together, so no length outlives
  // its bytes.
  gd->pickedattributes = nullptr;
  gd->pickedlength = 0;
  gd->pickedkind = 0;
  return 1;
}

// The spelling windows are closed first, while the defaults and picked attributes still exist. The
// pointers are cleared after freeing, so a later request for defaults computes them instead of
// reading freed memory.
void VLM_ExitText(void) {
  if (!gd) return;
  close_spellcheck();
  close_lookupspelling();
  TV_MFree(gd->textdefaults);
  gd->textdefaults = nullptr;
  TV_MFree(gd->pickedattributes);
  gd->pickedattributes = nullptr;
  gd->pickedlength = 0;
  gd->pickedkind = 0;
}

// Before the defaults are made (or when they could not be), a record gets
// the built-in defaults.
void VLM_DefaultFormatTextAttributes(FormatAttributes *record) {
  if (!record) return;
  // Copies only the format part of the shared record. The caller's record may therefore be a plain
  // FormatAttributes, and paints in a larger record stay as they were.
  if (gd && gd->textdefaults)
    *record = *static_cast<const FormatAttributes *>(gd->textdefaults);
  else
    defaultFormat(*record);
}

// Fills formats and paints alike, unlike the format-only function above. The record is overwritten
// completely in these parts, so a caller sets its own values afterwards.
void VLM_DefaultTextAttributes(TextAttributes *record) {
  if (!record) return;
  if (gd && gd->textdefaults) {
    *record = *gd->textdefaults;
    return;
  }
  defaultFormat(*record);
  defaultPaint(*record);
}

uint8_t *VLM_BuildDefinedTextAttr(const TextAttributes *pattern, uint32_t *length) {
  // Cleared before any check, so every failure that returns null also reports a length of 0.
  if (length) *length = 0;
  if (!pattern || !gd || !gd->textarrays) return nullptr;
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  bool ok = true;
  for (const Defined &entry : kDefinedOrder) {
    // After a failure the remaining entries are passed over, and the single exit below discards
    // the builder.
    if (!ok || !allDefined(*pattern, entry)) continue;
    uint32_t size = 0;
    // Each command is a separate block, added to the builder and then freed here in every case,
    // including when adding failed.
    uint8_t *command = gd->textarrays->getcmd[entry.code](pattern, &size);
    ok = !command || TV_AddCommandDATA(builder, command, size);
    // A null command is accepted only from getcmd_ignore, which stands for a code that writes
    // nothing. From any other getter it counts as a failure, so the result is never a pattern with
    // an attribute silently left out.
    ok = ok && (command || gd->textarrays->getcmd[entry.code] == getcmd_ignore);
    TV_MFree(command);
  }
  if (!ok) {
    // The builder is finished exactly once, by the abort here or by the end call below.
    TV_AbortCommandString(builder);
    return nullptr;
  }
  return TV_EndCommandString(builder, length);
}

// Only the pattern's defined bits are consulted, never the record's. A pattern that defines just a
// size of 304800 matches any record of that size, whatever its font; one that defines nothing
// matches every record. The walk ends at the first difference.
int32_t VLM_CompareTextAttributes(const TextAttributes *pattern, const TextAttributes *record) {
  if (!pattern || !record) return 0;
  for (const Defined &entry : kDefinedOrder)
    if (allDefined(*pattern, entry) && !matches(*pattern, *record, entry.code)) return 0;
  return 1;
}
