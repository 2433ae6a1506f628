// Find and replace: matching with wildcards, whole words, case and
// commands in the text, searching on from a found match, replacing once and
// everywhere, searching a whole document, and selecting runs by attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/textdoc_fixture.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

using Range = std::pair<uint32_t, uint32_t>;

const TextData kBoldOn = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
const TextData kBoldOff = command(TEXT_BOLD, TEXTFLAG_STYLE, {0});
const TextData kTab = command(TEXT_TAB, TEXTFLAG_STRUCTURAL);

class Find : public TextDocumentTest {
 protected:
  // Searches the text from a caret at its start; the range selected
  // afterwards, or nothing when the search failed.
  std::optional<Range> search(const TextData &text, const std::string &options) {
    Article *a = article(text);
    if (!a || !select(a, 0, 0)) return std::nullopt;
    if (run("FindText " + options + " ERROR") != 1) return std::nullopt;
    return selectedRange();
  }
};

struct FindCase {
  const char *text;
  const char *options;
  std::optional<Range> found;
};

TEST_F(Find, PatternsMatchAsTheSwitchesSay) {
  const FindCase cases[] = {
      {"a book", "FIND b*k WILDCARDS TRUE", Range{2, 6}},
      {"bk", "FIND b*k WILDCARDS TRUE", Range{0, 2}},
      {"b k", "FIND b*k WILDCARDS TRUE", std::nullopt},
      {"bok", "FIND b?k WILDCARDS TRUE", Range{0, 3}},
      {"bk", "FIND b?k WILDCARDS TRUE", std::nullopt},
      {"abc", "FIND ab* WILDCARDS TRUE", std::nullopt},
      {"book", "FIND b*k WILDCARDS FALSE", std::nullopt},
      {"a*b", "FIND \\\\*b WILDCARDS TRUE", Range{1, 3}},
      {"the cat sat", "FIND cat WHOLEWORDS TRUE", Range{4, 7}},
      {"concatenate", "FIND cat WHOLEWORDS TRUE", std::nullopt},
      {"cat-like", "FIND cat WHOLEWORDS TRUE", Range{0, 3}},
      {"concatenate", "FIND cat WHOLEWORDS FALSE", Range{3, 6}},
      {"The Cat", "FIND cAT", Range{4, 7}},
      {"The Cat", "FIND cAT CASESENSITIVE TRUE", std::nullopt},
  };
  for (const FindCase &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.options);
    VLM_ClearTextSelection(document);
    EXPECT_EQ(search(chars(c.text), c.options), c.found);
  }
}

TEST_F(Find, IgnoringAccentsMatchesALetterWithAnAccentToTheSameLetterWithout) {
  const TextData cafe = unicode(U"caf\u00e9");
  EXPECT_EQ(search(cafe, "FIND CAFE IGNOREACCENTS TRUE"), (Range{0, static_cast<uint32_t>(cafe.size())}));
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(cafe, "FIND cafe IGNOREACCENTS FALSE"), std::nullopt);
}

TEST_F(Find, CommandsBetweenMatchedCharactersAreInsideTheRangeButATabStopsTheMatch) {
  EXPECT_EQ(search(chars("xc") + kBoldOn + chars("a") + kBoldOff + chars("t"), "FIND cat"), (Range{1, 14}));
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(chars("c") + kTab + chars("at"), "FIND cat"), std::nullopt);
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(chars("a") + kTab + chars("b"), "FIND a\\\\tb"), (Range{0, 6}));
}

TEST_F(Find, FindingAgainStartsOnePositionFurtherAndTheEndKeepsTheSelection) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("FindText FIND cat"), 1);
  EXPECT_EQ(selectedRange(), (Range{0, 3}));
  ASSERT_EQ(run("FindText"), 1) << "the stored search";
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
  EXPECT_EQ(run("FindText"), 1) << "not found without ERROR";
  EXPECT_EQ(run("FindText ERROR"), 0);
  EXPECT_EQ(error(), 0u) << "not found is no error";
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
}

// The runner leaves the last command's error standing: a search's own
// answer (found, not found, or its own failure) never reads as that error.
TEST_F(Find, AnEarlierCommandsErrorIsNotTheSearchsAnswer) {
  Article *a = article(chars("cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  for (const char *line : {"FindText FIND dog ERROR", "ReplaceText FIND dog REPLACE cow ERROR"}) {
    EXPECT_EQ(runAfterError(line, ERR_NOREVISION), 0) << line;
    EXPECT_EQ(error(), 0u) << line << ": not found is no error";
  }
  EXPECT_EQ(runAfterError("FindText FIND cat", ERR_NOREVISION), 1);
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(runAfterError("ReplaceText FIND cat REPLACE dog ALL", ERR_NOREVISION, 0), 0);
  EXPECT_EQ(error(), 2u) << "short of memory, not the earlier command's error";
  EXPECT_EQ(textOf(a), chars("cat"));
}

TEST_F(Find, BackwardIsStoredAndTheSearchStillRunsForward) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 2, 2), nullptr);
  ASSERT_EQ(run("FindText FIND cat DIRECTION BACKWARD ERROR"), 1);
  EXPECT_EQ(gd->find.direction, 1);
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
}

TEST_F(Find, AnEmptySearchIsAnInvalidParameter) {
  Article *a = article(chars("cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  EXPECT_EQ(run("FindText"), 0) << "nothing stored yet";
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("FindText FIND \"\""), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("ReplaceText FIND \"\" REPLACE dog ALL"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(textOf(a), chars("cat"));
}

TEST_F(Find, ReplacingEverythingEndsWhenTheReplacementHoldsThePatternAndUndoesInOneStep) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("ReplaceText FIND cat REPLACE cats ALL"), 1);
  EXPECT_EQ(textOf(a), chars("cats cats"));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("cat cat"));
}

TEST_F(Find, ReplacingOnceReplacesTheNextMatchAndSelectsTheOneAfter) {
  Article *a = article(chars("a cat, a cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("ReplaceText FIND cat REPLACE dog"), 1);
  EXPECT_EQ(textOf(a), chars("a dog, a cat"));
  EXPECT_EQ(selectedRange(), (Range{9, 12}));
  EXPECT_EQ(run("ReplaceText FIND cow REPLACE dog ERROR"), 0);
  EXPECT_EQ(textOf(a), chars("a dog, a cat"));
}

TEST_F(Find, ADocumentSearchGoesOnInTheNextTextAndComesRoundToTheFirst) {
  Article *first = article(chars("cat"));
  Article *second = article(chars("the cat"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(select(first, 0, 0), nullptr);
  ASSERT_EQ(run("FindText FIND cat DOCUMENT"), 1);
  EXPECT_EQ(firstSelection()->owner, first);
  ASSERT_EQ(run("FindText ERROR DOCUMENT"), 1);
  EXPECT_EQ(firstSelection()->owner, second);
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
  ASSERT_EQ(run("FindText ERROR DOCUMENT"), 1) << "round to the first text";
  EXPECT_EQ(firstSelection()->owner, first);

  ASSERT_EQ(run("ReplaceText ALL FIND cat REPLACE cats DOCUMENT"), 1);
  EXPECT_EQ(textOf(first), chars("cats"));
  EXPECT_EQ(textOf(second), chars("the cats"));
}

TEST_F(Find, TheWalkGoesOnAtTheNextHolderWithAnObject) {
  Page *page3 = VLM_FindPage(&document->le, 3);
  ASSERT_NE(page3, nullptr);
  Object *onFirst = painted({}, page1);
  Object *onThird = painted({}, page3);
  ASSERT_NE(onFirst, nullptr);
  ASSERT_NE(onThird, nullptr);
  EXPECT_EQ(find_getfirstobject_lehandle(&document->le), onFirst);
  EXPECT_EQ(find_getnextobject_hnode(page1), onThird) << "the empty second page is passed over";
  EXPECT_EQ(find_getnextobject(onFirst), onThird);
  EXPECT_EQ(find_getnextobject_hnode(page3), nullptr) << "nothing after the last holder";
  EXPECT_EQ(find_getnextobject_hnode(onFirst), nullptr) << "an object holds no place in the walk";
  EXPECT_EQ(find_getnextobject_hnode(nullptr), nullptr);
}

// DOCUMENT names a document only by a word that is not one of the
// command's own: before a switch it is the scope alone.
TEST_F(Find, DocumentBeforeAnotherKeywordIsTheScopeAlone) {
  Article *first = article(chars("a cat"));
  Article *second = article(chars("concatenate the cat"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(select(first, 5, 5), nullptr);
  ASSERT_EQ(run("FindText FIND cat DOCUMENT WHOLEWORDS TRUE ERROR"), 1) << errorText();
  EXPECT_EQ(gd->find.scope, 2);
  EXPECT_EQ(gd->find.wholewords, 1) << "the switch is read, not taken for a name";
  EXPECT_EQ(firstSelection()->owner, second);
  EXPECT_EQ(selectedRange(), (Range{16, 19}));
  EXPECT_EQ(run("FindText FIND cat DOCUMENT Elsewhere"), 0) << "a name is still a name";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NODOCUMENT));
}

// Words reach the command with the command line's own escapes resolved
// (a script's words come as they are): one backslash starts a search
// escape.
TEST_F(Find, ABackslashOfTheWordStartsAnEscape) {
  Article *a = article(chars("a") + kTab + chars("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 0), nullptr);
  char name[] = "FindText", find[] = "FIND", pattern[] = "a\\tb", error[] = "ERROR";
  char *words[] = {name, find, pattern, error};
  EXPECT_EQ(find_text(4, words), 1);
  EXPECT_EQ(selectedRange(), (Range{0, 6}));
}

TEST_F(Find, ReplaceAttrWithoutReplaceAttributesSelectsTheMatchingRunsAndChangesNothing) {
  const TextData text = chars("ab") + kBoldOn + chars("cd") + kBoldOff + chars("ef") + kBoldOn + chars("g");
  Article *a = article(text);
  ASSERT_NE(select(a, 0, 0), nullptr);
  // What the replace-attributes dialog fills in.
  auto *pattern = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  ASSERT_NE(pattern, nullptr);
  VLM_DefaultTextAttributes(pattern);
  gd->find.findattributes = pattern;
  pattern->definedBits[TEXTBIT_WORD(TABIT_BOLD)] |= TEXTBIT_MASK(TABIT_BOLD);
  pattern->styleBits |= TEXTSTYLE_BOLD;

  ASSERT_EQ(run("ReplaceAttr ERROR"), 0) << "no attribute replaced";
  std::vector<Range> runs;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    runs.emplace_back(static_cast<TextSelect *>(node)->start, static_cast<TextSelect *>(node)->end);
  EXPECT_EQ(runs, (std::vector<Range>{{7, 9}, {21, 22}}));
  EXPECT_EQ(textOf(a), text);
  EXPECT_EQ(run("ReplaceAttr"), 1);
}

// A word no search string can be read from (a byte that is no character
// of the native set), or NULL when every candidate reads.
const char *unreadableWord() {
  for (const char *candidate : {"\xff", "\xc3", "\x80"}) {
    VStr *read = VLM_NativeToSearchVStr(candidate);
    if (!read) return candidate;
    VStrFree(read);
  }
  return nullptr;
}

std::string nativeOf(const VStr *search) {
  char native[256] = {};
  if (!search || !VLM_SearchVStrToNativeBuffer(native, sizeof native, search->text, search->length)) return "<none>";
  return native;
}

// A FIND or REPLACE word that does not read stops the command with an
// error before anything stored is touched: the strings, the switches and
// the text stay as they were.
TEST_F(Find, AWordThatDoesNotReadStopsBeforeTheStoredStringsAreTouched) {
  const char *broken = unreadableWord();
  ASSERT_NE(broken, nullptr) << "some byte is no native character";
  Article *a = article(chars("cat cat"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("ReplaceText FIND cow REPLACE pig"), 1) << "stores the strings; finds nothing";
  ASSERT_EQ(gd->find.wholewords, 0);
  const std::vector<std::vector<std::string>> lines = {
      {"FindText", "FIND", broken, "WHOLEWORDS", "TRUE"},
      {"ReplaceText", "FIND", broken, "REPLACE", "dog", "ALL", "WHOLEWORDS", "TRUE"},
      {"ReplaceText", "FIND", "cat", "REPLACE", broken, "ALL", "WHOLEWORDS", "TRUE"},
      {"ReplaceText", "FIND", "cat", "REPLACE", broken, "ALL", "DOCUMENT", "WHOLEWORDS", "TRUE"},
  };
  for (const auto &line : lines) {
    SCOPED_TRACE(line[0] + " " + line[1] + " " + line[2] + (line.size() > 4 ? " " + line[4] : ""));
    std::vector<char *> words;
    std::vector<std::string> owned = line;
    for (std::string &word : owned) words.push_back(word.data());
    clearError();
    const auto count = static_cast<int32_t>(words.size());
    const int32_t answer = line[0] == "FindText" ? find_text(count, words.data()) : replace_text(count, words.data());
    EXPECT_EQ(answer, 0);
    EXPECT_NE(error(), 0u);
    EXPECT_EQ(nativeOf(gd->find.find), "cow");
    EXPECT_EQ(nativeOf(gd->find.replace), "pig");
    EXPECT_EQ(gd->find.wholewords, 0) << "the switches are not stored either";
    EXPECT_EQ(textOf(a), chars("cat cat"));
  }
}

// A replacement that finds nothing inside an open undo group leaves the
// group open with what it holds.
TEST_F(Find, NothingFoundInAnUndoGroupLeavesTheGroupOpen) {
  Article *a = article(chars("cat"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 0), nullptr);
  for (const char *line : {"ReplaceText FIND cow REPLACE pig ERROR", "ReplaceText FIND cow REPLACE pig ALL DOCUMENT"}) {
    SCOPED_TRACE(line);
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run("BeginUndoGroup"), 1);
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    run(line);
    ASSERT_NE(document->opengroup, nullptr) << "the group stays open";
    ASSERT_EQ(run("EndUndoGroup"), 1);
    EXPECT_EQ(document->undocount, steps + 1);
    ASSERT_EQ(run("Undo"), 1);
    const std::vector<Object *> objects = objectsOf(page1->objects);
    EXPECT_EQ(std::find(objects.begin(), objects.end(), box), objects.end()) << "undo takes the box back";
  }
}

// Replacing everything with the allocator failing at each of the
// command's allocations in turn: the command either replaces every match
// or answers 0 with the text as it was (inside an open undo group: with
// the group still open, and its undo restoring the text); afterwards a
// plain replacement works, and undo and redo of it restore the text.
class ReplaceShortOfMemory : public Find {
 protected:
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    Find::TearDown();
  }

  // The command's answer, with the allocator failing after `allowed`
  // allocations (none when negative); the words are made before.
  int32_t runFailing(const std::string &line, int32_t allowed) {
    vlmApp->flags |= APPFLAG_RESULTS;
    clearError();
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = executemacro(vlmApp, count, words);
    OS_TestFailAllocationsAfter(-1);
    TV_DestroyArg(vlmApp, count, words);
    return answer;
  }

  // After a run with an allocation failing, outside an undo group: the
  // whole change in one undo step, taken back here, or a failure said and
  // no step added.
  void expectWholeOrNothing(bool done, const TextData &now, const TextData &after, uint16_t steps, int32_t &failures) {
    if (done) {
      EXPECT_EQ(now, after);
      EXPECT_EQ(document->undocount, steps + 1);
      ASSERT_EQ(run("Undo"), 1) << errorText();
    } else {
      ++failures;
      EXPECT_NE(error(), 0u) << "a failure is said";
      EXPECT_EQ(document->undocount, steps) << "no step for a change taken back";
    }
  }

  // A command over a table's cells run with the allocator failing at each
  // of its allocations in turn, `pick` making its selection before each
  // run: it changes every cell it should in one undo step, or says it
  // failed and leaves every cell as it was.
  void expectCellsWholeOrNothing(Object *table, const std::string &line, const std::function<void()> &pick) {
    const TextData before = cellTexts(table);
    pick();
    const uint32_t first = OS_TestAllocationCount();
    ASSERT_EQ(runFailing(line, -1), 1) << errorText();
    const auto needed = static_cast<int32_t>(OS_TestAllocationCount() - first);
    const TextData after = cellTexts(table);
    ASSERT_NE(after, before);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    ASSERT_EQ(cellTexts(table), before);
    ASSERT_GT(needed, 0);
    int32_t failures = 0;
    for (int32_t allowed = 0; allowed < needed; ++allowed) {
      SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " of " + std::to_string(needed) + " fails");
      pick();
      const uint16_t steps = document->undocount;
      const bool done = runFailing(line, allowed) != 0;
      expectWholeOrNothing(done, cellTexts(table), after, steps, failures);
      ASSERT_EQ(cellTexts(table), before);
    }
    EXPECT_GT(failures, 0) << "some allocation is the command's own";
  }

  // The selection's attributes read with the allocator failing at each of
  // the read's allocations in turn: bold, as the whole read gives them, or
  // nothing with an error. `partial` names what a read that is not bold
  // left out.
  void expectBoldReadOrFailure(const char *partial) {
    const uint32_t first = OS_TestAllocationCount();
    TextAttributes *whole = VLM_GetTSTextAttributes(nullptr);
    const auto reads = static_cast<int32_t>(OS_TestAllocationCount() - first);
    ASSERT_NE(whole, nullptr) << errorText();
    EXPECT_NE(whole->styleBits & TEXTSTYLE_BOLD, 0u);
    TV_MFree(whole);
    ASSERT_GT(reads, 0);
    int32_t failures = 0;
    for (int32_t allowed = 0; allowed < reads; ++allowed) {
      SCOPED_TRACE("read: allocation " + std::to_string(allowed + 1) + " of " + std::to_string(reads) + " fails");
      clearError();
      OS_TestFailAllocationsAfter(allowed);
      TextAttributes *read = VLM_GetTSTextAttributes(nullptr);
      OS_TestFailAllocationsAfter(-1);
      if (read) {
        EXPECT_NE(read->styleBits & TEXTSTYLE_BOLD, 0u) << partial;
        TV_MFree(read);
      } else {
        ++failures;
        EXPECT_NE(error(), 0u) << "a failure is said";
      }
    }
    EXPECT_GT(failures, 0) << "some allocation is the read's own";
  }

  struct Case {
    const char *name;
    std::function<void()> reset;     // the selection the command starts from
    std::function<TextData()> text;  // the text it replaces in
    std::string line;
    bool group;
  };

  void check(const Case &c) {
    SCOPED_TRACE(c.name);
    const TextData before = chars("cat cat cat"), after = chars("dogs dogs dogs");
    c.reset();
    ASSERT_EQ(c.text(), before);
    const uint32_t first = OS_TestAllocationCount();
    ASSERT_EQ(runFailing(c.line, -1), 1) << errorText();
    const auto needed = static_cast<int32_t>(OS_TestAllocationCount() - first);
    ASSERT_EQ(c.text(), after);
    ASSERT_EQ(run("Undo"), 1);
    ASSERT_EQ(c.text(), before);
    ASSERT_GT(needed, 0);
    int32_t failures = 0;
    for (int32_t allowed = 0; allowed < needed; ++allowed) {
      SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " of " + std::to_string(needed) + " fails");
      c.reset();
      if (c.group) {
        ASSERT_EQ(run("BeginUndoGroup"), 1);
      }
      const uint16_t steps = document->undocount;
      const int32_t done = runFailing(c.line, allowed);
      if (c.group) {
        ASSERT_NE(document->opengroup, nullptr) << "the group stays open";
        EXPECT_EQ(document->undocount, steps);
        if (!done) {
          EXPECT_NE(error(), 0u) << "a failure is said";
        }
        ASSERT_EQ(run("EndUndoGroup"), 1);
        if (done) {
          EXPECT_EQ(c.text(), after);
        }
        ASSERT_EQ(run("Undo"), 1) << errorText();
      } else {
        expectWholeOrNothing(done != 0, c.text(), after, steps, failures);
      }
      ASSERT_EQ(c.text(), before);

      c.reset();
      ASSERT_EQ(run(c.line), 1) << errorText();
      EXPECT_EQ(c.text(), after);
      ASSERT_EQ(run("Undo"), 1) << errorText();
      EXPECT_EQ(c.text(), before);
      ASSERT_EQ(run("Redo"), 1) << errorText();
      EXPECT_EQ(c.text(), after);
      ASSERT_EQ(run("Undo"), 1) << errorText();
      ASSERT_EQ(c.text(), before);
    }
    if (!c.group) {
      EXPECT_GT(failures, 0) << "some allocation is the command's own";
    }
  }

  // A table drawn on the first page with the cells' texts in the order
  // given; NULL when it cannot be made.
  Object *table(int32_t rows, int32_t columns, const std::vector<std::string> &values) {
    const std::string draw = "DrawTable 1 1 4 2 ROWS " + std::to_string(rows) + " COLUMNS " + std::to_string(columns);
    if (run(draw) != 1) return nullptr;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    if (objects.empty() || objects.back()->kind != KIND_TABLE) return nullptr;
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string at = std::to_string(i % columns) + " " + std::to_string(i / columns);
      if (run("SetCell VALUE \"" + values[i] + "\" CELLINDEX " + at) != 1) return nullptr;
    }
    return objects.back();
  }

  // The texts of a table's cells in the walk's order, the non-empty ones
  // joined by a space.
  static TextData cellTexts(Object *table) {
    TextData joined;
    for (TextEdit *edit = talvenor::vlm::objectText(table); edit;) {
      const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(edit->text);
      if (bytes.length) {
        if (!joined.empty()) joined.push_back(' ');
        joined.insert(joined.end(), bytes.items, bytes.items + bytes.length);
      }
      TextEdit *next = talvenor::vlm::nextText(edit);
      TV_MFree(edit);
      edit = next;
    }
    return joined;
  }

  void none() {
    VLM_ClearTextSelection(document);
    VLM_ClearSelection(document);
  }
};

TEST_F(ReplaceShortOfMemory, ReplacesEverythingOrNothing) {
  Article *a = article(chars("cat cat cat"));
  ASSERT_NE(a, nullptr);
  const auto caret = [&] {
    VLM_ClearTextSelection(document);
    ASSERT_NE(select(a, 0, 0), nullptr);
  };
  const auto articleText = [&] { return textOf(a); };
  const std::string line = "ReplaceText FIND cat REPLACE dogs ALL ERROR";
  check({"article", caret, articleText, line, false});
  check({"article in a group", caret, articleText, line, true});
}

TEST_F(ReplaceShortOfMemory, ReplacesEverythingOrNothingInATable) {
  struct Layout {
    const char *name;
    int32_t rows, columns;
    std::vector<std::string> values;
  };
  // The matches in one cell, and spread over three cells of four with an
  // empty one between, so that the walk must build the later cells' texts.
  const Layout layouts[] = {
      {"one cell", 1, 1, {"cat cat cat"}},
      {"2x2, three cells", 2, 2, {"cat", "", "cat", "cat"}},
  };
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    Object *t = table(l.rows, l.columns, l.values);
    ASSERT_NE(t, nullptr) << errorText();
    check({l.name, [&] { none(); }, [&] { return cellTexts(t); },
           "ReplaceText FIND cat REPLACE dogs ALL DOCUMENT ERROR", false});
    none();
    ASSERT_EQ(run("DeleteObject OBJECTID " + std::to_string(t->id)), 1) << errorText();
  }
}

// With the allocator failing at each of its allocations in turn, a search
// over every cell of a table finds the match in the last cell or answers 0
// with an error: running short is never "not found".
TEST_F(ReplaceShortOfMemory, FindingInATableFindsOrSaysItFailed) {
  Object *t = table(2, 2, {"a", "", "b", "the cat"});
  ASSERT_NE(t, nullptr) << errorText();
  const std::string line = "FindText FIND cat DOCUMENT ERROR";
  none();
  const uint32_t first = OS_TestAllocationCount();
  ASSERT_EQ(runFailing(line, -1), 1) << errorText();
  const auto needed = static_cast<int32_t>(OS_TestAllocationCount() - first);
  ASSERT_EQ(selectedRange(), (Range{4, 7}));
  ASSERT_GT(needed, 0);
  int32_t failures = 0;
  for (int32_t allowed = 0; allowed < needed; ++allowed) {
    SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " of " + std::to_string(needed) + " fails");
    none();
    if (runFailing(line, allowed)) {
      EXPECT_EQ(selectedRange(), (Range{4, 7}));
    } else {
      ++failures;
      EXPECT_NE(error(), 0u) << "a failure is said, not \"not found\"";
    }
  }
  EXPECT_GT(failures, 0) << "some allocation is the search's own";
  none();
  EXPECT_EQ(run("FindText FIND dog DOCUMENT ERROR"), 0);
  EXPECT_EQ(error(), 0u) << "not found is still no error";
}

// With the allocator failing at each of its allocations in turn, an
// attribute set on a whole table reaches every cell or answers 0 with an
// error and every cell as it was: a next cell that could not be built is
// not the table's end.
TEST_F(ReplaceShortOfMemory, AnAttributeOnAWholeTableReachesEveryCellOrNone) {
  Object *t = table(2, 2, {"ab", "", "cd", "ef"});
  ASSERT_NE(t, nullptr) << errorText();
  const std::string line = "SetBold ON FRAME";
  const auto pick = [&] {
    none();
    ASSERT_EQ(VLM_SelectObject(t), 1);
  };
  expectCellsWholeOrNothing(t, line, pick);
}

// With the allocator failing at each of its allocations in turn, an
// attribute set on selected cells, or read from them, reaches every one or
// fails with an error: a cell whose text could not be built is not passed
// over.
TEST_F(ReplaceShortOfMemory, SelectedCellsAreAllReachedOrTheCommandFails) {
  Object *t = table(2, 2, {"ab", "", "cd", "ef"});
  ASSERT_NE(t, nullptr) << errorText();
  const auto pick = [&](std::initializer_list<uint16_t> cells) {
    VLM_ClearSelection(document);
    VLM_BeginObjectSelection(document);
    VLM_AddObjectToSelection(t);
    for (const uint16_t cell : cells) {
      OBPart part{};
      part.kind = OBPART_CELL;
      part.cell[0] = part.cell[1] = cell;
      VLM_AddPartToSelection(t, &part);
    }
    VLM_EndObjectSelection(document);
  };
  const std::string line = "SetBold ON CELL";
  expectCellsWholeOrNothing(t, line, [&] { pick({0, 1}); });

  // The last selected cell alone bold: the reshape tool's read folds the
  // selected cells in turn, so it says bold unless that cell was passed over.
  pick({1});
  ASSERT_EQ(run(line), 1) << errorText();
  pick({0, 1});
  DWindow *window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(CurDWindow, window);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  expectBoldReadOrFailure("a summary without the last cell");
}

// With the allocator failing at each of its allocations in turn, reading
// the attributes of a selected table whose last cell alone is bold gives
// what the last cell leaves (bold, as the texts fold one into the next),
// or nothing with an error: never the summary of the cells before it.
TEST_F(ReplaceShortOfMemory, ReadingATablesAttributesSummarisesEveryCellOrFails) {
  Object *t = table(2, 2, {"ab", "", "cd", "ef"});
  ASSERT_NE(t, nullptr) << errorText();
  VLM_ClearSelection(document);
  VLM_BeginObjectSelection(document);
  ASSERT_EQ(VLM_AddObjectToSelection(t), 1);
  OBPart last{};
  last.kind = OBPART_CELL;
  last.cell[0] = last.cell[1] = 1;
  VLM_AddPartToSelection(t, &last);
  VLM_EndObjectSelection(document);
  ASSERT_EQ(run("SetBold ON CELL"), 1) << errorText();
  none();
  ASSERT_EQ(VLM_SelectObject(t), 1);
  expectBoldReadOrFailure("a summary of fewer cells");
}

TEST(WordTypes, FollowTheTable) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {' ', 0}, {0, 0},   {'!', 1},  {'#', 2},  {'5', 2},   {'A', 3},   {'z', 3},
      {'@', 4}, {'_', 4}, {0xD7, 2}, {0xE9, 3}, {0x100, 3}, {0x2A8, 1}, {0x4E00, 1},
  };
  for (const auto &[code, type] : cases) EXPECT_EQ(UnicodeWordType(code), type) << code;
}

}  // namespace
