/* formula/formula.h: cell formulas, shared by the evaluator (expr.cpp),
 * the function table (func.cpp) and the tables that recalculate their
 * cells. */
#ifndef VELLUMET_FORMULA_H
#define VELLUMET_FORMULA_H

#include <stdint.h>

extern "C" {

/* Error codes of an evaluation. */
#define FORMULA_OK 0
#define FORMULA_BADFUNCTION 1 /* a name not in the table, or arguments the function refused */
#define FORMULA_NOMEMORY 3
#define FORMULA_BADWORD 4 /* neither a number, a name nor a reference, or too long */

/* A formula function: stores its value in `result` and answers 0, or an
 * error code. */
typedef int16_t (*FormulaFunc)(double *result, uint16_t count, const double *values, void *userdata);

/* One row of a function table, which is kept in ascending order of names
 * compared without case and ended by a row without a name. */
struct FormulaFunction {
  const char *name;
  FormulaFunc function;
};

/* The evaluator's callback for every value a reference stands for: 0, or 3
 * when memory ran out. */
typedef int16_t (*FormulaValueFunc)(double value, void *context);

/* Supplied by the caller: calls `callback` once for the cell at `first`
 * (`second` NULL), or for every cell of the range from `first` to `second`
 * in the table's order; answers the first nonzero callback result, or 0. */
typedef int16_t (*FormulaWalker)(FormulaValueFunc callback, void *context, const char *first, const char *second,
                                 void *userdata);

/* The program's functions: SUM, AVERAGE, MIN, MAX, INT, the logarithms and
 * the trigonometry, sixteen rows. */
extern const struct FormulaFunction function_table[];

/* Points the global record at the function table; nothing to release. */
int32_t VLM_InitFunc(void);
void VLM_ExitFunc(void);

/* Evaluates a formula; answers the error code. `result` (may be NULL) is
 * written only when the formula reduced to exactly one number. */
int16_t x_EvaluateCell(double *result, const char *text, FormulaWalker walker, const struct FormulaFunction *table,
                       uint16_t count, void *userdata);
}  // extern "C"

#endif
