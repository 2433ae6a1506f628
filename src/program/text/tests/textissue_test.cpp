// The text attribute issuers: the command lines an edited record becomes,
// a mixed group leaving its line out, and the caller's word ending every
// line; the whole record issued as the defaults; and that the lines, run
// as defaults, give back the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "paint/paint.h"
#include "tests/recording_fixture.h"
#include "tests/text_fixture.h"
#include "text/text.h"

namespace {

// A point is 25400 of these units, since 72 * 25400 is 1828800. The fractions used below all
// divide evenly: kInch / 6 is 12 points and kInch / 36 is 2 points, so no expected distance
// depends on rounding.
constexpr COORD kInch = 1828800;

using Issuer = void (*)(const TextAttributes *, const char *);

// std::toupper takes an int in the range of unsigned char, so a negative char must go through the
// cast first; passing it straight in would be undefined.
std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The expected distance is written by the program's own formatter, so the cases check which value
// stands where in a line, not how a distance is spelled.
std::string across(COORD value) { return upper(coordText(value, false)); }

// Gets the spelling of a type distance by having the application store the value as a command
// result and reading its text back. The text is copied at once, so a later command result cannot
// change it. A result of another kind gives an empty string, and the line expected then lacks its
// distance.
std::string typeDistance(COORD value) {
  vlmApp->flags |= APPFLAG_RESULTS;
  VLM_SetCmdResultTCOORD(vlmApp, value);
  return upper(vlmApp->resultkind == CMDRESULT_TEXT ? reinterpret_cast<const char *>(vlmApp->cmdresult) : "");
}

// A set bit marks a group as mixed; clearing it says that the group has one value, which an issuer
// may write. Only the bit changes, so a case must also set the values it expects to see. The bits
// are spread over more than one word, hence the word and mask for each.
void clearMixed(TextAttributes &record, std::initializer_list<int32_t> bits) {
  for (int32_t bit : bits) record.mixedBits[TEXTBIT_WORD(bit)] &= ~TEXTBIT_MASK(bit);
}

// The five mixed bits of one paragraph rule, from its mode's.
void clearRule(TextAttributes &record, int32_t first) {
  // Relies on the rule's bits being numbered in a row with the mode's first. If another bit came
  // between them, one of the rule's own would stay mixed, and a single mixed part is enough to
  // suppress the rule's line.
  for (int32_t bit = first; bit < first + 5; ++bit) clearMixed(record, {bit});
}

// A record in which every group, and every paint, is mixed.
TextAttributes allMixed() {
  // The record starts from the defaults so that values a case does not set are still defined. The
  // mixed bits are filled in afterwards, replacing whatever the defaults put there.
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  record.mixedBits[0] = record.mixedBits[1] = ~0u;
  // A paint keeps its mixed state in its own flags, apart from mixedBits. Without this loop, the
  // text's fill and stroke could be issued even with every group bit set.
  for (FillStrokeEdit *paint :
       {&record.textPaint, &record.underlinePaint, &record.outlinePaint, &record.reversePaint, &record.shadowPaint,
        &record.ruleAbovePaint, &record.ruleBelowPaint, &record.dropCapPaint, &record.bulletPaint, &record.numberPaint})
    paint->mixedflags |= FSEDIT_FILLED | FSEDIT_STROKED;
  return record;
}

// Runs issuers against a record while commands are being recorded, and hands back the recorded
// lines for comparison.
class TextIssuers : public TextTest {
 protected:
  // Issuers run in the order given, which is therefore the order of the lines. The word is passed
  // on as it is; a null one leaves the lines with nothing added. The check on StartRecording is
  // not fatal because a fatal assertion can only be used in a function returning void.
  std::vector<std::string> issued(const TextAttributes &record, const std::vector<Issuer> &issuers, const char *word) {
    EXPECT_EQ(run("StartRecording"), 1);
    for (Issuer issuer : issuers) issuer(&record, word);
    std::vector<std::string> lines = recordedCommands();
    // Lines are compared in capitals, so the font set as "Serif" is expected as SERIF.
    for (std::string &line : lines) line = upper(line);
    return lines;
  }
};

// Used by the case in which every group is mixed. The list is kept by hand: an issuer that is not
// in it is not covered by that case.
const std::vector<Issuer> kEveryIssuer = {
    Rsetfont,           Rsettypesize,  Rsettypewidth,     Rsetlanguage,  Rsetparagraphstyle,
    Rsetcharacterstyle, Rsetbold,      Rsetitalic,        Rsetunderline, Rsetoutline,
    Rsetreverse,        Rsetshadow,    Rsetsmallcaps,     Rsetscript,    Rsetcase,
    Rsettypelinefill,   Rsetalignment, Rsettracking,      Rsettrack,     Rsetleading,
    Rsetlead,           Rsetindent,    Rsetfirstline,     Rsettabruler,  Rsetparagraphformat,
    Rsethyphenation,    Rsetkerning,   Rsetparagraphrules};

// Each case starts with everything mixed and opens only the groups it is about. Since the whole
// list of lines is compared, an extra line or a different order fails just as a missing line does.
TEST_F(TextIssuers, EachGroupNotMixedBecomesItsLine) {
  struct Case {
    const char *name;
    // Clears the mixed bits of the groups under test and gives them their values.
    std::function<void(TextAttributes &)> edit;
    std::vector<Issuer> issuers;
    // The word expected at the end of each line, or null for none.
    const char *word;
    std::vector<std::string> lines;
  };
  // Percentages are held in hundredths of a per cent: -500 is written -5% and 12050 is written
  // 120.5%, without trailing zeros.
  const std::vector<Case> cases = {
      {"tracking -5%",
       [](TextAttributes &r) { clearMixed(r, {TABIT_TRACKING}), r.tracking = -500; },
       {Rsettracking},
       nullptr,
       {"SETTRACKING -5%"}},
      {"tracking 120.5%",
       [](TextAttributes &r) { clearMixed(r, {TABIT_TRACKING}), r.tracking = 12050; },
       {Rsettrack},
       nullptr,
       {"SETTRACKING 120.5%"}},
      {"tracking 0%",
       [](TextAttributes &r) { clearMixed(r, {TABIT_TRACKING}), r.tracking = 0; },
       {Rsettrack},
       nullptr,
       {"SETTRACKING 0%"}},
      {"tracking, every group",
       [](TextAttributes &r) {
         // One issuer gives five lines here, in a fixed order: table, tracking, last line, range,
         // stretch. The table goes out by name, 20 as NORMAL, while the last line's value is a
         // distance and the others are percentages.
         clearMixed(r, {TABIT_TRACKTABLE, TABIT_TRACKING, TABIT_LASTLINEFLUSH, TABIT_TRACKRANGE, TABIT_TRACKSTRETCH});
         r.trackTable = 20;
         r.tracking = 250;
         r.lastLineFlush = kInch;
         // The range is written one row after the other, so the first three percentages come from
         // the first braces and the last three from the second.
         r.trackRange = {{-1000, 0, 2500}, {9000, 10000, 11000}};
         r.trackStretch[0] = 8000, r.trackStretch[1] = 10000, r.trackStretch[2] = 12550;
       },
       {Rsettracking},
       nullptr,
       {"SETTRACKTABLE NORMAL", "SETTRACKING 2.5%", "SETLASTLINEFLUSH " + across(kInch),
        "SETTRACKRANGE -10% 0% 25% 90% 100% 110%", "SETTRACKSTRETCH 80% 100% 125.5%"}},
      {"left indent mixed, right 1 in",
       [](TextAttributes &r) { clearMixed(r, {TABIT_RIGHTINDENT}), r.leftIndent = kInch / 2, r.rightIndent = kInch; },
       {Rsetindent},
       nullptr,
       {"SETINDENT RIGHT " + across(kInch)}},
      {"right indent mixed",
       [](TextAttributes &r) { clearMixed(r, {TABIT_LEFTINDENT}), r.leftIndent = kInch; },
       {Rsetindent},
       nullptr,
       {"SETINDENT LEFT " + across(kInch)}},
      {"both indents zero",
       [](TextAttributes &r) {
         // Two zero indents collapse into the single word NONE instead of LEFTRIGHT with two zero
         // distances.
         clearMixed(r, {TABIT_LEFTINDENT, TABIT_RIGHTINDENT}), r.leftIndent = r.rightIndent = 0;
       },
       {Rsetindent},
       nullptr,
       {"SETINDENT NONE"}},
      {"both indents",
       [](TextAttributes &r) {
         // One indent that is not zero is enough to keep both distances in the line, the zero one
         // included.
         clearMixed(r, {TABIT_LEFTINDENT, TABIT_RIGHTINDENT}), r.leftIndent = kInch, r.rightIndent = 0;
       },
       {Rsetindent},
       nullptr,
       {"SETINDENT LEFTRIGHT " + across(kInch) + " " + across(0)}},
      {"first line -0.25 in",
       [](TextAttributes &r) { clearMixed(r, {TABIT_FIRSTLINE}), r.firstLineIndent = -kInch / 4; },
       {Rsetfirstline},
       nullptr,
       {"SETFIRSTLINE OUTDENT " + across(kInch / 4)}},
      {"first line indent and none",
       [](TextAttributes &r) { clearMixed(r, {TABIT_FIRSTLINE}), r.firstLineIndent = kInch; },
       {Rsetfirstline},
       nullptr,
       {"SETFIRSTLINE INDENT " + across(kInch)}},
      {"tab stops",
       [](TextAttributes &r) {
         // The ruler and the default tab stop are separate groups and give separate lines.
         clearMixed(r, {TABIT_TABRULER, TABIT_DEFAULTTABSTOP});
         r.tabCount = 3;
         // A character tab without an alignment character is written as LEFT, and without a leader
         // the LEADER words are left out.
         r.tabStops[0] = {TABKIND_CHARACTER, 0, 0, kInch};
         // The leader comes before the alignment character in the initializer, but after the
         // position in the line: '.' becomes LEADER . and ',' becomes CUSTOMDECIMAL , here.
         r.tabStops[1] = {TABKIND_CHARACTER, '.', ',', 2 * kInch};
         r.tabStops[2] = {TABKIND_RIGHT, 0, 0, 3 * kInch};
         r.defaultTabStop = kInch / 2;
       },
       {Rsettabruler},
       nullptr,
       {"SETTABRULER LEFT " + across(kInch) + " CUSTOMDECIMAL , " + across(2 * kInch) + " LEADER . RIGHT " +
            across(3 * kInch),
        "SETDEFAULTTABSTOP " + across(kInch / 2)}},
      {"no tab stops clears them",
       [](TextAttributes &r) { clearMixed(r, {TABIT_TABRULER}), r.tabCount = 0; },
       {Rsettabruler},
       nullptr,
       {"SETTABRULER"}},
      {"leading with maintain, baseline relative",
       [](TextAttributes &r) {
         // Rsetleading writes the leading together with MAINTAIN, then the baseline leading;
         // Rsetlead repeats the leading alone. That is why two issuers give three lines.
         clearMixed(r,
                    {TABIT_LEADINGMODE, TABIT_LEADING, TABIT_MAINTAINLEAD, TABIT_BASELINELEADMODE, TABIT_BASELINELEAD});
         // The mode decides how the amount is read: leading mode 2 is FIXED with a distance, here
         // 12 points, while baseline mode 2 is RELATIVE with a percentage, so 12000 is 120%.
         r.leadingMode = 2, r.leading = kInch / 6, r.maintainLeading = 1;
         r.baselineLeadMode = 2, r.baselineLead = 12000;
       },
       {Rsetleading, Rsetlead},
       nullptr,
       {"SETLEADING FIXED " + typeDistance(kInch / 6) + " MAINTAIN ON", "SETBASELINELEADING RELATIVE 120%",
        "SETLEADING FIXED " + typeDistance(kInch / 6)}},
      {"leading mixed, maintain not",
       [](TextAttributes &r) {
         // The amount stays mixed, so knowing its mode is not enough for a line. MAINTAIN is part
         // of the SETLEADING line and is not issued without it.
         clearMixed(r, {TABIT_LEADINGMODE, TABIT_MAINTAINLEAD});
       },
       {Rsetleading, Rsetlead},
       nullptr,
       {}},
      {"alignment, font, size, width",
       [](TextAttributes &r) {
         // The lines follow the order of the issuers below, not the order in which the bits are
         // cleared.
         clearMixed(r, {TABIT_ALIGNMENT, TABIT_FONT, TABIT_SIZE, TABIT_WIDTH});
         r.alignment = 3, r.typeSize = kInch / 6, r.typeWidth = 8050;
         std::snprintf(r.fontName, sizeof r.fontName, "%s", "Serif");
       },
       {Rsetalignment, Rsetfont, Rsettypesize, Rsettypewidth},
       nullptr,
       {"SETALIGNMENT JUSTIFY", "SETFONT SERIF", "SETTYPESIZE " + typeDistance(kInch / 6), "SETTYPEWIDTH 80.5%"}},
      {"style toggles",
       [](TextAttributes &r) {
         clearMixed(
             r, {TABIT_BOLD, TABIT_ITALIC, TABIT_SMALLCAPS, TABIT_SCRIPT, TABIT_CASE, TABIT_UNDERLINE, TABIT_LANGUAGE});
         // Bold and underline are not mixed but their style bits are absent, so they are issued as
         // OFF; leaving a group out is reserved for a mixed one.
         r.styleBits = TEXTSTYLE_ITALIC | TEXTSTYLE_SMALLCAPS | TEXTSTYLE_SUBSCRIPT | TEXTSTYLE_CASE;
         // Kind 1 of small capitals is CUSTOM and carries both scales, 10000 and 7550 becoming
         // 100% and 75.5%; letters 2 adds UPPERONLY.
         r.italicKind = 3, r.smallCapsKind = 1, r.smallCapsScales[0] = 10000, r.smallCapsScales[1] = 7550;
         // The custom subscript is written as offset, width, size: -2000, 6500 and 6000 give -20%
         // 65% 60%.
         r.smallCapsLetters = 2, r.subscriptKind = 3, r.subscriptOffset = -2000, r.subscriptWidth = 6500;
         // A language of length zero is issued as DEFAULT, not left out.
         r.subscriptSize = 6000, r.caseMode = 3, r.language.length = 0;
       },
       {Rsetbold, Rsetitalic, Rsetsmallcaps, Rsetscript, Rsetcase, Rsetunderline, Rsetlanguage},
       nullptr,
       {"SETBOLD OFF", "SETITALIC BACKSLANT", "SETSMALLCAPS CUSTOM 100% 75.5% UPPERONLY",
        "SETSCRIPT CUSTOMSUB -20% 65% 60%", "SETCASE CAPITALIZED", "SETUNDERLINE OFF", "SETLANGUAGE DEFAULT"}},
      {"paragraph format",
       [](TextAttributes &r) {
         clearMixed(r, {TABIT_SPACEBEFOREMODE, TABIT_SPACEBEFORE, TABIT_SPACEAFTERMODE, TABIT_SPACEAFTER,
                        TABIT_WIDOWORPHAN, TABIT_NUMBERED, TABIT_BULLET, TABIT_DROPCAP});
         // Mode 1 is FIXED here, unlike the leading's mode 2. Both spaces share one line, and
         // GLOBALGRID, mode 4, takes no amount.
         r.spaceBeforeMode = 1, r.spaceBefore = kInch / 6, r.spaceAfterMode = 4, r.spaceAfter = 0;
         r.widowOrphanMode = 2, r.widowOrphanLines[0] = 2, r.widowOrphanLines[1] = 3;
         // An empty bullet font leaves the FONT words out of the line. Zero for the numbering and
         // zero drop cap lines each give OFF.
         r.numbering = 0, r.bulletChar = '*', r.bulletFont[0] = 0, r.bulletOutdent = 1, r.dropCapLines = 0;
       },
       {Rsetparagraphformat},
       nullptr,
       {"SETPARAGRAPHLEADING BEFORE FIXED " + typeDistance(kInch / 6) + " AFTER GLOBALGRID",
        "SETWIDOWORPHAN KEEPLINES 2 3", "SETNUMBERED OFF", "SETBULLET ON * OUTDENT TRUE", "SETDROPCAP OFF"}},
      {"drop cap with its font",
       [](TextAttributes &r) {
         clearMixed(r, {TABIT_DROPCAP});
         // The lines come before the characters, 3 then 1, and the font name stands between them
         // and OUTDENT.
         r.dropCapLines = 3, r.dropCapChars = 1, r.dropCapOutdent = 0;
         std::snprintf(r.dropCapFont, sizeof r.dropCapFont, "%s", "Serif");
       },
       {Rsetparagraphformat},
       nullptr,
       {"SETDROPCAP ON 3 1 FONT SERIF OUTDENT FALSE"}},
      {"drop cap of no characters, painted",
       [](TextAttributes &r) {
         clearMixed(r, {TABIT_DROPCAP});
         // A drop cap needs characters as well as lines: with none, the three lines are not
         // written and the command is OFF. No paint line is expected after it, although the paint
         // has a fill set.
         r.dropCapLines = 3, r.dropCapChars = 0;
         r.dropCapPaint.contentflags |= FSEDIT_FILLED;
       },
       {Rsetparagraphformat},
       nullptr,
       {"SETDROPCAP OFF"}},
      {"hyphenation and kerning",
       [](TextAttributes &r) {
         clearMixed(r, {TABIT_AHYPHEN, TABIT_AHYPHENLANGUAGE, TABIT_AKERN, TABIT_ALIGATURE, TABIT_HANGINGPUNC,
                        TABIT_OPTICALALIGN});
         r.autoHyphenate = 1, r.hyphenZone = kInch / 2, r.hyphenCount = 3, r.hyphenLanguage.length = 0;
         // The length says how many numbers follow DATA, so the last zero is a value to be written
         // and does not end the list.
         r.hyphenDataLength = 4, r.hyphenData[0] = 2, r.hyphenData[1] = 3, r.hyphenData[2] = 5, r.hyphenData[3] = 0;
         r.kernAuto = 1, r.kernAboveSize = kInch / 6, r.ligatures = 1, r.ligatureSet = 2;
         // The limits of the ligature's tracking are percentages like the tracking itself, -500
         // and 1000 giving -5% 10%.
         r.ligatureTrackMin = -500, r.ligatureTrackMax = 1000, r.hangingPunctuation = 1, r.opticalAlign = 0;
       },
       {Rsethyphenation, Rsetkerning},
       nullptr,
       {"SETHYPHENATION ON ZONE " + across(kInch / 2) + " 3", "SETHYPHENLANGUAGE DEFAULT DATA 2 3 5 0",
        "SETKERNING ON KERNABOVE " + typeDistance(kInch / 6), "SETLIGATURE ON NOFFIFFL -5% 10%", "SETHANGING ON",
        "SETOPTICAL OFF"}},
      {"CELL ends every line",
       [](TextAttributes &r) {
         // Takes lines of different shapes, one ending in a distance, one in a keyword, one in a
         // percentage, to show that the word comes last in each.
         clearMixed(r, {TABIT_RIGHTINDENT, TABIT_FIRSTLINE, TABIT_TABRULER, TABIT_TRACKING, TABIT_BOLD});
         r.rightIndent = kInch, r.firstLineIndent = 0, r.tabCount = 1, r.tabStops[0] = {TABKIND_CENTER, 0, 0, kInch};
         r.tracking = -500, r.styleBits = TEXTSTYLE_BOLD;
       },
       {Rsetindent, Rsetfirstline, Rsettabruler, Rsettracking, Rsetbold},
       "CELL",
       {"SETINDENT RIGHT " + across(kInch) + " CELL", "SETFIRSTLINE NONE CELL",
        "SETTABRULER CENTER " + across(kInch) + " CELL", "SETTRACKING -5% CELL", "SETBOLD ON CELL"}},
      {"rule above fixed, insets apart; rule below off",
       [](TextAttributes &r) {
         clearRule(r, TABIT_RULEABOVEMODE), clearRule(r, TABIT_RULEBELOWMODE);
         // Offset mode 3 is a fixed distance, here 2 points.
         r.ruleAboveMode = 3, r.ruleAboveOffset = kInch / 36, r.ruleAboveStyle = 1;
         // The insets differ, so the second is written after RIGHT.
         r.ruleAboveWidthMode = 4, r.ruleAboveInsets[0] = kInch / 4, r.ruleAboveInsets[1] = kInch / 2;
         // A rule that is off is written as OFF alone; its style is not mentioned.
         r.ruleBelowMode = 0, r.ruleBelowStyle = 2;
       },
       {Rsetparagraphrules},
       nullptr,
       {"SETRULEABOVE ON OFFSET FIXED " + typeDistance(kInch / 36) + " INSET FIXED " + typeDistance(kInch / 4) +
            " RIGHT " + typeDistance(kInch / 2) + " TYPE THICK",
        "SETRULEBELOW OFF"}},
      {"equal insets written once, relative; no offset, no inset",
       [](TextAttributes &r) {
         clearRule(r, TABIT_RULEABOVEMODE), clearRule(r, TABIT_RULEBELOWMODE);
         // Offset mode 2 is relative, so -2550 is a percentage, -25.5%, not a distance.
         r.ruleAboveMode = 2, r.ruleAboveOffset = -2550, r.ruleAboveStyle = 0;
         // Insets that are equal are written once, without RIGHT.
         r.ruleAboveWidthMode = 3, r.ruleAboveInsets[0] = r.ruleAboveInsets[1] = 1000;
         // Mode 1 is a rule that is on but has no offset, and width mode 0 has no inset. Style 7
         // is issued as THIN, just as style 0 is.
         r.ruleBelowMode = 1, r.ruleBelowWidthMode = 0, r.ruleBelowStyle = 7;
       },
       {Rsetparagraphrules},
       "FRAME",
       {"SETRULEABOVE ON OFFSET RELATIVE -25.5% INSET RELATIVE 10% TYPE THIN FRAME",
        "SETRULEBELOW ON OFFSET NONE INSET NONE TYPE THIN FRAME"}},
      {"one part of a rule mixed leaves that rule out",
       [](TextAttributes &r) {
         clearRule(r, TABIT_RULEABOVEMODE), clearRule(r, TABIT_RULEBELOWMODE);
         // Marks just the insets as mixed again, which must drop the whole SETRULEABOVE line and
         // leave the rule below untouched.
         r.mixedBits[TEXTBIT_WORD(TABIT_RULEABOVEINSETS)] |= TEXTBIT_MASK(TABIT_RULEABOVEINSETS);
         // The mode, not the amount, chooses between FIXED and NONE: an offset of zero in mode 3
         // is still written as a fixed distance.
         r.ruleAboveMode = 1, r.ruleBelowMode = 3, r.ruleBelowOffset = 0, r.ruleBelowWidthMode = 2;
         r.ruleBelowInsets[0] = r.ruleBelowInsets[1] = kInch / 4, r.ruleBelowStyle = 1;
       },
       {Rsetparagraphrules},
       nullptr,
       {"SETRULEBELOW ON OFFSET FIXED " + typeDistance(0) + " INSET FIXED " + typeDistance(kInch / 4) + " TYPE THICK"}},
      {"every group mixed", [](TextAttributes &) {}, kEveryIssuer, "CELL", {}},
  };
  for (const Case &each : cases) {
    SCOPED_TRACE(each.name);
    // A new record for each case keeps one edit from showing up in the next.
    TextAttributes record = allMixed();
    each.edit(record);
    const std::vector<std::string> lines = issued(record, each.issuers, each.word);
    EXPECT_EQ(lines, each.lines) << joinedLines(lines);
  }
}

// The paint of a style follows its line, the target word first and the
// caller's word last; a mixed stroke leaves the stroke lines out.
TEST_F(TextIssuers, PaintFollowsWithTargetAndWord) {
  TextAttributes record = allMixed();
  clearMixed(record, {TABIT_OUTLINE});
  record.styleBits = TEXTSTYLE_OUTLINE;
  record.outlineKind = 2;
  VLM_DefaultFillStrokeEdit(&record.outlinePaint);
  // Assigned, not added, so that the fill counts as read and just the stroke is mixed.
  record.outlinePaint.mixedflags = FSEDIT_STROKED;
  // The text's paint has no group bit to clear in this test; its own flags alone let its lines
  // through.
  record.textPaint.mixedflags = 0;
  const std::vector<std::string> lines = issued(record, {Rsetoutline, Rsettypelinefill}, "CELL");
  // At least the outline's own line, one for its fill and one for the text. The check is fatal
  // because the first two are indexed next.
  ASSERT_GE(lines.size(), 3u) << joinedLines(lines);
  EXPECT_EQ(lines[0], "SETOUTLINE STANDARD CELL");
  EXPECT_EQ(lines[1].rfind("FILLED ", 0), 0u) << lines[1];
  bool textStroke = false;
  // The first line is compared whole above and names no paint target, so the loop starts after it.
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].substr(lines[i].size() - 5), " CELL");
    const bool outline = lines[i].find(" OUTLINE") != std::string::npos;
    // Comparing the two findings for inequality demands exactly one of the targets in each line.
    EXPECT_NE(outline, lines[i].find(" TEXT") != std::string::npos);
    EXPECT_FALSE(outline && lines[i].rfind("STROKED", 0) == 0);
    // Remembers that the text's stroke was seen, so that the missing outline stroke is due to its
    // being mixed and not to strokes never being issued.
    textStroke = textStroke || (!outline && lines[i].rfind("STROKED", 0) == 0);
  }
  EXPECT_TRUE(textStroke) << joinedLines(lines);
}

// A custom rule gives its stroke after its line, never its fill, with the
// rule's target and the caller's word; a mixed stroke gives nothing more.
TEST_F(TextIssuers, ACustomRuleGivesOnlyItsStroke) {
  for (const bool strokeMixed : {false, true}) {
    SCOPED_TRACE(strokeMixed ? "stroke mixed" : "stroke read");
    TextAttributes record = allMixed();
    clearRule(record, TABIT_RULEBELOWMODE);
    // Style 2 is CUSTOM, the style whose stroke is issued; no offset and no inset keep the line
    // short.
    record.ruleBelowMode = 1, record.ruleBelowWidthMode = 0, record.ruleBelowStyle = 2;
    VLM_DefaultFillStrokeEdit(&record.ruleBelowPaint);
    // The fill is never marked as mixed here, so the absence of FILLED lines below comes from the
    // issuer's choice and not from the flags.
    record.ruleBelowPaint.mixedflags = strokeMixed ? FSEDIT_STROKED : 0;
    const std::vector<std::string> lines = issued(record, {Rsetparagraphrules}, "CELL");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "SETRULEBELOW ON OFFSET NONE INSET NONE TYPE CUSTOM CELL");
    if (strokeMixed) {
      EXPECT_EQ(lines.size(), 1u) << joinedLines(lines);
      continue;
    }
    ASSERT_GE(lines.size(), 2u) << joinedLines(lines);
    EXPECT_EQ(lines[1].rfind("STROKED ", 0), 0u) << lines[1];
    for (size_t i = 1; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      EXPECT_EQ(lines[i].rfind("FILLED", 0), std::string::npos);
      // The ending is 15 characters: RULEBELOW is 9, CELL is 4, and a space precedes each.
      EXPECT_EQ(lines[i].substr(lines[i].size() - 15), " RULEBELOW CELL");
    }
  }
}

// The defaults take the whole record in the given order, each line ending
// in USE or SAVE; the case is never issued, and a mixed group is left out.
TEST_F(TextIssuers, TheDefaultsTakeEveryGroupButTheCase) {
  TextAttributes record = allMixed();
  clearMixed(record, {TABIT_FONT, TABIT_CASE, TABIT_BOLD, TABIT_ALIGNMENT, TABIT_TRACKING, TABIT_DEFAULTTABSTOP,
                      TABIT_OPTICALALIGN});
  clearRule(record, TABIT_RULEABOVEMODE);
  std::snprintf(record.fontName, sizeof record.fontName, "%s", "Serif");
  // The case is given a value and is not mixed, so that its missing line can only mean that it is
  // deliberately passed over.
  record.styleBits = TEXTSTYLE_BOLD | TEXTSTYLE_CASE, record.caseMode = 1;
  record.alignment = 1, record.tracking = -500, record.defaultTabStop = kInch / 2, record.opticalAlign = 1;
  record.ruleAboveMode = 0;
  for (const int32_t save : {0, 1}) {
    const std::string word = save ? " SAVE" : " USE";
    EXPECT_EQ(run("StartRecording"), 1);
    VLM_SetDefaultTextAttributePrefs(&record, save);
    std::vector<std::string> lines = recordedCommands();
    for (std::string &line : lines) line = upper(line);
    // The order is that of the defaults call, not of the bits cleared above: tracking, for
    // instance, comes before the rule and the default tab stop after it.
    const std::vector<std::string> expected = {
        "SETFONT SERIF" + word,   "SETALIGNMENT CENTER" + word, "SETBOLD ON" + word,
        "SETTRACKING -5%" + word, "SETRULEABOVE OFF" + word,    "SETDEFAULTTABSTOP " + across(kInch / 2) + word,
        "SETOPTICAL ON" + word};
    EXPECT_EQ(lines, expected) << joinedLines(lines);
  }
  // The lines have been carried out as well as recorded: the program's defaults now hold the
  // values, and the case is still off there.
  EXPECT_STREQ(gd->textdefaults->fontName, "Serif");
  EXPECT_TRUE(gd->textdefaults->styleBits & TEXTSTYLE_BOLD);
  EXPECT_FALSE(gd->textdefaults->styleBits & TEXTSTYLE_CASE);
  EXPECT_EQ(gd->textdefaults->tracking, -500);
  VLM_SetDefaultTextAttributePrefs(nullptr, 0);
}

// A drop cap set by its command reads back with the lines and characters
// the line named, from the selected text and from the defaults.
TEST_F(TextIssuers, ADropCapReadsBackWithItsLinesAndCharacters) {
  Article *text = article(chars("abc"));
  ASSERT_NE(text, nullptr);
  // The command without USE acts on the selection, so the text must be selected before the cases
  // run.
  ASSERT_NE(select(text, 0, 3), nullptr);
  // The two cases use different numbers, 3 1 and 2 5, so that reading the text's value for the
  // defaults, or the reverse, would show.
  const struct {
    const char *line;
    std::vector<std::string> read;
  } cases[] = {
      {"SetDropCap ON 3 1", {"GetFont"}},
      {"SetDropCap ON 2 5 USE", {"GetFont", "DEFAULT"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(run(c.line), 1) << errorText();
    // The call takes pointers to modifiable characters. They point into the strings of the case,
    // which outlive the call.
    std::vector<char *> words;
    for (const std::string &w : c.read) words.push_back(const_cast<char *>(w.c_str()));
    TextAttributes *back = VLM_GetTextAttributes(static_cast<int32_t>(words.size()), words.data());
    ASSERT_NE(back, nullptr);
    const bool defaults = c.read.size() > 1;
    EXPECT_EQ(back->dropCapLines, defaults ? 2 : 3);
    EXPECT_EQ(back->dropCapChars, defaults ? 5 : 1);
    // The record returned is the caller's to release.
    TV_MFree(back);
  }
}

// Run as defaults, the lines give the program's default attributes the
// values of the record issued.
TEST_F(TextIssuers, LinesRunAsDefaultsGiveBackTheRecord) {
  ASSERT_NE(gd->textdefaults, nullptr);
  TextAttributes record = allMixed();
  // Only groups cleared here are issued and can come back; each one needs its value set below and
  // its comparison at the end.
  clearMixed(record, {TABIT_TRACKING, TABIT_LEFTINDENT, TABIT_RIGHTINDENT, TABIT_FIRSTLINE, TABIT_TABRULER,
                      TABIT_LEADINGMODE, TABIT_LEADING, TABIT_ALIGNMENT, TABIT_WIDTH, TABIT_WIDOWORPHAN, TABIT_BULLET,
                      TABIT_AHYPHEN, TABIT_AKERN, TABIT_DROPCAP});
  clearRule(record, TABIT_RULEABOVEMODE), clearRule(record, TABIT_RULEBELOWMODE);
  record.tracking = 12050;
  record.leftIndent = kInch / 2, record.rightIndent = kInch;
  // Goes out as OUTDENT with a positive distance, so the sign has to be restored when the line is
  // run.
  record.firstLineIndent = -kInch / 4;
  record.tabCount = 2;
  // Leader and alignment characters differ, so exchanging them on the way out or back would be
  // noticed.
  record.tabStops[0] = {TABKIND_CHARACTER, '-', ',', kInch};
  record.tabStops[1] = {TABKIND_RIGHT, 0, 0, 2 * kInch};
  record.leadingMode = 2, record.leading = kInch / 6;
  record.alignment = 2, record.typeWidth = 9000;
  record.widowOrphanMode = 2, record.widowOrphanLines[0] = 2, record.widowOrphanLines[1] = 3;
  record.bulletChar = '*', record.bulletOutdent = 1;
  record.autoHyphenate = 1, record.hyphenZone = kInch / 2, record.hyphenCount = 3;
  record.kernAuto = 1, record.kernAboveSize = kInch / 6;
  record.dropCapLines = 3, record.dropCapChars = 1;
  record.ruleAboveMode = 3, record.ruleAboveOffset = kInch / 36, record.ruleAboveStyle = 1;
  record.ruleAboveWidthMode = 4, record.ruleAboveInsets[0] = kInch / 4, record.ruleAboveInsets[1] = kInch / 2;
  record.ruleBelowMode = 2, record.ruleBelowOffset = 5000, record.ruleBelowStyle = 0;
  // A negative inset given as a percentage, -1000 for -10%, equal on both sides so that the line
  // carries it once and running it must fill both.
  record.ruleBelowWidthMode = 1, record.ruleBelowInsets[0] = record.ruleBelowInsets[1] = -1000;
  // USE sends each line to the program's defaults, so no article or selection is needed. No indent
  // issuer is listed; the indents are issued by one of the others.
  for (Issuer issuer : {Rsettracking, Rsetparagraphformat, Rsettabruler, Rsetlead, Rsetalignment, Rsettypewidth,
                        Rsethyphenation, Rsetkerning, Rsetparagraphrules})
    issuer(&record, "USE");
  const TextAttributes &back = *gd->textdefaults;
  EXPECT_EQ(back.tracking, record.tracking);
  EXPECT_EQ(back.leftIndent, record.leftIndent);
  EXPECT_EQ(back.rightIndent, record.rightIndent);
  EXPECT_EQ(back.firstLineIndent, record.firstLineIndent);
  // Fatal, because the loop reads that many stops.
  ASSERT_EQ(back.tabCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.tabStops[i].kind, record.tabStops[i].kind);
    EXPECT_EQ(back.tabStops[i].position, record.tabStops[i].position);
    EXPECT_EQ(back.tabStops[i].alignChar, record.tabStops[i].alignChar);
    EXPECT_EQ(back.tabStops[i].leaderChar, record.tabStops[i].leaderChar);
  }
  EXPECT_EQ(back.leadingMode, record.leadingMode);
  // Distances have been through text and are still compared exactly, so a new value in this record
  // must be one that its written form holds without loss.
  EXPECT_EQ(back.leading, record.leading);
  EXPECT_EQ(back.alignment, record.alignment);
  EXPECT_EQ(back.typeWidth, record.typeWidth);
  EXPECT_EQ(back.widowOrphanMode, 2);
  EXPECT_EQ(back.widowOrphanLines[0], 2);
  EXPECT_EQ(back.widowOrphanLines[1], 3);
  EXPECT_EQ(back.bulletChar, record.bulletChar);
  EXPECT_EQ(back.bulletOutdent, 1);
  EXPECT_EQ(back.autoHyphenate, 1);
  EXPECT_EQ(back.hyphenZone, record.hyphenZone);
  EXPECT_EQ(back.hyphenCount, 3);
  EXPECT_EQ(back.kernAuto, 1);
  EXPECT_EQ(back.kernAboveSize, record.kernAboveSize);
  EXPECT_EQ(back.dropCapLines, 3);
  EXPECT_EQ(back.dropCapChars, 1);
  EXPECT_EQ(back.ruleAboveMode, 3);
  EXPECT_EQ(back.ruleAboveOffset, record.ruleAboveOffset);
  EXPECT_EQ(back.ruleAboveWidthMode, 4);
  EXPECT_EQ(back.ruleAboveInsets[0], record.ruleAboveInsets[0]);
  EXPECT_EQ(back.ruleAboveInsets[1], record.ruleAboveInsets[1]);
  EXPECT_EQ(back.ruleAboveStyle, 1);
  EXPECT_EQ(back.ruleBelowMode, 2);
  EXPECT_EQ(back.ruleBelowOffset, 5000);
  EXPECT_EQ(back.ruleBelowWidthMode, 1);
  EXPECT_EQ(back.ruleBelowInsets[0], -1000);
  EXPECT_EQ(back.ruleBelowInsets[1], -1000);
  EXPECT_EQ(back.ruleBelowStyle, 0);
}

}  // namespace
