// Splitting lines into argument vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

// Copies the words into strings before OS_DestroyArgv gets the vector back, so the result stays
// valid afterwards. Each text is also counted with a NULL output, which has to give the same
// number.
std::vector<std::string> split(const char *text) {
  char **words = nullptr;
  int32_t count = OS_CreateArgv(text, &words);
  std::vector<std::string> result(words, words + count);
  EXPECT_EQ(count, OS_CreateArgv(text, nullptr)) << "counting agrees with splitting";
  OS_DestroyArgv(count, words);
  return result;
}

TEST(Argv, SplitsByTheLineRules) {
  using W = std::vector<std::string>;
  struct Case {
    const char *text;
    W words;
  } cases[] = {
      {"MOVE  \"a b\" c\\\"d", {"MOVE", "a b", "c\"d"}},
      {"\"ab\"cd ef", {"ab", "ef"}},
      {"'it\"s'", {"it\"s"}},
      {"\t lead and trail \t", {"lead", "and", "trail"}},
      {"a \"unclosed rest", {"a", "unclosed rest"}},
      {"x\\ty\\nz\\r \\q end\\", {"x\ty\rz\r", "q", "end"}},
      {"line\nend", {"line\nend"}},
      {"\"\" b", {"", "b"}},
      {"\"x\\ty\" z", {"x\ty", "z"}},     // escapes are resolved inside quotes too
      {"\"ab\\\"cd\" ef", {"ab", "ef"}},  // but a backslash does not protect the quote
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.text), c.words) << c.text;
}

TEST(Argv, NoWordsAndBadInput) {
  char **words = reinterpret_cast<char **>(1);
  EXPECT_EQ(OS_CreateArgv(nullptr, &words), 0);
  EXPECT_EQ(OS_CreateArgv("  \t ", nullptr), 0);
  // Reset first, so that the value 1 from above cannot reach OS_DestroyArgv if an empty text
  // stores nothing.
  words = nullptr;
  EXPECT_EQ(OS_CreateArgv("", &words), 0);
  OS_DestroyArgv(0, words);
  OS_DestroyArgv(3, nullptr);
}

// The largest count is 65535. The loop makes 65536 words of two bytes each, which answers 0 rather
// than a shortened count; cutting the last two bytes leaves 65535 words, which pass.
TEST(Argv, RefusesMoreWordsThanTheCountHolds) {
  std::string text;
  for (int i = 0; i < 65536; ++i) text += "w ";
  EXPECT_EQ(OS_CreateArgv(text.c_str(), nullptr), 0);
  text.resize(text.size() - 2);
  EXPECT_EQ(OS_CreateArgv(text.c_str(), nullptr), 65535);
}

TEST(Argv, AllocationFailureFreesWhatWasMade) {
  // The rounds let 0, 1 and 2 allocations succeed before one fails, so the call breaks off at
  // different stages. The -1 lifts the limit again before the next round.
  for (int32_t allowed = 0; allowed < 3; ++allowed) {
    char **words = nullptr;
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(OS_CreateArgv("one two three", &words), 0) << allowed;
    OS_TestFailAllocationsAfter(-1);
  }
}

}  // namespace
