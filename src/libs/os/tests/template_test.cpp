// Matching argument vectors to argument templates.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

constexpr uintptr_t kUntouched = 0xC0FFEE;
constexpr size_t kSlots = 8;  // more than any template here needs: writes past its slots show

// What a slot should hold: a number, a pointer to word `word` of the vector,
// or the caller's preset value.
struct Slot {
  int64_t number = 0;
  int word = -1;
  bool untouched = false;
};
Slot N(int64_t n) { return {n, -1, false}; }
Slot W(int word) { return {0, word, false}; }
const Slot U{0, -1, true};

// A command line split as the command engine splits it, word 0 the command.
class Line {
 public:
  explicit Line(const std::string &arguments) { count_ = OS_CreateArgv(("CMD " + arguments).c_str(), &words_); }
  ~Line() { OS_DestroyArgv(count_, words_); }
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;

  uint16_t count() const { return static_cast<uint16_t>(count_); }
  const char *const *words() const { return words_; }

 private:
  int32_t count_ = 0;
  char **words_ = nullptr;
};

std::array<uintptr_t, kSlots> untouchedSlots() {
  std::array<uintptr_t, kSlots> slots;
  slots.fill(kUntouched);
  return slots;
}

struct Case {
  const char *argtemplate;
  const char *arguments;
  std::vector<Slot> expected;  // slots beyond these must stay untouched
};

void check(const Case &c) {
  Line line(c.arguments);
  auto slots = untouchedSlots();
  EXPECT_EQ(OS_ParseArgv(line.count(), line.words(), slots.data(), c.argtemplate), 1);
  for (size_t i = 0; i < kSlots; ++i) {
    const Slot want = i < c.expected.size() ? c.expected[i] : U;
    const uintptr_t value = want.untouched   ? kUntouched
                            : want.word >= 0 ? reinterpret_cast<uintptr_t>(line.words()[want.word])
                                             : static_cast<uintptr_t>(static_cast<intptr_t>(want.number));
    EXPECT_EQ(slots[i], value) << c.argtemplate << " with " << c.arguments << ": slot " << i;
  }
}

constexpr const char *kReport = "NAME/S,SIZE/9,BOLD/B,QUIET,FORMAT+S,?";

TEST(ArgTemplate, FillsSlotsByKeywordThenPosition) {
  const Case cases[] = {
      {kReport, "Report SIZE 12 bold yes", {W(1), N(12), N(1), U, U, U}},
      {kReport, "FORMAT pdf Report 10 on", {W(3), N(10), N(1), U, W(2), U}},
      {kReport, "?", {U, U, U, U, U, W(1)}},
      {kReport, "Report QUIET SIZE", {W(1), U, U, W(2), U, U}},
      // b and c convert to 0; d and e are used up by QUIET and ?; f is left over.
      {kReport, "a b c d e f", {W(1), N(0), N(0), U, U, U}},
      {kReport, "SIZE -7x NAME \"x y\"", {W(4), N(-7), U, U, U, U}},
      {"POS/99,NAME/S", "NAME x POS 3", {N(3), U, W(2)}},
      {"POS/99,NAME/S", "1 2 NAME z", {N(1), N(2), W(4)}},
  };
  for (const Case &c : cases) check(c);
}

TEST(ArgTemplate, EdgesOfMatching) {
  const Case cases[] = {
      // keywords match whatever their case
      {kReport, "size 12", {U, N(12), U, U, U, U}},
      {kReport, "Report quiet", {W(1), U, U, W(2), U, U}},
      // the first of two equal keywords is used; the second is left for position
      {"NAME/S,SIZE/9", "SIZE 1 SIZE 2", {W(3), N(1)}},
      // a value may look like a keyword
      {"A/S,B/S", "A B x", {W(2), W(3)}},
      // lower-case letters
      {"TYPE/s,COUNT/9,ON/b", "count 4 on TRUE pdf", {W(5), N(4), N(1)}},
      // a switch given by position uses up its word and stores nothing
      {"QUIET,NAME/S", "a b", {U, W(2)}},
      // a keyword-only item is never filled by position
      {"NAME/S,FORMAT+S", "x y z", {W(1), U}},
      {"NAME/S,FORMAT+S", "x FORMAT z", {W(1), W(3)}},
      // an item without letters takes a word but no slot
      {"SKIP/,NEXT/S", "a b", {W(2)}},
      {"SKIP+,NEXT/S", "a SKIP", {W(1)}},
      // an unknown letter uses its word and leaves its slot alone
      {"NAME/SX9,NEXT/S", "a b 7 c", {W(1), U, N(7), W(4)}},
      {"NAME/SX9,NEXT/S", "NAME a b 7 c", {W(2), U, N(7), W(5)}},
      // an item whose keyword is the last word keeps its slots and is not filled again
      {"POS/99,NAME/S", "a POS", {U, U, W(1)}},
      // letters beyond the last word leave their slots unchanged
      {"POS/999", "1 2", {N(1), N(2), U}},
      // positional values run on over words used as keywords
      {"POS/99,NAME/S", "1 NAME z", {N(1), N(0), W(3)}},
      // an empty item name matches an empty word only
      {"A/S,,B/S", "\"\" x", {W(2), W(1), U}},
      {"", "x", {U}},
  };
  for (const Case &c : cases) check(c);
}

TEST(ArgTemplate, ConvertsValuesByLetter) {
  const struct {
    const char *word;
    uintptr_t yes;
    int32_t number;
  } cases[] = {
      {"TRUE", 1, 0},  {"yes", 1, 0},    {"On", 1, 0}, {"1", 0, 1},  {"off", 0, 0},        {"onward", 0, 0},
      {"-42", 0, -42}, {"12abc", 0, 12}, {"-", 0, 0},  {"+5", 0, 0}, {"4294967297", 0, 1},  // wraps like the stored
                                                                                            // numbers it reads
  };
  for (const auto &c : cases) {
    const char *words[] = {"CMD", c.word, c.word};
    std::array<uintptr_t, 2> slots{kUntouched, kUntouched};
    ASSERT_EQ(OS_ParseArgv(3, words, slots.data(), "FLAG/B,N/9"), 1);
    EXPECT_EQ(slots[0], c.yes) << c.word;
    EXPECT_EQ(static_cast<int32_t>(slots[1]), c.number) << c.word;
    EXPECT_EQ(static_cast<intptr_t>(slots[1]), c.number) << c.word << ": sign-extended to the full word";
  }
}

TEST(ArgTemplate, NullWordsInTheVector) {
  // Vectors of preference items may hold NULL entries.
  const char *words[] = {"CMD", nullptr, "SIZE", nullptr, "x"};
  auto slots = untouchedSlots();
  EXPECT_EQ(OS_ParseArgv(5, words, slots.data(), "NAME/S,SIZE/9B,FLAG/B"), 1);
  EXPECT_EQ(slots[0], 0u) << "a NULL word is no text";
  EXPECT_EQ(slots[1], 0u);
  EXPECT_EQ(slots[2], 0u);
  EXPECT_EQ(slots[3], kUntouched) << "a NULL word is never a keyword";
}

TEST(ArgTemplate, NothingToDoLeavesSlotsAlone) {
  const char *words[] = {"CMD", "x"};
  auto slots = untouchedSlots();
  EXPECT_EQ(OS_ParseArgv(1, words, slots.data(), "NAME/S"), 1);
  EXPECT_EQ(OS_ParseArgv(0, words, slots.data(), "NAME/S"), 1);
  EXPECT_EQ(OS_ParseArgv(2, nullptr, slots.data(), "NAME/S"), 1);
  EXPECT_EQ(OS_ParseArgv(2, words, slots.data(), nullptr), 1);
  EXPECT_EQ(OS_ParseArgv(2, words, nullptr, "NAME/S"), 1);
  EXPECT_EQ(slots, untouchedSlots());
}

TEST(ArgTemplate, RunningOutOfMemoryFillsNothing) {
  Line line("Report SIZE 12");
  for (int32_t allowed = 0; allowed < 2; ++allowed) {
    auto slots = untouchedSlots();
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(OS_ParseArgv(line.count(), line.words(), slots.data(), kReport), 0) << allowed;
    OS_TestFailAllocationsAfter(-1);
    EXPECT_EQ(slots, untouchedSlots()) << allowed;
  }
}

TEST(ArgTemplate, LongTemplatesAndLines) {
  std::string argtemplate, arguments;
  for (int i = 0; i < 2000; ++i) {
    argtemplate += "K" + std::to_string(i) + "/9,";
    arguments += "K" + std::to_string(i) + " " + std::to_string(i) + " ";
  }
  argtemplate += "LAST/S";
  Line line(arguments + "tail");
  std::vector<uintptr_t> slots(2001, kUntouched);
  ASSERT_EQ(OS_ParseArgv(line.count(), line.words(), slots.data(), argtemplate.c_str()), 1);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(slots[i], static_cast<uintptr_t>(i)) << i;
  EXPECT_STREQ(reinterpret_cast<const char *>(slots[2000]), "tail");
}

}  // namespace
