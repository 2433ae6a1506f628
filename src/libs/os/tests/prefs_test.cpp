// Preference lists and preference files.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"
#include "temp_folder.h"

namespace {

using Words = std::vector<std::string>;
using Items = std::vector<Words>;

// Gives each test a temporary folder and an empty list, reached through set, items and load.
// TearDown undoes SetUp in reverse, emptying the list before it destroys it.
class Prefs : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    list_ = OS_CreateListA(nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    OS_ClearPreferenceList(list_);
    OS_DestroyList(list_);
    TempFolder::TearDown();
  }

  // A null pointer counts as a word, so {"Zoom", "150", nullptr} is passed with a count of 3.
  // Returns 1 when the item is stored and 0 when it is refused.
  int32_t set(const std::vector<const char *> &words) {
    return OS_SetPreferenceItem(list_, static_cast<int32_t>(words.size()), words.data());
  }

  // Every item of the list in order; a NULL word reads as "(null)".
  Items items() const {
    Items result;
    for (void *node = OS_FirstNode(list_); node; node = OS_NextNode(node)) {
      const auto *item = static_cast<PreferenceItem *>(node);
      Words words;
      for (uint16_t i = 0; i < item->count; ++i) words.push_back(item->words[i] ? item->words[i] : "(null)");
      result.push_back(words);
    }
    return result;
  }

  // Loading replaces what the list held, unlike OS_AppendPreferenceFile, which adds to it, so
  // earlier items do not show in the result.
  int32_t load(const std::string &content) {
    writeFile(path("prefs"), content);
    return OS_LoadPreferenceFile(list_, path("prefs").c_str());
  }

  List *list_ = nullptr;
};

// ------------------------------------------------------ the list itself

TEST_F(Prefs, ItemsAreFoundWhateverTheCase) {
  ASSERT_EQ(set({"Zoom", "150", nullptr}), 1);
  int32_t count = 0;
  char **words = nullptr;
  for (const char *key : {"ZOOM", "zoom", "Zoom"}) {
    ASSERT_EQ(OS_GetPreferenceItem(list_, key, &count, &words), 1) << key;
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(words[0], "Zoom") << "the key keeps the case it was given";
    EXPECT_STREQ(words[1], "150");
    EXPECT_EQ(words[2], nullptr) << "a NULL word stays NULL";
  }
  EXPECT_EQ(words[0], reinterpret_cast<char *>(OS_GetNodeAttr(OS_FirstNode(list_), NODEATTR_Name)))
      << "word 0 is the node's name itself";
  // A marker: a miss must leave the caller's count alone. ZOO is the start of a stored key, so the
  // whole key has to match.
  count = 42;
  EXPECT_EQ(OS_GetPreferenceItem(list_, "ZOO", &count, &words), 0);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(OS_GetPreferenceItem(list_, "zoom", nullptr, nullptr), 1);
}

TEST_F(Prefs, ReplacingMovesTheItemToTheEnd) {
  set({"A", "1"});
  set({"B", "2"});
  set({"a", "3", "4"});
  // The key a matches A without regard to case, so the old item goes and the new one joins after B
  // with its own spelling.
  EXPECT_EQ(items(), (Items{{"B", "2"}, {"a", "3", "4"}}));
  OS_DeletePreferenceItem(list_, "b");
  OS_DeletePreferenceItem(list_, "missing");
  EXPECT_EQ(items(), (Items{{"a", "3", "4"}}));
  OS_ClearPreferenceList(list_);
  EXPECT_TRUE(OS_IsListEmpty(list_));
}

TEST_F(Prefs, BadItemsAreRefused) {
  const char *const words[] = {"KEY", "x"};
  EXPECT_EQ(OS_SetPreferenceItem(list_, 0, words), 0);
  EXPECT_EQ(OS_SetPreferenceItem(nullptr, 2, words), 0);
  EXPECT_EQ(OS_SetPreferenceItem(list_, 2, nullptr), 0);
  EXPECT_EQ(set({nullptr, "x"}), 0);
  EXPECT_TRUE(OS_IsListEmpty(list_));
}

TEST_F(Prefs, AllocationFailureLeavesTheListAsItWas) {
  set({"KEY", "old"});
  // The word array, the copy of the word, the node, its record and its name
  // in turn; a word that cannot be copied alone would just become NULL.
  for (int32_t allowed = 0; allowed < 5; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(set({"key", "new"}), 0) << allowed;
    OS_TestFailAllocationsAfter(-1);
    // Refusing any of the five requests has to leave the old item in place, so it may go only once
    // nothing can fail any more.
    EXPECT_EQ(items(), (Items{{"KEY", "old"}})) << allowed;
  }
}

// ------------------------------------------------------------ the files

TEST_F(Prefs, WordsOfEveryKindSurviveARoundTrip) {
  set({"SETTINGSPATH", "/Users/me/My Files", "12"});
  set({"ODD", "", "tab\there", "back\\slash", "end\\", "a \"quoted\" word", "it's here", "\"lead", "'lead",
       "both \" and '", "", "last"});
  set({"LINES", "one\ntwo", "three\rfour"});
  set({"EMPTYONLY", ""});
  ASSERT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 1);
  // The old list is set aside so that only the file can supply the items. It has to be destroyed
  // here, because TearDown sees just the new one.
  List *saved = list_;
  list_ = OS_CreateListA(nullptr);
  ASSERT_EQ(OS_LoadPreferenceFile(list_, path("prefs").c_str()), 1);
  EXPECT_EQ(items(), (Items{{"SETTINGSPATH", "/Users/me/My Files", "12"},
                            {"ODD", "", "tab\there", "back\\slash", "end\\", "a \"quoted\" word", "it's here", "\"lead",
                             "'lead", "both ' and '", "", "last"},
                            {"LINES", "one\rtwo", "three\rfour"},
                            {"EMPTYONLY", ""}}))
      << "line ends come back as CR; a word with a blank and both quotes keeps its place, its double quotes "
         "turned into single ones";
  OS_ClearPreferenceList(saved);
  OS_DestroyList(saved);
}

TEST_F(Prefs, TheWrittenForm) {
  set({"SETTINGSPATH", "/Users/me/My Files", "12"});
  set({"Q", "a \"b\"", "", "x\ty"});
  set({"KEYONLY"});
  ASSERT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 1);
  // A word is quoted only when it must be: a blank calls for double quotes, double quotes next to
  // a blank call for single ones with the inner ones escaped, and an empty word is written as a
  // pair of quotes to keep its place. A tab alone needs just its escape, without quotes.
  EXPECT_EQ(readFile(path("prefs")),
            "PREFERENCE FILE\n"
            "SETTINGSPATH \"/Users/me/My Files\" 12\n"
            "Q 'a \\\"b\\\"' \"\" x\\ty\n"
            "KEYONLY\n");
}

TEST_F(Prefs, KeysCannotBreakTheirLine) {
  set({"A\nB C", "x"});
  set({"", "y"});
  ASSERT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 1);
  ASSERT_EQ(OS_LoadPreferenceFile(list_, path("prefs").c_str()), 1);
  // Written raw, the line feed would split the key into two lines. It comes back as CR within one
  // key, and the empty key keeps its item too.
  EXPECT_EQ(items(), (Items{{"A\rB C", "x"}, {"", "y"}}));
}

TEST_F(Prefs, LineEndsOfEveryKind) {
  const Items expected{{"ONE", "1"}, {"TWO", "2", "two"}, {"THREE"}};
  // The last text mixes all three kinds: the line feed and the CR after the first item's CRLF are
  // empty lines and give no items. The third and fourth texts stop without a line end, and THREE
  // still counts.
  for (const char *content :
       {"PREFERENCE FILE\nONE 1\nTWO 2 two\nTHREE\n", "PREFERENCE FILE\r\nONE 1\r\nTWO 2 two\r\nTHREE\r\n",
        "PREFERENCE FILE\rONE 1\rTWO 2 two\rTHREE", "PREFERENCE FILE\nONE 1\r\n\n\rTWO 2 two\rTHREE"}) {
    EXPECT_EQ(load(content), 1) << content;
    EXPECT_EQ(items(), expected) << content;
  }
}

TEST_F(Prefs, ALaterLineReplacesAnEarlierOne) {
  set({"ZOOM", "from the list"});
  set({"OTHER", "kept"});
  writeFile(path("prefs"), "PREFERENCE FILE\nZoom 100\nfit page\nZOOM 200\n");
  ASSERT_EQ(OS_AppendPreferenceFile(list_, path("prefs").c_str()), 1);
  // Zoom 100 drops the list's ZOOM, then ZOOM 200 drops Zoom 100 and goes after the fit line.
  // OTHER is untouched, and fit comes back as FIT because the key is put in capitals on reading.
  EXPECT_EQ(items(), (Items{{"OTHER", "kept"}, {"FIT", "page"}, {"ZOOM", "200"}}));
}

TEST_F(Prefs, LinesWithoutAKeyOrWithOddQuotes) {
  // The indented x is read as X and replaces the first line's item, the line with just a tab gives
  // none, and both # keys stay as written. An open quote runs to the end of its line, or of the
  // file in the last line.
  ASSERT_EQ(load("PREFERENCE FILE\n"
                 "X 1\n"
                 " x 2\n"
                 "\t\n"
                 "#note 3\n"
                 "#NOTE 4\n"
                 "K \"unclosed rest\n"
                 "\"\" empty key\n"
                 "T \"trunc"),
            1);
  EXPECT_EQ(
      items(),
      (Items{{"X", "2"}, {"#note", "3"}, {"#NOTE", "4"}, {"K", "unclosed rest"}, {"", "empty", "key"}, {"T", "trunc"}}))
      << "a key that begins with neither letter nor digit replaces nothing; an indented one does";
}

// Keys are compared as read, escapes resolved: the keys K\ and K\\ (written
// K\\ and K\\\\) are two, and a file the program wrote reads back whole.
TEST_F(Prefs, KeysAreComparedAsRead) {
  ASSERT_EQ(load("PREFERENCE FILE\nK\\\\ two\nK\\ one\n"), 1);
  EXPECT_EQ(items(), (Items{{"K\\", "two"}, {"K", "one"}})) << "a backslash that ends a word is dropped";
  OS_ClearPreferenceList(list_);
  set({"K\\\\", "two backslashes"});
  set({"K\\", "one backslash"});
  ASSERT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 1);
  ASSERT_EQ(OS_LoadPreferenceFile(list_, path("prefs").c_str()), 1);
  EXPECT_EQ(items(), (Items{{"K\\\\", "two backslashes"}, {"K\\", "one backslash"}}));
}

// Indented lines of one key answer the same before a save and after it: the
// last one, as for any key.
TEST_F(Prefs, IndentedLinesOfOneKeyAnswerAlikeBeforeAndAfterASave) {
  ASSERT_EQ(load("PREFERENCE FILE\n  ZOOM 100\n\tZOOM 200\n"), 1);
  const Items before = items();
  EXPECT_EQ(before, (Items{{"ZOOM", "200"}}));
  ASSERT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 1);
  ASSERT_EQ(OS_LoadPreferenceFile(list_, path("prefs").c_str()), 1);
  EXPECT_EQ(items(), before);
}

TEST_F(Prefs, FilesThatAreNotPreferenceFiles) {
  set({"KEEP", "me"});
  // The first line must match whole and with its case: one more letter, small letters or a byte
  // order mark in front make the file no preference file.
  writeFile(path("wrong"), "PREFERENCE FILES\nA 1\n");
  writeFile(path("lower"), "preference file\nA 1\n");
  writeFile(path("empty"), "");
  writeFile(path("bom"), "\xEF\xBB\xBFPREFERENCE FILE\nA 1\n");
  for (const char *name : {"wrong", "lower", "empty", "bom", "missing"}) {
    EXPECT_EQ(OS_AppendPreferenceFile(list_, path(name).c_str()), 0) << name;
    EXPECT_EQ(items(), (Items{{"KEEP", "me"}})) << name;
  }
  EXPECT_EQ(OS_AppendPreferenceFile(list_, root().c_str()), 0) << "a folder";
  EXPECT_EQ(OS_AppendPreferenceFile(list_, nullptr), 0);
  EXPECT_EQ(OS_AppendPreferenceFile(nullptr, path("wrong").c_str()), 0);
  // Load empties the list, so KEEP is gone although the file brings nothing in its place.
  EXPECT_EQ(load("PREFERENCE FILE"), 1) << "the first line alone is a file without items";
  EXPECT_TRUE(OS_IsListEmpty(list_));
}

TEST_F(Prefs, ReadingWithLittleMemoryNeverCrashes) {
  writeFile(path("prefs"), "PREFERENCE FILE\nA 1 2\nB 3\nC \"4 5\"\n");
  for (int32_t allowed = 0; allowed < 40; ++allowed) {
    OS_ClearPreferenceList(list_);
    OS_TestFailAllocationsAfter(allowed);
    const int32_t result = OS_AppendPreferenceFile(list_, path("prefs").c_str());
    OS_TestFailAllocationsAfter(-1);
    const Items read = items();
    const Items all{{"A", "1", "2"}, {"B", "3"}, {"C", "4 5"}};
    // Whatever was read is a run of whole items in file order.
    for (const Words &item : read) EXPECT_NE(std::find(all.begin(), all.end(), item), all.end()) << allowed;
    // A result of 0 must come with an empty list. With another result a shorter list is accepted,
    // as long as its items are whole.
    if (result == 0) {
      EXPECT_TRUE(read.empty()) << allowed;
    }
    if (allowed == 39) {
      EXPECT_EQ(read, all) << "enough memory reads everything";
    }
  }
}

TEST_F(Prefs, AFailedSaveKeepsTheSavedSettings) {
  const std::string before = "PREFERENCE FILE\nOLD settings\n";
  writeFile(path("prefs"), before);
  set({"BIG", std::string(10000, 'b').c_str()});
  {
    // The 10000 byte word cannot fit into 1000 bytes, so the write fails. The inner scope ends the
    // limit before the next saves, which then fail for want of memory alone.
    FileSizeLimit limit(1000);
    EXPECT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 0) << "a full disk is a failure";
  }
  for (int32_t allowed = 0; allowed < 3; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(OS_SavePreferenceFile(list_, path("prefs").c_str()), 0) << allowed;
    OS_TestFailAllocationsAfter(-1);
  }
  EXPECT_EQ(OS_SavePreferenceFile(list_, path("nowhere/prefs").c_str()), 0);
  // One save over the size limit, three without memory and one into a folder that does not exist:
  // after all five the old file must be whole.
  EXPECT_EQ(readFile(path("prefs")), before);
  EXPECT_EQ(names(root()), Words{"prefs"}) << "no temporary file is left";
}

}  // namespace
