// The type-attribute commands: the text command each Set command builds
// from its words, the words it refuses, the table of default-attribute
// commands, and the Get commands.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "tests/command_bytes.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace {

constexpr int32_t kPoint = 25400;  // COORD units
// An inch is 72 * 25400 = 1828800 units, so the 45 inches used by the longest tab ruler below
// still fit in 32 bits.
constexpr int32_t kInch = 72 * kPoint;

class TypeCommands : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Numbers without a unit depend on these two settings: "SetIndent LEFT 1" is expected as one
    // inch and "SetTypeSize 14" as 14 points.
    gd->hunit = UNIT_INCHES;
    gd->tunit = UNIT_POINTS;
  }

  // What the commands hand to the attribute handler is seen where the
  // handler puts it inside a command capture: the capture of a document
  // keeps every command handed to it, in order.
  void captureCommands() {
    // A failed ASSERT leaves this helper but not the test that called it. Tests call it first,
    // since handed() and forget() use the document and its capture without checking either.
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(run("BeginCommandCapture"), 1) << errorText();
    ASSERT_NE(document->commandcapture, nullptr);
  }
  Bytes handed() const {
    // The bytes are copied out, so a result stays valid after forget() or a further command
    // changes the capture.
    const talvenor::vlm::TextBytes held = talvenor::vlm::textBytes(document->commandcapture);
    return Bytes(held.items, held.items + held.length);
  }
  void forget() {
    // Zeroing the count at the head of the data empties the capture without ending it, so the next
    // command is recorded on its own.
    const uint32_t none = 0;
    std::memcpy(document->commandcapture->data, &none, sizeof none);
  }

  Document *document = nullptr;
};

// The switches that SetNormal turns off, from bold to script, share this flag; size, font and
// paragraph commands are built without it.
Bytes toggle(uint32_t code, const Bytes &payload) { return cmd(code, payload, TEXTFLAG_STYLE); }
// Drop caps, bullets and numbering carry this mark inside their own payload. In the cases below it
// is 1 unless the words say OUTDENT FALSE.
Bytes indentMark(uint32_t outdent) { return cmd(TEXT_INDENTMARK, V(outdent), 5); }

// Many cases pin what a missing word means, and it differs by command: a bare SetBold is off, a
// bare SetAlignment equals JUSTIFY, and a bare SetParagraphLeading succeeds but hands on nothing.
TEST_F(TypeCommands, EachSetCommandBuildsItsTextCommandFromItsWords) {
  // A font name that is too long is cut to 63 characters and accepted, whereas a language name of
  // 64 is refused in a later test.
  const std::string longFont(70, 'F');
  struct Case {
    std::string line;
    // This holds all the bytes one line hands on, which may be several commands in a row. Their
    // order is fixed by the command and not by the words: AFTER given before BEFORE still builds
    // the BEFORE command first.
    Bytes built;
  };
  // Percentages are scaled by 100 and angles by 1000, so 10.01 becomes 1001 and PI becomes 3142.
  // Results that do not fit are clamped: a width of 1000 would be 100000 and stops at 65535, a
  // signed 500 would be 50000 and stops at 32767, and -1 in an unsigned place becomes 0. A size of
  // 0 is raised to 6350, a quarter of a point. Word order matters too: ROTATE after FRAME leaves
  // the shadow's angles at 0, and a tab ruler ends at the first word it does not know.
  const Case cases[] = {
      {"SetTypeSize 0", cmd(TEXT_TYPESIZE, V(6350))},
      {"SetTypeSize 14", cmd(TEXT_TYPESIZE, V(14 * kPoint))},
      {"SetTypeSize 2*(3+4)", cmd(TEXT_TYPESIZE, V(14 * kPoint))},
      {"SetTypeWidth 0", cmd(TEXT_TYPEWIDTH, V(100))},
      {"SetTypeWidth 1000", cmd(TEXT_TYPEWIDTH, V(65535))},
      {"SetTypeAngle SKEW 1.5 -2", cmd(TEXT_ROTATE, S(1500) + S(-2000))},
      {"SetTypeAngle", cmd(TEXT_ROTATE, S(0))},
      {"SetFont " + longFont, cmd(TEXT_TYPEFONT, raw(std::string(63, 'F')))},
      {"SetTrackStretch 10.01 50 200", cmd(TEXT_TRACKSTRETCH, S(1) + V(1001) + V(5000) + V(20000))},
      {"SetTrackRange 500 -500 0 -1 700 1",
       cmd(TEXT_TRACKRANGE, S(32767) + S(-32767) + S(0) + V(0) + V(65535) + V(100))},
      {"SetTrackTable tight", cmd(TEXT_TRACKTABLE, V(25))},
      {"SetTrackTable WIDE", cmd(TEXT_TRACKTABLE, V(0))},
      {"SetBold", toggle(TEXT_BOLD, V(0))},
      {"SetBold OFF", toggle(TEXT_BOLD, V(0))},
      {"SetBold ON FRAME", toggle(TEXT_BOLD, V(1))},
      {"SetItalic BACKSLANT", toggle(TEXT_ITALIC, V(3) + S(-12000))},
      {"SetItalic CUSTOM PI", toggle(TEXT_ITALIC, V(1) + S(3142))},
      {"SetShadow CUSTOM 5 5 ROTATE 10", toggle(TEXT_SHADOW, V(1) + S(500) + S(500) + S(10000) + S(10000))},
      {"SetShadow CUSTOM 5 5", toggle(TEXT_SHADOW, V(1) + S(500) + S(500) + S(0) + S(0))},
      {"SetShadow CUSTOM 5 5 FRAME ROTATE 10", toggle(TEXT_SHADOW, V(1) + S(500) + S(500) + S(0) + S(0))},
      {"SetShadow CUSTOM 5 5 SKEW 1 2", toggle(TEXT_SHADOW, V(1) + S(500) + S(500) + S(1000) + S(2000))},
      {"SetUnderline CUSTOM 10", toggle(TEXT_UNDERLINE, V(1) + V(3) + S(1000))},
      {"SetUnderline CUSTOM 10 SWORD", toggle(TEXT_UNDERLINE, V(1) + V(1) + S(1000))},
      {"SetUnderline STRIKETHROUGH", toggle(TEXT_UNDERLINE, V(4) + V(3) + S(-3000))},
      {"SetSmallCaps CUSTOM 90 -70 NOTUPPER", toggle(TEXT_SMALLCAPS, V(1) + V(9000) + V(0) + V(4))},
      {"SetScript CUSTOMSUB -400 50 700", toggle(TEXT_SCRIPT, V(3) + S(-32767) + V(5000) + V(65535))},
      {"SetSubScript STANDARD", toggle(TEXT_SCRIPT, V(4) + S(2000) + V(6500) + V(6000))},
      {"SetCase CAPITALIZED", toggle(TEXT_CASE, V(3))},
      {"SetNormal", toggle(TEXT_BOLD, V(0)) + toggle(TEXT_ITALIC, V(0)) + toggle(TEXT_REVERSE, V(0)) +
                        toggle(TEXT_OUTLINE, V(0)) + toggle(TEXT_SHADOW, V(0)) + toggle(TEXT_UNDERLINE, V(0)) +
                        toggle(TEXT_SMALLCAPS, V(0)) + toggle(TEXT_CASE, V(0)) + toggle(TEXT_SCRIPT, V(0))},
      {"SetKerning KERNABOVE 0", cmd(TEXT_AKERN, V(1) + V(1) + V(6350))},
      {"SetLigature NOFFIFFL 1 2", cmd(TEXT_ALIGATURE, V(1) + V(2) + S(100) + S(200))},
      {"SetHyphenation ZONE 0.5 0", cmd(TEXT_AHYPHEN, V(1) + V(kInch / 2) + V(1))},
      {"SetLanguage DEFAULT", cmd(TEXT_LANGUAGE)},
      {"SetLanguage Fran\\\\231ais", cmd(TEXT_LANGUAGE, chars("Fran") + V(231) + chars("ais"))},
      {"SetHyphenLanguage DEFAULT", cmd(TEXT_AHYPHENLANGUAGE, block({}) + block({}))},
      {"SetHyphenLanguage Deutsch DATA 5 2 70000 1",
       cmd(TEXT_AHYPHENLANGUAGE, block(chars("Deutsch")) + block(V(5) + V(2) + V(65535) + V(1)))},
      {"SetAlignment", cmd(TEXT_ALIGNMENT, V(3))},
      {"SetAlignment JUSTIFY", cmd(TEXT_ALIGNMENT, V(3))},
      {"SetAlignment center", cmd(TEXT_ALIGNMENT, V(1))},
      {"SetDirection LEFT", cmd(TEXT_DIRECTION, V(1))},
      {"SetDirection UP", cmd(TEXT_DIRECTION, V(3))},
      {"SetLeading GLOBALGRID MAINTAIN OFF", cmd(TEXT_LEADING, V(5)) + cmd(TEXT_MAINTAINLEAD, V(0))},
      {"SetLeading RELATIVE 0", cmd(TEXT_LEADING, V(3) + V(100))},
      {"SetBaselineLeading TRELATIVE 120", cmd(TEXT_BASELINELEAD, V(4) + V(12000))},
      {"SetParagraphLeading BEFORE RELATIVE -50", cmd(TEXT_PARALEADBEFORE, V(2) + S(-5000))},
      {"SetParagraphLeading AFTER RELATIVE -50", cmd(TEXT_PARALEADAFTER, V(2) + S(0))},
      {"SetParagraphLeading AFTER GLOBALGRID BEFORE FIXED",
       cmd(TEXT_PARALEADBEFORE, V(0)) + cmd(TEXT_PARALEADAFTER, V(4))},
      {"SetParagraphLeading", {}},
      {"SetFirstLine OUTDENT 1", cmd(TEXT_FIRSTLINE, S(-kInch))},
      {"SetIndent LEFT 1", cmd(TEXT_LEFTINDENT, S(kInch))},
      {"SetIndent NONE", cmd(TEXT_LEFTINDENT, S(0)) + cmd(TEXT_RIGHTINDENT, S(0))},
      {"SetWidowOrphan KEEPLINES 2 -3", cmd(TEXT_WIDOWORPHAN, V(2) + V(2) + V(0))},
      {"SetDefaultTabStop 0", cmd(TEXT_DEFAULTTABSTOP, V(6350))},
      {"SetTabRuler", cmd(TEXT_TABRULER, V(0))},
      {"SetTabRuler LEFT 1 ELSEWHERE RIGHT 2", cmd(TEXT_TABRULER, V(1) + V(1) + V(kInch) + block({}))},
      {"SetTabRuler CUSTOMDECIMAL , 1 LEADER . eurodecimal 2",
       cmd(TEXT_TABRULER,
           V(2) + V(6) + V(kInch) + block(V(',') + V(1) + block(V('.'))) + V(5) + V(2 * kInch) + block({}))},
      {"SetDropCap ON 3 2", cmd(TEXT_DROPCAP, V(2) + V(3) + block(indentMark(1)))},
      {"SetDropCap", cmd(TEXT_DROPCAP, V(0))},
      {"SetBullet ON \\\\8226 FONT Symbol OUTDENT FALSE",
       cmd(TEXT_BULLET, block(V(8226)) + block(cmd(TEXT_TYPEFONT, raw("Symbol")) + indentMark(0)))},
      {"SetBullet OFF", cmd(TEXT_BULLET, V(0))},
      {"SetNumbered", cmd(TEXT_NUMBERED, block(V(0)))},
      {"SetNumbered ON", cmd(TEXT_NUMBERED, block(V(1)) + block(indentMark(1)))},
      {"SetRuleAbove ON", cmd(TEXT_RULEABOVE, V(1) + V(0) + V(0))},
      {"SetRuleBelow", cmd(TEXT_RULEBELOW, V(0))},
      {"SetRuleBelow ON OFFSET FIXED 2 INSET RELATIVE 10 RIGHT 20 TYPE THICK",
       cmd(TEXT_RULEBELOW, V(3) + S(2 * kPoint) + V(3) + S(1000) + S(2000) + V(1))},
      {"SetRuleAbove ON OFFSET RELATIVE 50 INSET FIXED 1 TYPE CUSTOM",
       cmd(TEXT_RULEABOVE, V(2) + S(5000) + V(2) + S(kPoint) + V(2))},
  };
  captureCommands();
  for (const Case &c : cases) {
    // One capture serves all the cases, so it is emptied before each; otherwise the bytes of
    // earlier lines would be compared as well.
    forget();
    ASSERT_EQ(run(c.line), 1) << c.line << ": " << errorText();
    EXPECT_EQ(handed(), c.built) << c.line;
  }
}

// The handler reads the command's own words (here a style tag it cannot
// find) and its failure is the command's.
TEST_F(TypeCommands, TheWordsGoToTheHandlerAsGivenAndItsAnswerComesBack) {
  captureCommands();
  // The same command without the style tag is captured first, so the empty capture after the
  // failure below comes from the tag and not from a capture that records nothing.
  ASSERT_EQ(run("SetBold ON FRAME"), 1) << errorText();
  EXPECT_EQ(handed(), toggle(TEXT_BOLD, V(1)));
  forget();
  EXPECT_EQ(run("SetBold ON STYLETAG Missing"), 0);
  EXPECT_EQ(error(), 1006u) << "No Tag";
  EXPECT_EQ(handed(), Bytes{}) << "a style tag's command goes to the tag, not the capture";
}

TEST_F(TypeCommands, AStringThatCannotBeMadeSaysSoWhateverErrorWasLeft) {
  captureCommands();
  EXPECT_EQ(runAfterError("SetBold ON FRAME", ERR_NOREVISION, 0), 0);
  // Error 2 has to replace the ERR_NOREVISION left beforehand. Refused words give the same code in
  // the next test.
  EXPECT_EQ(error(), 2u) << "short of memory, not the earlier command's error";
  EXPECT_EQ(handed(), Bytes{});
}

TEST_F(TypeCommands, RefusedWordsHandNothingOn) {
  captureCommands();
  const std::string overLanguage(64, 'x');
  const std::string overText(2048, 'x');
  // Several lines sit just beyond an accepted one: SetTrackStretch refuses 10 but takes 10.01, and
  // it refuses two equal stretches. A size of -5 is refused although 0 is raised to the minimum.
  // In "LEFTRIGHT 1 -0.5" the first number is valid, yet nothing is handed on, so a command is
  // checked whole before any part of it goes out.
  for (const std::string &line : std::vector<std::string>{
           "SetTrackStretch 10 50 200",
           "SetTrackStretch 20 50 50",
           "SetTrackStretch 20 50",
           "SetTrackRange 1 2 3 4 5",
           "SetFont",
           "SetTypeSize",
           "SetTypeSize )no(",
           "SetTypeSize huge",
           "SetTypeSize -5",
           "SetTypeWidth",
           "SetBaseline",
           "SetTracking",
           "SetTrackTable",
           "SetLastLineFlush",
           "SetMinLineLength",
           "SetDefaultTabStop",
           "SetLanguage",
           "SetHyphenLanguage",
           "SetLeading",
           "SetLeading FIXED",
           "SetBaselineLeading NONE",
           "SetBullet",
           "SetBullet ON",
           "SetIndent LEFT -1",
           "SetIndent LEFTRIGHT 1 -0.5",
           "SetLanguage " + overLanguage,
           "SetHyphenLanguage " + overLanguage,
           "SetBullet ON " + overText,
           "SetTabRuler LEFT 1 LEADER " + overText,
       }) {
    forget();
    // Some lines run past 2000 characters, so messages show the first 40, enough to name the
    // command.
    EXPECT_EQ(run(line), 0) << line.substr(0, 40);
    EXPECT_EQ(error(), 2u) << line.substr(0, 40);
    EXPECT_EQ(handed(), Bytes{}) << line.substr(0, 40);
  }
}

TEST_F(TypeCommands, ATabRulerKeepsItsFirstFortyStops) {
  captureCommands();
  std::string line = "SetTabRuler";
  // Stops are set at 1 to 45 inches. The surplus five are dropped without an error, and the count
  // at the head of the payload is 40, matching what is kept.
  for (int stop = 1; stop <= 45; ++stop) line += " LEFT " + std::to_string(stop);
  ASSERT_EQ(run(line), 1);
  Bytes payload = V(40);
  for (int stop = 1; stop <= 40; ++stop) payload = payload + V(1) + V(static_cast<uint32_t>(stop * kInch)) + block({});
  EXPECT_EQ(handed(), cmd(TEXT_TABRULER, payload));
}

TEST_F(TypeCommands, TheDefaultAttributeCommandsAreTheScriptCommandsInTheirReplayOrder) {
  // Replay follows this order, so moving a row can change the defaults that stored lines produce.
  // SetNormal has to stay ahead of SetBold and the other switches it clears.
  const char *const order[] = {
      "SetFont",          "SetTypeSize",       "SetTypeWidth",      "SetLanguage",        "SetParagraphLeading",
      "SetNormal",        "SetAlignment",      "SetBaseline",       "SetBaselineLeading", "SetBold",
      "SetDirection",     "SetDropCap",        "SetBullet",         "SetNumbered",        "SetRuleAbove",
      "SetRuleBelow",     "SetCase",           "SetCharacterStyle", "SetFirstLine",       "SetHanging",
      "SetHyphenation",   "SetHyphenLanguage", "SetIndent",         "SetItalic",          "SetKerning",
      "SetLastLineFlush", "SetLeading",        "SetLigature",       "SetMinLineLength",   "SetOptical",
      "SetOutline",       "SetParagraphStyle", "SetReverse",        "SetShadow",          "SetSmallCaps",
      "SetScript",        "SetSubScript",      "SetSuperScript",    "SetTabRuler",        "SetDefaultTabStop",
      "SetTracking",      "SetTrackRange",     "SetTrackTable",     "SetTypeAngle",       "SetUnderline",
      "SetWidowOrphan",   "SetJobNumbering",   "SetTrackStretch"};
  ASSERT_EQ(std::size(order), 48u);
  size_t row = 0;
  for (; _default_ta_func[row].name; ++row) {
    // The table ends at a null name, so this check keeps the loop from reading past order when the
    // table has grown.
    ASSERT_LT(row, std::size(order));
    EXPECT_STREQ(_default_ta_func[row].name, order[row]);
    // The script table is searched by name and also ends at a null name; a default command with no
    // script counterpart stops there and fails the next assertion.
    const MacroCommand *script = _script_func;
    while (script->name && !StringsEqual(script->name, _default_ta_func[row].name)) ++script;
    ASSERT_NE(script->name, nullptr) << order[row] << " is no script command";
    // Both tables must point to the same function, so a stored line and a typed command go through
    // the same code.
    EXPECT_EQ(script->func, _default_ta_func[row].func) << order[row];
  }
  // The loop alone would pass if the table ended early, so the row count is checked as well.
  EXPECT_EQ(row, 48u);
}

// Replayed in default mode, the commands set the default attributes (no
// document is open at start-up); in the table's order, SetNormal comes
// before the switches after it and cannot undo them.
TEST_F(TypeCommands, StoredLinesReplayThroughTheCommandsInDefaultModeAtStartUp) {
  const std::string file = preferencesFile("Vellumet5");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    std::ofstream out(file);
    // SETNORMAL is written last on purpose: replayed in file order it would clear the bold set on
    // the first line, and the check on styleBits would fail.
    out << PREFERENCEFILE_HEADER << "\nSETBOLD ON\nSETTYPESIZE 14pt\nSETNORMAL\n";
  }
  // Stored lines are read at start-up, so the program is ended and started again once the inner
  // scope has closed the file.
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(gd->textdefaults->styleBits & TEXTSTYLE_BOLD, TEXTSTYLE_BOLD)
      << "in the table's order, SetNormal before the switches after it";
  EXPECT_EQ(gd->textdefaults->typeSize, 14 * kPoint);
  // The loading mark must be back at 0 once start-up is done.
  EXPECT_EQ(gd->loadingdefaults, 0);
}

TEST_F(TypeCommands, AStoredTypeSizeIsTheDefaultAfterARestartWithoutAWindow) {
  // The running default is first moved to 6350, so the 14 points found after the restart can come
  // only from the stored line.
  ASSERT_EQ(run("SetTypeSize 0 USE"), 1) << errorText();
  EXPECT_EQ(gd->textdefaults->typeSize, 6350);
  const std::string file = preferencesFile("Vellumet5");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    std::ofstream out(file);
    out << PREFERENCEFILE_HEADER << "\nSETTYPESIZE 14\n";
  }
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr);
  // SetUp chose points before the restart, so the unit is set again for the answer to read "14pt".
  gd->tunit = UNIT_POINTS;
  ASSERT_EQ(run("GetTypeSize DEFAULT"), 1) << errorText();
  EXPECT_EQ(resultText(), "14pt");
  EXPECT_EQ(gd->textdefaults->mixedBits[0] | gd->textdefaults->definedBits[0], 0u);
}

TEST_F(TypeCommands, ADefaultUsedWhileRunningReadsBackAsItselfNotMixed) {
  // USE changes the default in the running program, so the value is read back here with no file
  // and no restart.
  ASSERT_EQ(run("SetTypeSize 14 USE"), 1) << errorText();
  ASSERT_EQ(run("GetTypeSize DEFAULT"), 1) << errorText();
  EXPECT_EQ(resultText(), "14pt");
  EXPECT_EQ(gd->textdefaults->mixedBits[0] | gd->textdefaults->definedBits[0], 0u);
}

// The issuers write an empty style name for "No Tag": for the defaults it
// is no style. A named one is kept by name: the defaults have no document
// to find it in, which is no error.
TEST_F(TypeCommands, StyleNamesOfTheDefaultsNeedNoTagAndAnEmptyOneIsNone) {
  auto named = [](const VStr64 &name) {
    char native[256];
    return talvenor::vlm::nativeName(name, native, sizeof native) ? std::string(native) : "<none>";
  };
  // The rows build on each other and both names are checked after each one: Body set by the second
  // row must survive the two character style rows, until the last row empties it.
  const struct {
    const char *line;
    const char *paragraph;
    const char *character;
  } rows[] = {
      {"SetParagraphStyle Use USE", "Use", ""},
      {"SetParagraphStyle Body SAVE", "Body", ""},
      {"SetCharacterStyle Emphasis USE", "Body", "Emphasis"},
      {"SetCharacterStyle \"\" USE", "Body", ""},
      {"SetParagraphStyle \"\" SAVE", "", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(run(row.line), 1) << errorText();
    EXPECT_EQ(error(), 0u) << errorText();
    EXPECT_EQ(named(gd->textdefaults->paragraphTag), row.paragraph);
    EXPECT_EQ(named(gd->textdefaults->characterTag), row.character);
  }
  // The second row saved Body, so a restart tells whether the empty name was stored over it or
  // changed only the running defaults.
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(named(gd->textdefaults->paragraphTag), "") << "the saved empty name replaced Body";
}

TEST_F(TypeCommands, GetCommandsAnswerTheDefaultsWithoutAWindowAndNoSelectionOtherwise) {
  ASSERT_EQ(run("GetFont DEFAULT"), 1);
  EXPECT_EQ(resultText(), "Helvetica");
  ASSERT_EQ(run("GetTypeSize DEFAULT"), 1);
  EXPECT_EQ(resultText(), "12pt");
  ASSERT_EQ(run("GetTypeWidth DEFAULT"), 1);
  EXPECT_EQ(resultText(), "100.00");
  ASSERT_EQ(run("GetBaseline DEFAULT"), 1);
  EXPECT_EQ(resultText(), "0pt");
  // Without DEFAULT the same commands ask about a selection. This test opens no document, so they
  // fail with 1010 and do not fall back to the defaults.
  for (const char *line : {"GetFont", "GetTypeSize", "GetTypeWidth", "GetBaseline"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), 1010u) << line;
  }
}

TEST_F(TypeCommands, GetFontListFillsTheNamedArrayWithEveryFace) {
  EXPECT_EQ(run("GetFontList"), 0);
  EXPECT_EQ(error(), 2u);
  // The expected names are taken from the display itself, so the test does not depend on which
  // fonts are installed.
  List *fonts = TVD_GetFontList(gd->display, 0);
  ASSERT_NE(fonts, nullptr);
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(fonts); node; node = TV_NextNode(node))
    names.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  // The names were copied into strings above, so the list can be freed before the command runs.
  TVD_FreeFontList(fonts);
  ASSERT_EQ(run("GetFontList faces"), 1);
  // The command's result is the number of faces; the array is then compared entry by entry, in the
  // display's own order.
  EXPECT_EQ(resultInt(), static_cast<int32_t>(names.size()));
  const MacroVar *array = variable("faces");
  ASSERT_NE(array, nullptr);
  std::vector<std::string> listed;
  for (void *node = TV_FirstNode(array->entries); node; node = TV_NextNode(node))
    listed.push_back(text(static_cast<MacroVar *>(node)));
  EXPECT_EQ(listed, names);
}

}  // namespace
