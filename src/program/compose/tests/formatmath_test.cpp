// Formulas typed as plain text: the tokens and segments cut from the text,
// the tree the operator passes build from them with each node's offset,
// scale and box, and the drawing of the tree on a bitmap output.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace formatmath_test {
namespace {

// Type size in COORD units for formulas that name no other size, and the size at which widthOf
// measures.
constexpr COORD kSize = 12 * kPoint;
// Scale 1 in the millionths that xscale and yscale use, so an exponent's 700000 is 70 %.
constexpr int32_t kFull = 1000000;

// Encodes one character as one, two or three bytes, so c must be below 0x10000. U+221A, for
// example, becomes E2 88 9A.
std::string utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Copies the child pointers so that they can be counted and indexed. A null node or one without a
// child list gives an empty vector. The nodes still belong to their expression.
std::vector<ExpressionNode *> childrenOf(const ExpressionNode *node) {
  std::vector<ExpressionNode *> out;
  if (node && node->children)
    for (void *child = TV_FirstNode(node->children); child; child = TV_NextNode(child))
      out.push_back(static_cast<ExpressionNode *>(child));
  return out;
}

// The expression must not be null. The pointers are a snapshot: they go stale once format() frees
// the expression.
std::vector<ExpressionNode *> topOf(const Expression *expression) {
  std::vector<ExpressionNode *> out;
  for (void *node = TV_FirstNode(expression->nodes); node; node = TV_NextNode(node))
    out.push_back(static_cast<ExpressionNode *>(node));
  return out;
}

// A leaf has depth 0 and a group one more than its deepest child, so {a '+' {b '×' c}} has depth
// 2.
int32_t depthOf(const ExpressionNode *node) {
  int32_t deepest = 0;
  for (const ExpressionNode *child : childrenOf(node)) deepest = std::max(deepest, depthOf(child) + 1);
  return deepest;
}

// Holds one stored text and the expression made from it. Nodes carry offsets instead of
// characters, so written() needs the text of the same format() call.
class FormulaLayout : public ComposeTest {
 public:
  void TearDown() override {
    VLM_FreeExpression(expression);
    if (text) TV_MHFree(text);
    ComposeTest::TearDown();
  }

  // The defaults are filled in first because the font name and size then replace what they set.
  TextAttributes attributes(COORD size) const {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    TV_strncpy(record.fontName, fontName.c_str(), TEXT_NAMESIZE - 1);
    record.typeSize = size;
    return record;
  }

  // Replaces the stored text with a block made of a four-byte length followed by the stream's
  // bytes, the form in which written() reads it back.
  void store(const TextStream &stream) {
    if (text) TV_MHFree(text);
    // Four bytes for the length, then the stream, then eight spare bytes that the length does not
    // count.
    text = TV_MHAlloc(vlmApp, 4 + stream.size() + 8, 0);
    ASSERT_NE(text, nullptr);
    auto *bytes = static_cast<uint8_t *>(TV_MHLock(text));
    const uint32_t length = stream.size();
    std::memcpy(bytes, &length, 4);
    std::memcpy(bytes + 4, stream.bytes().data(), length);
    TV_MHUnlock(text);
  }

  // The formula laid out (tokenized) or only cut into tokens.
  Expression *format(const TextStream &stream, bool layout = true, COORD size = kSize) {
    // The old expression goes before store() replaces the text it was made from. Node pointers
    // kept from an earlier call are invalid from here on.
    VLM_FreeExpression(expression);
    expression = nullptr;
    store(stream);
    const TextAttributes look = attributes(size);
    // The range is in bytes and starts behind the length field, so 0 to stream.size() is the whole
    // formula.
    expression = VLM_FormatExpression(vlmApp, text, 0, stream.size(), &look, layout ? 1 : 0);
    if (!expression || layout) return expression;
    // Without layout the top-level list is emptied first, so that afterwards it holds just what
    // exp_tokenize puts there.
    while (void *node = TV_RemoveNodeHead(expression->nodes))
      expressionnode_free(expression, static_cast<ExpressionNode *>(node));
    exp_tokenize(expression);
    return expression;
  }

  // The tree as text: a segment by its characters (a command as #), a
  // token quoted, a bar as _, a group in braces, top-level nodes apart.
  std::string written(const ExpressionNode *node) const {
    // Bars and groups are answered before the text is locked: a bar is written as a fixed sign, a
    // group through its children.
    if (node->type == EXPNODE_HLINE) return "_";
    if (node->type == EXPNODE_GROUP) {
      std::string out = "{";
      // The string already holds the opening brace, so a size above 1 means that a child has been
      // written and a space is due.
      for (const ExpressionNode *child : childrenOf(node)) out.append(out.size() > 1 ? " " : "").append(written(child));
      return out + "}";
    }
    const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(text));
    uint32_t length = 0;
    std::memcpy(&length, bytes, 4);
    // A node's start counts bytes from behind the length field, hence the extra 4.
    const uint8_t *cursor = bytes + 4 + node->start;
    // The end is cut to the stored length, so a node reaching past the text is read no further
    // than its last byte.
    auto remaining = static_cast<int32_t>(std::min(node->end, length) - node->start);
    std::string out;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, remaining, item)) out += item.character ? utf8(item.character) : "#";
    TV_MHUnlock(text);
    // Quotes tell an operator or bracket token from a segment with the same characters.
    return node->type == EXPNODE_SEGMENT ? out : "'" + out + "'";
  }
  std::string written(const Expression *laid) const {
    std::string out;
    for (const ExpressionNode *node : topOf(laid)) out.append(out.empty() ? "" : " | ").append(written(node));
    return out;
  }

  // A one-character segment's measure at the test size.
  COORD widthOf(char32_t c) {
    // Measured widths are in ten-thousandths of the type size: 5000 gives kSize / 2. The product
    // is formed in 64 bits before the division.
    return static_cast<COORD>(int64_t{kSize} * measure(std::u32string(1, c), kSize).widths[0] / 10000);
  }

  // Owned here: store() frees the old block before allocating the next, and TearDown frees the
  // last.
  MHandle text = nullptr;
  Expression *expression = nullptr;
};

TextStream chars(const std::u32string &text) { return TextStream().chars(text); }

// Formulas, one table of trees and boxes.
TEST_F(FormulaLayout, TheOperatorPassesBuildTheTreeWithItsOffsetsScalesAndBoxes) {
  using Check = std::function<void(FormulaLayout &, const Expression &)>;
  // The tokens are compared after cutting alone, the tree after the full layout, and check then
  // examines offsets, scales and boxes in that tree.
  struct Case {
    const char *name;
    TextStream formula;
    const char *tokens, *tree;
    Check check;
  };
  // For rows where the written tree already says everything that is tested.
  const Check none = [](FormulaLayout &, const Expression &) {};
  const Case cases[] = {
      {"a sum is three nodes", chars(U"a+b"), "a | '+' | b", "{a '+' b}",
       [](FormulaLayout &t, const Expression &e) {
         const std::vector<ExpressionNode *> parts = childrenOf(topOf(&e)[0]);
         // An assertion, since the lines below index the parts and would read past the vector if
         // the tree had another shape.
         ASSERT_EQ(parts.size(), 3u);
         // The shaper's advance, within a per cent of the font's own width.
         EXPECT_NEAR(parts[0]->width, t.widthOf(U'a'), kSize / 100) << "a segment is measured in the formula's font";
         EXPECT_EQ(parts[0]->height, kSize);
         // Offsets count from the group's left edge, so a part starts at the summed widths of
         // those before it.
         EXPECT_EQ(parts[1]->x, parts[0]->width);
         EXPECT_EQ(parts[2]->x, parts[0]->width + parts[1]->width);
       }},
      {"letters and digits are one segment", chars(U"xy2"), "xy2", "xy2", none},
      {"a space is an ordinary character", chars(U"x y"), "x y", "x y", none},
      {"a command inside a segment stays in it", TextStream().chars(U"a").size(kSize).chars(U"b"), "a#b", "a#b", none},
      {"a command between tokens gives no node", TextStream().chars(U"x=").size(kSize).chars(U"(y)"),
       "x | '=' | '(' | y | ')'", "{x '=' {'(' y ')'}}", none},
      {"double brackets collapse to one pair", chars(U"((x))"), "'(' | '(' | x | ')' | ')'", "{'(' x ')'}",
       [](FormulaLayout &t, const Expression &e) {
         // Simplifying changes the tree, while the checks receive it as const.
         Expression &laid = const_cast<Expression &>(e);
         ExpressionNode *group = topOf(&e)[0];
         // The group is unlinked before it is simplified, because the call may hand back a
         // different node. From then on only the returned node is used.
         TV_RemoveNode(group);
         ExpressionNode *inner = expressionnode_simplifygroup(&laid, group);
         // Back in the list, the node belongs to the expression again and is freed with it. It is
         // also the node that topOf finds next.
         TV_AddNodeTail(laid.nodes, inner);
         EXPECT_EQ(t.written(inner), "x") << "((x)) simplifies to x";
         // The x has lost the offset it had behind the opening bracket and stands at the origin at
         // full scale.
         EXPECT_EQ(inner->x, 0);
         EXPECT_EQ(inner->xscale, kFull);
         ExpressionNode *plain = topOf(&e)[0];
         EXPECT_EQ(expressionnode_simplifygroup(&laid, plain), plain) << "a segment is no bracket group";
       }},
      {"a stacked fraction", chars(U"a/b"), "a | '/' | b", "{a _ b}",
       [](FormulaLayout &, const Expression &e) {
         const ExpressionNode *fraction = topOf(&e)[0];
         const std::vector<ExpressionNode *> parts = childrenOf(fraction);
         ASSERT_EQ(parts.size(), 3u);
         const ExpressionNode &a = *parts[0], &bar = *parts[1], &b = *parts[2];
         const COORD wide = std::max(a.width, b.width);
         // With equal widths both offsets would be 0 and the centring would go untested.
         ASSERT_NE(a.width, b.width) << "the case needs parts of two widths";
         EXPECT_EQ(bar.width, wide) << "the bar is as long as the wider part";
         EXPECT_EQ(bar.height, kPoint) << "one point";
         EXPECT_EQ(bar.box.right - bar.box.left, wide);
         EXPECT_EQ(a.x, (wide - a.width) / 2) << "the narrower part is centred";
         EXPECT_EQ(b.x, (wide - b.width) / 2);
         // Heights stack downwards: with parts 12 points high the bar lies at 12, the denominator
         // at 13, and the fraction is 25 points high.
         EXPECT_EQ(bar.y, a.height);
         EXPECT_EQ(b.y, a.height + kPoint);
         EXPECT_EQ(fraction->height, a.height + kPoint + b.height);
         EXPECT_EQ(fraction->box.bottom, a.height + kPoint + b.height);
       }},
      {"an exponent at 70 % raised by 10 %", chars(U"(a+b)^2"), "'(' | a | '+' | b | ')' | '^' | 2",
       "{{'(' {a '+' b} ')'} 2}",
       [](FormulaLayout &, const Expression &e) {
         const ExpressionNode *power = topOf(&e)[0];
         const std::vector<ExpressionNode *> parts = childrenOf(power);
         ASSERT_EQ(parts.size(), 2u);
         const ExpressionNode &base = *parts[0], &exponent = *parts[1];
         const COORD hB = expressionode_getheight(&base);
         EXPECT_EQ(exponent.xscale, 700000);
         EXPECT_EQ(exponent.yscale, 700000);
         EXPECT_EQ(exponent.x, expressionode_getwidth(&base));
         // y grows downwards, so a negative offset raises the exponent: over a base 20 points high
         // it starts 2 points above the top.
         EXPECT_EQ(exponent.y, -(hB / 10));
         EXPECT_EQ(power->box.top, -(hB / 10)) << "the raised exponent extends the box";
         EXPECT_EQ(power->height, hB) << "but not the size";
         const ExpressionNode &open = *childrenOf(&base)[0];
         const COORD hSum = expressionode_getheight(childrenOf(&base)[1]);
         // The stretch is the wanted height over the bracket's own, in millionths. A sum 12 points
         // high and a bracket of 10 give 1440000, or 1.44 times.
         EXPECT_EQ(open.yscale, static_cast<int32_t>(int64_t{hSum} * 1200000 / open.height))
             << "the bracket reaches 120 % of what it holds";
       }},
      {"addition binds before a relation", chars(U"x=y+1"), "x | '=' | y | '+' | 1", "{x '=' {y '+' 1}}", none},
      {"a root takes the whole sum", chars(U"\u221Ax+1"), "'\u221A' | x | '+' | 1", "{'\u221A' {x '+' 1}}",
       [](FormulaLayout &, const Expression &e) {
         const std::vector<ExpressionNode *> parts = childrenOf(topOf(&e)[0]);
         ASSERT_EQ(parts.size(), 2u);
         const ExpressionNode &sign = *parts[0], &sum = *parts[1];
         // The root sign follows the same 120 % rule as brackets, and the sum starts at the right
         // edge of the sign.
         EXPECT_EQ(sign.yscale, static_cast<int32_t>(int64_t{expressionode_getheight(&sum)} * 1200000 / sign.height));
         EXPECT_EQ(sum.x, expressionode_getwidth(&sign));
       }},
      {"a lone bracket stays a token at the origin", chars(U"("), "'('", "'('",
       [](FormulaLayout &, const Expression &e) {
         // No pair, hence no group: the token itself is the top-level node.
         const ExpressionNode *open = topOf(&e)[0];
         EXPECT_EQ(open->x, 0);
         EXPECT_EQ(open->y, 0);
         EXPECT_GT(open->width, 0) << "measured all the same";
       }},
      {"an operator without operands stays", chars(U"a+"), "a | '+'", "a | '+'", none},
      {"products before sums", chars(U"a+b\u00D7c"), "a | '+' | b | '\u00D7' | c", "{a '+' {b '\u00D7' c}}", none},
      {"juxtaposed operands group", chars(U"2(x+1)"), "2 | '(' | x | '+' | 1 | ')'", "{2 {'(' {x '+' 1} ')'}}", none},
      {"a raised fraction", chars(U"1\u20442"), "1 | '\u2044' | 2", "{1 '\u2044' 2}",
       [](FormulaLayout &, const Expression &e) {
         const std::vector<ExpressionNode *> parts = childrenOf(topOf(&e)[0]);
         ASSERT_EQ(parts.size(), 3u);
         // The numerator rises by half its height and the stroke by a quarter: 6 and 3 points for
         // a height of 12. The denominator stays on the line and starts halfway under the stroke.
         EXPECT_EQ(parts[0]->y, -(parts[0]->height / 2));
         EXPECT_EQ(parts[1]->y, -(parts[0]->height / 4));
         EXPECT_EQ(parts[2]->x, parts[0]->width + parts[1]->width / 2);
         EXPECT_EQ(parts[2]->y, 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(format(c.formula, false), nullptr);
    EXPECT_EQ(written(expression), c.tokens);
    ASSERT_NE(format(c.formula), nullptr);
    EXPECT_EQ(written(expression), c.tree);
    // The check runs even when the tree text differs, which is why the checks that index several
    // parts assert their number first.
    c.check(*this, *expression);
  }
}

// Brackets nested a thousand deep, and as many terms in a row, lay out
// without taking the stack: grouping stops at its depth and the rest stays
// in the top-level list, every character still in some node.
TEST_F(FormulaLayout, DeepNestingStopsGroupingAndKeepsEveryCharacter) {
  const struct {
    const char *name;
    std::u32string formula;
  } cases[] = {
      {"nested brackets", std::u32string(1000, U'(') + U"x" + std::u32string(1000, U')')},
      {"brackets around juxtaposed terms",
       [] {
         std::u32string f;
         for (int i = 0; i < 1000; ++i) f += U"(a";
         return f + std::u32string(1000, U')');
       }()},
      {"a long sum",
       [] {
         std::u32string f = U"a";
         for (int i = 0; i < 1000; ++i) f += U"+a";
         return f;
       }()},
      {"a lone bracket", U"("},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(format(chars(c.formula)), nullptr);
    size_t letters = 0, brackets = 0;
    // A std::function, so that the lambda can call itself for nested groups. Operator tokens such
    // as + fall through uncounted.
    std::function<void(const ExpressionNode *)> count = [&](const ExpressionNode *node) {
      if (node->type == EXPNODE_GROUP)
        for (const ExpressionNode *child : childrenOf(node)) count(child);
      else if (node->type == EXPNODE_SEGMENT)
        letters += written(node).size();
      else if (node->type == U'(' || node->type == U')')
        ++brackets;
    };
    int32_t deepest = 0;
    for (const ExpressionNode *node : topOf(expression)) {
      deepest = std::max(deepest, depthOf(node));
      count(node);
    }
    EXPECT_LE(deepest, 64);
    const auto isLetter = [](char32_t ch) { return ch == U'a' || ch == U'x'; };
    EXPECT_EQ(letters, static_cast<size_t>(std::count_if(c.formula.begin(), c.formula.end(), isLetter)));
    const auto given = static_cast<size_t>(std::count(c.formula.begin(), c.formula.end(), U'(') +
                                           std::count(c.formula.begin(), c.formula.end(), U')'));
    EXPECT_LE(brackets, given);
    // Collapsing double brackets removes an opening and a closing one together: 2000 given and 2
    // left differ by 1998, an even number.
    EXPECT_EQ((given - brackets) % 2, 0u) << "brackets are let go only in pairs";
  }
  // The thousand brackets around x collapse to one pair.
  ASSERT_NE(format(chars(std::u32string(1000, U'(') + U"x" + std::u32string(1000, U')'))), nullptr);
  // Formatted anew because the loop's last case left the lone bracket in the expression.
  EXPECT_EQ(written(expression), "{'(' x ')'}");
}

// A formula drawn on a bitmap output: the ink lies in the glyph boxes and
// bars the tree reports, and each of them has ink.
TEST_F(FormulaLayout, ADrawnFormulaCoversTheBoxesTheTreeReports) {
  constexpr int kWidth = 600, kHeight = 400, kDpi = 150;
  // Large type, about 100 pixels at 150 dpi, so that the two-pixel tolerance below is small beside
  // the glyphs.
  constexpr COORD kBig = 48 * kPoint;
  ASSERT_NE(format(chars(U"(a)^2/b"), true, kBig), nullptr);
  // The exact tree matters here, since its six leaves are the boxes expected further down.
  ASSERT_EQ(written(expression), "{{{'(' a ')'} 2} _ b}");
  // Stroked boxes would add ink of their own and could hide a glyph that was not drawn.
  expression->showboxes = 0;
  TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_GREY, kWidth, kHeight, 8, TAG_END);
  ASSERT_NE(target, nullptr);
  TVD_Output *o = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, kDpi,
                                 OUTATTR_YResolution, kDpi, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  ASSERT_EQ(TVD_BeginStripOutput(o), 1);
  ASSERT_NE(o->tileraster, nullptr);
  // A quarter inch of margin leaves room for the raised exponent, which reaches above the
  // formula's origin.
  TVD_Translate(o, kInch / 4, kInch / 4);
  EXPECT_EQ(VLM_DisplayExpression(expression, o), 1);

  // Every leaf's box in device pixels, placed as the drawing places it.
  struct Area {
    int left, top, right, bottom;
    std::string what;
  };
  std::vector<Area> boxes;
  // Walks down the tree carrying the position and scale of the enclosing group. Doubles keep the
  // fractions, so nothing is rounded until a leaf's corners are converted.
  std::function<void(const ExpressionNode *, double, double, double, double)> place = [&](const ExpressionNode *node,
                                                                                          double x, double y, double sx,
                                                                                          double sy) {
    // A node's offset is in its parent's units and takes the parent's scale. Its own scale affects
    // just its box and children: at 700000 a box edge at 1000 lands 700 from the node's x.
    const double nx = x + sx * node->x, ny = y + sy * node->y;
    const double nsx = sx * node->xscale / kFull, nsy = sy * node->yscale / kFull;
    if (node->type == EXPNODE_GROUP) {
      for (const ExpressionNode *child : childrenOf(node)) place(child, nx, ny, nsx, nsy);
      return;
    }
    int32_t a[2], b[2];
    // This uses the output's current matrix, including the quarter-inch shift, so boxes must be
    // placed while the output is open.
    TVD_ApplyTM2D(o, a, static_cast<COORD>(nx + nsx * node->box.left), static_cast<COORD>(ny + nsy * node->box.top));
    TVD_ApplyTM2D(o, b, static_cast<COORD>(nx + nsx * node->box.right),
                  static_cast<COORD>(ny + nsy * node->box.bottom));
    // The corners are sorted, so the area is valid even if the matrix turns an axis round.
    boxes.push_back(
        {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1]), written(node)});
  };
  for (const ExpressionNode *node : topOf(expression)) place(node, 0, 0, 1, 1);
  ASSERT_EQ(boxes.size(), 6u);

  // White is 255 in the grey bitmap, so ink is the distance from white. Rows are rowbytes apart,
  // which need not equal the width.
  auto inkAt = [&](int x, int y) { return 255 - o->tileraster->data[y * o->tileraster->rowbytes + x]; };
  int64_t outside = 0, total = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ink = inkAt(x, y);
      total += ink;
      const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const Area &b) {
        // Two pixels of tolerance allow for rounded corners and softened glyph edges.
        return x >= b.left - 2 && x <= b.right + 2 && y >= b.top - 2 && y <= b.bottom + 2;
      });
      if (!inside) outside += ink;
    }
  for (const Area &b : boxes) {
    int64_t ink = 0;
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, kHeight - 1); ++y)
      for (int x = std::max(b.left, 0); x <= std::min(b.right, kWidth - 1); ++x) ink += inkAt(x, y);
    // At least the ink of twenty black pixels, so a few stray grey ones do not pass for a glyph.
    EXPECT_GT(ink, 255 * 20) << b.what << " at " << b.left << "," << b.top << " " << b.right << "," << b.bottom;
  }
  // The raster has been read by now. The output is closed before the bitmap it draws on is freed.
  TVD_CloseOutput(o);
  TVD_FreeBitmap(target);
  // Guards the next check: on a nearly blank page, little ink outside the boxes would prove
  // nothing.
  EXPECT_GT(total, 255 * 1000);
  EXPECT_LT(outside, total / 100) << "ink outside the reported boxes";
}

// On a measuring output nothing is stroked: the bar stays as a path, so
// that the formula can be collected as outlines, and no box is added. On a
// bitmap, shown boxes are stroked around what the tree reports.
TEST_F(FormulaLayout, AMeasuringOutputKeepsTheBarsPathAndShownBoxesAreStroked) {
  ASSERT_NE(format(chars(U"a/b")), nullptr);
  expression->showboxes = 1;
  // This output is shared through gd, so it is neither opened nor closed here, and its path is
  // cleared after use.
  TVD_Output *measuring = gd->measuringoutput;
  ASSERT_EQ(measuring->kind, TVD_OUTPUT_SPECIAL);
  ASSERT_EQ(TVD_BeginTileOutputA(measuring, nullptr), 1);
  // Starts with an empty path, so that what is collected comes from this formula alone.
  TVD_Newpath(measuring);
  EXPECT_EQ(VLM_DisplayExpression(expression, measuring), 1);
  // Copied before the next TVD_Newpath discards the path.
  const std::vector<PathElement> elements = pathElements(measuring);
  TVD_Newpath(measuring);
  TVD_EndTileOutput(measuring);
  // The bar's middle line, in its own coordinates: a move to (0, half a
  // point) and a line to the bar's end.
  const ExpressionNode *bar = childrenOf(topOf(expression)[0])[1];
  ASSERT_EQ(bar->type, EXPNODE_HLINE);
  // Used as a search for two neighbours: a move directly followed by a line. The coordinate counts
  // are tested before the coordinates are read.
  const auto at = std::adjacent_find(elements.begin(), elements.end(), [&](const PathElement &a, const PathElement &b) {
    return a.type == TVD_PATH_MOVETO && b.type == TVD_PATH_LINETO && a.xy.size() == 2 && b.xy.size() == 2 &&
           a.xy[0] == 0 && a.xy[1] == kPoint / 2 && b.xy[0] == bar->width && b.xy[1] == kPoint / 2;
  });
  EXPECT_TRUE(at != elements.end()) << "the bar's path is kept";

  constexpr int kWidth = 300, kHeight = 300;
  // Draws the fraction on a fresh bitmap and returns the ink at a point given from its box's top
  // left corner. It changes showboxes in the shared expression.
  auto inkOf = [&](bool boxes, int x, int y) {
    expression->showboxes = boxes ? 1 : 0;
    TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_GREY, kWidth, kHeight, 8, TAG_END);
    TVD_Output *o = target ? TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution,
                                            150, OUTATTR_YResolution, 150, TAG_END)
                           : nullptr;
    // Stays -1 if a step fails or the point misses the bitmap, a value that neither expectation
    // below accepts.
    int ink = -1;
    // The order counts: the tile is begun before the strip, and the raster is tested after both.
    if (o && TVD_BeginTileOutput(o, TAG_END) && TVD_BeginStripOutput(o) && o->tileraster) {
      TVD_Translate(o, kInch / 4, kInch / 4);
      VLM_DisplayExpression(expression, o);
      int32_t at[2];
      const ExpressionNode *fraction = topOf(expression)[0];
      TVD_ApplyTM2D(o, at, fraction->box.left + x, fraction->box.top + y);
      if (at[0] >= 0 && at[1] >= 0 && at[0] < kWidth && at[1] < kHeight)
        ink = 255 - o->tileraster->data[at[1] * o->tileraster->rowbytes + at[0]];
    }
    if (o) TVD_CloseOutput(o);
    if (target) TVD_FreeBitmap(target);
    return ink;
  };
  // At the fraction's top right corner, above the glyphs, only a box can
  // leave ink.
  const COORD right = topOf(expression)[0]->box.right - topOf(expression)[0]->box.left;
  // Shows that the glyphs leave this pixel blank, so that ink in the second drawing must come from
  // the boxes.
  EXPECT_EQ(inkOf(false, right, 0), 0);
  EXPECT_GT(inkOf(true, right, 0), 0) << "the boxes are stroked";
}

}  // namespace
}  // namespace formatmath_test
