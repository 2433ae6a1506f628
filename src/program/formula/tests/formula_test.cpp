// Cell formulas: tokens, the order of the operators, calls of the function
// table, cell references through the table's walker, and every error.
#include "formula/formula.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/global.h"
#include "tests/program_fixture.h"

namespace {

// A column A of cells; a range walks its rows in order, and what the walker
// was asked is kept.
struct Sheet {
  std::map<int, double> column;
  std::vector<std::string> asked;

  // Drops whatever stands before the first digit, so "A12" gives 12. A word without digits, such
  // as "$B", gives -1, a row the tests leave empty.
  static int row(const char *reference) {
    const std::string text(reference);
    const size_t digits = text.find_first_of("0123456789");
    return digits == std::string::npos ? -1 : std::atoi(text.c_str() + digits);
  }

  static int16_t walk(FormulaValueFunc callback, void *context, const char *first, const char *second, void *data) {
    auto &sheet = *static_cast<Sheet *>(data);
    sheet.asked.push_back(std::string(first) + (second ? std::string(":") + second : ""));
    const int from = row(first), to = second ? row(second) : from;
    for (int r = from; r <= to; ++r) {
      const auto cell = sheet.column.find(r);
      // An empty cell makes no callback, so it adds no number to the formula, not even a 0.
      if (cell == sheet.column.end()) continue;
      // A nonzero status means the evaluator could not store the value, and it ends the walk at
      // once, as FormulaWalker asks.
      if (int16_t status = callback(cell->second, context)) return status;
    }
    return 0;
  }
};

class Formula : public ProgramTest {
 protected:
  Sheet sheet;
  double value = -12345;

  int16_t evaluate(const char *text) {
    // Reset before each run, because the evaluator writes the result only when one number is left.
    // Otherwise a case without a value would show the number of the case before it.
    value = -12345;
    return x_EvaluateCell(&value, text, Sheet::walk, gd->functiontable, gd->functioncount, &sheet);
  }
};

// Must equal the number evaluate() stores beforehand, and no case may have it as its true result.
constexpr double kNoValue = -12345;

struct Case {
  const char *formula;
  int16_t error;
  double value;  // kNoValue: the result is left as it was
};

TEST_F(Formula, ReducesByTheOrderOfItsOperators) {
  // Equal operators go from left to right: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 512. In (2)*3+1 the 3 has
  // to wait for the "*" on its left until the brackets are gone, or the sum 3+1 would come first
  // and give 8. A word may have 33 characters; the one with 34 is refused.
  const Case cases[] = {
      {"2+3*4", 0, 14},
      {"(1+2)*3", 0, 9},
      {"2 ^ 3 ^ 2", 0, 64},
      {"2^3", 0, 8},
      {"10-4-3", 0, 3},
      {"10/0", 0, 10},
      {"2*-3", 0, -6},
      {"2--3", 0, 5},
      {"-5", 0, -5},
      {"1+2*(3)", 0, 7},
      {"(2)*3+1", 0, 7},
      {"(2)-3+1", 0, 0},
      {"(1+2)-3", 0, 0},
      {"(2)^3*2", 0, 16},
      {"3*2^(2)", 0, 12},
      {"-(2)*3", 0, -6},
      {"1.5e2 + .5", 0, 150.5},
      {"\t1 +\n2", 0, 3},
      {"1,2", 0, kNoValue},
      {"2 3", 0, kNoValue},
      {"+", 0, kNoValue},
      {"", 0, kNoValue},
      {"#", 4, kNoValue},
      {"1 + a#", 4, kNoValue},
      {"1 + 2#", 4, kNoValue},
      {"1 + 123456789012345678901234567890123", 0, 1.23456789012345678901234567890123e32},
      {"1 + 1234567890123456789012345678901234", 4, kNoValue},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(evaluate(c.formula), c.error) << c.formula;
    EXPECT_DOUBLE_EQ(value, c.value) << c.formula;
  }
}

TEST_F(Formula, CallsTheFunctionTableWithoutCaseOfNames) {
  ASSERT_EQ(gd->functioncount, 16);
  // SUM() is no error: a call without numbers is never reduced, so its tokens remain and no value
  // is written. FOO(1) does fail, once its name isn't found in the table.
  const Case cases[] = {
      {"SUM(1,2,3)", 0, 6},      {"sum(1, 2, 3)", 0, 6},    {"AVG(2,4)", 0, 3},
      {"AVERAGE(2,4)", 0, 3},    {"Max(3, 9, -1)", 0, 9},   {"min(3, 9, -1)", 0, -1},
      {"INT(-1.5)", 0, -2},      {"ABS(-2)", 0, 2},         {"LOG(100)", 0, 2},
      {"LN(1)", 0, 0},           {"EXP(0)", 0, 1},          {"ARCSIN(1)", 0, M_PI / 2},
      {"ARCCOS(1)", 0, 0},       {"2*SUM(1,2+(3))", 0, 12}, {"SUM(SUM(1,2),MAX(3,4))", 0, 7},
      {"COS(1,2)", 1, kNoValue}, {"FOO(1)", 1, kNoValue},   {"SUM()", 0, kNoValue},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(evaluate(c.formula), c.error) << c.formula;
    EXPECT_DOUBLE_EQ(value, c.value) << c.formula;
  }
  // Strictly ascending also rules out two names that differ only in case.
  for (uint16_t i = 1; i < gd->functioncount; ++i)
    EXPECT_LT(TV_stricmp(gd->functiontable[i - 1].name, gd->functiontable[i].name), 0) << "sorted for the search";
}

TEST_F(Formula, ReferencesBringTheirCellsValuesInTheWalkersOrder) {
  // Row 3 is missing, so A1:A4 brings 10, 20 and 40, and the first formula is 70 / 2 = 35.
  sheet.column = {{1, 10}, {2, 20}, {4, 40}};
  EXPECT_EQ(evaluate("SUM(A1:A4) / 2"), 0);
  EXPECT_DOUBLE_EQ(value, 35);
  EXPECT_EQ(sheet.asked, std::vector<std::string>({"A1:A4"}));

  sheet.asked.clear();
  // Leaves 10 + + 40 once the product is done. Only "-" can be a sign, so the second plus stays
  // and nothing reduces further.
  EXPECT_EQ(evaluate("A1 + $B + A2 * 2"), 0) << "a $ word is a reference, and the empty cell brings nothing";
  EXPECT_EQ(sheet.asked, std::vector<std::string>({"A1", "$B", "A2"}));
  EXPECT_DOUBLE_EQ(value, kNoValue) << "$B leaves the plus without an operand";

  EXPECT_EQ(evaluate("A1 - A2"), 0);
  EXPECT_DOUBLE_EQ(value, -10);
  EXPECT_EQ(evaluate("MIN(A1:A4, 5)"), 0);
  EXPECT_DOUBLE_EQ(value, 5);
}

TEST_F(Formula, DeepNestingAndNoResultPointerAreSafe) {
  // Each sweep removes just the innermost pair of brackets, so this takes 300 sweeps of a loop,
  // without recursion, before 1+1 can be added.
  std::string deep = std::string(300, '(') + "1" + std::string(300, ')') + "+1";
  EXPECT_EQ(evaluate(deep.c_str()), 0);
  EXPECT_DOUBLE_EQ(value, 2);
  EXPECT_EQ(x_EvaluateCell(nullptr, "1+1", nullptr, gd->functiontable, gd->functioncount, nullptr), 0);
  // The reference is dropped without a value, which leaves "+ 1": no single number, but no error
  // either.
  EXPECT_EQ(x_EvaluateCell(nullptr, "A1+1", nullptr, gd->functiontable, gd->functioncount, nullptr), 0)
      << "without a walker a reference has no value";
}

}  // namespace
