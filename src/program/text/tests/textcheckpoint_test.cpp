// Walk checkpoints: every answer a walk gives from a kept place (the cursor
// movements and expansions, the value of a code where a merge begins) is
// the answer of the walk from the text's start, on seeded texts with style
// tags, local attributes, fields and inline objects; what an edit makes
// stale goes, the rest stays.
#include <gtest/gtest.h>

#include <random>

#include "common/common.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "tests/text_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// A kind of state no walk reads: kept at every item start, it gives the
// walks that only ask where items begin a place at each.
constexpr uint32_t kEveryItem = 0x7F00;

Bytes commandOf(uint8_t code, uint8_t flags, const Bytes &payload = {}) {
  Bytes bytes = {0, code, flags, static_cast<uint8_t>(payload.size())};
  return bytes + payload;
}

Bytes vnumOf(uint32_t number) {
  uint8_t encoded[VNUM_MAXBYTES];
  return Bytes(encoded, encoded + TV_MakeVNUM(encoded, number));
}

// Where each item of a text begins, and the text's end.
std::vector<uint32_t> itemStarts(const Bytes &text) {
  std::vector<uint32_t> starts;
  const uint8_t *cursor = text.data();
  int32_t remaining = static_cast<int32_t>(text.size());
  TextItem item{};
  for (;;) {
    starts.push_back(static_cast<uint32_t>(cursor - text.data()));
    if (!nextTextItem(cursor, remaining, item)) break;
  }
  return starts;
}

class Checkpoints : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    ASSERT_EQ(run("NewStyleTag Strong CHARACTER"), 1);
    ASSERT_EQ(run("NewStyleTag Lead PARAGRAPH"), 1);
    // Strong is italic and bold; Lead only bold.
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    record.styleBits |= TEXTSTYLE_ITALIC;
    record.italicKind = 2;
    ASSERT_TRUE(defineTag("Strong", written(TEXT_ITALIC, record) + bold(true)));
    ASSERT_TRUE(defineTag("Lead", bold(true)));
    strong = tagReference(STYLETAG_CHARACTER, "Strong");
    lead = tagReference(STYLETAG_PARAGRAPH, "Lead");
    VLM_DefaultTextAttributes(&record);
    plain = written(STYLETAG_CHARACTER, record);
    Object *box = drawBox("5 5 6 6");
    ASSERT_NE(box, nullptr);
    inlineObject = commandOf(TEXT_INLINEOBJECT, TEXTFLAG_INLINE, vnumOf(box->id));
  }

  bool defineTag(const char *name, const Bytes &data) {
    VStr *vname = NativeToVStr(name);
    StyleTag *tag = VLM_SearchTag(&document->le, nullptr, nullptr, vname);
    VStrFree(vname);
    return tag && VLM_SetTagData(tag, data.data(), static_cast<uint32_t>(data.size())) == 1;
  }

  static Bytes tagReference(uint32_t code, const char *name) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    VStr64 &field = code == STYLETAG_CHARACTER ? record.characterTag : record.paragraphTag;
    field.length = static_cast<uint32_t>(std::strlen(name));
    std::memcpy(field.text, name, field.length);
    return written(code, record);
  }

  // Seeded paragraphs of words, spaces and punctuation with bold runs, tag
  // references, page-number fields, tabs and inline objects among them.
  Bytes seededText(uint32_t seed, int paragraphs) {
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const Bytes pageField = commandOf(TEXT_NUMBER, TEXTFLAG_INLINE, {1, 0, 0, 0});
    const Bytes tab = commandOf(TEXT_TAB, TEXTFLAG_STRUCTURAL);
    const Bytes paragraphEnd = commandOf(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL);
    Bytes text;
    for (int p = 0; p < paragraphs; ++p) {
      if (pick(3) == 0) text = text + lead;
      for (int w = 0, words = 3 + pick(8); w < words; ++w) {
        switch (pick(12)) {
          case 0: text = text + bold(true); break;
          case 1: text = text + bold(false); break;
          case 2: text = text + strong; break;
          case 3: text = text + plain; break;
          case 4: text = text + pageField; break;
          case 5: text = text + tab; break;
          case 6: text = text + inlineObject; break;
          default: break;
        }
        for (int c = 0, letters = 1 + pick(7); c < letters; ++c) text.push_back(static_cast<uint8_t>('a' + pick(26)));
        if (pick(6) == 0) text.push_back(',');
        if (w + 1 < words) text.push_back(' ');
      }
      if (p + 1 < paragraphs) text = text + paragraphEnd;
    }
    return text;
  }

  // A state at every item start of the article's text, as long as the
  // store keeps that many.
  static void keepEverywhere(Article *article, size_t most) {
    TextCheckpoints *marks = textCheckpoints(article);
    ASSERT_NE(marks, nullptr);
    const std::vector<uint32_t> starts = itemStarts(textOf(article));
    const size_t step = std::max<size_t>(1, starts.size() / most);
    for (size_t i = step; i < starts.size(); i += step) marks->keep(kEveryItem, nullptr, starts[i], {1});
  }

  // Where a command leaves a selection of the article from start to end.
  std::pair<uint32_t, uint32_t> moved(Article *article, const char *line, uint32_t start, uint32_t end) {
    TextSelect *selection = select(article, start, end);
    EXPECT_NE(selection, nullptr);
    if (!selection) return {};
    EXPECT_EQ(run(line), 1) << line;
    const std::pair<uint32_t, uint32_t> at{selection->start, selection->end};
    VLM_ClearTextSelection(document);
    return at;
  }

  Bytes strong, lead, plain, inlineObject;
};

// Each movement and expansion from every item start and from inside words
// lands where it lands with no place kept.
TEST_F(Checkpoints, CursorAnswersFromKeptPlacesAreTheWalksFromTheStart) {
  const char *const lines[] = {"TextCursor LEFT", "TextCursor WORDLEFT",  "TextCursor BOP",      "TextCursor EOA",
                               "SelectText WORD", "SelectText PARAGRAPH", "TextCursor WORDRIGHT"};
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Bytes text = seededText(seed, 12);
    Article *made = article(text, {{0, 0}, {0, 0}, {0, 0}, {0, static_cast<uint32_t>(text.size())}});
    ASSERT_NE(made, nullptr);
    std::vector<uint32_t> offsets = itemStarts(text);
    for (uint32_t inside = 1; inside < text.size(); inside += 7) offsets.push_back(inside);
    size_t compared = 0;
    for (uint32_t offset : offsets) {
      for (const char *line : lines) {
        textRewritten(made);
        const auto walked = moved(made, line, offset, offset);
        keepEverywhere(made, 40);
        const auto fast = moved(made, line, offset, offset);
        ASSERT_EQ(fast, walked) << line << " at " << offset;
        ++compared;
      }
    }
    EXPECT_GT(compared, 500u);
  }
}

// A run of merges at rising offsets, each taking up the value where the
// earlier one's range began, leaves the text a run of merges from the
// start leaves; tag references are followed and cleared as they are.
TEST_F(Checkpoints, MergesFromKeptPlacesWriteWhatMergesFromTheStartWrite) {
  const Bytes commands[] = {bold(true), bold(false), strong, plain, lead};
  for (uint32_t seed : {4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Bytes text = seededText(seed, 10);
    Article *fast = article(text), *walked = article(text);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(walked, nullptr);
    std::mt19937 random(seed);
    uint32_t start = 0;
    int merges = 0;
    while (true) {
      const auto length = static_cast<uint32_t>(textOf(fast).size());
      start += 1 + random() % 23;
      if (start >= length) break;
      const uint32_t end = std::min(length, start + 1 + static_cast<uint32_t>(random() % 40));
      const Bytes &command = commands[random() % std::size(commands)];
      for (Article *each : {fast, walked}) {
        if (each == walked) textRewritten(walked);
        TextEdit *edit = createtextedit_ARTICLE(each);
        ASSERT_NE(edit, nullptr);
        uint32_t from = start, to = end;
        EXPECT_EQ(VLM_SetCommand(edit, &from, &to, command.data(), static_cast<uint32_t>(command.size()), nullptr), 1);
        TV_MFree(edit);
      }
      ASSERT_EQ(textOf(fast), textOf(walked)) << "merge " << merges << " over " << start << " to " << end;
      ++merges;
    }
    EXPECT_GT(merges, 10);
    uint32_t at = 0;
    EXPECT_NE(textCheckpoints(fast)->nearest(TextCheckpoints::kMerge + TEXT_BOLD, &document->le, UINT32_MAX, at),
              nullptr)
        << "the merges kept where they began";
  }
}

// An edit drops the states past it and keeps those before; a text that
// changed behind the store's back, or other tags, drop them all.
TEST_F(Checkpoints, EditsDropWhatTheyMadeStale) {
  const Bytes text = seededText(6, 6);
  Article *made = article(text);
  ASSERT_NE(made, nullptr);
  TextCheckpoints *marks = textCheckpoints(made);
  ASSERT_NE(marks, nullptr);
  for (uint32_t offset : {4u, 20u, 40u}) marks->keep(kEveryItem, nullptr, offset, {static_cast<uint8_t>(offset)});

  TextEdit *edit = createtextedit_ARTICLE(made);
  ASSERT_NE(edit, nullptr);
  const Bytes word = chars("xyz");
  ASSERT_NE(VLM_TextEditEvent(edit, TEE_INSERTTEXT, TEETAG_Offset, 30, TEETAG_Data, word.data(), TEETAG_Length,
                              word.size(), TAG_END),
            0u);
  TV_MFree(edit);
  marks = textCheckpoints(made);
  ASSERT_NE(marks, nullptr);
  EXPECT_TRUE(marks->has(kEveryItem, nullptr, 20));
  EXPECT_FALSE(marks->has(kEveryItem, nullptr, 40)) << "past the insertion";
  EXPECT_FALSE(marks->has(kEveryItem, nullptr, 43));

  // Bytes rewritten in place, with the length kept, through no edit.
  reinterpret_cast<uint8_t *>(made->text->data)[TEXTSTREAM_HEADER + 1] ^= 1;
  textRewritten(made);
  EXPECT_FALSE(textCheckpoints(made)->has(kEveryItem, nullptr, 4));

  textCheckpoints(made)->keep(kEveryItem, nullptr, 4, {1});
  ASSERT_TRUE(defineTag("Lead", bold(false)));
  EXPECT_FALSE(textCheckpoints(made)->has(kEveryItem, nullptr, 4)) << "a tag's commands changed";
}

}  // namespace
