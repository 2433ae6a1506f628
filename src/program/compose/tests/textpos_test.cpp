// Text positions: the line and caret of an offset in composed lines, hit
// tests of points, and the trimming of ranges to the items that take
// positions.
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace textpos_test {
namespace {

class Positions : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    box = frame("1 1 4 6");
    ASSERT_NE(box, nullptr);
  }

  void compose(const TextStream &text) {
    setText(text);
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    container = containerOf(box);
    ASSERT_NE(container, nullptr);
    view = viewOf(box, *container);
    whole = ArticleSelect{};
    select.kind = TEXTKIND_ARTICLE;
    select.text = article->text;
    select.owner = article;
  }

  // A walk of its own for each question, on the measuring output.
  template <class Ask>
  void walk(Ask ask) {
    PositionStruct *p = VLM_CreatePositionStruct(gd->measuringoutput, &view);
    ASSERT_NE(p, nullptr);
    TVD_BeginTileOutputA(gd->measuringoutput, nullptr);
    ask(p);
    TVD_EndTileOutput(gd->measuringoutput);
    VLM_FreePositionStruct(p);
  }

  // The line and caret x of an offset.
  std::pair<int32_t, COORD> caretAt(uint32_t offset) {
    std::pair<int32_t, COORD> at{-1, 0};
    select.start = select.end = offset;
    walk([&](PositionStruct *p) {
      GetTSStart(p, &select);
      at = {p->lineindex, p->current.caretx};
    });
    return at;
  }

  // The offset a click at (x, y) of the frame's own space lands on.
  uint32_t hit(COORD x, COORD y) {
    walk([&](PositionStruct *p) { SetTS(p, &select, x, y, 0, 1, 1); });
    return select.start;
  }

  std::vector<LineEntry> table() { return lines(box); }
  static COORD middle(const LineEntry &e) { return (e.linebox.top + e.linebox.bottom) / 2; }

  Object *box = nullptr;
  Container *container = nullptr;
  ContainerView view{};
  // An article's selection: its events write the article's part too.
  ArticleSelect whole{};
  TextSelect &select = whole.common;
};

// A click on a glyph's midpoint lands before it, one unit to the right
// after it.
TEST_F(Positions, AClickOnAGlyphsMiddleLandsBeforeIt) {
  compose(TextStream().chars(U"Hello world"));
  const uint32_t e = prefix + 1;
  const COORD before = caretAt(e).second, after = caretAt(e + 1).second;
  ASSERT_LT(before, after);
  const COORD mid = (before + after) >> 1;
  const COORD y = middle(table()[0]);
  EXPECT_EQ(hit(mid, y), e);
  EXPECT_EQ(hit(mid + 1, y), e + 1);
  EXPECT_EQ(hit(-kInch, y), prefix) << "left of the line: its start";
  EXPECT_EQ(hit(mid, table()[0].linebox.top - kInch), prefix) << "above the first line: its start";
}

// Right of a line that ends with a paragraph end lands before the end,
// never after it.
TEST_F(Positions, AClickRightOfAParagraphEndLandsBeforeIt) {
  compose(TextStream().chars(U"Hello").paragraph().chars(U"world"));
  const std::vector<LineEntry> lines = table();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(hit(10 * kInch, middle(lines[0])), prefix + 5);
  EXPECT_EQ(hit(10 * kInch, middle(lines[1])), prefix + 5 + 4 + 5) << "the end of the text";
  EXPECT_EQ(hit(0, middle(lines[1]) + kInch), prefix + 5 + 4 + 5) << "below the last line: its end";
}

// A caret at the end of a line that broke for width stands at the start of
// the next line; on the last line it stays at its end.
TEST_F(Positions, ACaretAtASoftLineEndReportsTheNextLine) {
  TextStream text;
  text.chars(U"The quick brown owl jumps over the lazy dog while seven pale moons rise above a quiet harbour");
  compose(text);
  const std::vector<LineEntry> lines = table();
  ASSERT_GE(lines.size(), 2u);
  const auto [line, x] = caretAt(view.start + lines[0].end);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(x, lines[1].x);
  const auto [last, end] = caretAt(view.start + lines.back().end);
  EXPECT_EQ(last, static_cast<int32_t>(lines.size()) - 1);
  EXPECT_EQ(end, lines.back().x + lines.back().width);
}

// Attribute commands at a range's ends are left out of it; a range of
// attribute commands only becomes the item after them.
TEST_F(Positions, ARangeOfAttributeCommandsBecomesTheItemAfterThem) {
  TextStream text;
  text.chars(U"ab");
  uint32_t commands = text.size();
  text.command(TEXT_TYPESIZE, 0, TextStream::values({14 * kPoint})).command(TEXT_BOLD, 16, {1});
  uint32_t c = text.size();
  text.chars(U"cd").command(TEXT_BOLD, 16, {0});
  compose(text);
  commands += prefix;
  c += prefix;

  select.start = commands;
  select.end = c;
  gettsposition(&select);
  EXPECT_EQ(select.start, c);
  EXPECT_EQ(select.end, c + 1);

  select.start = commands;
  select.end = prefix + text.size();
  gettsposition(&select);
  EXPECT_EQ(select.start, c);
  EXPECT_EQ(select.end, c + 2) << "the closing bold command is left out";

  // The range's attributes are those after the commands, none of them mixed.
  walk([&](PositionStruct *p) {
    GetTSStart(p, &select);
    GetTSEnd(p, &select);
  });
  EXPECT_EQ(select.attributes.typeSize, 14 * kPoint);
  EXPECT_TRUE(select.attributes.styleBits & TEXTSTYLE_BOLD);
  EXPECT_EQ(select.attributes.mixedBits[0], 0u);
  EXPECT_EQ(select.attributes.mixedBits[1], 0u);
}

// Tracking that takes more than a glyph's width advances nothing, alike in
// composition and in positions.
TEST_F(Positions, TrackingBeyondTheWidthAdvancesNothing) {
  TextStream text;
  text.command(TEXT_TRACKING, 0, TextStream::signedValues({-30000}));
  const uint32_t a = text.size();
  compose(text.chars(U"abc"));
  const std::vector<LineEntry> lines = table();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].width, reach(U"c", 12 * kPoint)) << "every glyph set at the line's start";
  EXPECT_EQ(caretAt(prefix + a + 1).second, lines[0].x);
  EXPECT_EQ(caretAt(prefix + a + 2).second, lines[0].x);
}

}  // namespace
}  // namespace textpos_test
