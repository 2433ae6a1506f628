// Formulas laid out from their typed text and drawn: tokens, the groups
// the operator passes build, their measures and their drawing.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/global.h"
#include "compose/compose.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Turns a range of stored text into a tree of measured nodes and draws it. The text is first cut
// into a flat list of segments and operator tokens, each then given a shape and a size from the
// formula's font. The passes then run over that list again and again, replacing neighbours by a
// group that holds them at offsets worked out from their sizes, until a whole sweep combines
// nothing. Measuring therefore has to come before combining. Drawing walks the finished tree
// without changing it, and a node owns its shape and its children.
constexpr int32_t kFullScale = 1000000;
constexpr int32_t kBracketScale = 1200000;  // brackets and roots reach past what they hold
constexpr int32_t kExponentScale = 700000;
constexpr COORD kBarHeight = 25400;  // one point
// 72 of the points above. It serves the trace output alone, which prints inches; no layout depends
// on it.
constexpr COORD kInch = 1828800;
// Groups nest no deeper: every walk over a tree recurses, and a formula of
// a thousand brackets must not take the stack. What would nest deeper
// stays in the top-level list as it is.
constexpr int32_t kMaxGroupDepth = 64;

// The edges are inverted, so that taking the minimum and maximum with a first real box yields
// exactly that box. emptyBox knows it by left being greater than right.
constexpr CBBox kEmptyBox{0x7FFFFFFF, 0x7FFFFFFF, static_cast<COORD>(0x80000001), static_cast<COORD>(0x80000001)};

// What an operator character does in the passes. A token stores its character code as its node
// type, so the role is looked up from the type and never stored.
enum class Role { None, Open, Close, Exponent, Multiply, Divide, Add, Relation, Root };

// The table also decides how text is cut: a character with a role becomes a token of its own,
// while one without a role joins the running segment. A character added here therefore stops being
// plain text. 0x222B, the integral sign, shares the role of the root signs and is scaled and set
// before its operand just as they are.
Role roleOf(uint32_t character) {
  switch (character) {
    case 0x28:
    case 0x5B:
    case 0x7B:
    case 0xAB:
    case 0x2039:
    case 0x2329:
    case 0x27E8:
    case 0x3008: return Role::Open;
    case 0x29:
    case 0x5D:
    case 0x7D:
    case 0xBB:
    case 0x203A:
    case 0x232A:
    case 0x27E9:
    case 0x3009: return Role::Close;
    case 0x5E: return Role::Exponent;
    case 0x2A:
    case 0xB7:
    case 0xD7: return Role::Multiply;
    case 0x2F:
    case 0x2044:
    case 0xF7:
    case 0x2215: return Role::Divide;
    case 0x2B:
    case 0x2D:
    case 0xB1:
    case 0x2212:
    case 0x2213: return Role::Add;
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x2260:
    case 0x2261:
    case 0x2264:
    case 0x2265:
    case 0x226A:
    case 0x226B: return Role::Relation;
    case 0x221A:
    case 0x221B:
    case 0x221C:
    case 0x222B: return Role::Root;
    default: return Role::None;
  }
}

// A token's type is a character code, so tokens are recognised by not being one of the three node
// kinds. hasRole asks this first, which keeps a kind's own number from being looked up as a
// character.
bool isToken(const ExpressionNode *node) {
  return node && node->type != EXPNODE_SEGMENT && node->type != EXPNODE_GROUP && node->type != EXPNODE_HLINE;
}
bool isOperand(const ExpressionNode *node) {
  return node && (node->type == EXPNODE_SEGMENT || node->type == EXPNODE_GROUP);
}
bool hasRole(const ExpressionNode *node, Role role) { return isToken(node) && roleOf(node->type) == role; }

// Accepts null, so a pass can look two nodes ahead at the end of the list and simply find that
// there is no operand there.
ExpressionNode *nextOf(ExpressionNode *node) {
  return node ? static_cast<ExpressionNode *>(TV_NextNode(node)) : nullptr;
}
ExpressionNode *firstOf(List *list) { return list ? static_cast<ExpressionNode *>(TV_FirstNode(list)) : nullptr; }

uint32_t identity(const void *pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Offsets and sizes are worked out in double and brought back here, since converting a double that
// is out of range is undefined. NaN is the one value unequal to itself and becomes 0; the rest is
// held one inside the limits and truncated toward zero.
COORD clampCoord(double value) {
  if (!(value == value)) return 0;
  return static_cast<COORD>(
      std::clamp<double>(value, std::numeric_limits<COORD>::min() + 1.0, std::numeric_limits<COORD>::max() - 1.0));
}

int32_t clampScale(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

bool emptyBox(const CBBox &box) { return box.left > box.right || box.top > box.bottom; }

// The node belongs to no list yet: the caller has to add it to one or free it. It starts at offset
// 0 and factor 1000000, meaning unscaled, and nodes in the top-level list keep these values until
// a group takes them in.
ExpressionNode *newNode(apphandle app, uint32_t type) {
  auto *node = static_cast<ExpressionNode *>(TV_CreateNode(app, sizeof(ExpressionNode), TAG_END));
  if (!node) return nullptr;
  node->type = type;
  node->shape = nullptr;
  node->start = node->end = 0;
  node->x = node->y = 0;
  node->xscale = node->yscale = kFullScale;
  node->box = kEmptyBox;
  node->width = node->height = 0;
  node->children = nullptr;
  return node;
}

// Groups above the node, counting itself; a leaf is 0.
int32_t depthOf(const ExpressionNode *node) {
  // It counts downwards: a group of leaves gives 1, and a group holding that one gives 2.
  if (!node || node->type != EXPNODE_GROUP) return 0;
  int32_t deepest = 0;
  for (ExpressionNode *child = firstOf(node->children); child; child = nextOf(child))
    deepest = std::max(deepest, depthOf(child));
  return deepest + 1;
}

// Whether a group of these members would stay within the depth allowed.
bool mayGroup(std::initializer_list<const ExpressionNode *> members) {
  // The new group adds one level to its deepest member: a member of depth 63 gives 64 and is
  // accepted, one of depth 64 would give 65 and is refused.
  int32_t deepest = 0;
  for (const ExpressionNode *member : members) deepest = std::max(deepest, depthOf(member));
  return deepest + 1 <= kMaxGroupDepth;
}

// The text's items as stored: the range asked for, cut to what it holds.
struct Range {
  const uint8_t *items = nullptr;
  uint32_t start = 0, end = 0;
};

// Start is held to the cut end, so start never passes end and their difference can be used as a
// length. With 10 bytes stored, 4 to 20 becomes 4 to 10, and 12 to 20 becomes the empty range 10
// to 10. Without text the items are null, which callers must test.
Range rangeOf(const Expression *expression, uint32_t start, uint32_t end) {
  const TextBytes bytes = textBytes(expression->text);
  if (!bytes.items) return {};
  const auto length = static_cast<uint32_t>(bytes.length);
  const uint32_t last = std::min(end, length);
  return {bytes.items, std::min(start, last), last};
}

// A group of the given members, put into the top-level list where the
// first of them stood, the members taken out of the list and added at
// their offsets and factors; NULL (the members left as they were) when
// the group cannot be made or would nest too deep.
struct Member {
  ExpressionNode *node;
  COORD dx, dy;
  int32_t factor;
};

ExpressionNode *combine(Expression *expression, std::initializer_list<Member> members) {
  // Depth is checked for each member and the group is made before a single member moves, so a
  // refusal leaves the list as it was. The first member must stand in the top-level list, as the
  // group is put in before it. The order of the members becomes the order of the children, which
  // is also the drawing order and what the test for a bracketed group reads.
  for (const Member &m : members)
    if (!mayGroup({m.node})) return nullptr;
  ExpressionNode *group = expressionnode_creategroup(expression, members.begin()->node);
  if (!group) return nullptr;
  for (const Member &m : members) {
    TV_RemoveNode(m.node);
    expressionnode_addtogroup(expression, group, m.node, m.dx, m.dy, m.factor, m.factor);
  }
  return group;
}

void freeNode(Expression *expression, ExpressionNode *node) {
  TV_RemoveNode(node);
  expressionnode_free(expression, node);
}

// The shift rounds down, also below zero: 5 gives 2 and -5 gives -3. Negative values occur when a
// token without height stands beside a taller operand.
COORD half(COORD value) { return value >> 1; }
// The share of a size, in per cent, truncated toward zero.
COORD percentOf(COORD value, int32_t percent) { return static_cast<COORD>(int64_t{value} * percent / 100); }

// An infix group: left, operator and right centred on the tallest.
ExpressionNode *infix(Expression *expression, ExpressionNode *left, ExpressionNode *op, ExpressionNode *right) {
  // Heights of 100, 60 and 40 give H = 100 and vertical offsets of 0, 20 and 30. Horizontally each
  // part starts where the one before it ends. The sizes are read before combine moves the nodes.
  if (!mayGroup({left, op, right})) return nullptr;
  const COORD wL = expressionode_getwidth(left), wOp = expressionode_getwidth(op);
  const COORD hL = expressionode_getheight(left), hOp = expressionode_getheight(op),
              hR = expressionode_getheight(right);
  const COORD H = std::max({hL, hOp, hR});
  return combine(expression, {{left, 0, half(H - hL), kFullScale},
                              {op, wL, half(H - hOp), kFullScale},
                              {right, clampCoord(double(wL) + wOp), half(H - hR), kFullScale}});
}

// The factor that makes a token as tall as 120 % of what it stands by.
int32_t reachFactor(const ExpressionNode *beside, const ExpressionNode *token) {
  // An operand 2000 high beside a token 1000 high gives 2400000, so the token is drawn 2.4 times
  // its size and stands 2400 high. A token that got no shape has height 0 and keeps its scale,
  // which also avoids a division by zero.
  const COORD hToken = expressionode_getheight(token);
  if (hToken <= 0) return kFullScale;
  return clampScale(int64_t{expressionode_getheight(beside)} * kBracketScale / hToken);
}

// A node's size as scaled by a factor, as the group will hold it.
COORD scaledBy(COORD size, int32_t nodeScale, int32_t factor) {
  // Needed ahead of the move, because the offset of the next member depends on the scaled width. A
  // width of 500 at scale 1000000 with factor 2400000 gives 1200.
  return clampCoord(double(size) * (double(nodeScale) * factor / kFullScale) / kFullScale);
}

// ---------------------------------------------------------------- passes
// Each pass answers whether it combined anything.

bool juxtapose(Expression *expression) {
  // The tokenizer never leaves two segments side by side, so neighbours to join arise once another
  // pass has made a group. In 2(x) the brackets are grouped first, and the next sweep sets that
  // group beside the 2. The new group becomes the left operand again, so a longer run folds from
  // left to right.
  bool combined = false;
  ExpressionNode *left = firstOf(expression->nodes);
  while (left) {
    ExpressionNode *right = nextOf(left);
    if (!isOperand(left) || !isOperand(right)) {
      left = right;
      continue;
    }
    const COORD hL = expressionode_getheight(left), hR = expressionode_getheight(right);
    const COORD H = std::max(hL, hR);
    const COORD wL = expressionode_getwidth(left);
    ExpressionNode *group =
        combine(expression, {{left, 0, half(H - hL), kFullScale}, {right, wL, half(H - hR), kFullScale}});
    if (!group) {
      left = right;
      continue;
    }
    combined = true;
    left = group;
  }
  return combined;
}

// Matches an opening token, exactly one operand and a closing token, so the content must already
// have been reduced to one node. Nested brackets thus close from the inside out, the outer pair in
// a later sweep. The roles alone are compared, so the two characters need not be of one kind.
bool brackets(Expression *expression) {
  bool combined = false;
  ExpressionNode *open = firstOf(expression->nodes);
  while (open) {
    ExpressionNode *inner = nextOf(open), *close = nextOf(inner);
    if (!hasRole(open, Role::Open) || !isOperand(inner) || !hasRole(close, Role::Close)) {
      open = inner;
      continue;
    }
    // The content already has brackets of its own, so the outer pair is dropped: ((x)) ends as
    // (x). The node the scan stood on has been freed, so it starts again from the head.
    if (expressionnode_isparenthesisgroup(expression, inner)) {
      freeNode(expression, open);
      freeNode(expression, close);
      combined = true;
      open = firstOf(expression->nodes);
      continue;
    }
    // Both brackets take the factor worked out from the opening one. With content 1000 by 1000 and
    // a bracket 400 wide and 1000 high, f is 1200000: the bracket becomes 480 by 1200, the content
    // goes to 480,100 and the closing bracket to x 1480.
    const int32_t f = reachFactor(inner, open);
    const COORD wO = scaledBy(open->width, open->xscale, f), hO = scaledBy(open->height, open->yscale, f);
    const COORD wX = expressionode_getwidth(inner), hX = expressionode_getheight(inner);
    ExpressionNode *group =
        combine(expression,
                {{open, 0, 0, f}, {inner, wO, half(hO - hX), kFullScale}, {close, clampCoord(double(wO) + wX), 0, f}});
    if (!group) {
      open = inner;
      continue;
    }
    combined = true;
    open = group;
  }
  return combined;
}

bool exponents(Expression *expression) {
  bool combined = false;
  ExpressionNode *base = firstOf(expression->nodes);
  while (base) {
    ExpressionNode *caret = nextOf(base), *power = nextOf(caret);
    // The depth is tested here because this pass builds its group by hand instead of through
    // combine, and the power leaves the list before the group exists.
    if (!isOperand(base) || !hasRole(caret, Role::Exponent) || !isOperand(power) || !mayGroup({base, power})) {
      base = caret;
      continue;
    }
    // The power is taken off the list first, since simplifying may free the node and return the
    // one inside it: x^(n+1) shows n+1 without brackets. If the group then cannot be made, the
    // simplified power goes back behind the caret and the scan moves on.
    TV_RemoveNode(power);
    power = expressionnode_simplifygroup(expression, power);
    ExpressionNode *group = expressionnode_creategroup(expression, base);
    if (!group) {
      TV_AddNodeAfter(expression->nodes, caret, power);
      base = caret;
      continue;
    }
    const COORD wB = expressionode_getwidth(base), hB = expressionode_getheight(base);
    TV_RemoveNode(base);
    expressionnode_addtogroup(expression, group, base, 0, 0, kFullScale, kFullScale);
    // A base 1000 wide and 1000 high puts the power at x 1000 and y -100, at 70 % of its size. A
    // negative y lifts it above the top of the base.
    expressionnode_addtogroup(expression, group, power, wB, -percentOf(hB, 10), kExponentScale, kExponentScale);
    freeNode(expression, caret);
    combined = true;
    base = group;
  }
  return combined;
}

// The infix passes: multiplication, addition and relations.
bool infixes(Expression *expression, Role role) {
  // A new group is taken as the left operand at once, so a+b+c nests as (a+b)+c. An operator
  // without an operand on both sides is passed over and stays in the list.
  bool combined = false;
  ExpressionNode *left = firstOf(expression->nodes);
  while (left) {
    ExpressionNode *op = nextOf(left), *right = nextOf(op);
    ExpressionNode *group =
        isOperand(left) && hasRole(op, role) && isOperand(right) ? infix(expression, left, op, right) : nullptr;
    if (!group) {
      left = op;
      continue;
    }
    combined = true;
    left = group;
  }
  return combined;
}

ExpressionNode *stackedFraction(Expression *expression, ExpressionNode *numerator, ExpressionNode *slash,
                                ExpressionNode *denominator) {
  if (!mayGroup({numerator, denominator})) return nullptr;
  // The bar is made first, with width 0, as its width is known only once the operands have lost
  // their brackets. It stands in no list, so a failure here frees it directly, and freeing a null
  // bar does nothing.
  ExpressionNode *bar = expressionnode_createhline(expression->app, 0, kBarHeight);
  ExpressionNode *group = bar ? expressionnode_creategroup(expression, numerator) : nullptr;
  if (!group) {
    expressionnode_free(expression, bar);
    return nullptr;
  }
  // Both operands leave the list before they are simplified, because that may free them. The empty
  // group already standing before the numerator keeps the fraction's place.
  TV_RemoveNode(numerator);
  TV_RemoveNode(denominator);
  numerator = expressionnode_simplifygroup(expression, numerator);
  denominator = expressionnode_simplifygroup(expression, denominator);
  // Measured after simplifying, so that (a+b)/c is centred by the width of a+b alone. Widths of
  // 3000 and 1000 give W = 3000 and put the denominator at x 1000. A numerator 200000 high puts
  // the bar at y 200000 and the denominator at 225400.
  const COORD wN = expressionode_getwidth(numerator), wD = expressionode_getwidth(denominator);
  const COORD hN = expressionode_getheight(numerator);
  const COORD W = std::max(wN, wD);
  // Width and box must both be set before the bar is added: the group takes its size from the one
  // and its bounds from the other.
  bar->width = W;
  bar->box = CBBox{0, 0, W, kBarHeight};
  expressionnode_addtogroup(expression, group, numerator, half(W - wN), 0, kFullScale, kFullScale);
  expressionnode_addtogroup(expression, group, bar, 0, hN, kFullScale, kFullScale);
  expressionnode_addtogroup(expression, group, denominator, half(W - wD), clampCoord(double(hN) + kBarHeight),
                            kFullScale, kFullScale);
  freeNode(expression, slash);
  return group;
}

bool divisions(Expression *expression) {
  bool combined = false;
  ExpressionNode *numerator = firstOf(expression->nodes);
  while (numerator) {
    ExpressionNode *slash = nextOf(numerator), *denominator = nextOf(slash);
    ExpressionNode *group = nullptr;
    if (isOperand(numerator) && hasRole(slash, Role::Divide) && isOperand(denominator)) {
      // The character typed chooses the form: 0x2F is stacked over a bar and loses its slash,
      // 0x2044 is set on a slant, and the other division signs stay between their operands like a
      // plus.
      if (slash->type == 0x2F) {
        group = stackedFraction(expression, numerator, slash, denominator);
      } else if (slash->type == 0x2044) {
        // A numerator 600 wide and 1000 high is raised by 500 and the slash by 250, while the
        // denominator stays at y 0. With a slash 400 wide the denominator starts at x 800, under
        // the second half of the slash.
        const COORD wN = expressionode_getwidth(numerator), hN = expressionode_getheight(numerator);
        const COORD wSlash = expressionode_getwidth(slash);
        group = combine(expression, {{numerator, 0, -percentOf(hN, 50), kFullScale},
                                     {slash, wN, -percentOf(hN, 25), kFullScale},
                                     {denominator, clampCoord(double(wN) + half(wSlash)), 0, kFullScale}});
      } else {
        group = infix(expression, numerator, slash, denominator);
      }
    }
    if (!group) {
      numerator = slash;
      continue;
    }
    combined = true;
    numerator = firstOf(expression->nodes);
  }
  return combined;
}

bool roots(Expression *expression) {
  bool combined = false;
  ExpressionNode *sign = firstOf(expression->nodes);
  while (sign) {
    ExpressionNode *radicand = nextOf(sign);
    if (!hasRole(sign, Role::Root) || !isOperand(radicand)) {
      sign = radicand;
      continue;
    }
    // The sign is scaled to the operand after it and the operand is centred on its new height,
    // with the same arithmetic as for an opening bracket.
    const int32_t f = reachFactor(radicand, sign);
    const COORD wS = scaledBy(sign->width, sign->xscale, f), hS = scaledBy(sign->height, sign->yscale, f);
    const COORD hX = expressionode_getheight(radicand);
    ExpressionNode *group = combine(expression, {{sign, 0, 0, f}, {radicand, wS, half(hS - hX), kFullScale}});
    if (!group) {
      sign = radicand;
      continue;
    }
    combined = true;
    sign = group;
  }
  return combined;
}

// The order of the passes is the precedence: in a+b*c the product is grouped first and the sum
// then takes it as one operand. Roots come last, so a sign before x+1 takes the whole sum. Each
// pass is called on the left of its ||, since on the right it would be skipped once an earlier
// pass had combined something.
bool sweep(Expression *expression) {
  bool combined = juxtapose(expression);
  combined = brackets(expression) || combined;
  combined = exponents(expression) || combined;
  combined = infixes(expression, Role::Multiply) || combined;
  combined = divisions(expression) || combined;
  combined = infixes(expression, Role::Add) || combined;
  combined = infixes(expression, Role::Relation) || combined;
  combined = roots(expression) || combined;
  return combined;
}

void traceNodes(const Expression *expression) {
  int32_t index = 0;
  for (ExpressionNode *node = firstOf(expression->nodes); node; node = nextOf(node))
    TV_dprintf(expression->app, "formatexp node #%d %X offset:%f,%f w:%f h:%f start:%d stop:%d type:%d\n", index++,
               identity(node), double(node->x) / kInch, double(node->y) / kInch,
               double(expressionode_getwidth(node)) / kInch, double(expressionode_getheight(node)) / kInch, node->start,
               node->end, node->type);
}

// ------------------------------------------------------------ drawing

bool item(CommandStringBuilder *b, uint32_t code, std::initializer_list<uint32_t> numbers) {
  // A failure can leave a command half written, so whoever started the builder has to abort it.
  if (!TV_StartCommand(b, code, 0)) return false;
  for (uint32_t number : numbers)
    if (!TV_AddCommandVNUM(b, number)) return false;
  return TV_EndCommand(b) != 0;
}

// A one and then a signed number: the form of a weight's mitre limit and
// of an offset.
bool signedItem(CommandStringBuilder *b, uint32_t code, uint32_t first, int32_t value) {
  return TV_StartCommand(b, code, 0) && TV_AddCommandVNUM(b, first) && TV_AddCommandSVNUM(b, value) && TV_EndCommand(b);
}

// The commands nest: the stroke's body holds the style items and the colour, whose own body holds
// three more. Each opened length and command is closed in reverse order at the end, and the chain
// stops at the first failure, leaving the builder to be aborted by the caller.
bool strokeString(CommandStringBuilder *b, int32_t weight, uint32_t c, uint32_t m, uint32_t y, uint32_t k,
                  uint32_t blend) {
  constexpr uint32_t kStyleSolid = 1, kMitre = 1, kMitreLimit = 2000, kFlatEnd = 2, kPlainCap = 1, kCmyk = 7;
  constexpr uint32_t kFull = 10000, kBlendAmount = 2;
  return TV_StartCommand(b, FSD_STROKE, 0) && TV_AddCommandVNUM(b, 1) && TV_StartCommandLen(b) &&
         item(b, FSD_STROKE_STYLE, {kStyleSolid}) && item(b, FSD_STROKE_WEIGHT, {1, static_cast<uint32_t>(weight)}) &&
         signedItem(b, FSD_STROKE_JOIN, kMitre, kMitreLimit) && item(b, FSD_STROKE_LINESTART, {kFlatEnd}) &&
         item(b, FSD_STROKE_LINEEND, {kFlatEnd}) && item(b, FSD_STROKE_CAPEND, {kPlainCap}) &&
         signedItem(b, FSD_STROKE_OFFSET, 1, 0) && item(b, FSD_FILL_STYLE, {TVD_FILL_SOLID}) &&
         item(b, FSD_FILL_PATTERN, {TVD_PATTERN_SOLID}) && TV_StartCommand(b, FSD_COLOR, 0) &&
         TV_AddCommandVNUM(b, 1) && TV_StartCommandLen(b) &&
         item(b, FSD_COLOR_STYLE, {0, c, m, y, k, kFull, kCmyk, c, m, y, k}) && item(b, FSD_COLOR_TINT, {kFull}) &&
         item(b, FSD_COLOR_BLEND, {kBlendAmount, blend}) && TV_EndCommandLen(b) && TV_EndCommand(b) &&
         TV_EndCommandLen(b) && TV_EndCommand(b);
}

bool measuring(const TVD_Output *output) { return output->kind == TVD_OUTPUT_SPECIAL; }

// A box in full cyan with magenta or yellow, faint.
void strokeBox(TVD_Output *output, const CBBox &box, uint32_t m, uint32_t y) {
  constexpr int32_t kHalfPoint = 12700;
  constexpr uint32_t kFull = 10000, kFaint = 3000;
  // A box to which nothing was added still has its inverted extremes and must not be drawn.
  if (emptyBox(box) || !setbboxstroke(output, kHalfPoint, kFull, m, y, 0, kFaint)) return;
  TVD_Newpath(output);
  TVD_Moveto(output, box.left, box.top);
  TVD_Lineto(output, box.right, box.top);
  TVD_Lineto(output, box.right, box.bottom);
  TVD_Lineto(output, box.left, box.bottom);
  TVD_Closepath(output);
  TVD_Stroke(output);
}

void traceBox(const Expression *expression, const ExpressionNode *node, const char *what) {
  TV_dprintf(expression->app, "display_expnode %X %sbbox:%f,%f %f,%f\n", identity(node), what,
             double(node->box.left) / kInch, double(node->box.top) / kInch, double(node->box.right) / kInch,
             double(node->box.bottom) / kInch);
}

}  // namespace

// ============================================================ nodes

COORD expressionode_getwidth(const ExpressionNode *node) {
  // The size as it stands in the enclosing list or group: a width of 1000 at scale 700000 gives
  // 700. Scales of groups further out are not included.
  if (!node) return 0;
  return clampCoord(double(node->xscale) * double(node->width) / kFullScale);
}

COORD expressionode_getheight(const ExpressionNode *node) {
  if (!node) return 0;
  return clampCoord(double(node->yscale) * double(node->height) / kFullScale);
}

ExpressionNode *expressionnode_createsegment(Expression *expression, uint32_t start, uint32_t end, COORD width,
                                             COORD height) {
  // The segment is owned by the top-level list from here on. Its range is in bytes of the stored
  // text, and its box stays empty until a shape has been built.
  if (!expression || !expression->nodes) return nullptr;
  ExpressionNode *node = newNode(expression->app, EXPNODE_SEGMENT);
  if (!node) return nullptr;
  node->start = start;
  node->end = end;
  node->width = width;
  node->height = height;
  TV_AddNodeTail(expression->nodes, node);
  return node;
}

ExpressionNode *expressionnode_creategroup(Expression *expression, ExpressionNode *before) {
  if (!expression || !expression->nodes) return nullptr;
  ExpressionNode *group = newNode(expression->app, EXPNODE_GROUP);
  if (!group) return nullptr;
  group->children = TV_CreateList(expression->app, TAG_END);
  if (!group->children) {
    TV_FreeNode(group);
    return nullptr;
  }
  if (before)
    TV_AddNodeBefore(expression->nodes, before, group);
  else
    TV_AddNodeTail(expression->nodes, group);
  return group;
}

// Unlike segments and groups, the bar is put in no list; it is the caller's until a group takes
// it.
ExpressionNode *expressionnode_createhline(apphandle app, COORD width, COORD height) {
  ExpressionNode *node = newNode(app, EXPNODE_HLINE);
  if (!node) return nullptr;
  node->width = width;
  node->height = height;
  node->box = CBBox{0, 0, width, height};
  return node;
}

// The node must be out of its former list. Offsets add to those it has and factors multiply its
// scale, after which its box is carried into the group's coordinates. A node at 1000,-100 with
// scale 700000 and a box of 600 by 1000 covers 1000 to 1420 across and -100 to 600 down.
void expressionnode_addtogroup(Expression *expression, ExpressionNode *group, ExpressionNode *node, COORD dx, COORD dy,
                               int32_t xfactor, int32_t yfactor) {
  if (!group || !node || !group->children) return;
  TV_AddNodeTail(group->children, node);
  node->x = clampCoord(double(node->x) + dx);
  node->y = clampCoord(double(node->y) + dy);
  const int32_t oldx = node->xscale, oldy = node->yscale;
  node->xscale = clampScale(int64_t{node->xscale} * xfactor / kFullScale);
  node->yscale = clampScale(int64_t{node->yscale} * yfactor / kFullScale);
  const double sx = double(node->xscale) / kFullScale, sy = double(node->yscale) / kFullScale;
  if (!emptyBox(node->box)) {
    CBBox &box = group->box;
    box.left = std::min(box.left, clampCoord(node->x + node->box.left * sx));
    box.top = std::min(box.top, clampCoord(node->y + node->box.top * sy));
    box.right = std::max(box.right, clampCoord(node->x + node->box.right * sx));
    box.bottom = std::max(box.bottom, clampCoord(node->y + node->box.bottom * sy));
  }
  // Width and height reach from the group's origin to the farthest edge, so a part raised above 0
  // enlarges the box but not the height. Centring in later passes uses these sizes, not the box.
  group->width = std::max(group->width, clampCoord(node->x + node->width * sx));
  group->height = std::max(group->height, clampCoord(node->y + node->height * sy));
  if (expression)
    TV_dprintf(expression->app,
               "add %X to group %X: offset:%f,%f scale:%f,%f scaleby:%f,%f"
               " newscale:%f,%f\n",
               identity(node), identity(group), double(node->x) / kInch, double(node->y) / kInch, oldx / 10000.0,
               oldy / 10000.0, xfactor / 10000.0, yfactor / 10000.0, node->xscale / 10000.0, node->yscale / 10000.0);
}

int32_t expressionnode_isparenthesisgroup(Expression *, ExpressionNode *node) {
  // Infix groups and stacked fractions have three children as well, but begin with an operand, so
  // the roles of the first and third child tell them apart.
  if (!node || node->type != EXPNODE_GROUP || !node->children || TV_CountNodes(node->children) != 3) return 0;
  ExpressionNode *first = firstOf(node->children);
  ExpressionNode *third = nextOf(nextOf(first));
  return hasRole(first, Role::Open) && hasRole(third, Role::Close) ? 1 : 0;
}

ExpressionNode *expressionnode_simplifygroup(Expression *expression, ExpressionNode *node) {
  // Nested pairs are peeled until something else is left. The middle is taken out before the group
  // is freed, or it would go with it, and loses the offset and scale it had between the brackets.
  // The node passed in must be off its list and may be gone afterwards; the caller goes on with
  // the one returned, which is in no list.
  while (expressionnode_isparenthesisgroup(expression, node)) {
    ExpressionNode *middle = nextOf(firstOf(node->children));
    TV_RemoveNode(middle);
    middle->x = middle->y = 0;
    middle->xscale = middle->yscale = kFullScale;
    expressionnode_free(expression, node);
    node = middle;
  }
  return node;
}

// Shapes go with their nodes, so that the brackets, carets and slashes
// the passes drop take theirs along.
void expressionnode_free(Expression *expression, ExpressionNode *node) {
  // The node should already be off its list: freeNode takes it off first, and the other callers
  // pass nodes just removed or never added. The recursion is bounded by the depth limit on groups.
  if (!node) return;
  if (node->children) {
    while (auto *child = static_cast<ExpressionNode *>(TV_RemoveNodeHead(node->children)))
      expressionnode_free(expression, child);
    TV_FreeList(node->children);
  }
  if (node->shape) TVD_FreeTextShape(node->shape);
  TV_FreeNode(node);
}

// Frees the tree and the formula itself. The text handle and the output were handed in or borrowed
// and are left alone.
void VLM_FreeExpression(Expression *expression) {
  if (!expression) return;
  if (expression->nodes) {
    while (auto *node = static_cast<ExpressionNode *>(TV_RemoveNodeHead(expression->nodes)))
      expressionnode_free(expression, node);
    TV_FreeList(expression->nodes);
  }
  TV_MFree(expression);
}

// ============================================================ tokens

int32_t exp_tokenize(Expression *expression) {
  if (!expression || !expression->nodes) return 1;
  const Range range = rangeOf(expression, expression->start, expression->end);
  if (!range.items) return 1;
  const uint8_t *cursor = range.items + range.start;
  auto remaining = static_cast<int32_t>(range.end - range.start);
  TextItem item{};
  while (true) {
    // Taken before the item is read, so that offset and after enclose its bytes. With one byte per
    // character, ab+c gives a segment 0 to 2, a token 2 to 3 and a segment 3 to 4.
    const auto offset = static_cast<uint32_t>(cursor - range.items);
    if (!nextTextItem(cursor, remaining, item)) break;
    const auto after = static_cast<uint32_t>(cursor - range.items);
    // Commands make no node. One that stands inside a run of plain characters still falls within
    // the segment, whose end moves past it with the next character.
    if (!item.character) continue;
    if (roleOf(item.character) != Role::None) {
      if (ExpressionNode *token = newNode(expression->app, item.character)) {
        token->start = offset;
        token->end = after;
        TV_AddNodeTail(expression->nodes, token);
      }
      continue;
    }
    auto *last = static_cast<ExpressionNode *>(TV_LastNode(expression->nodes));
    if (last && last->type == EXPNODE_SEGMENT)
      last->end = after;
    else
      expressionnode_createsegment(expression, offset, after, 0, 0);
  }
  return 1;
}

// ============================================================ layout

int32_t exp_shape(Expression *expression) {
  if (!expression || !expression->nodes) return 1;
  TVD_Output *output = expression->output;
  const TextAttributes &a = expression->attributes;
  // Height and width of the type are kept apart, as the width has a scale of its own. Superscript
  // or subscript then reduces both, and superscript wins if both bits are set.
  COORD size = a.typeSize, across = scaled(a.typeSize, a.typeWidth);
  if (a.styleBits & TEXTSTYLE_SUPERSCRIPT) {
    size = scaled(size, a.superscriptSize);
    across = scaled(across, a.superscriptWidth);
  } else if (a.styleBits & TEXTSTYLE_SUBSCRIPT) {
    size = scaled(size, a.subscriptSize);
    across = scaled(across, a.subscriptWidth);
  }
  // Without an output the nodes keep size 0 and the passes still run, which is why they must cope
  // with tokens of no height.
  if (!output || !TVD_BeginTileOutputA(output, nullptr)) return 1;
  // The shapes are measured in the formula's own font.
  uint32_t length = 0;
  if (uint8_t *look = VLM_BuildTextAttr(&a, &length)) {
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(look);
  }
  for (ExpressionNode *node = firstOf(expression->nodes); node; node = nextOf(node)) {
    const Range range = rangeOf(expression, node->start, node->end);
    if (!range.items || range.start == range.end) continue;
    TVD_TextShape *shape = TVD_CreateTextShape(output->display);
    if (!shape) continue;
    TVD_AddTextShapeCStr(shape, range.items + range.start, static_cast<int32_t>(range.end - range.start));
    if (!TVD_BuildTextShape(output, shape)) {
      TVD_FreeTextShape(shape);
      continue;
    }
    if (node->shape) TVD_FreeTextShape(node->shape);
    node->shape = shape;
    const auto advance = static_cast<int32_t>(TVD_GetTextShapeAttrTag(shape, TVD_TEXTSHAPE_TOTALADVANCE));
    // The advance counts in ten-thousandths of the type width: 5000 at a width of 304800 gives
    // 152400. The height is the type size whatever the characters are, so unscaled nodes of one
    // formula are equally high.
    node->width = clampCoord(double(across) * advance / 10000);
    node->height = size;
    node->box = CBBox{0, 0, node->width, node->height};
    TV_dprintf(expression->app, "TextShape built. Width:%d Height:%d (font:%f,%f) -> %f,%f\n", advance, 10000,
               double(across) / kBarHeight, double(size) / kBarHeight, double(node->width) / kBarHeight,
               double(node->height) / kBarHeight);
  }
  TVD_EndTileOutput(output);
  return 1;
}

// Returns a formula the caller must release with VLM_FreeExpression, or null when the formula or
// its list cannot be allocated. Without tokenize the whole range becomes one segment and no pass
// runs.
Expression *VLM_FormatExpression(apphandle app, MHandle text, uint32_t start, uint32_t end,
                                 const TextAttributes *attributes, int16_t tokenize) {
  TV_dprintf(app, "VLM_FormatExpression #1 time:%X\n", TV_GetTime());
  auto *expression = static_cast<Expression *>(TV_MAlloc(app, sizeof(Expression)));
  if (!expression) return nullptr;
  // Clears what is not set below, so that showboxes is off and the attributes are zero when none
  // are given.
  std::memset(static_cast<void *>(expression), 0, sizeof(Expression));
  expression->app = app;
  expression->text = text;
  expression->start = start;
  expression->end = end;
  if (attributes) expression->attributes = *attributes;
  expression->output = gd ? gd->measuringoutput : nullptr;
  expression->nodes = TV_CreateList(app, TAG_END);
  if (!expression->nodes) {
    TV_MFree(expression);
    return nullptr;
  }
  TV_dprintf(app, "VLM_FormatExpression #2 time:%X\n", TV_GetTime());
  if (tokenize)
    exp_tokenize(expression);
  else
    expressionnode_createsegment(expression, start, end, 0, 0);
  // Must come before the sweeps, which compute their offsets from these sizes and do not revisit
  // them.
  exp_shape(expression);
  TV_dprintf(app, "VLM_FormatExpression #3 time:%X\n", TV_GetTime());
  traceNodes(expression);
  if (tokenize) {
    // Every sweep that combines takes at least one node out of the list,
    // so the sweeps end.
    do TV_dprintf(app, "VLM_FormatExpression looping time:%X\n", TV_GetTime());
    while (sweep(expression));
  }
  TV_dprintf(app, "VLM_FormatExpression done time:%X\n", TV_GetTime());
  return expression;
}

// ============================================================ display

int32_t setbboxstroke(TVD_Output *output, int32_t weight, uint32_t c, uint32_t m, uint32_t y, uint32_t k,
                      uint32_t blend) {
  // Answers 1 once the stroke is set. A string that failed halfway is aborted, a finished one is
  // freed here after it is handed to the output. Besides the traced boxes, fraction bars are drawn
  // with it too.
  if (!output) return 0;
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return 0;
  if (!strokeString(builder, weight, c, m, y, k, blend)) {
    TV_AbortCommandString(builder);
    return 0;
  }
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder, &length);
  if (!string) return 0;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(string);
  return 1;
}

void display_expnode(Expression *expression, ExpressionNode *node, TVD_Output *output) {
  if (!expression || !node || !output) return;
  TV_dprintf(expression->app, "display_expnode %X offset:%f,%f scale:%f,%f size:%f,%f\n", identity(node),
             double(node->x) / kInch, double(node->y) / kInch, node->xscale / 10000.0, node->yscale / 10000.0,
             double(node->width) / kInch, double(node->height) / kInch);
  if (!TVD_BeginObjectOutput(output)) return;
  // The offset is in the units of the enclosing group, so it is applied before the node's own
  // scale, matching the arithmetic of expressionnode_addtogroup. The object output opened above is
  // closed at the end, so that the next sibling starts from the group's coordinates again.
  TVD_Translate(output, node->x, node->y);
  TVD_LScale(output, node->xscale, node->yscale);
  switch (node->type) {
    case EXPNODE_HLINE: {
      traceBox(expression, node, "hline ");
      // The line runs at half the bar's height and is as thick as the bar is high: for 25400 it is
      // drawn at y 12700.
      const COORD middle = half(node->height);
      if (!measuring(output)) {
        setbboxstroke(output, node->height, 0, 0, 0, 10000, 10000);
        TVD_Newpath(output);
      }
      TVD_Moveto(output, 0, middle);
      TVD_Lineto(output, node->width, middle);
      // A measuring output keeps the path, so that the formula can be
      // collected as outlines.
      if (!measuring(output)) TVD_Stroke(output);
      break;
    }
    case EXPNODE_GROUP:
      traceBox(expression, node, "group ");
      for (ExpressionNode *child = firstOf(node->children); child; child = nextOf(child))
        display_expnode(expression, child, output);
      if (expression->showboxes && !measuring(output)) strokeBox(output, node->box, 10000, 0);
      break;
    default:
      // Segments and operator tokens both come here, since a token's type is its character. An
      // empty range has nothing to draw.
      if (node->start == node->end) break;
      TV_dprintf(expression->app, "display_expnode %X range:%d,%d\n", identity(node), node->start, node->end);
      // The shape is placed 80 % down the node's height, at 240000 for a node 300000 high. A node
      // whose shape could not be built draws nothing.
      if (node->shape) TVD_DrawTextShape(output, node->shape, 0, percentOf(node->height, 80));
      if (expression->showboxes && !measuring(output)) {
        traceBox(expression, node, "");
        strokeBox(output, node->box, 0, 10000);
      }
      break;
  }
  TVD_EndObjectOutput(output);
  TV_dprintf(expression->app, "display_expnode %X done time:%X\n", identity(node), TV_GetTime());
}

int32_t VLM_DisplayExpression(Expression *expression, TVD_Output *output) {
  // The formula's attributes are set before the walk, so the shapes are drawn with the look they
  // were measured in. The tree is not changed, so one formula can be displayed repeatedly and on
  // different outputs. The answer is 1 even when there is nothing to draw.
  if (!expression || !output) return 1;
  uint32_t length = 0;
  if (uint8_t *look = VLM_BuildTextAttr(&expression->attributes, &length)) {
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(look);
  }
  for (ExpressionNode *node = firstOf(expression->nodes); node; node = nextOf(node))
    display_expnode(expression, node, output);
  return 1;
}
