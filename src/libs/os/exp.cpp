// Arithmetic in typed numbers, such as 2in+3pt or (10-2)/4. Each word is
// offered to the caller first, so units and names stay the caller's business.
//
// The expression is reduced in passes over a short token list, innermost
// parentheses first. Fields and script arguments rely on the quirks of that
// scheme (2^3^2 is 64, -2^2 is 4, 5/0 is 5), so they are kept as they are.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "TalvenorOS.h"

namespace {

constexpr size_t kMaxText = OS_EXPRESSION_MAXTEXT;
constexpr size_t kMaxWord = OS_EXPRESSION_MAXWORD;
constexpr size_t kMaxTokens = OS_EXPRESSION_MAXTOKENS;

bool endsExpression(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }
bool isOneOf(char c, std::string_view set) { return c && set.find(c) != std::string_view::npos; }
bool isOperator(char c) { return isOneOf(c, "+-*/^()"); }

// A number (op 0) or one operator character. A word keeps its text until
// it is read.
struct Token {
  char op;
  double value;
  std::string_view word;

  bool isNumber() const { return op == 0; }
};

Token number(double value) { return {0, value, {}}; }

class TokenList {
 public:
  bool push(Token token) {
    if (size_ == items_.size()) return false;
    items_[size_++] = token;
    return true;
  }
  size_t size() const { return size_; }
  Token &operator[](size_t i) { return items_[i]; }
  Token *begin() { return items_.data(); }
  Token *end() { return items_.data() + size_; }
  bool isNumberAt(size_t i) const { return i < size_ && items_[i].isNumber(); }
  bool isOpAt(size_t i, char op) const { return i < size_ && items_[i].op == op; }

  // Replaces `count` tokens from `at` on by one.
  void replace(size_t at, size_t count, Token with) {
    std::copy(begin() + at + count, end(), begin() + at + 1);
    items_[at] = with;
    size_ -= count - 1;
  }

 private:
  std::array<Token, kMaxTokens> items_{};
  size_t size_ = 0;
};

// The text before the first tab or line end; false when it is longer than
// the evaluator takes (a shortened expression would give a wrong value).
bool findExpression(const char *text, std::string_view &expression) {
  size_t length = 0;
  while (!endsExpression(text[length]))
    if (++length > kMaxText) return false;
  expression = {text, length};
  return true;
}

bool readTokens(std::string_view text, TokenList &tokens) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    Token token{text[i], 0, {}};
    if (isOperator(text[i])) {
      ++i;
    } else {
      const size_t start = i;
      while (i < text.size() && text[i] != ' ' && !isOperator(text[i])) ++i;
      token.op = 0;
      token.word = text.substr(start, i - start);
      if (token.word.size() > kMaxWord) return false;
    }
    if (!tokens.push(token)) return false;
  }
  return true;
}

double readWord(std::string_view word, OS_ExpressionWordFunc callback, void *userdata) {
  char text[kMaxWord + 1];
  const size_t length = std::min(word.size(), kMaxWord);
  std::copy_n(word.data(), length, text);
  text[length] = 0;
  double value = 0;
  if (callback && callback(text, userdata, &value)) return value;
  return OS_atof(text);
}

void readWords(TokenList &tokens, OS_ExpressionWordFunc callback, void *userdata) {
  for (Token &token : tokens)
    if (token.isNumber()) token.value = readWord(token.word, callback, userdata);
}

int innermostLevel(TokenList &tokens) {
  int depth = 0, level = 0;
  for (const Token &token : tokens) {
    if (token.op == '(')
      level = std::max(level, ++depth);
    else if (token.op == ')')
      --depth;
  }
  return level;
}

// A '-' where an operand belongs negates the number after it. A '-' before
// another '-' waits for a later pass, once its operand exists.
bool foldSigns(TokenList &tokens) {
  bool changed = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const bool operandExpected = i == 0 || (!tokens[i - 1].isNumber() && tokens[i - 1].op != ')');
    if (tokens[i].op == '-' && operandExpected && tokens.isNumberAt(i + 1)) {
      tokens.replace(i, 2, number(-tokens[i + 1].value));
      changed = true;
    }
  }
  return changed;
}

double apply(char op, double a, double b) {
  switch (op) {
    case '^': return std::pow(a, b);
    case '*': return a * b;
    case '/': return b == 0 ? a : a / b;
    case '+': return a + b;
    default: return a - b;
  }
}

// Folds every `number op number` with op in `ops` at the innermost level,
// left to right.
bool foldOperators(TokenList &tokens, int level, std::string_view ops) {
  bool changed = false;
  int depth = 0;
  for (size_t i = 0; i < tokens.size();) {
    const Token &token = tokens[i];
    if (token.op == '(') {
      ++depth;
    } else if (token.op == ')') {
      --depth;
    } else if (depth >= level && token.isNumber() && i + 2 < tokens.size() && isOneOf(tokens[i + 1].op, ops) &&
               tokens.isNumberAt(i + 2)) {
      tokens.replace(i, 3, number(apply(tokens[i + 1].op, token.value, tokens[i + 2].value)));
      changed = true;
      continue;  // the result is the left operand of what follows
    }
    ++i;
  }
  return changed;
}

bool foldParentheses(TokenList &tokens) {
  bool changed = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].op == '(' && tokens.isNumberAt(i + 1) && tokens.isOpAt(i + 2, ')')) {
      tokens.replace(i, 3, tokens[i + 1]);
      changed = true;
    }
  }
  return changed;
}

bool evaluate(TokenList &tokens, double &result) {
  bool changed;
  do {
    const int level = innermostLevel(tokens);
    changed = foldSigns(tokens);
    changed |= foldOperators(tokens, level, "^");
    changed |= foldOperators(tokens, level, "*/");
    changed |= foldOperators(tokens, level, "+-");
    changed |= foldParentheses(tokens);
  } while (changed);
  if (tokens.size() != 1 || !tokens[0].isNumber()) return false;
  result = tokens[0].value;
  return true;
}

}  // namespace

int32_t OS_EvaluateExpression(double *result, const char *text, OS_ExpressionWordFunc callback, void *userdata) {
  std::string_view expression;
  TokenList tokens;
  double value = 0;
  bool complete = text && findExpression(text, expression) && readTokens(expression, tokens);
  if (complete) {
    readWords(tokens, callback, userdata);
    complete = evaluate(tokens, value);
  }
  if (result) *result = complete ? value : 0.0;
  return complete ? 1 : 0;
}
