// The stale range of a long chain: an edit recomposes the container of the
// changed paragraph and those the change pushes text into, and stops where
// the line breaks settle; what composition and position walks take up
// from kept places (the attributes where a container starts, the pre-scan)
// is what a walk from the text's start finds.
#include <random>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace stalerange_test {
namespace {

const std::u32string kWords[] = {U"harbour", U"quiet", U"moons", U"keeper", U"boats",   U"drift", U"along",
                                 U"the",     U"dark",  U"water", U"until",  U"morning", U"comes", U"again"};

bool sameLine(const LineEntry &a, const LineEntry &b) {
  const auto box = [](const CBBox &x, const CBBox &y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  };
  return a.flags == b.flags && a.row == b.row && a.paragraphs == b.paragraphs && a.paragraphline == b.paragraphline &&
         a.column == b.column && a.start == b.start && a.end == b.end && box(a.linebox, b.linebox) && a.x == b.x &&
         a.baseline == b.baseline && a.width == b.width;
}

// Seeded paragraphs whose sizes, indents, alignments and bold runs
// change as they go, enough to fill the frames.
TextStream seeded(uint32_t seed, int paragraphs) {
  std::mt19937 random(seed);
  TextStream text;
  for (int p = 0; p < paragraphs; ++p) {
    if (random() % 2) text.size((9 + random() % 6) * kPoint);
    if (random() % 3 == 0) text.command(TEXT_ALIGNMENT, 0, TextStream::values({static_cast<uint32_t>(random() % 4)}));
    if (random() % 3 == 0)
      text.command(TEXT_LEFTINDENT, 0, TextStream::values({static_cast<uint32_t>(random() % 4) * kInch / 10}));
    for (int w = 0, words = 8 + static_cast<int>(random() % 20); w < words; ++w) {
      if (random() % 9 == 0) text.command(TEXT_BOLD, TEXTFLAG_STYLE, {static_cast<uint8_t>(random() % 2)});
      text.chars(kWords[random() % std::size(kWords)] + U" ");
    }
    text.paragraph();
  }
  return text;
}

class StaleRange : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    for (int i = 0; i < kFrames; ++i) {
      const int row = i / 2, column = i % 2;
      const std::string box = std::to_string(1 + 3 * column) + " " + std::to_string(1 + row * 1.5) + " " +
                              std::to_string(3 + 3 * column) + " " + std::to_string(2 + row * 1.5);
      frames.push_back(frame(box));
      ASSERT_NE(frames.back(), nullptr) << box;
    }
  }

  std::vector<std::vector<LineEntry>> allLines() {
    std::vector<std::vector<LineEntry>> out;
    for (Object *f : frames) out.push_back(lines(f));
    return out;
  }

  // The chain composed anew from nothing kept gives the same lines.
  void expectSameAsAnew() {
    const std::vector<std::vector<LineEntry>> edited = allLines();
    textRewritten(article);
    for (Object *f : frames) containerOf(f)->flags |= CONTAINER_LINES;
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<std::vector<LineEntry>> anew = allLines();
    for (size_t k = 0; k < frames.size(); ++k) {
      ASSERT_EQ(anew[k].size(), edited[k].size()) << "frame " << k;
      for (size_t i = 0; i < anew[k].size(); ++i)
        EXPECT_TRUE(sameLine(anew[k][i], edited[k][i])) << "frame " << k << ", line " << i;
    }
  }

  static constexpr int kFrames = 8;
  std::vector<Object *> frames;
};

// Each container composed alone with nothing kept, in order, has the
// lines the driver gave it taking the scan up from kept places.
TEST_F(StaleRange, KeptScansComposeAsScansFromTheStart) {
  for (uint32_t seed : {11u, 12u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    setText(seeded(seed, 40));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<std::vector<LineEntry>> kept = allLines();
    ASSERT_FALSE(kept.back().empty()) << "the text reaches the last frame";
    for (size_t k = 0; k < frames.size(); ++k) {
      textRewritten(article);
      Container *container = containerOf(frames[k]);
      container->flags |= CONTAINER_LINES;
      ASSERT_EQ(calculate_ltable(page1, article, container), 1);
      const std::vector<LineEntry> alone = lines(frames[k]);
      ASSERT_EQ(alone.size(), kept[k].size()) << "frame " << k;
      for (size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(sameLine(alone[i], kept[k][i])) << k << ", " << i;
    }
  }
}

// The attributes in force at any offset, taken up from where a container
// starts, are those of the getattr walk from the text's start.
TEST_F(StaleRange, KeptAttributesAreThoseOfTheWalkFromTheStart) {
  setText(seeded(13, 40));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const TextBytes text = textBytes(article->text);
  const auto length = static_cast<uint32_t>(text.length);
  const auto attributesAtOffset = [&](Object *f, uint32_t offset) {
    Container *container = containerOf(f);
    ContainerView view = viewOf(f, *container);
    PositionStruct *p = VLM_CreatePositionStruct(gd->measuringoutput, &view);
    EXPECT_NE(p, nullptr);
    // The attributes, and where the walk stopped: on a command the offset
    // falls inside of, at the offset otherwise.
    std::pair<TextAttributes, const uint8_t *> out{};
    if (!p) return out;
    attributesAt(p, text.items, length, offset);
    out = {p->current.attributes, p->current.position};
    VLM_FreePositionStruct(p);
    return out;
  };
  size_t compared = 0;
  for (size_t k = 1; k < frames.size(); ++k) {
    const Container *container = containerOf(frames[k]);
    for (uint32_t offset = container->textstart; offset < container->textend; offset += 37) {
      textRewritten(article);
      const auto [walked, walkedAt] = attributesAtOffset(frames[k], offset);
      attributesAtOffset(frames[k], container->textstart);  // keeps the container's start
      const auto [fast, fastAt] = attributesAtOffset(frames[k], offset);
      EXPECT_EQ(fastAt, walkedAt) << offset;
      EXPECT_EQ(fast.styleBits, walked.styleBits) << offset;
      EXPECT_EQ(fast.typeSize, walked.typeSize) << offset;
      EXPECT_EQ(std::memcmp(&fast, &walked, sizeof fast), 0) << "frame " << k << " at " << offset;
      ++compared;
    }
  }
  EXPECT_GT(compared, 20u);
}

// A word typed into a paragraph of the third frame recomposes that frame
// and those the text it pushes on reaches, and no others; a word that
// changes no break recomposes its frame alone. The lines are those of a
// chain composed anew.
TEST_F(StaleRange, AnEditComposesTheContainersItPushesTextIntoAndStops) {
  setText(seeded(14, 60));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  ASSERT_TRUE(overset()) << "text past the last frame";

  const auto insertAt = [&](uint32_t offset, const std::string &word) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(VLM_TextEditEvent(edit, TEE_INSERTTEXT, TEETAG_Offset, offset, TEETAG_Data, word.data(), TEETAG_Length,
                                word.size(), TAG_END),
              0u);
    TV_MFree(edit);
  };
  const auto composedBy = [&](auto change) {
    const uint64_t before = containersComposed(article);
    change();
    EXPECT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    return containersComposed(article) - before;
  };

  Container *third = containerOf(frames[2]);
  const std::vector<LineEntry> firstTable = lines(frames[2]);
  ASSERT_GT(firstTable.size(), 2u);
  // A long word at the start of the third frame's second line pushes text
  // on through every later frame: they all move.
  EXPECT_EQ(composedBy([&] { insertAt(third->textstart + firstTable[1].start, std::string(40, 'w') + " "); }),
            kFrames - 2u);

  // Nothing changed: nothing composes.
  EXPECT_EQ(composedBy([] {}), 0u);

  // A letter taken out and put back inside a line of the third frame
  // moves no break: that frame alone.
  const std::vector<LineEntry> table = lines(frames[2]);
  ASSERT_FALSE(table.empty());
  uint32_t inLast = third->textstart + table[table.size() / 2].start;
  const TextBytes letters = textBytes(article->text);
  while (inLast < third->textend && !(letters.items[inLast] >= 'a' && letters.items[inLast] <= 'z')) ++inLast;
  ASSERT_LT(inLast, third->textend);
  const std::vector<std::vector<LineEntry>> before = allLines();
  EXPECT_EQ(composedBy([&] {
              TextEdit *edit = createtextedit_ARTICLE(article);
              ASSERT_NE(edit, nullptr);
              const TextBytes now = textBytes(article->text);
              const uint8_t same = now.items[inLast];
              ASSERT_NE(VLM_TextEditEvent(edit, TEE_DELETETEXT, TEETAG_Offset, inLast, TEETAG_Length, 1, TAG_END), 0u);
              ASSERT_NE(VLM_TextEditEvent(edit, TEE_INSERTTEXT, TEETAG_Offset, inLast, TEETAG_Data, &same,
                                          TEETAG_Length, 1, TAG_END),
                        0u);
              TV_MFree(edit);
            }),
            1u);
  const std::vector<std::vector<LineEntry>> after = allLines();
  for (size_t k = 0; k < frames.size(); ++k) {
    ASSERT_EQ(after[k].size(), before[k].size()) << k;
    for (size_t i = 0; i < after[k].size(); ++i) EXPECT_TRUE(sameLine(after[k][i], before[k][i])) << k << ", " << i;
  }

  expectSameAsAnew();
}

// A deletion from the end of one frame into the next leaves the first
// frame ending where it did, with the same counters: the next frame lost
// the text at its start all the same and composes again. The lines are
// those of a chain composed anew.
TEST_F(StaleRange, ADeletionReachingIntoTheNextFrameComposesIt) {
  for (const uint32_t reach : {1u, 9u, 30u}) {
    SCOPED_TRACE("deleting " + std::to_string(reach) + " bytes into the fourth frame");
    setText(seeded(15, 60));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const Container *third = containerOf(frames[2]);
    const Container *fourth = containerOf(frames[3]);
    const uint32_t boundary = third->textend;
    ASSERT_EQ(fourth->textstart, boundary);
    ASSERT_LT(boundary + reach, fourth->textend);
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(VLM_TextEditEvent(edit, TEE_DELETETEXT, TEETAG_Offset, boundary, TEETAG_Length, reach, TAG_END), 0u);
    TV_MFree(edit);
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    EXPECT_EQ(third->textend, boundary) << "the third frame still ends at the deletion";
    expectSameAsAnew();
  }
}

// One tall frame whose text ends inside it: an edit composes from the last
// paragraph start kept before it, not from the frame's first line.
class RestartedLines : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    tall = frame("1 1 7 10");
    ASSERT_NE(tall, nullptr);
  }

  void insertAt(uint32_t offset, const std::vector<uint8_t> &bytes) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(VLM_TextEditEvent(edit, TEE_INSERTTEXT, TEETAG_Offset, offset, TEETAG_Data, bytes.data(), TEETAG_Length,
                                bytes.size(), TAG_END),
              0u);
    TV_MFree(edit);
  }

  // The lines composed to bring the frame up to date.
  uint64_t compose() {
    const uint64_t before = linesComposed(article);
    EXPECT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    return linesComposed(article) - before;
  }

  // The frame's lines equal those of the frame composed anew, nothing kept.
  void expectSameAsAnew() {
    const std::vector<LineEntry> kept = lines(tall);
    textRewritten(article);
    containerOf(tall)->flags |= CONTAINER_LINES;
    ASSERT_EQ(compose(), kept.size()) << "composed anew from the start";
    const std::vector<LineEntry> anew = lines(tall);
    ASSERT_EQ(anew.size(), kept.size());
    for (size_t i = 0; i < anew.size(); ++i) EXPECT_TRUE(sameLine(anew[i], kept[i])) << i;
  }

  Object *tall = nullptr;
};

// A word typed at the start of a line composes that line's paragraph and
// what follows it, at most a paragraph and a few kept lines more; on the
// first line, the whole frame. The lines are those of the frame composed
// anew.
TEST_F(RestartedLines, AnEditComposesFromTheParagraphBeforeIt) {
  // Paragraphs of at most 27 words are at most five lines here; kept places
  // are at least four lines apart.
  constexpr uint64_t kSlack = 5 + 4;
  const std::vector<uint8_t> word = {'w', 'o', 'r', 'd', ' '};
  for (const uint32_t percent : {0u, 30u, 60u, 95u}) {
    SCOPED_TRACE("at " + std::to_string(percent) + " % of the lines");
    setText(seeded(21 + percent, 22));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    ASSERT_FALSE(overset()) << "the text ends inside the frame";
    const std::vector<LineEntry> table = lines(tall);
    ASSERT_GT(table.size(), 30u);
    const size_t at = (table.size() - 1) * percent / 100;
    insertAt(containerOf(tall)->textstart + table[at].start, word);
    const uint64_t composed = compose();
    const size_t now = lines(tall).size();
    if (at == 0)
      EXPECT_EQ(composed, now);
    else
      EXPECT_LE(composed, now - at + kSlack);
    expectSameAsAnew();
  }
}

// A character typed in a window composes from its paragraph, as a
// script's insertion does, though the redraw keeps the lines it showed to
// compare with; the lines are those of the frame composed anew.
TEST_F(RestartedLines, ACharacterTypedInAWindowComposesFromItsParagraph) {
  constexpr uint64_t kSlack = 5 + 4;
  setText(seeded(23, 22));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(tall);
  ASSERT_GT(table.size(), 30u);
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  const size_t at = table.size() * 2 / 3;
  const uint32_t offset = containerOf(tall)->textstart + table[at].start;
  TextEdit *edit = createtextedit_ARTICLE(article);
  ASSERT_NE(edit, nullptr);
  auto *select = reinterpret_cast<TextSelect *>(
      VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, offset, TEETAG_End, offset, TAG_END));
  TV_MFree(edit);
  ASSERT_NE(select, nullptr);
  VLM_GetTSPosition(select);

  const uint64_t before = linesComposed(article);
  const uint8_t typed = 'x';
  ASSERT_EQ(insert_data2(document, &typed, 1, nullptr, 1, 1), 1);
  const uint64_t composed = linesComposed(article) - before;
  EXPECT_EQ(textBytes(article->text).items[offset], typed);
  EXPECT_GT(composed, 0u) << "the redraw composed the frame";
  EXPECT_LE(composed, table.size() - at + kSlack) << "of " << table.size() << " lines";
  VLM_TestCloseDWindow(window);
  expectSameAsAnew();
}

// Paragraphs added one by one at the end of the text, as a script builds a
// document, compose their own lines and a few before them: the work grows
// with the text added, not with the text already there.
TEST_F(RestartedLines, ParagraphsAddedAtTheEndComposeOnlyNearThem) {
  setText(TextStream{});
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  uint64_t most = 0;
  for (uint32_t p = 0; p < 24; ++p) {
    const TextStream paragraph = seeded(40 + p, 1);
    insertAt(static_cast<uint32_t>(textBytes(article->text).length), paragraph.bytes());
    most = std::max(most, compose());
  }
  ASSERT_FALSE(overset());
  const size_t total = lines(tall).size();
  ASSERT_GT(total, 35u);
  // Two paragraphs of at most five lines, the spacing of kept places and
  // the empty line at the end.
  EXPECT_LE(most, 5u + 5u + 4u + 1u) << "of " << total << " lines";
  expectSameAsAnew();
}

// A script builds a page of three columns paragraph by paragraph, each with
// its paragraph tag and a bold run, as documents are built: every command
// composes a bounded number of lines however long the text already is, and
// the lines are those of the frame composed anew.
TEST_F(RestartedLines, AScriptAddingTaggedParagraphsComposesNearTheirEnd) {
  const std::string font = "\"" + fontName + "\"";
  for (const std::string &line : {std::string("NewDocument Book"), std::string("NewMasterPage Main 8.5i 11i"),
                                  std::string("NewStyleTag Body PARAGRAPH"), std::string("BeginStyleTag STYLETAG Body"),
                                  "SetFont " + font + " STYLETAG Body", std::string("SetTypeSize 12 STYLETAG Body"),
                                  std::string("SetAlignment STYLETAG Body"), std::string("EndStyleTag STYLETAG Body"),
                                  std::string("DrawColumn 0.75i 0.75i 7.75i 10.25i COLUMNS 3 PAGE 1")})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const int32_t id = resultInt();
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(id)), 1) << errorText();
  Document *built = CurDocument;
  ASSERT_NE(built, nullptr);
  auto *select = static_cast<TextSelect *>(TV_FirstNode(built->textselections));
  ASSERT_NE(select, nullptr);
  auto *columns = static_cast<Article *>(select->owner);
  ASSERT_NE(columns, nullptr);

  std::mt19937 random(31);
  const auto words = [&](int count) {
    std::string out;
    for (int w = 0; w < count; ++w) {
      const std::u32string &word = kWords[random() % std::size(kWords)];
      out += std::string(word.begin(), word.end()) + " ";
    }
    return out;
  };
  // Six commands a paragraph, each composing at most the lines back to a
  // kept place (a paragraph of at most six lines and four more) and its
  // own paragraph's.
  constexpr uint64_t kMost = 6 * (6 + 4 + 6 + 1);
  uint64_t most = 0;
  for (int p = 0; p < 30; ++p) {
    const uint64_t before = linesComposed(columns);
    for (const std::string &line :
         {std::string("SetParagraphStyle Body"), std::string("SetBold ON"), "Insert \"" + words(3) + "\"",
          std::string("SetBold OFF"), "Insert \"" + words(16) + "\"", std::string("InsertControl NEWPARAGRAPH")})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    ASSERT_EQ(VLM_FormatTextContainer(nullptr, columns, nullptr), 1);
    most = std::max(most, linesComposed(columns) - before);
  }
  ASSERT_EQ(run("GetArticleOverset"), 1);
  EXPECT_EQ(resultText(), "FALSE");
  Container *container = static_cast<Container *>(TV_FirstNode(columns->containers));
  ASSERT_NE(container, nullptr);
  const auto tableOf = [&] {
    const auto *entries = static_cast<const LineEntry *>(TV_MHLock(container->lines));
    std::vector<LineEntry> out(entries, entries + container->linecount);
    TV_MHUnlock(container->lines);
    return out;
  };
  const std::vector<LineEntry> kept = tableOf();
  ASSERT_GT(kept.size(), kMost) << "composing the frame whole each time would pass the bound";
  EXPECT_LE(most, kMost) << "of " << kept.size() << " lines";

  textRewritten(columns);
  container->flags |= CONTAINER_LINES;
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, columns, nullptr), 1);
  const std::vector<LineEntry> anew = tableOf();
  ASSERT_EQ(anew.size(), kept.size());
  for (size_t i = 0; i < anew.size(); ++i) EXPECT_TRUE(sameLine(anew[i], kept[i])) << i;
}

}  // namespace
}  // namespace stalerange_test
