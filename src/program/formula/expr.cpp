// Cell formulas: the text is read into a list of tokens, references are
// replaced by the values the table's walker reports, and sweeps of passes
// reduce the list until one number is left.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/global.h"
#include "formula/formula.h"

namespace {

// Token kinds besides the operators, which are their own character codes.
constexpr int16_t kNumber = -2;
constexpr int16_t kName = -3;
constexpr int16_t kReference = -4;
constexpr int16_t kEnd = 0;
constexpr int16_t kFailed = -1;

constexpr size_t kWordSize = 33;

struct Token {
  double value;
  int16_t kind;
  char text[kWordSize + 1];
};

struct EvalContext {
  double result;
  List *tokens;
  const FormulaFunction *table;
  FormulaWalker walker;
  uint16_t count;
  const char *text;
  const char *position;
  void *userdata;
  Token *current;  // walker values go in before it
  int16_t error;
};

Token *next(Token *token) { return token ? static_cast<Token *>(TV_NextNode(token)) : nullptr; }
Token *previous(Token *token) { return token ? static_cast<Token *>(TV_PrevNode(token)) : nullptr; }
Token *first(EvalContext &context) { return static_cast<Token *>(TV_FirstNode(context.tokens)); }

bool is(const Token *token, int16_t kind) { return token && token->kind == kind; }

void drop(Token *token) {
  TV_RemoveNode(token);
  TV_FreeNode(token);
}

Token *newToken(EvalContext &context, int16_t kind) {
  auto *token = static_cast<Token *>(TV_CreateNode(vlmApp, sizeof(Token), TAG_END));
  if (!token) {
    context.error = FORMULA_NOMEMORY;
    return nullptr;
  }
  token->kind = kind;
  return token;
}

// Spaces, tabs and line feeds only separate words.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isOperator(char c) { return c && std::strchr("()*+,-/:^", c); }
bool endsWord(char c) { return !c || isBlank(c) || isOperator(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The leading number of a word: digits, one point, an optional exponent;
// read the same way whatever the host's locale.
bool leadingNumber(const char *word, size_t length, double &value) {
  value = 0;
  const std::from_chars_result read = std::from_chars(word, word + length, value);
  return read.ec != std::errc::result_out_of_range;
}

// Words are made of letters, digits, "$" and "."; anything else ("#", a
// stray quote) is a typing error, not part of a name.
bool isWordCharacter(char c) { return isDigit(c) || isLetter(c) || c == '$' || c == '.'; }

// Sorts a word into a number, a name or a reference.
int16_t classifyWord(Token &token, const char *word, size_t length) {
  if (!std::all_of(word, word + length, isWordCharacter)) return kFailed;
  const char lead = word[0];
  if (isDigit(lead) || lead == '.') {
    token.kind = kNumber;
    return leadingNumber(word, length, token.value) ? kNumber : kFailed;
  }
  if (!isLetter(lead) && lead != '$') return kFailed;
  token.kind = lead == '$' || isDigit(word[length - 1]) ? kReference : kName;
  std::memcpy(token.text, word, length);
  token.text[length] = 0;
  return token.kind;
}

// The bound the formula's tokens live within: the binding strength of a
// binary operator, 0 for anything else.
int binding(const Token *token) {
  if (!token) return 0;
  switch (token->kind) {
    case '^': return 3;
    case '*':
    case '/': return 2;
    case '+':
    case '-': return 1;
    default: return 0;
  }
}

double apply(int16_t op, double a, double b) {
  switch (op) {
    case '^': return std::pow(a, b);
    case '*': return a * b;
    // A divisor of exactly 0 leaves the dividend, so a cell never shows an
    // infinity.
    case '/': return b == 0 ? a : a / b;
    case '+': return a + b;
    default: return a - b;
  }
}

int16_t iterate_callback(double value, void *data) {
  auto &context = *static_cast<EvalContext *>(data);
  Token *token = newToken(context, kNumber);
  if (!token) return FORMULA_NOMEMORY;
  token->value = value;
  TV_AddNodeBefore(context.tokens, context.current, token);
  return FORMULA_OK;
}

int bsearch_func_table(const void *name, const void *row) {
  return TV_stricmp(static_cast<const char *>(name), static_cast<const FormulaFunction *>(row)->name);
}

int16_t cell_get_token(Token *&out, EvalContext &context) {
  out = nullptr;
  const char *&at = context.position;
  while (isBlank(*at)) ++at;
  if (!*at) return kEnd;
  if (isOperator(*at)) {
    if (!(out = newToken(context, *at))) return kFailed;
    ++at;
    return out->kind;
  }
  const char *word = at;
  while (!endsWord(*at)) ++at;
  const auto length = static_cast<size_t>(at - word);
  if (length > kWordSize) {
    context.error = FORMULA_BADWORD;
    return kFailed;
  }
  if (!(out = newToken(context, kNumber))) return kFailed;
  const int16_t kind = classifyWord(*out, word, length);
  if (kind == kFailed) {
    TV_FreeNode(out);
    out = nullptr;
    context.error = FORMULA_BADWORD;
  }
  return kind;
}

// reference ":" reference: the range's values take the colon's place.
bool reduceRanges(EvalContext &context) {
  bool reduced = false;
  for (Token *token = first(context); token;) {
    Token *colon = next(token), *last = next(colon);
    if (!is(token, kReference) || !is(colon, ':') || !is(last, kReference)) {
      token = next(token);
      continue;
    }
    char from[kWordSize + 1], to[kWordSize + 1];
    std::memcpy(from, token->text, sizeof(from));
    std::memcpy(to, last->text, sizeof(to));
    drop(token);
    drop(last);
    context.current = colon;
    if (context.walker) context.walker(iterate_callback, &context, from, to, context.userdata);
    token = next(colon);
    drop(colon);
    reduced = true;
  }
  return reduced;
}

// A reference: its cell's value takes its place; an empty cell leaves none.
bool reduceReferences(EvalContext &context) {
  bool reduced = false;
  for (Token *token = first(context); token;) {
    Token *after = next(token);
    if (is(token, kReference)) {
      context.current = token;
      if (context.walker) context.walker(iterate_callback, &context, token->text, nullptr, context.userdata);
      drop(token);
      reduced = true;
    }
    token = after;
  }
  return reduced;
}

// A "-" before a number is a sign where no operand ends just before it: at
// the start, or after an operator other than ")".
bool reduceSigns(EvalContext &context) {
  bool reduced = false;
  for (Token *token = first(context); token; token = next(token)) {
    Token *before = previous(token), *number = next(token);
    if (!is(token, '-') || !is(number, kNumber) || is(before, kNumber) || is(before, ')')) continue;
    token->kind = kNumber;
    token->value = -number->value;
    drop(number);
    reduced = true;
  }
  return reduced;
}

// number op number for the operators of one strength, from left to right.
// An operand that a stronger operator on its right, or one at least as
// strong on its left, still waits for keeps its place until that is done.
bool reduceOperators(EvalContext &context, int strength) {
  bool reduced = false;
  for (Token *token = first(context); token;) {
    Token *op = next(token), *right = next(op);
    const bool ready = is(token, kNumber) && binding(op) == strength && is(right, kNumber) &&
                       binding(previous(token)) < strength && binding(next(right)) <= strength;
    if (!ready) {
      token = next(token);
      continue;
    }
    token->value = apply(op->kind, token->value, right->value);
    drop(op);
    drop(right);
    reduced = true;
  }
  return reduced;
}

// number "," number: the numbers stand side by side as a call's arguments.
bool reduceLists(EvalContext &context) {
  bool reduced = false;
  for (Token *token = first(context); token; token = next(token)) {
    Token *comma = next(token);
    if (is(token, kNumber) && is(comma, ',') && is(next(comma), kNumber)) {
      drop(comma);
      reduced = true;
    }
  }
  return reduced;
}

// name "(" number... ")": the function's value takes the name's place.
bool reduceCalls(EvalContext &context) {
  bool reduced = false;
  std::vector<double> values;
  for (Token *token = first(context); token && !context.error; token = next(token)) {
    Token *open = next(token);
    if (!is(token, kName) || !is(open, '(')) continue;
    values.clear();
    Token *close = next(open);
    for (; is(close, kNumber); close = next(close)) values.push_back(close->value);
    if (values.empty() || !is(close, ')')) continue;
    const auto *row = static_cast<const FormulaFunction *>(
        std::bsearch(token->text, context.table, context.count, sizeof(FormulaFunction), bsearch_func_table));
    if (!row) {
      context.error = FORMULA_BADFUNCTION;
      break;
    }
    double value = 0;
    const int16_t status = row->function(&value, static_cast<uint16_t>(values.size()), values.data(), context.userdata);
    if (status) {
      context.error = status;
      break;
    }
    while (next(token) != close) drop(next(token));
    drop(close);
    token->kind = kNumber;
    token->value = value;
    reduced = true;
  }
  return reduced;
}

// "(" number ")" is the number.
bool reduceGroups(EvalContext &context) {
  bool reduced = false;
  for (Token *token = first(context); token; token = next(token)) {
    Token *number = next(token), *close = next(number);
    if (!is(token, '(') || !is(number, kNumber) || !is(close, ')')) continue;
    drop(token);
    drop(close);
    token = number;
    reduced = true;
  }
  return reduced;
}

bool sweep(EvalContext &context) {
  bool reduced = reduceRanges(context);
  reduced |= reduceReferences(context);
  reduced |= reduceSigns(context);
  reduced |= reduceOperators(context, 3);
  reduced |= reduceOperators(context, 2);
  reduced |= reduceOperators(context, 1);
  reduced |= reduceLists(context);
  reduced |= reduceCalls(context);
  reduced |= reduceGroups(context);
  return reduced;
}

int32_t cell_eval_exp(EvalContext &context) {
  for (;;) {
    Token *token = nullptr;
    const int16_t kind = cell_get_token(token, context);
    if (kind == kEnd || kind == kFailed) break;
    TV_AddNodeTail(context.tokens, token);
  }
  while (sweep(context) && !context.error) {
  }
  if (context.error) return 0;
  Token *only = first(context);
  if (!is(only, kNumber) || next(only)) return 0;
  context.result = only->value;
  return 1;
}

}  // namespace

int16_t x_EvaluateCell(double *result, const char *text, FormulaWalker walker, const FormulaFunction *table,
                       uint16_t count, void *userdata) {
  EvalContext context{};
  context.tokens = TV_CreateListA(vlmApp, nullptr);
  if (!context.tokens) return FORMULA_NOMEMORY;
  context.table = table;
  context.walker = walker;
  context.count = count;
  context.text = context.position = text ? text : "";
  context.userdata = userdata;
  if (cell_eval_exp(context) && result) *result = context.result;
  TV_FreeList(context.tokens);
  return context.error;
}
