// The functions cell formulas can call.
#include <cmath>

#include "common/global.h"
#include "formula/formula.h"

namespace {

// A one-argument function called with any other count stores 0 and refuses.
template <double (*Op)(double)>
int16_t unary(double *result, uint16_t count, const double *values, void *) {
  // The count is checked before values[0] is read. A refusal such as COS(1,2) ends the evaluation
  // with error 1, and x_EvaluateCell then leaves its caller's result alone, so the 0 stored here
  // doesn't reach the cell.
  if (count != 1) {
    *result = 0;
    return FORMULA_BADFUNCTION;
  }
  *result = Op(values[0]);
  return FORMULA_OK;
}

double absolute(double x) { return std::fabs(x); }
double arcCosine(double x) { return std::acos(x); }
double arcSine(double x) { return std::asin(x); }
double arcTangent(double x) { return std::atan(x); }
// Angles are in radians, here and in the other trigonometric functions: ARCSIN(1) is half of pi.
double cosine(double x) { return std::cos(x); }
double exponential(double x) { return std::exp(x); }
// Rounds towards minus infinity rather than cutting off the fraction: INT(-1.5) is -2, not -1.
double integer(double x) { return std::floor(x); }
double naturalLog(double x) { return std::log(x); }
double decimalLog(double x) { return std::log10(x); }
double sine(double x) { return std::sin(x); }
double tangent(double x) { return std::tan(x); }

int16_t func_sum(double *result, uint16_t count, const double *values, void *) {
  double sum = 0;
  for (uint16_t i = 0; i < count; ++i) sum += values[i];
  *result = sum;
  return FORMULA_OK;
}

int16_t func_average(double *result, uint16_t count, const double *values, void *userdata) {
  func_sum(result, count, values, userdata);
  // For no values the sum stays 0 and the division is skipped; otherwise (2,4) gives 6 / 2 = 3.
  if (count) *result /= count;
  return FORMULA_OK;
}

// The first value, replaced by every later one that beats it strictly.
template <bool Larger>
int16_t extreme(double *result, uint16_t count, const double *values, void *) {
  // Without values the answer is 0 and values[0] is not read.
  double best = count ? values[0] : 0;
  for (uint16_t i = 1; i < count; ++i)
    if (Larger ? values[i] > best : values[i] < best) best = values[i];
  *result = best;
  return FORMULA_OK;
}

}  // namespace

// clang-format off
const FormulaFunction function_table[] = {
    {"ABS", unary<absolute>},
    {"ARCCOS", unary<arcCosine>},
    {"ARCSIN", unary<arcSine>},
    {"ARCTAN", unary<arcTangent>},
    {"AVERAGE", func_average},
    {"AVG", func_average},
    {"COS", unary<cosine>},
    {"EXP", unary<exponential>},
    {"INT", unary<integer>},
    {"LN", unary<naturalLog>},
    {"LOG", unary<decimalLog>},
    {"MAX", extreme<true>},
    {"MIN", extreme<false>},
    {"SIN", unary<sine>},
    {"SUM", func_sum},
    {"TAN", unary<tangent>},
    {nullptr, nullptr},
};
// clang-format on

int32_t VLM_InitFunc(void) {
  // Counts up to the nameless last row, giving 16. That row must stay out of the count, because
  // the binary search over these rows compares their names.
  uint16_t count = 0;
  while (function_table[count].name) ++count;
  gd->functioncount = count;
  gd->functiontable = function_table;
  return 1;
}

void VLM_ExitFunc(void) {}
