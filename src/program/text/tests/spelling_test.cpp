// Spelling: the word scanner's cases, the Spell Check palette walking a
// document's texts (frames, pages, tables) and its buttons, the one undo
// step it leaves, and the Look Up palette's words and word lists. The
// American and British engines read small word lists the tests write into
// the user's dictionaries folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/requester_fixture.h"
#include "tests/textdoc_fixture.h"
#include "text/spell_internal.h"
#include "text/text.h"

namespace spelling {

namespace fs = std::filesystem;
using talvenor::host::test::RunUntilIdle;
using talvenor::vlm::SpellScan;

constexpr uint16_t kReplace = 1, kReplaceAll = 2, kSkip = 3, kIgnoreAll = 4, kLearn = 5, kCheck = 6, kLanguage = 10,
                   kSuggestions = 11, kMessage = 13, kWord = 15;
constexpr uint16_t kLookUp = 1, kLookUpLearn = 2, kForget = 3, kShortList = 11, kTallList = 12, kWordLists = 20;

std::string stringOf(uint16_t id) {
  const char *text = TV_GetString(vlmApp, 101, id);
  return text ? text : "<none>";
}

// The ASCII characters of encoded items; commands as '|'.
std::string plain(const uint8_t *items, size_t length) {
  std::string out;
  const uint8_t *cursor = items;
  auto remaining = static_cast<int32_t>(length);
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, remaining, item))
    out += item.character ? (item.character < 128 ? static_cast<char>(item.character) : '?') : '|';
  return out;
}

std::string wordOf(const VStr64 &word) { return plain(word.text, word.length); }

// ------------------------------------------------------------ the scanner

struct ScanCase {
  const char *name;
  TextData items;
  uint32_t offset;
  bool fromStart;
  std::string word;  // empty: none found
  uint32_t start, end;
};

TEST(SpellScanner, FindsTheWordsOfTheTable) {
  const TextData kTab = command(TEXT_TAB, TEXTFLAG_STRUCTURAL), kBold = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
  const std::string sixtyFive(65, 'a');
  const ScanCase cases[] = {
      {"a right quote becomes an apostrophe", unicode(U"don\u2019t x"), 0, true, "don't", 0, 6},
      {"a leading apostrophe is passed", chars("'tis"), 0, true, "tis", 1, 4},
      {"a second apostrophe ends the word", chars("rock'n'roll"), 0, true, "rock'n", 0, 6},
      {"an apostrophe before a space is dropped", chars("dogs' tail"), 0, true, "dogs", 0, 4},
      {"digits then letters are one word", chars("12abc"), 0, true, "12abc", 0, 5},
      {"letters then digits are one word", chars("abc123"), 0, true, "abc123", 0, 6},
      {"digits alone are no word", chars("1999 cat"), 0, true, "cat", 5, 8},
      {"an apostrophe after a digit ends the word", chars("x2'y"), 0, true, "x2", 0, 2},
      {"an apostrophe at the text's end stays", chars("dogs'"), 0, true, "dogs'", 0, 5},
      {"a tab ends a word", chars("ab") + kTab + chars("cd"), 0, true, "ab", 0, 2},
      {"an attribute inside a word is passed over", chars("ca") + kBold + chars("t s"), 0, true, "cat", 0, 8},
      {"from inside a word the rest of it is skipped", chars("rock'n'roll dog"), 2, false, "dog", 12, 15},
      {"from a word's start that word is skipped", chars("cat dog"), 0, false, "dog", 4, 7},
      {"nothing after the last word", chars("cat dog"), 4, false, "", 0, 0},
      {"a word too long to hold is passed over", chars(sixtyFive + " ok"), 0, true, "ok", 66, 68},
      {"a word of exactly the room is kept", chars(std::string(64, 'b')), 0, true, std::string(64, 'b'), 0, 64},
      {"punctuation alone holds no word", chars("... 42 !"), 0, true, "", 0, 0},
  };
  for (const ScanCase &c : cases) {
    SpellScan scan{};
    uint32_t start = 0, end = 0;
    const bool found = talvenor::vlm::scanSpellWord(scan, c.items.data(), static_cast<int32_t>(c.items.size()),
                                                    c.offset, c.fromStart, start, end);
    EXPECT_EQ(found, !c.word.empty()) << c.name;
    if (!found || c.word.empty()) continue;
    EXPECT_EQ(wordOf(scan.word), c.word) << c.name;
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
  }
}

// A language command makes its payload the language, cut after a whole
// character within a name's room; the flag is set only by a change other
// than letter case.
TEST(SpellScanner, ALanguageCommandSetsTheLanguage) {
  const struct {
    const char *name;
    TextData payload;
    const char *before;
    std::string language;
    bool changed;
  } cases[] = {
      {"a new language", chars("British"), "American", "British", true},
      {"the same in other letters", chars("american"), "American", "american", false},
      {"a long name cut whole", chars(std::string(63, 'x')) + unicode(U"\u00e9"), "", std::string(63, 'x'), true},
  };
  for (const auto &c : cases) {
    SpellScan scan{};
    // ASCII characters are their own one-byte encoding.
    scan.language.length = static_cast<uint32_t>(std::strlen(c.before));
    std::memcpy(scan.language.text, c.before, scan.language.length);
    const TextData items = chars("one ") + command(TEXT_LANGUAGE, 0, c.payload) + chars("two");
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(
        talvenor::vlm::scanSpellWord(scan, items.data(), static_cast<int32_t>(items.size()), 0, false, start, end))
        << c.name;
    EXPECT_EQ(wordOf(scan.word), "two") << c.name;
    EXPECT_EQ(wordOf(scan.language), c.language) << c.name;
    EXPECT_EQ(scan.languageChanged, c.changed) << c.name;
  }
}

TEST(SpellScanner, ImportedWordListsSplitAtBlanksAndSkipLongWords) {
  const std::string longest(talvenor::vlm::kLongestSpellingListWord, 'w');
  EXPECT_EQ(talvenor::vlm::spellingListWords("alpha\tbeta gamma\r\n\r\ndelta\n" + longest + "x " + longest + " end"),
            (std::vector<std::string>{"alpha", "beta", "gamma", "delta", longest, "end"}));
}

// ------------------------------------------------------------ the palettes

// A spelling word list as the engines keep one: a length byte and the
// characters of each word, in order without regard to case.
std::string spellingFile(std::vector<std::string> words) {
  std::sort(words.begin(), words.end(), [](std::string a, std::string b) {
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a < b;
  });
  std::string file;
  for (const std::string &word : words) file += static_cast<char>(word.size()) + word;
  return file;
}

class Spelling : public TextDocumentTest {
 protected:
  void SetUp() override {
    TextDocumentTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char *name : {"American", "British"})
      if (!hasEngine(name)) GTEST_SKIP() << "the " << name << " language engine is not in the run tree";
    dictionary("American", {"a", "cat", "color", "dog", "dogs", "good", "hello", "on", "sat", "the"});
    dictionary("British", {"a", "cat", "colour", "the"});
  }

  void TearDown() override {
    if (gd) {
      close_spellcheck();
      close_lookupspelling();
    }
    talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
    TextDocumentTest::TearDown();
  }

  static bool hasEngine(const char *name) {
    for (void *engine = gd->languagemodules ? TV_FirstNode(gd->languagemodules) : nullptr; engine;
         engine = TV_NextNode(engine))
      if (const auto *own = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)))
        if (std::string(own) == name) return true;
    return false;
  }

  // The engine's main word list, read before anything else of the
  // engine's: the user's dictionaries folder comes before the engine's.
  static void dictionary(const std::string &language, const std::vector<std::string> &words) {
    char *path = TV_CreatePath(vlmApp, FOLDER_DICTIONARIES, (language + ".Spelling").c_str());
    ASSERT_NE(path, nullptr);
    const fs::path file(path);
    TV_FreePath(path);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << spellingFile(words);
  }

  // An article whose first frame is on the first page given and one more
  // on each of the others, the whole text in the first.
  Article *articleOn(const TextData &items, const std::vector<int32_t> &pages) {
    Article *made = VLM_CreateArticle(&document->le, nullptr);
    if (!made) return nullptr;
    bool first = true;
    for (int32_t number : pages) {
      Page *page = VLM_FindPage(&document->le, number);
      Object *frame = page ? VLM_NewObject(page, sizeof(Box), 1, nullptr) : nullptr;
      if (!frame) return nullptr;
      frame->kind = KIND_BOX;
      if (!VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
      auto *container = static_cast<Container *>(TV_LastNode(made->containers));
      container->textstart = first ? 0 : static_cast<uint32_t>(items.size());
      container->textend = static_cast<uint32_t>(items.size());
      container->flags = 0;
      first = false;
    }
    if (!TV_MHRealloc(made->text, TEXTSTREAM_HEADER + items.size())) return nullptr;
    const auto length = static_cast<int32_t>(items.size());
    std::memcpy(made->text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
    return made;
  }

  static WindowHandle *palette() { return talvenor::vlm::spellcheckPalette(); }

  static WindowHandle *openCheck() {
    Rspell_check();
    RunUntilIdle();
    return talvenor::vlm::spellcheckPalette();
  }

  static void press(WindowHandle *window, uint16_t id) {
    clickRequesterControl(window, id);
    RunUntilIdle();
  }

  static std::string field(WindowHandle *window, uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(window, id, CTRLATTR_String));
    return text ? text : "";
  }

  static void setField(WindowHandle *window, uint16_t id, const std::string &text) {
    TV_SetReqObjAttr(window, id, CTRLATTR_String, text.c_str(), TAG_END);
  }

  static bool hidden(WindowHandle *window, uint16_t id) { return TV_GetReqObjAttr(window, id, CTRLATTR_Hidden) != 0; }

  static std::vector<std::string> rows(WindowHandle *window, uint16_t id) {
    std::vector<std::string> names;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(window, id, CTRLATTR_List));
    for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node)) {
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      names.emplace_back(name ? name : "");
    }
    return names;
  }

  // The characters the document's first selection covers.
  std::string selectedWord() const {
    const TextSelect *first = firstSelection();
    if (!first) return "<none>";
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(first->text);
    if (first->end > static_cast<uint32_t>(text.length) || first->start > first->end) return "<bad>";
    return plain(text.items + first->start, first->end - first->start);
  }

  // Where the walk stops: the word selected and shown, until it ends.
  std::vector<std::string> skipToTheEnd(WindowHandle *window) {
    std::vector<std::string> stops;
    for (int n = 0; n < 20 && field(window, kMessage) != stringOf(388); ++n) {
      stops.push_back(selectedWord());
      EXPECT_EQ(field(window, kWord), stops.back());
      press(window, kSkip);
    }
    return stops;
  }

  static bool knows(const char *engine, const std::string &text) {
    VStr64 word{};
    talvenor::vlm::setName(word, text.c_str());
    uint16_t found = 0;
    const uintptr_t done =
        TV_DoModule(gd->languagemodules, MODCMD_SuggestSpelling, MODSUB_ENGINE_LANGUAGE, &word, MODINFO_Name, engine,
                    MODTAG_NoInteraction, uintptr_t{1}, TAG_USER + 0xFB, &found, TAG_END);
    return done && found;
  }
};

// The unknown words of every text, in the walk's order: frames page after
// page, an article where its first frame lies (not again at its others),
// a table cell by cell.
TEST_F(Spelling, TheWalkStopsAtEachUnknownWordInOrder) {
  ASSERT_NE(articleOn(chars("the qqc sat"), {3, 1}), nullptr);
  ASSERT_NE(articleOn(chars("a cat qqa on qqb"), {1}), nullptr);
  ASSERT_EQ(run("DrawTable 1 1 4 2 ROWS 2 COLUMNS 2"), 1);
  ASSERT_EQ(run("SetCell VALUE qqt CELLINDEX 0 0"), 1);
  ASSERT_EQ(run("SetCell VALUE good CELLINDEX 1 0"), 1);
  ASSERT_EQ(run("SetCell VALUE good CELLINDEX 0 1"), 1);
  ASSERT_EQ(run("SetCell VALUE \"dog qqu\" CELLINDEX 1 1"), 1);
  VLM_ClearSelection(document);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(skipToTheEnd(window), (std::vector<std::string>{"qqa", "qqb", "qqt", "qqu", "qqc"}));
  EXPECT_EQ(field(window, kMessage), stringOf(388));
  for (uint16_t id : {kReplace, kReplaceAll, kSkip, kIgnoreAll, kLearn, kCheck, kLanguage, kSuggestions, kWord})
    EXPECT_NE(TV_GetReqObjAttr(window, id, CTRLATTR_Disabled), 0u) << "control " << id << " at the end";
}

TEST_F(Spelling, ADocumentWithoutTextEndsAtOnce) {
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(field(window, kMessage), stringOf(388));
  EXPECT_FALSE(hidden(window, kMessage));
  EXPECT_NE(TV_GetReqObjAttr(window, kSkip, CTRLATTR_Disabled), 0u);
}

// With the allocator failing at each allocation of a Skip in turn, the
// walk from a table's first cell either stops at the word in its last
// cell or says it failed: running short never reaches the end message
// with a cell unchecked, and a failed walk keeps Skip for another try.
TEST_F(Spelling, AWalkThatRunsShortSaysSoInsteadOfEnding) {
  ASSERT_EQ(run("DrawTable 1 1 4 2 ROWS 2 COLUMNS 2"), 1);
  ASSERT_EQ(run("SetCell VALUE qqa CELLINDEX 0 0"), 1);
  ASSERT_EQ(run("SetCell VALUE good CELLINDEX 0 1"), 1);
  ASSERT_EQ(run("SetCell VALUE qqb CELLINDEX 1 1"), 1);
  VLM_ClearSelection(document);
  const auto start = [&]() -> WindowHandle * {
    close_spellcheck();
    VLM_ClearTextSelection(document);
    WindowHandle *window = openCheck();
    return window && selectedWord() == "qqa" ? window : nullptr;
  };
  WindowHandle *window = start();
  ASSERT_NE(window, nullptr);
  const uint32_t first = OS_TestAllocationCount();
  press(window, kSkip);
  const auto needed = static_cast<int32_t>(OS_TestAllocationCount() - first);
  ASSERT_EQ(selectedWord(), "qqb");
  ASSERT_GT(needed, 0);
  int32_t failures = 0;
  for (int32_t allowed = 0; allowed < needed; ++allowed) {
    SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " of " + std::to_string(needed) + " fails");
    window = start();
    ASSERT_NE(window, nullptr);
    clearError();
    OS_TestFailAllocationsAfter(allowed);
    press(window, kSkip);
    OS_TestFailAllocationsAfter(-1);
    ASSERT_EQ(palette(), window);
    // The end disables the controls even when its message cannot be shown.
    EXPECT_NE(field(window, kMessage), stringOf(388)) << "the end with qqb unchecked";
    EXPECT_EQ(TV_GetReqObjAttr(window, kSkip, CTRLATTR_Disabled), 0u) << "the end with qqb unchecked";
    if (selectedWord() == "qqb") continue;
    ++failures;
    EXPECT_NE(error(), 0u) << "a failure is said";
    // A walk that lost its selection starts again from the first word.
    const std::string again = selectedWord() == "<none>" ? "qqa" : "qqb";
    press(window, kSkip);
    EXPECT_EQ(selectedWord(), again) << "Skip tries again";
  }
  EXPECT_GT(failures, 0) << "some allocation is the walk's own";
}

// The walk starts with the palette's open message, once: a later one (the
// palette shown again) does not start it over; the menu item closes an
// open palette.
TEST_F(Spelling, TheWalkStartsOnceAndTheItemToggles) {
  ASSERT_NE(articleOn(chars("qqa qqb"), {1}), nullptr);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(selectedWord(), "qqa");
  press(window, kSkip);
  EXPECT_EQ(selectedWord(), "qqb");
  WinMsg opened{};
  opened.window = window;
  opened.type = WINMSG_OPEN;
  opened.userdata = TV_GetWindowAttr(window, WINATTR_UserData);
  spellcheck_callback(&opened);
  EXPECT_EQ(selectedWord(), "qqb");
  Rspell_check();
  EXPECT_EQ(talvenor::vlm::spellcheckPalette(), nullptr);
}

// A stop shows the engine's suggestions under an empty row, or a message
// when it has none; a picked row goes into the word field.
TEST_F(Spelling, AStopShowsTheSuggestionsOrAMessage) {
  ASSERT_NE(articleOn(chars("helo qqz"), {1}), nullptr);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(selectedWord(), "helo");
  EXPECT_FALSE(hidden(window, kSuggestions));
  EXPECT_TRUE(hidden(window, kMessage));
  EXPECT_EQ(rows(window, kSuggestions), (std::vector<std::string>{"", "hello"}));
  EXPECT_EQ(static_cast<intptr_t>(TV_GetReqObjAttr(window, kSuggestions, CTRLATTR_Current)), -1);
  TV_SetReqObjAttr(window, kSuggestions, CTRLATTR_Current, intptr_t{1}, TAG_END);
  WinMsg picked{};
  picked.window = window;
  picked.type = WINMSG_CONTROL;
  picked.id = kSuggestions;
  picked.userdata = TV_GetWindowAttr(window, WINATTR_UserData);
  spellcheck_callback(&picked);
  EXPECT_EQ(field(window, kWord), "hello");
  press(window, kSkip);
  EXPECT_EQ(selectedWord(), "qqz");
  EXPECT_TRUE(hidden(window, kSuggestions));
  EXPECT_EQ(field(window, kMessage), stringOf(390));
}

// Replace All and Ignore All act on later occurrences without stopping,
// Learn adds the word to the user dictionary, and closing leaves one undo
// step that takes every replacement back.
TEST_F(Spelling, TheButtonsActAndClosingLeavesOneUndoStep) {
  const TextData original = chars("teh cat teh dog qqx qqx wrld zzk teh");
  Article *a = articleOn(original, {1});
  ASSERT_NE(a, nullptr);
  const uint16_t steps = document->undocount;
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(selectedWord(), "teh");
  setField(window, kWord, "the");
  press(window, kReplaceAll);
  EXPECT_EQ(selectedWord(), "qqx") << "the second teh was replaced without a stop";
  press(window, kIgnoreAll);
  EXPECT_EQ(selectedWord(), "wrld") << "the second qqx was passed";
  press(window, kLearn);
  EXPECT_TRUE(knows("American", "wrld"));
  EXPECT_EQ(selectedWord(), "zzk");
  setField(window, kWord, "dogs");
  press(window, kReplace);
  EXPECT_EQ(field(window, kMessage), stringOf(388)) << "the last teh went without a stop";
  EXPECT_EQ(plain(textOf(a).data(), textOf(a).size()), "the cat the dog qqx qqx wrld dogs the");
  EXPECT_EQ(document->undocount, steps) << "nothing is a step while the palette is open";
  Rspell_check();
  EXPECT_EQ(talvenor::vlm::spellcheckPalette(), nullptr);
  EXPECT_EQ(document->undocount, steps + 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), original);
}

TEST_F(Spelling, ClosingWithoutAReplacementLeavesNoStep) {
  ASSERT_NE(articleOn(chars("qqa qqb"), {1}), nullptr);
  const uint16_t steps = document->undocount;
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  press(window, kSkip);
  talvenor::host::test::RequestClose(
      talvenor::host::ViewWindow(static_cast<talvenor::host::View *>(requesterControl(window, kSkip)->view)));
  RunUntilIdle();
  EXPECT_EQ(talvenor::vlm::spellcheckPalette(), nullptr);
  EXPECT_EQ(document->undocount, steps);
}

// When the selections cannot be recorded at closing, the replacements
// still form a step that undo takes back.
TEST_F(Spelling, AReplacementKeepsItsUndoWhenTheSelectionsCannotBeRecorded) {
  const TextData original = chars("teh cat");
  Article *a = articleOn(original, {1});
  ASSERT_NE(a, nullptr);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  setField(window, kWord, "the");
  press(window, kReplace);
  ASSERT_EQ(plain(textOf(a).data(), textOf(a).size()), "the cat");
  OS_TestFailAllocationsAfter(0);
  close_spellcheck();
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(talvenor::vlm::spellcheckPalette(), nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), original);
}

// A language command inside a paragraph switches the engine for the words
// after it and the pop-up follows; a language picked in the pop-up checks
// the word with its engine.
TEST_F(Spelling, TheLanguageOfTheTextChoosesTheEngine) {
  ASSERT_NE(
      articleOn(chars("colour color ") + command(TEXT_LANGUAGE, 0, chars("British")) + chars("colour color"), {1}),
      nullptr);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(selectedWord(), "colour");
  const int32_t american = requesterRow(window, kLanguage, "American");
  const int32_t british = requesterRow(window, kLanguage, "British");
  ASSERT_GE(american, 0);
  ASSERT_GE(british, 0);
  EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(window, kLanguage, CTRLATTR_Current)), american);
  press(window, kSkip);
  EXPECT_EQ(selectedWord(), "color") << "the British word was known, the American one is the next stop";
  EXPECT_EQ(firstSelection()->start, 31u);
  EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(window, kLanguage, CTRLATTR_Current)), british);
  ASSERT_TRUE(choosePopupItem(window, kLanguage, american));
  EXPECT_EQ(field(window, kMessage), stringOf(386)) << "color is an American word";
  press(window, kSkip);
  EXPECT_EQ(field(window, kMessage), stringOf(388));
}

// Closing the document closes its palette; nothing of it is left.
TEST_F(Spelling, ClosingTheDocumentClosesThePalette) {
  ASSERT_NE(articleOn(chars("teh"), {1}), nullptr);
  WindowHandle *window = openCheck();
  ASSERT_NE(window, nullptr);
  setField(window, kWord, "the");
  press(window, kReplace);
  VLM_DeleteDocument(document);
  document = nullptr;
  EXPECT_EQ(talvenor::vlm::spellcheckPalette(), nullptr);
  RunUntilIdle();
}

// ------------------------------------------------------------ Look Up

class LookUp : public Spelling {
 protected:
  static WindowHandle *openLookUp() {
    Rlookup_spelling();
    RunUntilIdle();
    return talvenor::vlm::lookupPalette();
  }

  fs::path folder() {
    const fs::path made = fs::temp_directory_path() / ("spelling_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(made);
    folders_.push_back(made);
    return made;
  }

  void TearDown() override {
    Spelling::TearDown();
    std::error_code ignored;
    for (const fs::path &made : folders_) fs::remove_all(made, ignored);
  }

 private:
  std::vector<fs::path> folders_;
};

struct FileAnswers {
  std::vector<std::string> paths;
};

talvenor::host::FileDialogAnswer answerFiles(const talvenor::host::FileDialogRequest &, void *data) {
  auto &answers = *static_cast<FileAnswers *>(data);
  if (answers.paths.empty()) return {};
  const std::string path = answers.paths.front();
  answers.paths.erase(answers.paths.begin());
  return {true, {path}};
}

TEST_F(LookUp, AWordIsLookedUpLearntAndForgotten) {
  WindowHandle *window = openLookUp();
  ASSERT_NE(window, nullptr);
  const bool tall = TV_GetReqWinAttr(window, WINATTR_Height) > 139;
  const uint16_t shown = tall ? kTallList : kShortList, other = tall ? kShortList : kTallList;
  setField(window, kWord, "helo");
  press(window, kLookUp);
  EXPECT_EQ(rows(window, shown), std::vector<std::string>{"hello"});
  EXPECT_FALSE(hidden(window, shown));
  EXPECT_TRUE(hidden(window, other));
  EXPECT_TRUE(hidden(window, kMessage));
  setField(window, kWord, "zorblat");
  press(window, kLookUpLearn);
  EXPECT_EQ(field(window, kMessage), stringOf(386));
  EXPECT_FALSE(hidden(window, kMessage));
  EXPECT_TRUE(knows("American", "zorblat"));
  press(window, kForget);
  EXPECT_FALSE(knows("American", "zorblat"));
  EXPECT_EQ(field(window, kMessage), stringOf(390)) << "looked up again: unknown, nothing like it";
  press(window, kForget);
  EXPECT_EQ(field(window, kMessage), stringOf(385)) << "a word not in the user dictionary cannot be forgotten";
}

// The words exported are read back by the import; a word over a name's
// room is not learnt cut.
TEST_F(LookUp, ExportedWordsAreImportedAgain) {
  WindowHandle *window = openLookUp();
  ASSERT_NE(window, nullptr);
  for (const char *word : {"quexil", "brandop"}) {
    setField(window, kWord, word);
    press(window, kLookUpLearn);
  }
  const fs::path exported = folder() / "words.txt";
  FileAnswers answers;
  answers.paths = {exported.string()};
  talvenor::host::test::SetFileDialogAnswerer(answerFiles, &answers);
  ASSERT_TRUE(choosePopupItem(window, kWordLists, 1));
  ASSERT_TRUE(fs::exists(exported));
  for (const char *word : {"quexil", "brandop"}) {
    setField(window, kWord, word);
    press(window, kForget);
    ASSERT_FALSE(knows("American", word));
  }
  { std::ofstream(exported, std::ios::app | std::ios::binary) << std::string(65, 'k') << "\r\n"; }
  answers.paths = {exported.string()};
  ASSERT_TRUE(choosePopupItem(window, kWordLists, 0));
  EXPECT_EQ(field(window, kMessage), stringOf(386));
  EXPECT_TRUE(knows("American", "quexil"));
  EXPECT_TRUE(knows("American", "brandop"));
  EXPECT_TRUE(knows("American", "hello")) << "the main list's words came back too, as they were";
  EXPECT_FALSE(knows("American", std::string(64, 'k')));
}

}  // namespace spelling
