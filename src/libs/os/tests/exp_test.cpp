// The expression evaluator behind typed numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TalvenorOS.h"

namespace {

TEST(Expression, ComputesTheDocumentedResults) {
  const struct {
    const char *text;
    double value;
  } cases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-2-3", 5},
      {"8/2/2", 2},
      {"(2+3)-1", 4},
      {"2*(3+4)-5", 9},
      {"3-(2)", 1},
      {"-(3)", -3},
      {"((2^3))", 8},
      {"(1)+(2)+2*((3+4))", 17},
      {"((1+2)*(3+4))-((5))", 16},
      {"2*-3", -6},
      {"2--3", 5},
      {"--3", 3},
      {"-(2+3)*2", -10},
      {"3 - -2", 5},
      // powers combine left to right, and a sign binds tighter than a power
      {"2^3^2", 64},
      {"-2^2", 4},
      {"-(2)^2", 4},
      {"2^-1", 0.5},
      {"--2^2", -4},
      {"2+3*4^2", 50},
      // a division by zero keeps the dividend
      {"5/0", 5},
      {"0/0", 0},
      {"5/-0", 5},
      {"5/(1-1)*2", 10},
      // there is no exponent: 1e is a word, then a minus and 3
      {"1e-3", -2},
      // the expression ends at a tab or a line end; blanks are skipped
      {"1+2\t+3", 3},
      {"1+2\n)", 3},
      {"1+2\r*", 3},
      {"  1 +  2 ", 3},
      // words read as numbers, whatever follows the digits
      {"2in", 2},
      {"abc", 0},
      {"1,5*2", 3},
      {"0.25*4", 1},
      {"10/4", 2.5},
      {"1-2*3", -5},
      {"(((7)))", 7},
      {"(2)*(3)+(4)", 10},
      {"2*3+4*5", 26},
  };
  for (const auto &c : cases) {
    double result = -99;
    EXPECT_EQ(OS_EvaluateExpression(&result, c.text, nullptr, nullptr), 1) << c.text;
    EXPECT_DOUBLE_EQ(result, c.value) << c.text;
  }
}

TEST(Expression, SignsAndNotANumber) {
  double result = 0;
  ASSERT_EQ(OS_EvaluateExpression(&result, "-0", nullptr, nullptr), 1);
  EXPECT_TRUE(result == 0 && std::signbit(result)) << "a negated zero stays negative";
  ASSERT_EQ(OS_EvaluateExpression(&result, "-8^0.5", nullptr, nullptr), 1);
  EXPECT_TRUE(std::isnan(result)) << "a negative base with a fractional exponent";
  ASSERT_EQ(OS_EvaluateExpression(&result, "5/(-8^0.5)", nullptr, nullptr), 1);
  EXPECT_TRUE(std::isnan(result)) << "a divisor that is not a number still divides";
}

TEST(Expression, RefusesWhatIsNotAnExpression) {
  const char *cases[] = {
      "",   "   ", "\t1+2", "()",   "(1+2", "1+2)", ")1(", "2 3", "2(3)", "(3)2",
      "2+", "*3",  "+3",    "1+()", "1+*2", "2^",   "(",   ")",   "-",    "(1+2))",
  };
  for (const char *text : cases) {
    double result = 42;
    EXPECT_EQ(OS_EvaluateExpression(&result, text, nullptr, nullptr), 0) << '"' << text << '"';
    EXPECT_EQ(result, 0.0) << '"' << text << '"';
  }
  double result = 42;
  EXPECT_EQ(OS_EvaluateExpression(&result, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(result, 0.0);
  EXPECT_EQ(OS_EvaluateExpression(nullptr, "1+2", nullptr, nullptr), 1);
  EXPECT_EQ(OS_EvaluateExpression(nullptr, "1+", nullptr, nullptr), 0);
}

// Reads "<n>in" as n and "x" as 4; leaves every other word to the evaluator.
struct Units {
  std::vector<std::string> offered;

  static int32_t read(const char *word, void *userdata, double *value) {
    auto *self = static_cast<Units *>(userdata);
    self->offered.emplace_back(word);
    const std::string text(word);
    if (text == "x") {
      *value = 4;
      return 1;
    }
    if (text.size() > 2 && text.ends_with("in")) {
      *value = OS_atof(word);
      return 1;
    }
    return 0;
  }
};

TEST(Expression, OffersEveryWordToTheCallerInTextOrder) {
  const struct {
    const char *text;
    double value;
    std::vector<std::string> offered;
  } cases[] = {
      {"2in*3", 6, {"2in", "3"}},
      {"2in*(3 + x)", 14, {"2in", "3", "x"}},
      {"y+1", 1, {"y", "1"}},  // a word the caller refuses reads as what it holds
  };
  for (const auto &c : cases) {
    Units units;
    double result = 0;
    EXPECT_EQ(OS_EvaluateExpression(&result, c.text, Units::read, &units), 1) << c.text;
    EXPECT_DOUBLE_EQ(result, c.value) << c.text;
    EXPECT_EQ(units.offered, c.offered) << c.text;
  }
}

TEST(Expression, RefusesWhatExceedsItsLimits) {
  const std::string blanks(OS_EXPRESSION_MAXTEXT, ' ');
  const std::string word(OS_EXPRESSION_MAXWORD - 1, '0');
  std::string ones;
  for (int i = 0; i < 24; ++i) ones += "+1";
  const struct {
    std::string text;
    int32_t complete;
    double value;
  } cases[] = {
      // the longest expression, and one byte more, which a shortened copy would read as 3
      {"1" + blanks.substr(3) + "+2", 1, 3},
      {"1" + blanks.substr(3) + "+20", 0, 0},
      // only the expression counts: the rest of the line may be long
      {"1+2\t" + blanks + blanks, 1, 3},
      // the longest word, and one byte more
      {word + "1", 1, 1},
      {word + "01", 0, 0},
      // 50 tokens, and 51
      {"-1" + ones, 1, 23},
      {"--1" + ones, 0, 0},
      // far beyond every limit
      {std::string(100000, '9'), 0, 0},
      {std::string(100000, '('), 0, 0},
  };
  for (const auto &c : cases) {
    double result = 42;
    EXPECT_EQ(OS_EvaluateExpression(&result, c.text.c_str(), nullptr, nullptr), c.complete) << c.text.size();
    EXPECT_DOUBLE_EQ(result, c.value) << c.text.size();
  }
}

TEST(Expression, TheCallerSeesTheWholeLongestWord) {
  const std::string word = std::string(OS_EXPRESSION_MAXWORD - 2, '7') + "in";
  Units units;
  double result = 0;
  ASSERT_EQ(OS_EvaluateExpression(&result, word.c_str(), Units::read, &units), 1);
  EXPECT_EQ(units.offered, std::vector<std::string>{word});
}

}  // namespace
