// Text commands applied to attribute records and written back from them,
// the default attributes, attribute strings and attribute patterns.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "tests/command_bytes.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace textattr_test {
namespace {

namespace vlm = talvenor::vlm;
// The codes of a command string, characters left out.
std::vector<uint32_t> codes(const Bytes &string) {
  std::vector<uint32_t> found;
  // TV_GetVNumArray moves at and left itself as it reads the four numbers, so at stands on the
  // payload once a header is read. The loop ends when the bytes run out or a header can't be read.
  const uint8_t *at = string.data();
  auto left = static_cast<int32_t>(string.size());
  uint32_t item[4];
  while (left > 0 && TV_GetVNumArray(&at, &left, item)) {
    // A nonzero first number is a character. For a command it is zero, and the code, the flags and
    // the payload length follow.
    if (item[0]) continue;
    found.push_back(item[1]);
    // The payload is stepped over whole, so commands nested in it are not listed. A stroke list,
    // for instance, gives its own code and none of the codes of its strokes.
    at += item[3];
    left -= static_cast<int32_t>(item[3]);
  }
  return found;
}

using Record = std::unique_ptr<TextAttributes>;

// Fixture for tests that need no document. Its helpers start a record, run a command string over
// it and read back a value, a mark or the command that a writer makes. Each record is heap-held
// and owned by the test, so nothing carries over from one test to the next.
class TextAttr : public ProgramTest {
 protected:
  static Record defaults() {
    Record record = std::make_unique<TextAttributes>();
    VLM_DefaultTextAttributes(record.get());
    return record;
  }

  // The defaults with nothing marked mixed or defined, as a walk over a
  // range or a find pattern starts.
  static Record cleared() {
    // Both bit sets are zeroed, so a mark found later can only come from the commands applied
    // after this, while the attribute values stay the defaults.
    Record record = defaults();
    std::memset(record->mixedBits, 0, sizeof record->mixedBits);
    std::memset(record->definedBits, 0, sizeof record->definedBits);
    return record;
  }

  // The null second argument means that no document's tags are at hand; TextTags::walk passes
  // them. ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes
  // on to its own checks.
  static void apply(TextAttributes &record, const Bytes &commands) {
    ASSERT_TRUE(vlm::applyTextCommands(&record, nullptr, commands.data(), static_cast<uint32_t>(commands.size())));
  }

  // Writes one attribute back as a command through the writer table, indexed by code. The writer
  // hands over an allocated string, which is copied into Bytes and then freed here, so callers own
  // nothing raw.
  static Bytes getcmd(const TextAttributes &record, uint32_t code) {
    uint32_t length = 0;
    uint8_t *string = gd->textarrays->getcmd[code](&record, &length);
    Bytes out(string, string + length);
    TV_MFree(string);
    return out;
  }

  // The string a builder makes, taken over.
  template <typename Make>
  static Bytes made(Make make) {
    // make is called once with the address of length and must return a string that TV_MFree can
    // release. The length comes back through the pointer, so out can only be built after the call.
    uint32_t length = 0;
    uint8_t *string = make(&length);
    Bytes out(string, string + length);
    TV_MFree(string);
    return out;
  }

  static bool defined(const TextAttributes &record, int bit) {
    // A bit number runs across the words of the set: TEXTBIT_WORD picks the word and TEXTBIT_MASK
    // the bit within it.
    return record.definedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit);
  }
  static bool mixed(const TextAttributes &record, int bit) {
    return record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit);
  }
  static bool nothingMarked(const TextAttributes &record) {
    // Looks at words 0 and 1 of both sets, so one stray mark of either sort makes it false.
    return !record.mixedBits[0] && !record.mixedBits[1] && !record.definedBits[0] && !record.definedBits[1];
  }
};

// Goes by the stored length and looks for no terminator, so bytes left in the field beyond the
// length have no effect on a comparison.
std::string name(const VStr64 &text) {
  std::string out;
  for (uint32_t i = 0; i < text.length; ++i) out += static_cast<char>(text.text[i]);
  return out;
}

bool sameColour(const ColorEdit &a, const ColorEdit &b) {
  // The name and the flags are left out, so a named colour equals an unnamed one of the same
  // model, tint and values. The values are compared as raw bytes, including components that the
  // model may not use.
  return a.model == b.model && a.tint == b.tint && std::memcmp(&a.values, &b.values, sizeof a.values) == 0;
}

TEST_F(TextAttr, TheDefaultsAreTheProgramsOwn) {
  Record r = defaults();
  EXPECT_STREQ(r->fontName, "Helvetica");
  EXPECT_EQ(r->typeSize, 304800);
  EXPECT_EQ(r->typeWidth, 10000);
  EXPECT_EQ(r->leadingMode, 3);
  EXPECT_EQ(r->leading, 12000);
  EXPECT_EQ(r->trackRange.spacing[0], -1000);
  EXPECT_EQ(r->trackRange.scale[2], 13000);
  EXPECT_EQ(r->hyphenDataLength, 4);
  EXPECT_EQ(r->kernAboveSize, 101600u);
  EXPECT_EQ(name(r->language), "American") << "the default language names an engine";
  EXPECT_TRUE(nothingMarked(*r));
  EXPECT_EQ(r->textPaint.stroked, 0);
  EXPECT_EQ(r->textPaint.filled, 1);
  EXPECT_EQ(r->underlinePaint.filled, 0);
  EXPECT_EQ(r->ruleBelowPaint.filled, 0);
  // The mask keeps just the two content bits, so other flags in the word may have any value.
  EXPECT_EQ(r->numberPaint.contentflags & (FSEDIT_FILLED | FSEDIT_STROKED), 0u);
  // White and grey come from the program's own default functions, not from literals, so the test
  // checks that the paints agree with them whatever their numbers are.
  ColorEdit white{}, grey{};
  VLM_DefaultWhiteColor(&white);
  VLM_DefaultGrayColor(&grey);
  EXPECT_TRUE(sameColour(r->outlinePaint.fill.colors[0], white));
  EXPECT_TRUE(sameColour(r->reversePaint.fill.colors[0], white));
  EXPECT_TRUE(sameColour(r->shadowPaint.fill.colors[0], grey));
  // The format part is the leading part: tab stops and rules, no paint.
  FormatAttributes format{};
  // This fills a separate FormatAttributes record, so the two values checked below come from this
  // call and not from the full record above.
  VLM_DefaultFormatTextAttributes(&format);
  EXPECT_EQ(format.defaultTabStop, 609600u);
  EXPECT_EQ(format.minLineLength, 914400u);
}

TEST_F(TextAttr, OneCommandDefinesItsBitAndMixesItOnlyOnAChange) {
  struct Case {
    int32_t size;
    bool mixed;
  };
  // 304800 is the default size, so the first case defines the size without changing it. 355600 is
  // a real change and must also mark the size as mixed.
  for (Case c : {Case{304800, false}, Case{355600, true}}) {
    Record r = cleared();
    apply(*r, cmd(TEXT_TYPESIZE, V(c.size)));
    EXPECT_EQ(r->typeSize, c.size);
    // The whole word is compared, not just the one bit, so a command that marked a neighbouring
    // attribute as well would fail here.
    EXPECT_EQ(r->definedBits[0], TEXTBIT_MASK(TABIT_SIZE));
    EXPECT_EQ(r->definedBits[1], 0u);
    EXPECT_EQ(r->mixedBits[0], c.mixed ? TEXTBIT_MASK(TABIT_SIZE) : 0u) << c.size;
    EXPECT_EQ(r->mixedBits[1], 0u);
  }
}

TEST_F(TextAttr, TheDefaultItalicTurnsItalicOnAsAChange) {
  Record r = cleared();
  // Italic is off in the defaults, so this command changes the style bit and the mark for italic
  // must follow.
  apply(*r, cmd(TEXT_ITALIC, V(2) + S(12000), TEXTFLAG_STYLE));
  EXPECT_TRUE(r->styleBits & TEXTSTYLE_ITALIC);
  EXPECT_TRUE(mixed(*r, TABIT_ITALIC));
  // On again without an angle: the angle in force stays, nothing changes.
  r->italicAngle = 7000;
  // The first command left italic marked as mixed. Without this reset the last check would see
  // that old mark and say nothing about the second command.
  std::memset(r->mixedBits, 0, sizeof r->mixedBits);
  apply(*r, cmd(TEXT_ITALIC, V(2), TEXTFLAG_STYLE));
  EXPECT_EQ(r->italicAngle, 7000);
  EXPECT_FALSE(mixed(*r, TABIT_ITALIC));
}

TEST_F(TextAttr, ARotationWithOneValueSlantsByTheSameAngle) {
  Record r = defaults();
  // The slant starts at a value of its own, so 15000 below can only have come from the rotation
  // command.
  r->slantAngle = -4000;
  apply(*r, cmd(TEXT_ROTATE, S(15000)));
  EXPECT_EQ(r->typeAngle, 15000);
  EXPECT_EQ(r->slantAngle, 15000);
  // With both angles equal the writer gives a single value, the counterpart of the rule that a
  // lone value sets both.
  EXPECT_EQ(getcmd(*r, TEXT_ROTATE), cmd(TEXT_ROTATE, S(15000)));
}

// A record of values unlike the defaults, code by code, and the fields a
// command of that code carries.
struct RoundTrip {
  // Index into the getcmd table and also the code expected in the command written from it.
  uint32_t code;
  // Changes the source record only. It must leave at least one field that same compares unlike its
  // default, or the test stops at that row.
  std::function<void(TextAttributes &)> set;
  // Takes the source first and the target second. The order matters, because some rows test a
  // style bit on the second record alone to be sure the command switched it on.
  std::function<bool(const TextAttributes &, const TextAttributes &)> same;
};

// Copies the characters and their count without a terminator. The text must fit the field, since
// its whole length is copied; the names used here are a few letters long.
void setName(VStr64 &field, const std::string &text) {
  const Bytes bytes = chars(text);
  field.length = static_cast<uint32_t>(bytes.size());
  std::memcpy(field.text, bytes.data(), bytes.size());
}

// Both macros are variadic because the preprocessor splits arguments at commas, even inside
// braces. A tab stop such as {TABKIND_LEFT, 0, 0, 254000} would otherwise count as four arguments;
// __VA_ARGS__ puts the pieces together again.
#define SAME(...) [](const TextAttributes &a, const TextAttributes &b) { return __VA_ARGS__; }
#define SET(...) [](TextAttributes &a) { __VA_ARGS__; }

// The rule's comparison as a plain function, used in the table where other rows have a lambda. Of
// the paint it compares only the weight of the first stroke.
bool sameRuleAbove(const TextAttributes &a, const TextAttributes &b) {
  return a.ruleAboveMode == b.ruleAboveMode && a.ruleAboveOffset == b.ruleAboveOffset &&
         a.ruleAboveWidthMode == b.ruleAboveWidthMode && a.ruleAboveInsets[0] == b.ruleAboveInsets[0] &&
         a.ruleAboveInsets[1] == b.ruleAboveInsets[1] && a.ruleAboveStyle == b.ruleAboveStyle &&
         a.ruleAbovePaint.strokes[0].weight == b.ruleAbovePaint.strokes[0].weight;
}

// One row for each code that has a writer, except the screens. Values are picked to show loss: the
// rotation row uses 30000 and -5000, because a writer that dropped the second value would come
// back with a slant of 30000. A row's comparison covers the fields it names and no others, so a
// field newly carried by a command needs adding to both halves of its row. The setters run inside
// the test, not when the table is built.
const RoundTrip kRoundTrips[] = {
    {STYLETAG_PARAGRAPH, SET(setName(a.paragraphTag, "Body")), SAME(name(a.paragraphTag) == name(b.paragraphTag))},
    {STYLETAG_CHARACTER, SET(setName(a.characterTag, "Emphasis")), SAME(name(a.characterTag) == name(b.characterTag))},
    {TEXT_TYPEFONT, SET(std::strcpy(a.fontName, "Nimbus Roman")), SAME(std::strcmp(a.fontName, b.fontName) == 0)},
    {TEXT_TYPEWIDTH, SET(a.typeWidth = 8500), SAME(a.typeWidth == b.typeWidth)},
    {TEXT_TYPESIZE, SET(a.typeSize = 355600), SAME(a.typeSize == b.typeSize)},
    {TEXT_ROTATE, SET(a.typeAngle = 30000; a.slantAngle = -5000),
     SAME(a.typeAngle == b.typeAngle && a.slantAngle == b.slantAngle)},
    {TEXT_BOLD, SET(a.styleBits |= TEXTSTYLE_BOLD), SAME((a.styleBits & 1) == (b.styleBits & 1))},
    {TEXT_ITALIC, SET(a.styleBits |= TEXTSTYLE_ITALIC; a.italicKind = 3; a.italicAngle = -12000),
     SAME(a.italicKind == b.italicKind && a.italicAngle == b.italicAngle && (b.styleBits & TEXTSTYLE_ITALIC))},
    {TEXT_OUTLINE, SET(a.styleBits |= TEXTSTYLE_OUTLINE; a.outlineKind = 1; a.outlinePaint.strokecount = 2),
     SAME(a.outlineKind == b.outlineKind && a.outlinePaint.strokecount == b.outlinePaint.strokecount &&
          (b.styleBits & TEXTSTYLE_OUTLINE))},
    {TEXT_SHADOW, SET(a.styleBits |= TEXTSTYLE_SHADOW; a.shadowKind = 1; a.shadowOffsetX = -300; a.shadowSkew = 45000),
     SAME(a.shadowKind == b.shadowKind && a.shadowOffsetX == b.shadowOffsetX && a.shadowSkew == b.shadowSkew &&
          sameColour(a.shadowPaint.fill.colors[0], b.shadowPaint.fill.colors[0]) && (b.styleBits & TEXTSTYLE_SHADOW))},
    {TEXT_REVERSE, SET(a.styleBits |= TEXTSTYLE_REVERSE; a.reverseKind = 1; a.reverseExtents[3] = -700),
     SAME(a.reverseKind == b.reverseKind && a.reverseExtents[3] == b.reverseExtents[3] &&
          (b.styleBits & TEXTSTYLE_REVERSE))},
    {TEXT_UNDERLINE,
     SET(a.styleBits |= TEXTSTYLE_UNDERLINE; a.underlineKind = 4; a.underlineExtent = 1; a.underlinePosition = -3000;
         a.underlinePaint.strokes[0].weight = 50800),
     SAME(a.underlineKind == b.underlineKind && a.underlineExtent == b.underlineExtent &&
          a.underlinePosition == b.underlinePosition &&
          a.underlinePaint.strokes[0].weight == b.underlinePaint.strokes[0].weight)},
    {TEXT_SCRIPT, SET(a.styleBits |= TEXTSTYLE_SUBSCRIPT; a.subscriptKind = 3; a.subscriptOffset = 1500),
     SAME((a.styleBits & 0x300) == (b.styleBits & 0x300) && a.subscriptKind == b.subscriptKind &&
          a.subscriptOffset == b.subscriptOffset)},
    {TEXT_SMALLCAPS, SET(a.styleBits |= TEXTSTYLE_SMALLCAPS; a.smallCapsKind = 3; a.smallCapsLetters = 0),
     SAME(a.smallCapsKind == b.smallCapsKind && a.smallCapsLetters == b.smallCapsLetters &&
          (b.styleBits & TEXTSTYLE_SMALLCAPS))},
    {TEXT_CASE, SET(a.styleBits |= TEXTSTYLE_CASE; a.caseMode = 3),
     SAME(a.caseMode == b.caseMode && (b.styleBits & TEXTSTYLE_CASE))},
    {TEXT_TRACKSTRETCH, SET(a.trackStretch[0] = 9000; a.trackStretch[2] = 11000),
     SAME(std::memcmp(a.trackStretch, b.trackStretch, sizeof a.trackStretch) == 0)},
    {TEXT_TRACKING, SET(a.tracking = -250), SAME(a.tracking == b.tracking)},
    {TEXT_TRACKTABLE, SET(a.trackTable = 30), SAME(a.trackTable == b.trackTable)},
    {TEXT_TRACKRANGE, SET(a.trackRange.spacing[0] = -3000; a.trackRange.scale[2] = 15000),
     SAME(std::memcmp(&a.trackRange, &b.trackRange, sizeof a.trackRange) == 0)},
    {TEXT_ALIGNMENT, SET(a.alignment = 3), SAME(a.alignment == b.alignment)},
    {TEXT_LASTLINEFLUSH, SET(a.lastLineFlush = 25400), SAME(a.lastLineFlush == b.lastLineFlush)},
    {TEXT_MINLINELENGTH, SET(a.minLineLength = 50800), SAME(a.minLineLength == b.minLineLength)},
    {TEXT_LEADING, SET(a.leadingMode = 1; a.leading = -50800),
     SAME(a.leadingMode == b.leadingMode && a.leading == b.leading)},
    {TEXT_MAINTAINLEAD, SET(a.maintainLeading = 1), SAME(a.maintainLeading == b.maintainLeading)},
    {TEXT_BASELINE, SET(a.baselineShift = -76200), SAME(a.baselineShift == b.baselineShift)},
    {TEXT_BASELINELEAD, SET(a.baselineLeadMode = 3; a.baselineLead = 330200),
     SAME(a.baselineLeadMode == b.baselineLeadMode && a.baselineLead == b.baselineLead)},
    {TEXT_PARALEADBEFORE, SET(a.spaceBeforeMode = 2; a.spaceBefore = -5000),
     SAME(a.spaceBeforeMode == b.spaceBeforeMode && a.spaceBefore == b.spaceBefore)},
    {TEXT_PARALEADAFTER, SET(a.spaceAfterMode = 1; a.spaceAfter = 152400),
     SAME(a.spaceAfterMode == b.spaceAfterMode && a.spaceAfter == b.spaceAfter)},
    {TEXT_WIDOWORPHAN, SET(a.widowOrphanMode = 2; a.widowOrphanLines[0] = 2; a.widowOrphanLines[1] = 4),
     SAME(a.widowOrphanMode == b.widowOrphanMode && a.widowOrphanLines[0] == b.widowOrphanLines[0] &&
          a.widowOrphanLines[1] == b.widowOrphanLines[1])},
    {TEXT_LEFTINDENT, SET(a.leftIndent = 254000), SAME(a.leftIndent == b.leftIndent)},
    {TEXT_FIRSTLINE, SET(a.firstLineIndent = -127000), SAME(a.firstLineIndent == b.firstLineIndent)},
    {TEXT_DROPCAP,
     SET(a.dropCapChars = 2; a.dropCapLines = 4; std::strcpy(a.dropCapFont, "Zapf"); a.dropCapOutdent = 1),
     SAME(a.dropCapChars == b.dropCapChars && a.dropCapLines == b.dropCapLines &&
          std::strcmp(a.dropCapFont, b.dropCapFont) == 0 && a.dropCapOutdent == b.dropCapOutdent)},
    {TEXT_BULLET, SET(a.bulletChar = 0x2022; std::strcpy(a.bulletFont, "Symbol"); a.bulletOutdent = 0),
     SAME(a.bulletChar == b.bulletChar && std::strcmp(a.bulletFont, b.bulletFont) == 0 &&
          a.bulletOutdent == b.bulletOutdent)},
    {TEXT_AKERN, SET(a.kernAuto = 1; a.kernAbove = 1; a.kernAboveSize = 152400),
     SAME(a.kernAuto == b.kernAuto && a.kernAbove == b.kernAbove && a.kernAboveSize == b.kernAboveSize)},
    {TEXT_OPTICALALIGN, SET(a.opticalAlign = 1), SAME(a.opticalAlign == b.opticalAlign)},
    {TEXT_HANGINGPUNC, SET(a.hangingPunctuation = 1), SAME(a.hangingPunctuation == b.hangingPunctuation)},
    {TEXT_ALIGATURE, SET(a.ligatureSet = 2; a.ligatureTrackMin = -500; a.ligatureTrackMax = 800),
     SAME(a.ligatures == b.ligatures && a.ligatureSet == b.ligatureSet && a.ligatureTrackMin == b.ligatureTrackMin &&
          a.ligatureTrackMax == b.ligatureTrackMax)},
    {TEXT_AHYPHEN, SET(a.autoHyphenate = 1; a.hyphenZone = 228600; a.hyphenCount = 2),
     SAME(a.autoHyphenate == b.autoHyphenate && a.hyphenZone == b.hyphenZone && a.hyphenCount == b.hyphenCount)},
    {TEXT_AHYPHENLANGUAGE, SET(setName(a.hyphenLanguage, "Deutsch"); a.hyphenDataLength = 2; a.hyphenData[1] = 9),
     SAME(name(a.hyphenLanguage) == name(b.hyphenLanguage) && a.hyphenDataLength == b.hyphenDataLength &&
          std::memcmp(a.hyphenData, b.hyphenData, a.hyphenDataLength) == 0)},
    {TEXT_TABRULER,
     SET(a.tabCount = 3; a.tabStops[0] = {TABKIND_LEFT, 0, 0, 254000};
         a.tabStops[1] = {TABKIND_POINT, '.', '.', 508000}; a.tabStops[2] = {TABKIND_CHARACTER, 0, ':', 762000}),
     SAME(a.tabCount == b.tabCount && a.tabStops[1].kind == b.tabStops[1].kind &&
          a.tabStops[1].leaderChar == b.tabStops[1].leaderChar && a.tabStops[1].alignChar == b.tabStops[1].alignChar &&
          a.tabStops[2].alignChar == b.tabStops[2].alignChar && a.tabStops[2].position == b.tabStops[2].position)},
    {TEXT_NUMBERED, SET(a.numbering = 1; std::strcpy(a.numberFont, "Courier")),
     SAME(a.numbering == b.numbering && std::strcmp(a.numberFont, b.numberFont) == 0)},
    {TEXT_DIRECTION, SET(a.direction = 3), SAME(a.direction == b.direction)},
    {TEXT_LANGUAGE, SET(setName(a.language, "Francais")), SAME(name(a.language) == name(b.language))},
    {TEXT_DEFAULTTABSTOP, SET(a.defaultTabStop = 304800), SAME(a.defaultTabStop == b.defaultTabStop)},
    {TEXT_RIGHTINDENT, SET(a.rightIndent = 127000), SAME(a.rightIndent == b.rightIndent)},
    {TEXT_RULEABOVE,
     SET(a.ruleAboveMode = 3; a.ruleAboveOffset = 25400; a.ruleAboveWidthMode = 3; a.ruleAboveInsets[0] = 100;
         a.ruleAboveInsets[1] = 200; a.ruleAboveStyle = 1; a.ruleAbovePaint.strokes[0].weight = 101600),
     sameRuleAbove},
    {TEXT_RULEBELOW,
     SET(a.ruleBelowMode = 2; a.ruleBelowOffset = -3000; a.ruleBelowWidthMode = 1; a.ruleBelowInsets[0] = 50;
         a.ruleBelowInsets[1] = 50; a.ruleBelowStyle = 2; a.ruleBelowPaint.strokes[0].weight = 38100),
     SAME(a.ruleBelowMode == b.ruleBelowMode && a.ruleBelowOffset == b.ruleBelowOffset &&
          a.ruleBelowInsets[1] == b.ruleBelowInsets[1] && a.ruleBelowStyle == b.ruleBelowStyle &&
          a.ruleBelowPaint.strokes[0].weight == b.ruleBelowPaint.strokes[0].weight)},
    {FSD_FILLED, SET(a.textPaint.filled = 0), SAME(a.textPaint.filled == b.textPaint.filled)},
    {FSD_STROKED, SET(a.textPaint.stroked = 1), SAME(a.textPaint.stroked == b.textPaint.stroked)},
    {FSD_FILL,
     SET(a.textPaint.fill.style = 3; a.textPaint.fill.geometry[2] = 914400; a.textPaint.fill.colors[1].tint = 2500),
     SAME(a.textPaint.fill.style == b.textPaint.fill.style &&
          a.textPaint.fill.geometry[2] == b.textPaint.fill.geometry[2] &&
          sameColour(a.textPaint.fill.colors[1], b.textPaint.fill.colors[1]))},
    {FSD_STROKE,
     SET(a.textPaint.strokecount = 2; a.textPaint.strokes[1].weight = 63500; a.textPaint.strokes[1].cap = 2),
     SAME(a.textPaint.strokecount == b.textPaint.strokecount &&
          a.textPaint.strokes[1].weight == b.textPaint.strokes[1].weight &&
          a.textPaint.strokes[1].cap == b.textPaint.strokes[1].cap)},
};

TEST_F(TextAttr, EveryWrittenCommandReproducesItsFieldsInAnotherRecord) {
  std::vector<uint32_t> covered;
  for (const RoundTrip &row : kRoundTrips) {
    // Both records start equal, so a difference between them comes from the row's setter and can
    // only be removed by the written command.
    Record source = defaults(), target = defaults();
    row.set(*source);
    // Guards the row itself. If the setter chose values equal to the defaults, the check after
    // apply would pass even with a writer that wrote nothing useful.
    ASSERT_FALSE(row.same(*source, *target)) << "code " << row.code;
    const Bytes command = getcmd(*source, row.code);
    // The writer must give exactly one command at the top level, under the same code it was looked
    // up by.
    EXPECT_EQ(codes(command), std::vector<uint32_t>{row.code});
    apply(*target, command);
    EXPECT_TRUE(row.same(*source, *target)) << "code " << row.code;
    covered.push_back(row.code);
  }
  // Every code with a writer is in the table but the screens, which the
  // screen parser of fill and stroke data reads: four blocks of frequency,
  // angle and spot function.
  for (uint32_t code = 0; code < TEXT_CODES; ++code) {
    // getcmd_ignore stands in the table for codes without a writer. Giving a code a real writer
    // without adding a row to kRoundTrips therefore fails in the next check.
    if (gd->textarrays->getcmd[code] == getcmd_ignore || code == FSD_SCREEN) continue;
    EXPECT_NE(std::find(covered.begin(), covered.end(), code), covered.end()) << "code " << code;
  }
  // The screens are taken apart by hand: command header, number of blocks, size of the first
  // block, then the codes inside that block. The later blocks are counted but not opened.
  const Bytes screens = getcmd(*defaults(), FSD_SCREEN);
  const uint8_t *at = screens.data();
  auto left = static_cast<int32_t>(screens.size());
  uint32_t item[4], count = 0, size = 0;
  ASSERT_GT(TV_GetVNumArray(&at, &left, item), 0);
  ASSERT_GT(TV_GetVNumL(&at, &left, &count), 0);
  EXPECT_EQ(count, 4u);
  ASSERT_GT(TV_GetVNumL(&at, &left, &size), 0);
  // After the size is read, at stands on the block's first byte, so at + size is exactly its end
  // and codes sees nothing of the next block.
  EXPECT_EQ(codes(Bytes(at, at + size)), (std::vector<uint32_t>{115, 116, 117}));
}

TEST_F(TextAttr, StylesOffAreWrittenAsOneZero) {
  Record r = defaults();
  // None of these styles is on in the defaults. The writer must then give a lone zero, without the
  // kind, offsets or paint that belong to the style when it is on.
  for (uint32_t code : {TEXT_OUTLINE, TEXT_SCRIPT, TEXT_UNDERLINE})
    EXPECT_EQ(getcmd(*r, code), cmd(code, V(0), TEXTFLAG_STYLE)) << code;
  // Both script bits are set at once to show that the one zero switches off superscript and
  // subscript together.
  r->styleBits |= TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT;
  apply(*r, getcmd(*defaults(), TEXT_SCRIPT));
  EXPECT_EQ(r->styleBits & (TEXTSTYLE_SUPERSCRIPT | TEXTSTYLE_SUBSCRIPT), 0u);
}

TEST_F(TextAttr, PlaceBoundReservedAndUnknownCodesChangeNoAttribute) {
  const uint32_t quiet[] = {10, 11, 12, 13, 14, 15, 66, 70, 71,  76,  77,  82,  83,    84, 85, 96,  // place-bound
                            7,  21, 39, 49, 61, 62, 69, 99, 124, 125, 128, 300, 100000};            // unassigned
  for (uint32_t code : quiet) {
    Record r = cleared();
    // The payload holds an unsigned number, a signed number and a block, so a handler that wrongly
    // took one of these codes as an attribute would have values to store.
    apply(*r, cmd(code, V(3) + S(-40) + block(chars("x")), code == 99 ? TEXTFLAG_PRIVATE : TEXTFLAG_MARKER));
    EXPECT_TRUE(nothingMarked(*r)) << "code " << code;
    // With each bit defined, the default record works as a pattern for whatever the comparison
    // covers. A command that changed a compared value without marking it passes nothingMarked but
    // gives 0 here.
    Record all = defaults();
    std::memset(all->definedBits, 0xFF, sizeof all->definedBits);
    EXPECT_EQ(VLM_CompareTextAttributes(all.get(), r.get()), 1) << "code " << code;
  }
  // Attribute codes position, and paint codes display, as they apply.
  const TextCommandArrays &arrays = *gd->textarrays;
  // Compares the table entries themselves: the same function must sit in both tables, so
  // positioning text and reading its attributes can't drift apart for these codes.
  for (uint32_t code : {TEXT_TYPESIZE, TEXT_TABRULER, FSD_FILL, FSD_FILLED})
    EXPECT_EQ(arrays.position[code], arrays.getattr[code]) << code;
  for (uint32_t code : {STYLETAG_COLOR, FSD_STROKE, FSD_COLOR_TINT})
    EXPECT_EQ(arrays.display[code], arrays.getattr[code]) << code;
  // The importer's kern and hyphen codes are the kern and the hyphen.
  for (auto pair : {std::pair{TEXT_KERN2, TEXT_KERN}, std::pair{TEXT_HYPHEN2, TEXT_HYPHEN}}) {
    // The paired codes must share their entry in each of the four tables; one table out of step
    // would make the two codes differ in that one use only.
    EXPECT_EQ(arrays.getattr[pair.first], arrays.getattr[pair.second]);
    EXPECT_EQ(arrays.position[pair.first], arrays.position[pair.second]);
    EXPECT_EQ(arrays.display[pair.first], arrays.display[pair.second]);
    EXPECT_EQ(arrays.format[pair.first], arrays.format[pair.second]);
  }
}

TEST_F(TextAttr, OptionalTailsKeepOrRuleTheirValues) {
  struct Case {
    const char *what;
    Bytes command;
    std::function<bool(const TextAttributes &)> holds;
  };
  // A missing tail is handled per command, not by one rule. Kerning with a lone 1 sets the size
  // limit to 0 although the default is 101600, and leading mode 5 sets the leading to 0 in place
  // of 12000. One widow count of 5 serves for both counts. Track stretch instead drops the whole
  // command unless it starts with 1 and has three values, so the default 9500 stays and nothing is
  // defined.
  const Case cases[] = {
      {"stretch needs format 1", cmd(TEXT_TRACKSTRETCH, S(2) + V(1) + V(2) + V(3)),
       [](const TextAttributes &r) { return r.trackStretch[0] == 9500 && !defined(r, TABIT_TRACKSTRETCH); }},
      {"stretch needs three values", cmd(TEXT_TRACKSTRETCH, S(1) + V(9000) + V(10000)),
       [](const TextAttributes &r) { return r.trackStretch[0] == 9500; }},
      {"script kind 5", cmd(TEXT_SCRIPT, V(5) + S(1) + V(2) + V(3), TEXTFLAG_STYLE),
       [](const TextAttributes &r) { return !(r.styleBits & 0x300) && defined(r, TABIT_SCRIPT); }},
      {"second widow count", cmd(TEXT_WIDOWORPHAN, V(2) + V(5)),
       [](const TextAttributes &r) { return r.widowOrphanLines[0] == 5 && r.widowOrphanLines[1] == 5; }},
      {"kerning tail", cmd(TEXT_AKERN, V(1)),
       [](const TextAttributes &r) { return r.kernAuto == 1 && r.kernAbove == 0 && r.kernAboveSize == 0; }},
      {"global grid", cmd(TEXT_LEADING, V(5)),
       [](const TextAttributes &r) { return r.leadingMode == 5 && r.leading == 0 && mixed(r, TABIT_LEADING); }},
      {"signed indent", cmd(TEXT_LEFTINDENT, S(254000)),
       [](const TextAttributes &r) { return r.leftIndent == 254000; }},
      {"drop cap without a font", cmd(TEXT_DROPCAP, V(1) + V(2) + block(cmd(TEXT_INDENTMARK, V(1), 5))),
       [](const TextAttributes &r) { return r.dropCapFont[0] == 0 && r.dropCapOutdent == 1 && r.dropCapLines == 2; }},
      {"font in other case", cmd(TEXT_TYPEFONT, raw("HELVETICA")),
       [](const TextAttributes &r) {
         // The name matches the font in force except for case, so its spelling stays and no change
         // is marked, though the font counts as defined. Pattern comparison is stricter and treats
         // a font name in other case as different.
         return std::strcmp(r.fontName, "Helvetica") == 0 && !mixed(r, TABIT_FONT) && defined(r, TABIT_FONT);
       }},
      {"a rule turned on", cmd(TEXT_RULEABOVE, V(1) + V(0) + V(1)),
       [](const TextAttributes &r) {
         // The command carries three numbers and no paint, so the weight is not read from it. The
         // mask 0x1F00000 is bits 20 to 24 of the second word: those five marks must be set and no
         // others in that word.
         return r.ruleAboveStyle == 1 && r.ruleAbovePaint.strokes[0].weight == 101600 && r.mixedBits[1] == 0x1F00000u;
       }},
  };
  for (const Case &c : cases) {
    Record r = cleared();
    // The outdent and font are set for the drop cap case, which expects 1 and an empty name. With
    // these starting values both results must have been written by the command and not merely left
    // alone.
    r->dropCapOutdent = 0;
    std::strcpy(r->dropCapFont, "Zapf");
    apply(*r, c.command);
    EXPECT_TRUE(c.holds(*r)) << c.what;
  }
}

// ------------------------------------------------------------- bad input

TEST_F(TextAttr, OverlongInputIsCutOrSkippedNeverReadPast) {
  // One record serves all the steps, so what an earlier step stored is still there in the later
  // ones. The steps check different fields for that reason.
  Record r = cleared();
  // A payload longer than the stream: the command is not there.
  apply(*r, Bytes{0} + V(TEXT_TYPESIZE) + V(0) + V(40) + V(12700));
  EXPECT_EQ(r->typeSize, 304800);
  // A name block longer than the payload ends the command.
  apply(*r, cmd(TEXT_AHYPHENLANGUAGE, V(30) + chars("de")));
  EXPECT_EQ(r->hyphenLanguage.length, 0u);

  std::string accented;
  for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";  // 80 bytes of two-byte characters
  apply(*r, cmd(TEXT_TYPEFONT, raw(accented)));
  // 62 bytes are 31 whole characters of two bytes. A cut at 63 would leave half a character at the
  // end, so the name is shortened at a character boundary.
  EXPECT_EQ(std::strlen(r->fontName), 62u);

  apply(*r, cmd(TEXT_LANGUAGE, chars(std::string(70, 'a'))));
  // A language name of 70 characters is cut to 64 and kept, whereas the tag name below is refused
  // outright when it is too long.
  EXPECT_EQ(r->language.length, 64u);

  // A tag name over 63 bytes: the command is ignored.
  apply(*r, cmd(STYLETAG_PARAGRAPH, block(chars(std::string(64, 'T')))));
  EXPECT_FALSE(defined(*r, TABIT_PARAGRAPHTAG));
  // 63 bytes is the longest tag name accepted. This also shows that the refusal above came from
  // the length and not from the form of the command.
  apply(*r, cmd(STYLETAG_PARAGRAPH, block(chars(std::string(63, 'T')))));
  EXPECT_EQ(r->paragraphTag.length, 63u);

  // The ruler announces and supplies 41 stops at 0, 12700, 25400 and so on. The first 40 are kept,
  // the last of them at 39 * 12700 = 495300, and the stop at 508000 is dropped.
  Bytes stops = V(41);
  for (uint32_t i = 0; i < 41; ++i) stops = stops + V(TABKIND_LEFT) + V(i * 12700) + block({});
  apply(*r, cmd(TEXT_TABRULER, stops));
  EXPECT_EQ(r->tabCount, 40);
  EXPECT_EQ(r->tabStops[39].position, 39 * 12700);
}

// Drop caps inside drop caps, 20,000 deep, around a type size: built from
// the inside out, each level's header ahead of the level inside it.
Bytes nestedDropCaps() {
  const Bytes inside = cmd(TEXT_TYPESIZE, V(12700));
  std::vector<Bytes> headers;
  // Size of everything inside the level being built. It starts as the innermost command and grows
  // by one header a round.
  auto size = static_cast<uint32_t>(inside.size());
  for (int depth = 0; depth < 20000; ++depth) {
    // Character count, line count and the size of the block that follows. The block's own bytes
    // are not copied here, which keeps each round short.
    const Bytes values = V(1) + V(2) + V(size);
    // The payload length covers these values and the whole block inside them, so it can't be
    // written until the inner size is known. That is why the string is built from the inside out.
    const auto payload = static_cast<uint32_t>(values.size()) + size;
    headers.push_back(Bytes{0} + V(TEXT_DROPCAP) + V(0) + V(payload) + values);
    // The next level wraps this one's header as well. If the inside is 10 bytes, the values 3 and
    // the header's front part 4, the payload is 13 and the next inside is 17.
    size = payload + static_cast<uint32_t>(headers.back().size() - values.size());
  }
  // The headers were gathered innermost first, so they are joined in reverse to put the outermost
  // in front. Appending once at the end avoids copying the growing string in each of the 20,000
  // rounds.
  Bytes nested;
  for (auto header = headers.rbegin(); header != headers.rend(); ++header)
    nested.insert(nested.end(), header->begin(), header->end());
  return nested + inside;
}

TEST_F(TextAttr, DeeplyNestedBlocksEndWithoutHarm) {
  const Bytes nested = nestedDropCaps();
  Record r = cleared();
  // That this call returns at all is the main check: a parser that used stack for each level
  // without a limit could run out of it here.
  apply(*r, nested);
  // The outermost drop cap still takes effect, while the type size of 12700 at the centre must not
  // reach the record.
  EXPECT_EQ(r->dropCapChars, 1);
  EXPECT_EQ(r->typeSize, 304800);
}

// ------------------------------------------------------------------ paint

TEST_F(TextAttr, PaintCommandsFillTheRecordsTheyTarget) {
  Record r = defaults();
  Bytes strokes = V(3);
  // Three strokes are sent with three weights. The record holds two, so 25400 and 50800 are kept
  // in order and the count is 2, not the 3 in the command.
  for (uint32_t weight : {25400u, 50800u, 76200u}) strokes = strokes + block(cmd(FSD_STROKE_WEIGHT, V(1) + V(weight)));
  apply(*r, cmd(FSD_STROKE, strokes));
  EXPECT_EQ(r->textPaint.strokecount, 2);
  EXPECT_EQ(r->textPaint.strokes[0].weight, 25400);
  EXPECT_EQ(r->textPaint.strokes[1].weight, 50800);

  apply(*r, cmd(FSD_STROKE, V(1) + block(cmd(FSD_STROKE_JOIN, V(FSJOIN_MITER) + S(500)))));
  // A limit of 500 is raised to 2000 when read. The stroke's weight isn't in this command and
  // stays at 25400, as the check further down shows.
  EXPECT_EQ(r->textPaint.strokes[0].miterlimit, 2000);
  // Outside a stroke a stroke command changes nothing.
  apply(*r, cmd(FSD_STROKE_WEIGHT, V(1) + V(1)));
  EXPECT_EQ(r->textPaint.strokes[0].weight, 25400);

  // The eight bytes all differ, so a row lost, repeated or out of order would show in the
  // comparison.
  const Bytes rows{1, 2, 3, 4, 5, 6, 7, 8};
  apply(*r, cmd(FSD_FILL, cmd(FSD_FILL_PATTERN, V(2) + V(8) + V(8) + rows)));
  EXPECT_EQ(Bytes(r->textPaint.fill.pattern, r->textPaint.fill.pattern + 8), rows);

  // Colours beyond the fill's two are read and dropped.
  Bytes colours = V(3);
  // Each tint sits in a block of its own, so a colour that is dropped can be stepped over by its
  // size. The first two land in colors[0] and colors[1].
  for (uint32_t tint : {1000u, 2000u, 3000u}) colours = colours + block(cmd(FSD_COLOR_TINT, V(tint)));
  apply(*r, cmd(FSD_FILL, cmd(FSD_COLOR, colours)));
  EXPECT_EQ(r->textPaint.fill.colors[0].tint, 1000);
  EXPECT_EQ(r->textPaint.fill.colors[1].tint, 2000);
}

TEST_F(TextAttr, UnderlinePaintGoesToTheUnderline) {
  Record r = defaults();
  // The stroke command lies inside the underline's payload, after its three values. Its place
  // there decides the target; the same command at the top level goes to textPaint.
  apply(*r, cmd(TEXT_UNDERLINE,
                V(2) + V(3) + S(1000) + cmd(FSD_STROKE, V(1) + block(cmd(FSD_STROKE_WEIGHT, V(1) + V(9525)))),
                TEXTFLAG_STYLE));
  EXPECT_EQ(r->underlinePaint.strokes[0].weight, 9525);
  // The text's own stroke must not have received the underline's weight, which would happen if the
  // nested paint were applied to the usual target.
  EXPECT_NE(r->textPaint.strokes[0].weight, 9525);
}

TEST_F(TextAttr, AWrittenPaintRecordReadsBackIntoADefaultOne) {
  Record source = defaults();
  // A reference into the source record, so the lines below change the record itself and source
  // must stay alive as long as paint is used.
  FillStrokeEdit &paint = source->textPaint;
  paint.filled = 1;
  paint.stroked = 1;
  paint.fill.style = 2;
  paint.fill.angle = 45000;
  paint.fill.colors[1].model = FSMODEL_CMYK;
  paint.fill.colors[1].values.components[2] = 7000;
  paint.strokecount = 2;
  paint.strokes[1].weight = 38100;
  paint.strokes[1].join = FSJOIN_MITER;
  // Chosen below the lower bound that applies on reading, so this one value does not come back as
  // it was set.
  paint.strokes[1].miterlimit = 500;
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_EQ(getcmd_fsedit(builder, &paint), 1);
  // Ending the builder gives the finished string, which made copies and frees. Everything must be
  // written to the builder before this call.
  const Bytes written = made([&](uint32_t *length) { return TV_EndCommandString(builder, length); });
  Record target = defaults();
  apply(*target, written);
  const FillStrokeEdit &read = target->textPaint;
  EXPECT_EQ(read.stroked, 1);
  EXPECT_EQ(read.fill.style, 2);
  EXPECT_EQ(read.fill.angle, 45000);
  EXPECT_TRUE(sameColour(read.fill.colors[1], paint.fill.colors[1]));
  EXPECT_EQ(read.strokecount, 2);
  EXPECT_EQ(read.strokes[1].weight, 38100);
  // The written 500 comes back as 2000: the bound is applied again when the string is read, so the
  // round trip is exact only for limits within it.
  EXPECT_EQ(read.strokes[1].miterlimit, 2000);
}

// ------------------------------------------------------ strings and patterns

TEST_F(TextAttr, TheFormatStringStatesTheLookWithoutPaint) {
  Record source = defaults();
  source->styleBits |= TEXTSTYLE_BOLD | TEXTSTYLE_SHADOW;
  source->typeSize = 406400;
  const Bytes look = made([&](uint32_t *length) { return VLM_BuildFormatTextAttr(source.get(), length); });
  // Both the codes and their order are fixed here, so an attribute added to the format string or
  // moved within it must be changed in this list too.
  EXPECT_EQ(codes(look), (std::vector<uint32_t>{25, 27, 26, 28, 29, 30, 31, 32, 33, 34, 36, 35, 37}));
  Record target = defaults();
  // The target starts with outline on and the source has it off. The string must therefore state
  // styles that are off as well as those that are on, or outline would remain.
  target->styleBits = TEXTSTYLE_OUTLINE;
  apply(*target, look);
  EXPECT_EQ(target->styleBits, TEXTSTYLE_BOLD | TEXTSTYLE_SHADOW);
  EXPECT_EQ(target->typeSize, 406400);

  source->styleBits |= TEXTSTYLE_OUTLINE;
  // Starts at 1 so that the zero below proves the builder wrote to it, even though it returned no
  // string.
  uint32_t length = 1;
  EXPECT_EQ(VLM_BuildTextColorAttr(source.get(), &length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST_F(TextAttr, AnEmptyPatternMatchesEverythingAndWritesNothing) {
  Record pattern = cleared(), record = defaults();
  // The record is made unlike the defaults in size and in style bits. It still matches, because an
  // attribute the pattern doesn't define is not looked at.
  record->typeSize = 1;
  record->styleBits = 0x7FF;
  EXPECT_EQ(VLM_CompareTextAttributes(pattern.get(), record.get()), 1);
  uint32_t length = 1;
  // Only the length matters for this check, so the result is released at once and never read.
  TV_MFree(VLM_BuildDefinedTextAttr(pattern.get(), &length));
  EXPECT_EQ(length, 0u);
}

TEST_F(TextAttr, PatternsCompareWhatTheyDefineAsTheyDefineIt) {
  struct Case {
    const char *what;
    Bytes pattern;
    std::function<void(TextAttributes &)> change;
    int matches;
  };
  // Font names are compared with case and tag names without it. Some values count only in some
  // states: the angle is ignored when the pattern has italic off, and the leading when the mode is
  // 5.
  const Case cases[] = {
      {"font in other case", cmd(TEXT_TYPEFONT, raw("Times")),
       [](TextAttributes &r) { std::strcpy(r.fontName, "times"); }, 0},
      {"same font", cmd(TEXT_TYPEFONT, raw("Times")), [](TextAttributes &r) { std::strcpy(r.fontName, "Times"); }, 1},
      {"tag in other case", cmd(STYLETAG_PARAGRAPH, block(chars("Body"))),
       [](TextAttributes &r) { setName(r.paragraphTag, "BODY"); }, 1},
      {"other tag", cmd(STYLETAG_PARAGRAPH, block(chars("Body"))),
       [](TextAttributes &r) { setName(r.paragraphTag, "Head"); }, 0},
      {"italic off, any angle", cmd(TEXT_ITALIC, V(0), 16), [](TextAttributes &r) { r.italicAngle = 3; }, 1},
      {"italic off against on", cmd(TEXT_ITALIC, V(0), 16), [](TextAttributes &r) { r.styleBits |= TEXTSTYLE_ITALIC; },
       0},
      {"global grid, any leading", cmd(TEXT_LEADING, V(5)),
       [](TextAttributes &r) {
         // The pattern's leading is 0, as mode 5 carries no value, and the record's is 99.
         // Matching modes are enough for a match.
         r.leadingMode = 5;
         r.leading = 99;
       },
       1},
      {"widow control is not compared", cmd(TEXT_WIDOWORPHAN, V(2) + V(4)),
       [](TextAttributes &r) { r.widowOrphanMode = 0; }, 1},
  };
  // The pattern gets its values and its defined bits from the commands, the record is changed
  // directly. Which of the two is passed first matters: the first argument's defined bits choose
  // what is compared.
  for (const Case &c : cases) {
    Record pattern = cleared(), record = defaults();
    apply(*pattern, c.pattern);
    c.change(*record);
    EXPECT_EQ(VLM_CompareTextAttributes(pattern.get(), record.get()), c.matches) << c.what;
  }
}

TEST_F(TextAttr, APatternWritesOnlyWholeAttributes) {
  Record pattern = cleared();
  // The commands are given as leading, size, bold but are written back as size, bold, leading: the
  // order is the builder's own, not that of the pattern's commands.
  apply(*pattern, cmd(TEXT_LEADING, V(2) + V(406400)) + cmd(TEXT_TYPESIZE, V(254000)) + cmd(TEXT_BOLD, V(1), 16));
  // The lambda refers to the pattern and holds no copy, so its second use sees the bit that is
  // cleared in between.
  const auto written = [&](uint32_t *length) { return VLM_BuildDefinedTextAttr(pattern.get(), length); };
  EXPECT_EQ(codes(made(written)), (std::vector<uint32_t>{TEXT_TYPESIZE, TEXT_BOLD, TEXT_LEADING}));
  // Half of the leading defines no leading: neither written nor compared.
  pattern->definedBits[0] &= ~TEXTBIT_MASK(TABIT_LEADING);
  // Leading is made of more than one defined part. With one bit gone the rest remains defined, but
  // the attribute is no longer whole and is left out.
  EXPECT_EQ(codes(made(written)), (std::vector<uint32_t>{TEXT_TYPESIZE, TEXT_BOLD}));
  Record record = defaults();
  record->typeSize = 254000;
  record->styleBits |= TEXTSTYLE_BOLD;
  // The mode differs from the pattern's 2. The match below shows that an attribute defined in part
  // is also passed over in comparison.
  record->leadingMode = 1;
  EXPECT_EQ(VLM_CompareTextAttributes(pattern.get(), record.get()), 1);
}

// ------------------------------------------------------------- style tags

class TextTags : public TextAttr {
 protected:
  void SetUp() override {
    // The base set-up goes first so that the program's state exists before a document is made. A
    // failed ASSERT in SetUp keeps the test body from running, so the tests can use document
    // without checking it.
    TextAttr::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
  }

  // Makes a tag in the document and gives it its kind, name and commands. It returns a value, so
  // it can't use ASSERT and leaves with null by hand if the tag isn't made. Commands may name a
  // tag that is created later, as the tests with tags based on each other do.
  StyleTag *tag(const char *name, const Bytes &commands, uint16_t kind = STYLEKIND_PARAGRAPH) {
    StyleTag *made = VLM_CreateTag(&document->le, nullptr);
    EXPECT_NE(made, nullptr);
    if (!made) return nullptr;
    made->kind = kind;
    EXPECT_EQ(VLM_SetTagName(&document->le, made, name), 1);
    EXPECT_EQ(VLM_SetTagData(made, commands.data(), static_cast<uint32_t>(commands.size())), 1);
    return made;
  }

  // One walk over the commands, with the document's tags.
  void walk(TextAttributes &record, const Bytes &commands) {
    // Differs from apply only in passing the document's list environment, through which tag names
    // in the commands are looked up.
    ASSERT_TRUE(
        vlm::applyTextCommands(&record, &document->le, commands.data(), static_cast<uint32_t>(commands.size())));
  }

  static Bytes paragraph(const std::string &name) { return cmd(STYLETAG_PARAGRAPH, block(chars(name))); }

  Document *document = nullptr;
};

TEST_F(TextTags, AMissingParagraphTagRestoresWhatTheLastTagChanged) {
  // The tag changes two attributes, so restoring can be checked on more than the one that first
  // comes to mind.
  tag("Big", cmd(TEXT_TYPESIZE, V(355600)) + cmd(TEXT_ALIGNMENT, V(1)));
  Record r = cleared();
  walk(*r, paragraph("Big"));
  EXPECT_EQ(r->typeSize, 355600);
  EXPECT_EQ(name(r->paragraphTag), "Big");
  r = cleared();
  // Both tags are named in a single walk. The second has no definition, so size and alignment
  // return to what they were before Big was applied, 304800 and 0.
  walk(*r, paragraph("Big") + paragraph("Gone"));
  EXPECT_EQ(r->typeSize, 304800);
  EXPECT_EQ(r->alignment, 0);
  // The name is recorded even though the document has no such tag.
  EXPECT_EQ(name(r->paragraphTag), "Gone");
  // What changed inside stays marked.
  EXPECT_TRUE(mixed(*r, TABIT_SIZE));
}

TEST_F(TextTags, TagsBasedOnTagsReplayEachTagOnceAndEnd) {
  tag("A", paragraph("B") + cmd(TEXT_TYPESIZE, V(254000)));
  tag("B", paragraph("C") + cmd(TEXT_TYPEWIDTH, V(9000)));
  // C names B, which is based on C, and also names itself, so there are two loops. Without a rule
  // that a tag being replayed isn't entered again, this walk would not end.
  tag("C", paragraph("B") + paragraph("C") + cmd(TEXT_TRACKING, S(-300)));
  Record r = cleared();
  walk(*r, paragraph("A"));
  EXPECT_EQ(r->typeSize, 254000);
  EXPECT_EQ(r->typeWidth, 9000);
  // C is reached only through A and then B, so this value proves that the chain is followed to its
  // end before the loops are broken off.
  EXPECT_EQ(r->tracking, -300);
  // Only the outermost tag is recorded.
  EXPECT_EQ(name(r->paragraphTag), "A");
}

TEST_F(TextTags, AColourNamedByAColourTagStaysNamed) {
  tag("Red",
      cmd(FSD_COLOR_STYLE,
          V(0) + V(0) + V(10000) + V(10000) + V(0) + V(10000) + V(FSMODEL_CMYK) + V(0) + V(10000) + V(10000) + V(0)),
      STYLEKIND_COLOR);
  Record r = defaults();
  // The tag is named three levels down: fill, colour list, then the block of the first colour. The
  // tag's commands must act on that colour and no other.
  walk(*r, cmd(FSD_FILL, cmd(FSD_COLOR, V(1) + block(cmd(STYLETAG_COLOR, block(chars("Red")))))));
  const ColorEdit &colour = r->textPaint.fill.colors[0];
  // The mask holds both flags and the result must be the named one alone. A colour taken from a
  // tag is thus told apart from one defined in place.
  EXPECT_EQ(colour.flags & (FSCOLOR_NAMED | FSCOLOR_DEFINED), FSCOLOR_NAMED);
  EXPECT_EQ(name(colour.name), "Red");
  EXPECT_EQ(colour.model, FSMODEL_CMYK);
  // Model and components come from the tag's data, where 10000 is the second of the four numbers
  // after FSMODEL_CMYK.
  EXPECT_EQ(colour.values.components[1], 10000);
}

TEST_F(TextTags, ObjectStylesNamingThemselvesEnd) {
  // The tag names itself first and turns the stroke on after that. The stroke therefore shows that
  // the rest of the tag is still applied once the inner naming has been passed over.
  tag("Loop", cmd(STYLETAG_OBJECT, block(chars("Loop"))) + cmd(FSD_STROKED, V(1)), STYLEKIND_OBJECT);
  Record r = defaults();
  walk(*r, cmd(STYLETAG_OBJECT, block(chars("Loop"))));
  EXPECT_EQ(name(r->textPaint.objectstyle), "Loop");
  EXPECT_EQ(r->textPaint.stroked, 1);
}

}  // namespace
}  // namespace textattr_test

#undef SAME
#undef SET
