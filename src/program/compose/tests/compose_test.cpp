// Composition: an article's text broken into lines in its frames, with the
// line table's geometry, breaks, justification, drop caps, numbering,
// run-around and the driver that brings containers up to date.
#include "compose/compose.h"

#include <sstream>

#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

constexpr COORD kTwelve = 12 * kPoint;

std::vector<std::u32string> wordsOf(const std::u32string &text) {
  std::vector<std::u32string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(U' ', start);
    if (end == std::u32string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::u32string trimmed(std::u32string text) {
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return text;
}

std::string ascii(const std::u32string &text) { return std::string(text.begin(), text.end()); }

const std::u32string kParagraph =
    U"The quick brown owl jumps over the lazy dog while seven pale moons rise above a quiet harbour, "
    U"and the old keeper counts the boats that drift along the dark water until morning comes again.";

}  // namespace

// Every line holds the words that fit, by the font's widths and kerns, and
// the next word would pass the width; each line is 120 % of 12 points high
// with its baseline at 80 % of that.
TEST_F(ComposeTest, AParagraphBreaksWhereTheNextWordWouldPassTheWidth) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  setText(TextStream().chars(kParagraph));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 4u);
  EXPECT_FALSE(overset());
  const COORD available = table[0].available;
  EXPECT_GT(available, 3 * kInch - kPoint);
  EXPECT_LE(available, 3 * kInch);

  const std::vector<std::u32string> words = wordsOf(kParagraph);
  size_t next = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const LineEntry &e = table[i];
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(e.linebox.bottom - e.linebox.top, 365760);
    EXPECT_EQ(e.baseline - e.linebox.top, 292608);
    if (i > 0) {
      EXPECT_EQ(e.linebox.top, table[i - 1].linebox.bottom);
    }
    std::u32string expected = words[next++];
    while (next < words.size() && widest(expected + U" " + words[next], kTwelve) <= available)
      expected += U" " + words[next++];
    EXPECT_EQ(ascii(trimmed(textOf(e.start, e.end))), ascii(expected));
    EXPECT_EQ(e.width, reach(expected, kTwelve));
  }
  EXPECT_EQ(next, words.size());
}

TEST_F(ComposeTest, EmptyTextGivesOneEmptyLineAndAFinalParagraphEndAnother) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  std::vector<LineEntry> table = lines(box);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].start, 0u);
  EXPECT_EQ(table[0].end, 0u);
  EXPECT_FALSE(overset());

  setText(TextStream().chars(U"Hello").paragraph());
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  table = lines(box);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].flags & (LINE_PARAGRAPHSTART | LINE_HARDEND), LINE_PARAGRAPHSTART | LINE_HARDEND);
  EXPECT_EQ(table[1].start, table[0].end);
  EXPECT_EQ(table[1].end, table[1].start) << "the empty last line";
  EXPECT_EQ(table[1].linebox.top, table[0].linebox.bottom);
}

// A container of many lines, whose table grows several times while it is
// composed: each line takes up where the one before ended and stands below
// it, the table ends with one zeroed entry after its last line, and a
// shorter text and then the long one again give the same table.
TEST_F(ComposeTest, ALongContainersTableHoldsEveryLineAndOneZeroedEntryAfter) {
  Object *box = frame("1 1 4 10");
  ASSERT_NE(box, nullptr);
  std::u32string text;
  for (int i = 0; i < 12; ++i) text += kParagraph + U" ";
  setText(TextStream().chars(text));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 40u);
  for (size_t i = 1; i < table.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(table[i].start, table[i - 1].end);
    EXPECT_EQ(table[i].linebox.top, table[i - 1].linebox.bottom);
  }
  const auto expectTableEnd = [&] {
    const Container *container = containerOf(box);
    ASSERT_NE(container, nullptr);
    const auto count = static_cast<size_t>(container->linecount);
    ASSERT_EQ(container->lines->size, sizeof(LineEntry) * (count + 1));
    const auto *entries = static_cast<const uint8_t *>(TV_MHLock(container->lines));
    const std::vector<uint8_t> after(entries + sizeof(LineEntry) * count, entries + sizeof(LineEntry) * (count + 1));
    TV_MHUnlock(container->lines);
    EXPECT_EQ(after, std::vector<uint8_t>(sizeof(LineEntry), 0));
  };
  expectTableEnd();

  setText(TextStream().chars(kParagraph));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  ASSERT_LT(lines(box).size(), table.size());
  expectTableEnd();
  setText(TextStream().chars(text));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> again = lines(box);
  ASSERT_EQ(again.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(again[i].start, table[i].start);
    EXPECT_EQ(again[i].end, table[i].end);
    EXPECT_EQ(again[i].linebox.top, table[i].linebox.top);
    EXPECT_EQ(again[i].width, table[i].width);
  }
  expectTableEnd();
}

// A word wider than the column breaks before the first glyph that does
// not fit, without a hyphen; a glyph wider than the column still moves on.
TEST_F(ComposeTest, AWordWiderThanTheColumnBreaksBeforeTheGlyphThatDoesNotFit) {
  Object *box = frame("1 1 2 6");
  ASSERT_NE(box, nullptr);
  const std::u32string word = U"Pneumonoultramicroscopicsilicovolcanoconiosis";
  setText(TextStream().chars(word));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 2u);
  const std::u32string first = textOf(table[0].start, table[0].end);
  ASSERT_LT(first.size(), word.size());
  EXPECT_EQ(first, word.substr(0, first.size()));
  EXPECT_LE(widest(first, kTwelve), table[0].available);
  EXPECT_GT(widest(word.substr(0, first.size() + 1), kTwelve), table[0].available);
  EXPECT_FALSE(table[0].flags & LINE_AUTOHYPHEN);
  std::u32string all;
  for (const LineEntry &e : table) all += textOf(e.start, e.end);
  EXPECT_EQ(all, word);

  setText(TextStream().size(144 * kPoint).chars(U"WW"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1) << "a glyph wider than the frame ends";
  EXPECT_EQ(textOf(lines(box)[0].start, lines(box)[0].end), U"W");
}

// Ideographs break between themselves, but not before the closing mark
// that follows one: whatever the size, no line starts with the mark.
TEST_F(ComposeTest, IdeographsBreakBetweenThemselvesButNotBeforeAClosingMark) {
  std::u32string text;
  for (int i = 0; i < 30; ++i) text += U"\u4E00\u4E00\u3002";
  for (const int points : {10, 11, 12, 13, 14}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    Object *box = frame("1 1 2 6");
    ASSERT_NE(box, nullptr);
    setText(TextStream().size(points * kPoint).chars(text));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<LineEntry> table = lines(box);
    ASSERT_GE(table.size(), 2u);
    for (const LineEntry &e : table) {
      const std::u32string line = textOf(e.start, e.end);
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.front(), U'\u3002');
    }
    ASSERT_EQ(VLM_DeleteContainer(box, nullptr), 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }
}

// A space right after an opening parenthesis, or right before a closing
// one, is no place to break.
TEST_F(ComposeTest, ParenthesesKeepTheirSpaces) {
  struct Case {
    std::u32string text, fits;  // fits: the run the frame's width is made for
    std::vector<std::u32string> lines;
  };
  const Case cases[] = {
      {U"aaaa ( bbbb", U"aaaa ( b", {U"aaaa", U"( bbbb"}},
      {U"aaaa bbbb )", U"aaaa bbbb", {U"aaaa", U"bbbb )"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(ascii(c.text));
    std::ostringstream right;
    right.precision(8);
    right << 1 + static_cast<double>(widest(c.fits, kTwelve) + kPoint) / kInch;
    Object *box = frame("1 1 " + right.str() + " 6");
    ASSERT_NE(box, nullptr);
    setText(TextStream().chars(c.text));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    std::vector<std::u32string> got;
    for (const LineEntry &e : lines(box)) got.push_back(trimmed(textOf(e.start, e.end)));
    EXPECT_EQ(got, c.lines);
    ASSERT_EQ(VLM_DeleteContainer(box, nullptr), 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }
}

// Justified text spreads every line that broke for width; a last line
// stays left while its gap reaches the last-line flush distance, and is
// spread when the distance is wider than the column.
TEST_F(ComposeTest, AJustifiedLastLineStaysLeftWhileItsGapReachesTheFlush) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  for (const COORD flush : {COORD(0), 4 * kInch}) {
    SCOPED_TRACE(flush);
    setText(TextStream()
                .command(TEXT_ALIGNMENT, 0, TextStream::values({3}))
                .command(TEXT_LASTLINEFLUSH, 0, TextStream::values({static_cast<uint32_t>(flush)}))
                .chars(kParagraph)
                .paragraph());
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<LineEntry> table = lines(box);
    ASSERT_GE(table.size(), 3u);
    const LineEntry &full = table[0], &last = table[table.size() - 2];
    EXPECT_GT(full.wordextra, 0);
    EXPECT_LE(full.available - full.width, full.available / 1000) << "spread to the width";
    if (flush == 0) {
      EXPECT_EQ(last.wordextra, 0);
      EXPECT_EQ(last.glyphextra, 0);
      EXPECT_LT(last.width, last.available - kInch / 4);
    } else {
      EXPECT_GT(last.wordextra, 0);
      EXPECT_LE(last.available - last.width, last.available / 1000);
    }
  }
}

// A three-line drop cap at 10 points with automatic leading plus 2 points
// is 12 x 375 % = 45 points; the rest of its line follows it, and the next
// two rows indent by its width.
TEST_F(ComposeTest, AThreeLineDropCapIsSizedByTheLeading) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  setText(TextStream()
              .size(10 * kPoint)
              .command(TEXT_LEADING, 0,
                       [] {
                         std::vector<uint8_t> p = TextStream::values({1});
                         const std::vector<uint8_t> extra = TextStream::signedValues({2 * kPoint});
                         p.insert(p.end(), extra.begin(), extra.end());
                         return p;
                       }())
              .command(TEXT_DROPCAP, 0, TextStream::values({1, 3}))
              .chars(kParagraph));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 5u);
  const COORD dropCap = reach(U"T", 45 * kPoint);
  EXPECT_EQ(textOf(table[0].start, table[0].end), U"T");
  EXPECT_EQ(table[0].width, dropCap);
  // Lines start on whole pixels of the free area, which is a pixel in from
  // the frame's edge; indents count from the edge.
  const COORD pixel = 2 * (kInch / 266 + 1);
  EXPECT_EQ(table[1].linebox.top, table[0].linebox.top) << "the rest of the first line";
  EXPECT_NEAR(table[1].x, table[0].x + dropCap, pixel);
  EXPECT_NEAR(table[2].x, table[0].x + dropCap, pixel);
  EXPECT_NEAR(table[3].x, table[0].x + dropCap, pixel);
  EXPECT_LT(table[2].linebox.top, table[0].linebox.top + 3 * 12 * kPoint);
  EXPECT_EQ(table[4].x, table[0].x) << "the fourth row is clear of the drop cap";
  EXPECT_EQ(table[2].linebox.bottom - table[2].linebox.top, 12 * kPoint);
}

// Numbered paragraphs count 1, 2, 3 and count from 1 again after numbering
// was turned off and on.
TEST_F(ComposeTest, NumberedParagraphsRestartAfterOffAndOn) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  const std::vector<uint8_t> on = {1, 1}, off = {1, 0};
  setText(TextStream()
              .command(TEXT_NUMBERED, 0, on)
              .chars(U"one")
              .paragraph()
              .chars(U"two")
              .paragraph()
              .chars(U"three")
              .paragraph()
              .command(TEXT_NUMBERED, 0, off)
              .chars(U"plain")
              .paragraph()
              .command(TEXT_NUMBERED, 0, on)
              .chars(U"again"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_EQ(table.size(), 5u);
  std::vector<int> numbers;
  for (const LineEntry &e : table) numbers.push_back(e.flags & LINE_NUMBER ? e.paragraphs + 1 : 0);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 0, 1}));
  const COORD number = reach(U"1 ", kTwelve);
  EXPECT_EQ(table[0].width, reach(U"1 one", kTwelve));
  EXPECT_GT(table[0].width, number);
}

// ---------------------------------------------------------------- run-around

class RunAround : public ComposeTest {
 protected:
  // A box over the middle of the frame: in front of it when drawn after it.
  Object *obstacle(uint32_t wrap) {
    Object *object = drawBox("2 2 3 3");
    if (object) object->flags = (object->flags & ~(OBFLAG_WRAPMODE | OBFLAG_WRAPSHAPE)) | wrap;
    return object;
  }

  static int splitRows(const std::vector<LineEntry> &table) {
    int split = 0;
    for (size_t i = 0; i + 1 < table.size(); ++i) split += table[i].linebox.top == table[i + 1].linebox.top;
    return split;
  }

  std::vector<LineEntry> composed(Object *box) {
    TextStream text;
    for (int i = 0; i < 4; ++i) text.chars(kParagraph + U" ");
    setText(text);
    VLM_SetContainerFlags(box, 3);
    EXPECT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    return lines(box);
  }
};

TEST_F(RunAround, AnObjectInFrontSplitsTheRowsBesideIt) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(obstacle(4), nullptr);
  const std::vector<LineEntry> table = composed(box);
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    const LineEntry &a = table[i], &b = table[i + 1];
    if (a.linebox.top != b.linebox.top) continue;
    EXPECT_FALSE(a.flags & LINE_HARDEND) << "the first ended for width";
    EXPECT_LE(a.x + a.available, 2 * kInch);
    EXPECT_GE(b.x, 3 * kInch);
  }
  EXPECT_GE(splitRows(table), 3) << "the rows beside the box";
}

TEST_F(RunAround, AnObjectBehindTheFrameDoesNothing) {
  ASSERT_NE(obstacle(4), nullptr);
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  const std::vector<LineEntry> table = composed(box);
  ASSERT_GE(table.size(), 10u);
  EXPECT_EQ(splitRows(table), 0);
  for (const LineEntry &e : table) EXPECT_EQ(e.x, table[0].x);
}

// Text only inside an object whose run-around area is empty has nowhere
// to go: the article is overset, which is no error.
TEST_F(RunAround, InsideAFenceLeavesNoRoom) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(obstacle(5 | 0x20), nullptr);
  EXPECT_TRUE(composed(box).empty());
  EXPECT_TRUE(overset());
}

// ------------------------------------------------------------------ driver

class Driver : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    for (const char *box : {"1 1 4 2", "1 3 4 4", "1 5 4 6"}) {
      frames.push_back(frame(box));
      ASSERT_NE(frames.back(), nullptr);
    }
    TextStream text;
    for (int i = 0; i < 6; ++i) text.chars(kParagraph).paragraph();
    setText(text);
  }

  std::vector<Object *> frames;
};

TEST_F(Driver, AskingForTheSecondContainerComposesTwo) {
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, containerOf(frames[1])), 1);
  EXPECT_EQ(containerOf(frames[0])->flags & 3, 0);
  EXPECT_EQ(containerOf(frames[1])->flags & 3, 0);
  EXPECT_EQ(containerOf(frames[2])->flags & CONTAINER_LINES, CONTAINER_LINES) << "the third stays stale";
  EXPECT_EQ(containerOf(frames[1])->textstart, containerOf(frames[0])->textend);
  EXPECT_GT(containerOf(frames[1])->textend, containerOf(frames[1])->textstart);
}

// A container whose end moved marks its successor, which then starts where
// it ended with its counters; one whose end stayed leaves it alone.
TEST_F(Driver, AContainerWhoseEndMovedMarksItsSuccessor) {
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
  Container *first = containerOf(frames[0]), *second = containerOf(frames[1]);
  const uint32_t end = first->textend;

  first->flags |= CONTAINER_LINES;
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, first), 1);
  EXPECT_EQ(first->textend, end);
  EXPECT_EQ(second->flags & CONTAINER_LINES, 0) << "the same end";

  first->flags |= CONTAINER_LINES;
  // A taller type fills the first frame sooner.
  TextStream text;
  text.size(24 * kPoint);
  for (int i = 0; i < 6; ++i) text.chars(kParagraph).paragraph();
  setText(text);
  second->flags &= ~CONTAINER_LINES;
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, first), 1);
  EXPECT_LT(first->textend, end);
  EXPECT_EQ(second->flags & CONTAINER_LINES, CONTAINER_LINES);
  EXPECT_EQ(second->textstart, first->textend);
  const std::vector<LineEntry> table = lines(frames[0]);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(second->carryover[0], table.back().row + 1) << "the rows go on";
}

TEST_F(Driver, AnArticleWithoutContainersIsUpToDate) {
  Article *empty = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(VLM_FormatTextContainer(nullptr, empty, nullptr), 1);
}

namespace {

bool sameLine(const LineEntry &a, const LineEntry &b) {
  const auto box = [](const CBBox &x, const CBBox &y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  };
  return a.flags == b.flags && a.row == b.row && a.paragraphs == b.paragraphs && a.paragraphline == b.paragraphline &&
         a.column == b.column && a.wordextra == b.wordextra && a.glyphextra == b.glyphextra && a.start == b.start &&
         a.end == b.end && box(a.linebox, b.linebox) && box(a.extentbox, b.extentbox) && a.x == b.x &&
         a.baseline == b.baseline && a.width == b.width && a.available == b.available;
}

}  // namespace

// One run of the driver hands each container's scan of the attributes
// before it on to the next; the lines are those of containers that each
// scan from the text's start.
TEST_F(Driver, HandingTheScanOnComposesAsScanningFromTheStart) {
  TextStream text;
  for (uint32_t i = 0; i < 8; ++i) {
    text.size((9 + i) * kPoint)
        .command(TEXT_ALIGNMENT, 0, TextStream::values({i % 4}))
        .command(TEXT_LEFTINDENT, 0, TextStream::values({i * kInch / 10}))
        .chars(kParagraph.substr(0, 80))
        .size((14 - i) * kPoint)
        .chars(kParagraph.substr(80))
        .paragraph();
  }
  setText(text);
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  std::vector<std::vector<LineEntry>> handedOn;
  for (Object *f : frames) handedOn.push_back(lines(f));
  ASSERT_FALSE(handedOn[2].empty()) << "the text reaches the third frame";

  for (Object *f : frames) {
    Container *container = containerOf(f);
    container->flags |= CONTAINER_LINES;
    ASSERT_EQ(calculate_ltable(page1, article, container), 1);
  }
  for (size_t k = 0; k < frames.size(); ++k) {
    const std::vector<LineEntry> alone = lines(frames[k]);
    ASSERT_EQ(alone.size(), handedOn[k].size()) << "frame " << k;
    for (size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(sameLine(alone[i], handedOn[k][i])) << k << ", " << i;
  }
}

// -------------------------------------------------------- tabs and breaks

namespace {

std::vector<uint8_t> tabRuler(uint32_t kind, COORD position) {
  std::vector<uint8_t> payload = TextStream::values({1, kind, static_cast<uint32_t>(position), 0});
  return payload;
}

}  // namespace

// The text after a tab is an entry of its own, set at the stop as the
// stop's kind aligns it; the gap before the stop belongs to the entry
// before it.
TEST_F(ComposeTest, TabsSetTheTextAfterThemAtTheirStops) {
  Object *box = frame("1 1 5 6");
  ASSERT_NE(box, nullptr);
  const COORD stop = 2 * kInch, left = kInch;
  const COORD bb = reach(U"bb", kTwelve);
  struct Case {
    uint32_t kind;
    COORD x;
  };
  const Case cases[] = {{1, left + stop}, {2, left + stop - bb / 2}, {3, left + stop - bb}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    setText(
        TextStream().command(TEXT_TABRULER, 0, tabRuler(c.kind, stop)).chars(U"a").command(TEXT_TAB, 5).chars(U"bb"));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<LineEntry> table = lines(box);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].linebox.top, table[0].linebox.top);
    EXPECT_EQ(textOf(table[1].start, table[1].end), U"bb");
    EXPECT_EQ(table[1].x, c.x);
    EXPECT_EQ(table[0].linebox.right, table[1].x - 1);
  }

  // Without stops of its own the text goes to the next default stop.
  setText(TextStream()
              .command(TEXT_DEFAULTTABSTOP, 0, TextStream::values({kInch / 2}))
              .chars(U"a")
              .command(TEXT_TAB, 5)
              .chars(U"bb"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  EXPECT_EQ(lines(box)[1].x, left + kInch / 2);
}

// A soft hyphen shows its hyphen only when the line ends there.
TEST_F(ComposeTest, ASoftHyphenShowsOnlyWhereTheLineEnds) {
  const COORD size = 24 * kPoint;
  const std::vector<uint8_t> hyphen = {0, 1, '-'};
  const TextStream text = TextStream().size(size).chars(U"aaaa").command(TEXT_SOFTBREAK, 1, hyphen).chars(U"bbbb cc");
  std::ostringstream right;
  right.precision(8);
  right << 1 + static_cast<double>(widest(U"aaaa-", size) + 2 * kPoint) / kInch;
  ASSERT_LT(widest(U"aaaa-", size) + 2 * kPoint, widest(U"aaaab", size));
  Object *narrow = frame("1 1 " + right.str() + " 6");
  ASSERT_NE(narrow, nullptr);
  setText(text);
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  std::vector<LineEntry> table = lines(narrow);
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(textOf(table[0].start, table[0].end), U"aaaa");
  EXPECT_EQ(table[0].width, reach(U"aaaa-", size)) << "the hyphen shows";
  EXPECT_EQ(textOf(table[1].start, table[1].end).substr(0, 4), U"bbbb");

  ASSERT_EQ(VLM_DeleteContainer(narrow, nullptr), 1);
  article = VLM_CreateArticle(&document->le, nullptr);
  Object *wide = frame("1 1 7 6");
  ASSERT_NE(wide, nullptr);
  setText(text);
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  table = lines(wide);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].width, reach(U"aaaabbbb cc", size)) << "no hyphen, no room taken";
}

// Streams from files and plug-ins: codes beyond the table, names and tab
// rulers longer than their fields, lengths far out of range and a payload
// that claims more than the text holds compose without reading past it.
TEST_F(ComposeTest, DamagedStreamsComposeWithoutReadingPastTheText) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  std::vector<uint8_t> ruler = TextStream::values({60});
  for (uint32_t i = 0; i < 60; ++i) {
    const std::vector<uint8_t> stop = TextStream::values({1, i * kInch / 8, 0});
    ruler.insert(ruler.end(), stop.begin(), stop.end());
  }
  const std::string longName(100, 'x');
  TextStream text;
  text.command(300, 0, {1, 2, 3})
      .command(TEXT_TYPEFONT, 0, {longName.begin(), longName.end()})
      .command(STYLETAG_PARAGRAPH, 0,
               [] {
                 std::vector<uint8_t> p = TextStream::values({70});
                 p.insert(p.end(), 70, 'a');
                 return p;
               }())
      .command(TEXT_TABRULER, 0, ruler)
      .command(TEXT_LEFTINDENT, 0, TextStream::values({0xFFFFFFFFu}))
      .command(TEXT_PARALEADBEFORE, 0, TextStream::values({1, 0x7FFFFFFFu}))
      .command(TEXT_LEADING, 0, TextStream::values({2, 0x7FFFFFFFu}))
      .chars(U"a")
      .command(TEXT_TAB, 5)
      .chars(U"b")
      .paragraph()
      .chars(U"c");
  std::vector<uint8_t> bytes = text.bytes();
  const std::vector<uint8_t> cut = {0, TEXT_BULLET, 0, 40, 3, 'x'};  // claims 40 bytes, holds 2
  bytes.insert(bytes.end(), cut.begin(), cut.end());
  TextStream damaged;
  damaged.command(TEXT_ALIGNMENT, 0, TextStream::values({2}));
  setText(damaged);
  // The text as the file had it, cut-short command last.
  const auto length = static_cast<int32_t>(prefix + bytes.size());
  ASSERT_TRUE(TV_MHRealloc(article->text, 4 + static_cast<size_t>(length)));
  auto *data = static_cast<uint8_t *>(TV_MHLock(article->text));
  std::memcpy(data, &length, sizeof length);
  std::memcpy(data + 4 + prefix, bytes.data(), bytes.size());
  TV_MHUnlock(article->text);
  containerOf(box)->flags |= CONTAINER_LINES;
  EXPECT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  EXPECT_LE(containerOf(box)->textend, static_cast<uint32_t>(length));
}

// "fi" forms the font's ligature while the tracking lies in the ligature
// range; outside it the two glyphs stay.
TEST_F(ComposeTest, LigaturesFormOnlyWithinTheirTrackingRange) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  setText(TextStream().chars(U"fi"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const COORD ligature = reach(U"\uFB01", kTwelve);
  ASSERT_NE(ligature, reach(U"fi", kTwelve)) << "the font has an fi ligature of its own width";
  EXPECT_EQ(lines(box)[0].width, ligature);

  setText(TextStream().command(TEXT_TRACKING, 0, TextStream::signedValues({2500})).chars(U"fi"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  EXPECT_GT(lines(box)[0].width, ligature) << "tracking outside the range: two glyphs";
}
