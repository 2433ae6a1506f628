// The expression evaluator, with and without a word callback.
#include <cmath>
#include <string>

#include "TalvenorOS.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

// Takes words that end in "in" as inches of 72 points, as the unit readers do.
int32_t inches(const char *word, void *, double *value) {
  const std::string text = word;
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "in") != 0) return 0;
  *value = OS_atof(word) * 72;
  return 1;
}

}  // namespace

void Run(Bytes payload) {
  const std::string text = Text(payload);
  for (OS_ExpressionWordFunc callback : {static_cast<OS_ExpressionWordFunc>(nullptr), inches}) {
    double result = 1.0;
    const int32_t ok = OS_EvaluateExpression(&result, text.c_str(), callback, nullptr);
    if (!ok && result != 0.0) Fail("a refused expression stores a value");
    OS_EvaluateExpression(nullptr, text.c_str(), callback, nullptr);
  }
}

}  // namespace talvenor::fuzz
