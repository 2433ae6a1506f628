// Typing with the text tool as a person types: keys into a document window
// without a display, the tick that sends them, and the oracle the command
// lines recorded meanwhile and the text they left.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

using namespace texttool;

// Types keys at a caret and checks both the text they leave and the command lines they record.
// Typed characters wait in the window's buffer, where dashes and quotes are already turned into
// their typographic forms, and reach the article at a tick or before another action runs. Compose
// sequences gather several keys into one character or command, and special keys run commands
// directly. A test therefore makes an article with a caret, starts recording, sends keys, ticks if
// the buffer must go out, and then compares. The last test checks the reading of the previous
// character, on which the smart keys depend.
class Typing : public TextToolTest {
 protected:
  static Bytes tab() { return command(TEXT_TAB, TEXTFLAG_STRUCTURAL); }
  static Bytes newParagraph() { return command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL); }
};

// ------------------------------------------------------------ the buffer

TEST_F(Typing, ABurstWithinOneTickIsOneInsertWithItsDashJoined) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  startRecording();
  typeText("ab--");
  EXPECT_GT(window->typingcount, 0u);
  // The two hyphens are already one dash at this point, but they are still in the buffer, so the
  // article must be unchanged.
  EXPECT_EQ(charactersOf(made), U"x") << "nothing goes in before the tick";
  tick();
  EXPECT_EQ(window->typingcount, 0u);
  EXPECT_EQ(charactersOf(made), U"xab\u2013");
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 1u);
  // The line holds the finished dash, so running it again gives the same text without going
  // through the smart keys.
  EXPECT_EQ(lines[0], "INSERT ab\u2013");
}

TEST_F(Typing, AThirdDashAfterTheTickTakesTheEnDashBackForAnEmDash) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  typeText("--");
  // This tick puts the en dash into the article, so the next hyphen no longer finds it in the
  // buffer and has to take it out of the text with a backspace command.
  tick();
  ASSERT_EQ(charactersOf(made), U"x\u2013");
  startRecording();
  typeText("-");
  tick();
  EXPECT_EQ(charactersOf(made), U"x\u2014");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"EDITTEXT BACKSPACE", "INSERT \u2014"}));
}

TEST_F(Typing, AnyOtherActionSendsTheTypedTextFirst) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  startRecording();
  typeText("ab");
  // The arrow comes without a tick. If the letters were still waiting when the caret moved, they
  // would go in to the left of the x.
  press(special(host::kKeyLeft));
  EXPECT_EQ(charactersOf(made), U"xab");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"INSERT ab", "TEXTCURSOR LEFT"}));
}

TEST_F(Typing, ClosingTheWindowKeepsWhatWasTyped) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  typeText("ab");
  // No tick has run, so closing has to send the buffer while the window still has its caret.
  VLM_TestCloseDWindow(window);
  // Cleared so that nothing afterwards uses the closed window.
  window = nullptr;
  EXPECT_EQ(charactersOf(made), U"xab");
}

TEST_F(Typing, UndoTakesAWholeBurstBackAndTheRecordingRebuildsIt) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  startRecording();
  // The first quote follows a space and opens, the second follows a letter and closes, and the two
  // hyphens become an en dash.
  typeText("Hello \"you\" -- ok");
  tick();
  const std::u32string typed = charactersOf(made);
  EXPECT_EQ(typed, U"xHello \u201Cyou\u201D \u2013 ok");
  const auto lines = recorded();
  // One Undo has to take back all the characters of the burst, not just the last.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(charactersOf(made), U"x");
  // The recorded lines are run on the text that Undo restored, so they alone have to bring the
  // burst back.
  for (const std::string &line : lines) EXPECT_NE(run(line), 0) << line;
  EXPECT_EQ(charactersOf(made), typed);
}

// A burst whose text does not fit one line, or holds characters the
// character set cannot carry, goes in whole as one undo step.
TEST_F(Typing, NoTypedCharacterIsLostWhateverTheBurstHolds) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  std::u32string expected = U"x";
  // Fifteen hundred characters are too many for one line, and the one at index 700 lies outside
  // the first plane. The rest run through the alphabet: 25 gives z and 26 gives a again.
  for (int i = 0; i < 1500; ++i) {
    const uint32_t c = i == 700 ? 0x1F600 : 'a' + static_cast<uint32_t>(i % 26);
    ASSERT_EQ(VLM_AddTextBuffer(window, c), 1);
    expected += static_cast<char32_t>(c);
  }
  startRecording();
  // Flushed directly instead of by a tick, so that the result can be checked as well.
  ASSERT_EQ(VLM_FlushTextBuffer(window), 1);
  EXPECT_EQ(charactersOf(made), expected);
  const auto lines = recorded();
  // The two group lines and at least two lines between them, since the burst has to be split.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "BEGINUNDOGROUP");
  EXPECT_EQ(lines.back(), "ENDUNDOGROUP");
  // A bound on every recorded line, well below the 1500 characters typed, which proves the split.
  for (const std::string &line : lines) EXPECT_LT(line.size(), 1100u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(charactersOf(made), U"x") << "one undo step";
}

TEST_F(Typing, ACharacterBeyondTheFirstPlaneArrivesWholeFromItsTwoHalves) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  // The literal is in two pieces because a hex escape takes in every hex digit that follows, and b
  // is one. The four bytes are U+1F600 in UTF-8; in UTF-16 it is the pair D83D DE00, which has to
  // be joined again before it goes into the text.
  typeText(
      "a\xF0\x9F\x98\x80"
      "b");
  tick();
  EXPECT_EQ(charactersOf(made), U"xa\U0001F600b");
}

TEST_F(Typing, DeletingThePreviousCharacterTakesTheLastTypedOneFirst) {
  Article *made = caretIn(chars("xy"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(VLM_AddTextBuffer(window, 0x20AC), 1);
  // The highest code point there is, so a deletion has to remove a long character as a whole and
  // leave the euro sign before it intact.
  ASSERT_EQ(VLM_AddTextBuffer(window, 0x10FFFF), 1);
  EXPECT_EQ(VLM_DeletePreviousCharacter(window), 1);
  EXPECT_EQ(VLM_GetPreviousCharacter(window, nullptr, nullptr), 0x20ACu);
  EXPECT_EQ(VLM_DeletePreviousCharacter(window), 1);
  EXPECT_EQ(window->typingcount, 0u);
  // With the buffer empty the call answers 0 and deletes from the article instead, so xy becomes
  // x.
  EXPECT_EQ(VLM_DeletePreviousCharacter(window), 0) << "from the text";
  EXPECT_EQ(charactersOf(made), U"x");
}

TEST_F(Typing, ProofModeTypesNothing) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  // While this is set, neither letters nor Backspace may act: the text would otherwise gain ab or
  // lose its x.
  window->proofmode = 1;
  typeText("ab");
  press(special(host::kKeyBackspace));
  tick();
  window->proofmode = 0;
  EXPECT_EQ(charactersOf(made), U"x");
}

// ------------------------------------------------------------ smart keys

TEST_F(Typing, AnAsteriskAfterBlanksAtAParagraphsStartIsABullet) {
  struct Case {
    const char *name;
    Bytes before;
    char32_t expected;
  };
  // What counts is whether nothing but spaces and tabs stands between the paragraph's start and
  // the caret. After a new paragraph, a space and a tab the asterisk turns into a bullet; after a
  // letter and a tab it stays.
  const Case cases[] = {
      {"text start", {}, U'\u2022'},
      {"after a tab", tab(), U'\u2022'},
      {"after a paragraph, a space and a tab", join({chars("ab"), newParagraph(), chars(" "), tab()}), U'\u2022'},
      {"after a letter", chars("a"), U'*'},
      {"after a tab after a letter", join({chars("a"), tab()}), U'*'},
  };
  for (const Case &c : cases) {
    Article *made = caretIn(c.before);
    ASSERT_NE(made, nullptr) << c.name;
    typeText("*");
    tick();
    const std::u32string text = charactersOf(made);
    // Has to hold before back() is called, which is undefined on an empty string.
    ASSERT_FALSE(text.empty()) << c.name;
    EXPECT_EQ(text.back(), c.expected) << c.name;
    // Drops this article's caret, so that the next case types at its own caret and nowhere else.
    VLM_ClearTextSelection(document);
  }
}

TEST_F(Typing, SmartSwitchesOffTypeTheKeysAsTheyAre) {
  // Clearing all the flags turns off bullets, dashes and quotes together, and the typed line holds
  // one of each.
  gd->smartflags = 0;
  Article *made = caretIn(chars(""));
  ASSERT_NE(made, nullptr);
  typeText("*a--\"b'");
  tick();
  EXPECT_EQ(charactersOf(made), U"*a--\"b'");
}

// The run tree's Deutsch engine writes the quotes the German way.
TEST_F(Typing, QuotesFollowTheLanguageOfTheText) {
  // The quotes expected here come from a language engine, so without any engine the test has
  // nothing to check.
  if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
  struct Case {
    const char *typed;
    std::u32string expected;
  };
  // The German closing marks have the shapes that open in English: U+201C and U+2018. An
  // apostrophe inside a word has to stay U+2019 all the same, so the mark in don't differs from
  // the one that ends 'word' before a space.
  const Case cases[] = {
      {"\"a\"", U"\u201Ea\u201C"},
      {"don't", U"don\u2019t"},
      {"'word' x", U"\u201Aword\u2018 x"},
      {"(\"a", U"(\u201Ea"},
  };
  for (const Case &c : cases) {
    // The language is part of the text: the article holds a single command naming it, and the
    // caret stands after that command.
    Article *made = caretIn(command(TEXT_LANGUAGE, 0, chars("Deutsch")));
    ASSERT_NE(made, nullptr) << c.typed;
    typeText(c.typed);
    tick();
    EXPECT_EQ(charactersOf(made), c.expected) << c.typed;
    VLM_ClearTextSelection(document);
  }
}

TEST_F(Typing, EnglishQuotesOpenAfterBlanksAndBracketsAndCloseAfterLetters) {
  struct Case {
    const char *typed;
    std::u32string expected;
  };
  // An opening quote counts like a bracket for the mark after it, so a single quote typed straight
  // after a double one opens too.
  const Case cases[] = {
      {"\"a\"", U"\u201Ca\u201D"},
      {"'a' ", U"\u2018a\u2019 "},
      {"[\"'a", U"[\u201C\u2018a"},
      {"\"'a", U"\u201C\u2018a"},
  };
  for (const Case &c : cases) {
    Article *made = caretIn(chars(""));
    ASSERT_NE(made, nullptr) << c.typed;
    typeText(c.typed);
    tick();
    EXPECT_EQ(charactersOf(made), c.expected) << c.typed;
    VLM_ClearTextSelection(document);
  }
}

// --------------------------------------------------------- compose keys

TEST_F(Typing, ComposeSequencesGiveTheirCharacterOrCommand) {
  struct Case {
    const char *name;
    std::vector<Key> keys;
    std::u32string inserted;
    std::vector<std::string> lines;  // empty: the INSERT of `inserted` alone, or nothing
  };
  const Key space = ch(' ');
  // In the decimal rows 65 is the letter A, and a key that is no digit ends the code early and is
  // then handled itself, giving Ax. Five digits end a code without a further key: 00233 is e
  // acute. 00009 is below 32 and 55296 is D800, the first surrogate, so neither inserts anything.
  const Case cases[] = {
      {"e acute", {control('a'), ch('e'), ch('\'')}, U"\u00E9", {}},
      {"en dash command", {control('a'), ch('n'), ch('-')}, U"", {"INSERTDASH EN"}},
      {"no such pair", {control('a'), ch('q'), ch('q')}, U"", {}},
      {"middle dot before the one dot leader", {control('c'), ch('.'), ch('^')}, U"\u00B7", {}},
      {"decimal then a letter", {control('d'), ch('6'), ch('5'), ch('x')}, U"Ax", {}},
      {"five digits below 32", {control('d'), ch('0'), ch('0'), ch('0'), ch('0'), ch('9')}, U"", {}},
      {"five digits of a surrogate", {control('d'), ch('5'), ch('5'), ch('2'), ch('9'), ch('6')}, U"", {}},
      {"five digits", {control('d'), ch('0'), ch('0'), ch('2'), ch('3'), ch('3')}, U"\u00E9", {}},
      {"a letter first makes a pair", {control('d'), ch('e'), ch('\'')}, U"\u00E9", {}},
      {"shift makes control-D a pair", {ch('D', QUAL_CONTROL | QUAL_SHIFT), ch('a'), ch('e')}, U"\u00E6", {}},
      {"escape cancels a code", {control('d'), ch('6'), ch('5'), special(host::kKeyEscape)}, U"", {}},
      {"a special key ends a code",
       {control('d'), ch('6'), ch('5'), special(host::kKeyRight)},
       U"A",
       {"INSERT A", "TEXTCURSOR RIGHT"}},
      {"option-space", {ch(' ', QUAL_OPTION)}, U"", {"INSERTSPACE NBSPACE"}},
      {"control-space", {ch(' ', QUAL_CONTROL)}, U"", {"INSERTSPACE NBSPACE"}},
      {"control with no row", {control('q'), space}, U" ", {}},
  };
  for (const Case &c : cases) {
    // The caret stands before the z, so whatever a sequence inserts has to appear in front of it.
    Article *made = caretIn(chars("z"), 0);
    ASSERT_NE(made, nullptr) << c.name;
    startRecording();
    type(c.keys);
    tick();
    std::vector<std::string> expected = c.lines;
    // A case without lines of its own expects one INSERT of its characters. If it has no
    // characters either, the list stays empty and nothing may be recorded.
    if (expected.empty() && !c.inserted.empty()) {
      const std::string text = utf8(c.inserted);
      // Text with a space is recorded in quotes, since the command line would otherwise split
      // there.
      expected = {"INSERT " + (text.find(' ') != std::string::npos ? '"' + text + '"' : text)};
    }
    EXPECT_EQ(recorded(), expected) << c.name;
    const std::u32string text = charactersOf(made);
    // The space after INSERT matters: it keeps out lines such as INSERTDASH EN, whose character is
    // not given in the case and so cannot be compared here.
    if (c.lines.empty() || c.lines.front().rfind("INSERT ", 0) == 0) {
      EXPECT_EQ(text, c.inserted + U"z") << c.name;
    }
    // Holds for refused and cancelled sequences too. One left open would swallow the first key of
    // the next case.
    EXPECT_EQ(window->dragstate, 0) << c.name << ": the sequence ended";
    VLM_ClearTextSelection(document);
  }
}

TEST_F(Typing, TheTablesHoldEveryRow) {
  // Counts the rows before the end row, which the caller's test recognises. The loop has no other
  // bound, so a table has to keep its end row.
  const auto count = [](const auto *table, auto ends) {
    int rows = 0;
    while (!ends(table[rows])) ++rows;
    return rows;
  };
  // These numbers fix the length of each table: a lost row or an end row placed too early changes
  // the count, and adding a row means changing the number here.
  EXPECT_EQ(count(textkey_func, [](const TextKeyRow &r) { return r.key == 0; }), 29);
  EXPECT_EQ(count(textsyskey_func, [](const TextKeyRow &r) { return r.key == 0; }), 46);
  EXPECT_EQ(count(controlctable, [](const ComposeRow &r) { return r.character == 0; }), 245);
  EXPECT_EQ(count(controlcfunctable, [](const ComposeFuncRow &r) { return r.handler == nullptr; }), 4);
}

// ------------------------------------------------------- special keys

TEST_F(Typing, EverySpecialKeyRecordsItsCommand) {
  struct Case {
    uint32_t code;
    uint16_t qualifiers;
    const char *line;
  };
  // The qualifiers are or-ed together per key. With cursor keys Shift adds EXTEND to the command,
  // while with Tab, Return and Enter it selects another one. On the arrows Control alone acts like
  // Option alone, and Control with Option like Command with Option.
  const uint16_t o = QUAL_OPTION, m = QUAL_COMMAND, k = QUAL_CONTROL, s = QUAL_SHIFT;
  const Case cases[] = {
      {host::kKeyLeft, 0, "TEXTCURSOR LEFT"},
      {host::kKeyRight, s, "TEXTCURSOR RIGHT EXTEND"},
      {host::kKeyUp, 0, "TEXTCURSOR UP"},
      {host::kKeyDown, 0, "TEXTCURSOR DOWN"},
      {host::kKeyLeft, o, "TEXTCURSOR WORDLEFT"},
      {host::kKeyRight, o | s, "TEXTCURSOR WORDRIGHT EXTEND"},
      {host::kKeyUp, o, "TEXTCURSOR BOP"},
      {host::kKeyDown, o, "TEXTCURSOR EOP"},
      {host::kKeyLeft, m, "TEXTCURSOR BOL"},
      {host::kKeyRight, m, "TEXTCURSOR EOL"},
      {host::kKeyUp, m, "TEXTCURSOR BOA"},
      {host::kKeyDown, m, "TEXTCURSOR EOA"},
      {host::kKeyLeft, m | o, "TEXTCURSOR BOF"},
      {host::kKeyRight, m | o, "TEXTCURSOR EOF"},
      {host::kKeyUp, m | o | s, "TEXTCURSOR BOC EXTEND"},
      {host::kKeyDown, m | o, "TEXTCURSOR EOC"},
      {host::kKeyLeft, k, "TEXTCURSOR WORDLEFT"},
      {host::kKeyRight, k, "TEXTCURSOR WORDRIGHT"},
      {host::kKeyUp, k, "TEXTCURSOR BOP"},
      {host::kKeyDown, k, "TEXTCURSOR EOP"},
      {host::kKeyLeft, k | o, "TEXTCURSOR BOF"},
      {host::kKeyRight, k | o, "TEXTCURSOR EOF"},
      {host::kKeyUp, k | o, "TEXTCURSOR BOC"},
      {host::kKeyDown, k | o, "TEXTCURSOR EOC"},
      {host::kKeyHome, 0, "TEXTCURSOR BOL"},
      {host::kKeyEnd, s, "TEXTCURSOR EOL EXTEND"},
      {host::kKeyHome, k, "TEXTCURSOR BOA"},
      {host::kKeyEnd, k, "TEXTCURSOR EOA"},
      {host::kKeyPageUp, 0, "TEXTCURSOR BOP"},
      {host::kKeyPageDown, 0, "TEXTCURSOR EOP"},
      {host::kKeyPageUp, k, "TEXTCURSOR BOC"},
      {host::kKeyPageDown, k, "TEXTCURSOR EOC"},
      {host::kKeyTab, 0, "INSERTCONTROL TAB"},
      {host::kKeyTab, s, "INSERTCONTROL RIGHTINDENTTAB"},
      {host::kKeyReturn, s, "INSERTCONTROL NEWLINE"},
      {host::kKeyEnter, 0, "INSERTBREAK COLUMN"},
      {host::kKeyEnter, s, "INSERTBREAK PAGE"},
      {host::kKeyBackspace, 0, "EDITTEXT BACKSPACE"},
      {host::kKeyDelete, 0, "EDITTEXT DELETE"},
      {host::kKeyBackspace, k, "EDITTEXT DELETEWORDLEFT"},
      {host::kKeyDelete, k, "EDITTEXT DELETEWORDRIGHT"},
  };
  // The caret starts before the second word, so there is text on both sides for the moves and
  // deletions.
  Article *made = caretIn(chars("one two three"), 4);
  ASSERT_NE(made, nullptr);
  // The keys run one after another on the same article, so caret and text shift from case to case.
  // That is why the recorded line alone is compared.
  for (const Case &c : cases) {
    startRecording();
    press(special(c.code, c.qualifiers));
    EXPECT_EQ(recorded(), std::vector<std::string>{c.line}) << c.line;
  }
}

TEST_F(Typing, ReturnGivesTheNewParagraphTheNextStyleAndShiftReturnKeepsIt) {
  // Body has to exist first, because the next command names it as the style that follows Heading.
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1) << errorText();
  ASSERT_EQ(run("NewStyleTag Heading PARAGRAPH NEXTSTYLETAG Body"), 1) << errorText();
  Article *made = caretIn(chars("Title"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("SetParagraphStyle Heading"), 1) << errorText();
  VLM_GetTSPositions(document);
  startRecording();
  press(special(host::kKeyReturn, QUAL_SHIFT));
  // A new line stays in the same paragraph, so no style command may follow it.
  EXPECT_EQ(recorded(), std::vector<std::string>{"INSERTCONTROL NEWLINE"});
  startRecording();
  press(special(host::kKeyReturn));
  // The change of style is recorded as a command of its own after the new paragraph, so the lines
  // can be run again without knowing the next style.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"INSERTCONTROL NEWPARAGRAPH", "SETPARAGRAPHSTYLE Body"}));
}

TEST_F(Typing, TheTextMenuItemsRunTheirCommands) {
  struct Case {
    void (*item)(void);
    const char *line;
  };
  const Case cases[] = {{Rremove_hyphenation, "REMOVESOFT"},
                        {Rremove_pairkern, "REMOVEPAIRKERN"},
                        {Rmake_uppercase, "MAKEUPPERCASE"},
                        {Rmake_lowercase, "MAKELOWERCASE"},
                        {Rmake_capitalized, "MAKECAPITALIZED"}};
  // The items take no arguments, so the caret inside the first word is all they are given to work
  // on.
  ASSERT_NE(caretIn(chars("one two"), 1), nullptr);
  for (const Case &c : cases) {
    startRecording();
    c.item();
    EXPECT_EQ(recorded(), std::vector<std::string>{c.line});
  }
}

// ------------------------------------------------- the previous character

// What the walk back to the paragraph's start answers is what a walk of
// the whole text from its start answers.
TEST_F(Typing, ThePreviousCharacterReadBackAgreesWithAWalkFromTheStart) {
  const Bytes field = command(TEXT_NUMBER, TEXTFLAG_INLINE, vnum(1));
  // Mixes blanks, tabs, paragraph ends, an inline command and a style command, so that the walk
  // back meets several kinds of item, also directly after one another.
  const Bytes text = join({chars("ab "), tab(), newParagraph(), chars(" "), tab(), field, chars("c"), newParagraph(),
                           command(TEXT_BOLD, TEXTFLAG_STYLE, {1}), chars("  "), tab(), chars("d")});
  Article *made = article(text);
  ASSERT_NE(made, nullptr);
  const auto items = itemsOf(text);
  // Every item's start a place where a walk may begin, as composition
  // keeps them at its containers' starts.
  TextCheckpoints *marks = textCheckpoints(made);
  ASSERT_NE(marks, nullptr);
  {
    const Bytes all = textOf(made);
    const uint8_t *at = all.data();
    auto remaining = static_cast<int32_t>(all.size());
    TextItem item{};
    // The call moves the pointer past the item it read, so the offset kept is where the next item
    // starts, and after the last item it is the end of the text.
    while (nextTextItem(at, remaining, item))
      marks->keep(TextCheckpoints::kPreScan, &document->le, static_cast<uint32_t>(at - all.data()), {});
  }
  uint32_t offset = 0;
  // Runs once more than there are items, so the caret is also tried at the very end of the text.
  for (size_t i = 0; i <= items.size(); ++i) {
    // The walk from the start, as the reference.
    uint32_t result = 0, code = 0;
    // True to begin with, since the start of the text counts as the start of a paragraph.
    bool blanks = true;
    for (size_t j = 0; j < i; ++j) {
      const TextItem &item = items[j];
      // A character becomes the answer, and anything but a space ends the run of blanks. The code
      // is not cleared, so it stays that of the last position command passed.
      if (item.character) {
        result = item.character;
        if (item.character != ' ') blanks = false;
      } else if (item.flags & TEXTFLAG_POSITION) {
        // Commands without the position flag never get here and change nothing. Of those that do,
        // one with the character flag answers 0 and the others 0xFFFF.
        code = item.code;
        result = (item.flags & TEXTFLAG_CHARACTER) ? 0 : 0xFFFF;
        // A new paragraph or line starts the blanks afresh and a tab leaves them as they were;
        // other position commands end them.
        if (item.code == TEXT_NEWPARA || item.code == TEXT_NEWLINE)
          blanks = true;
        else if (item.code != TEXT_TAB)
          blanks = false;
      }
    }
    VLM_ClearTextSelection(document);
    // A selection with equal ends is a caret, here in front of item i.
    ASSERT_NE(select(made, offset, offset), nullptr);
    // Neither value starts as a plausible answer, so a call that fails to write them shows up,
    // even where 0 is expected.
    uint32_t gotCode = 99;
    int16_t gotBlanks = 99;
    EXPECT_EQ(VLM_GetPreviousCharacter(window, &gotCode, &gotBlanks), result) << "item " << i;
    EXPECT_EQ(gotCode, code) << "item " << i;
    EXPECT_EQ(gotBlanks, blanks ? 1 : 0) << "item " << i;
    // Reads one item at the present offset to find where the next one starts. In the last round
    // the caret is at the end and there is nothing left to step over.
    if (i < items.size()) {
      TextItem item{};
      const Bytes all = textOf(made);
      const uint8_t *at = all.data() + offset;
      auto remaining = static_cast<int32_t>(all.size() - offset);
      ASSERT_TRUE(nextTextItem(at, remaining, item));
      offset = static_cast<uint32_t>(at - all.data());
    }
  }
}

}  // namespace
