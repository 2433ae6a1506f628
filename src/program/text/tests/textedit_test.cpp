// Raw text edits: the article's text-edit events keeping every stored
// offset right with their undo, inserting and deleting at the text
// selections, word counts and the text-damage undo records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes chars(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A command is a zero byte, the code, the flags and a one-byte payload length, then the payload,
// so a payload may be at most 255 bytes. A bold command with one byte of payload takes 5 bytes in
// the text.
Bytes command(uint8_t code, uint8_t flags, const Bytes &payload = {}) {
  Bytes bytes = {0, code, flags, static_cast<uint8_t>(payload.size())};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kBoldToggle = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});

class TextEdits : public ObjectTest {
 protected:
  // Both settings are global and outlive a test that stops at a failed ASSERT, so they are reset
  // here, and before the base class tears down so that it does not run under them.
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    deferOffsetShifts(true);
    ObjectTest::TearDown();
  }

  Object *frameOn(void *parent) {
    Object *object = VLM_NewObject(parent, sizeof(Box), 1, nullptr);
    if (object) object->kind = KIND_BOX;
    return object;
  }

  // An article holding `text`, with a container for each range given.
  Article *article(const Bytes &text, const std::vector<std::pair<uint32_t, uint32_t>> &ranges) {
    Article *made = VLM_CreateArticle(&document->le, nullptr);
    if (!made) return nullptr;
    // The ranges are stored as given and not compared with the text, so the caller has to make
    // them adjoin and end at its length.
    for (const auto &[start, end] : ranges) {
      Object *frame = frameOn(page1);
      if (!frame || !VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
      auto *container = static_cast<Container *>(TV_LastNode(made->containers));
      container->textstart = start;
      container->textend = end;
      container->flags = 0;
    }
    setText(made, text);
    return made;
  }

  // ASSERT needs a void function, and a failure in it leaves this function only: article() carries
  // on and returns the article. Containers are not adjusted to the new length.
  static void setText(Article *article, const Bytes &items) {
    ASSERT_EQ(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + items.size()), 1);
    const int32_t length = static_cast<int32_t>(items.size());
    std::memcpy(article->text->data, &length, sizeof(length));
    // An empty vector's data pointer may be null, which memcpy must not be given even for zero
    // bytes.
    if (!items.empty())
      std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
  }

  static Bytes textOf(const Article *article) {
    const TextBytes text = textBytes(article->text);
    return Bytes(text.items, text.items + text.length);
  }

  // The offsets are settled first, so what callers read is up to date. Settling writes to the
  // article, hence the cast, and it ends any lag, so a test that wants to see a lag has to walk
  // the list itself.
  static std::vector<Container *> containersOf(const Article *article) {
    settleOffsets(const_cast<Article *>(article));
    std::vector<Container *> containers;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      containers.push_back(static_cast<Container *>(node));
    return containers;
  }

  static std::vector<std::pair<uint32_t, uint32_t>> rangesOf(const Article *article) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (Container *container : containersOf(article)) ranges.emplace_back(container->textstart, container->textend);
    return ranges;
  }

  // The event's result is the new selection itself. The edit record is needed for the call alone
  // and is freed, while the selection stays with the document.
  TextSelect *select(Article *article, uint32_t start, uint32_t end) {
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    auto *made = reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
    TV_MFree(edit);
    return made;
  }

  uintptr_t edit(Article *article, uint32_t event, const std::vector<TagItem> &tags) {
    TextEdit *record = createtextedit_ARTICLE(article);
    std::vector<TagItem> list = tags;
    list.push_back({TAG_END, 0});
    const uintptr_t result = VLM_TextEditEventA(record, event, list.data());
    TV_MFree(record);
    return result;
  }

  // The data pointer is good until the call returns, since the tests pass temporaries; a later
  // undo or redo cannot rely on it. A null capture makes the edit without an undo record.
  uintptr_t insert(Article *article, uint32_t offset, const Bytes &data, UndoCapture *capture = nullptr) {
    return edit(article, TEE_INSERTTEXT,
                {{TEETAG_Offset, offset},
                 {TEETAG_Data, reinterpret_cast<uintptr_t>(data.data())},
                 {TEETAG_Length, data.size()},
                 {TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)}});
  }

  uintptr_t erase(Article *article, uint32_t offset, uint32_t length, UndoCapture *capture = nullptr) {
    return edit(
        article, TEE_DELETETEXT,
        {{TEETAG_Offset, offset}, {TEETAG_Length, length}, {TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)}});
  }

  // Gives a container line entries at these relative ranges; the entries
  // lead with five 16-bit words and two 32-bit ones, then the offsets.
  static void giveLines(Container *container, const std::vector<std::pair<uint32_t, uint32_t>> &lines) {
    // Five 16-bit words take 10 bytes, padded to 12 for the two 32-bit ones that follow, so the
    // start offset is at 20 and the end at 24 of each 76-byte entry.
    constexpr size_t kEntry = 76, kStart = 20;
    ASSERT_EQ(TV_MHRealloc(container->lines, kEntry * lines.size()), 1);
    std::memset(container->lines->data, 0, kEntry * lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      auto *entry = static_cast<uint8_t *>(container->lines->data) + i * kEntry + kStart;
      std::memcpy(entry, &lines[i].first, 4);
      std::memcpy(entry + 4, &lines[i].second, 4);
    }
    container->linecount = static_cast<int32_t>(lines.size());
  }

  static std::vector<std::pair<uint32_t, uint32_t>> linesOf(const Container *container) {
    constexpr size_t kEntry = 76, kStart = 20;
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    for (int32_t i = 0; i < container->linecount; ++i) {
      const auto *entry = static_cast<const uint8_t *>(container->lines->data) + i * kEntry + kStart;
      uint32_t start = 0, end = 0;
      std::memcpy(&start, entry, 4);
      std::memcpy(&end, entry + 4, 4);
      lines.emplace_back(start, end);
    }
    return lines;
  }

  UndoCapture *begin() { return VLM_BeginUndoCapture(document, "Edit"); }
};

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(TextEdits, InsertingAtABoundaryGrowsTheEarlierContainerAndUndoPutsEveryOffsetBack) {
  Article *a = article(Bytes(200, 'a'), {{0, 100}, {100, 200}});
  ASSERT_NE(a, nullptr);
  // The same container nodes serve through the edit, undo and redo below, because these change the
  // fields of a container and do not replace it.
  std::vector<Container *> containers = containersOf(a);
  giveLines(containers[0], {{0, 50}, {50, 100}});
  giveLines(containers[1], {{0, 100}});
  TextSelect *caret = select(a, 100, 100);
  TextSelect *later = select(a, 150, 160);
  ASSERT_NE(later, nullptr);

  UndoCapture *capture = begin();
  // Offset 100 is the end of the first container and the start of the second. The first takes the
  // three bytes and ends at 103, as does its last line; the second moves whole, to 103 to 203.
  ASSERT_EQ(insert(a, 100, chars("xyz"), capture), 1u);
  VLM_EndUndoCapture(capture);

  EXPECT_EQ(rangesOf(a), (Ranges{{0, 103}, {103, 203}}));
  EXPECT_EQ(containers[0]->flags, CONTAINER_LINES) << "the holder recomposes";
  EXPECT_EQ(containers[1]->flags, 0) << "a container moved whole does not";
  EXPECT_EQ(linesOf(containers[0]), (Ranges{{0, 50}, {50, 103}}));
  EXPECT_EQ(linesOf(containers[1]), (Ranges{{0, 100}})) << "relative to its own start";
  EXPECT_EQ(caret->start, 100u) << "a caret at the offset spans the new bytes";
  EXPECT_EQ(caret->end, 103u);
  EXPECT_EQ(later->start, 153u);
  EXPECT_EQ(later->end, 163u);
  EXPECT_EQ(textOf(a), Bytes(100, 'a') + chars("xyz") + Bytes(100, 'a'));

  // Undo removes the bytes 100 to 103, so the caret that had grown over them closes to 100 again.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), Bytes(200, 'a'));
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 100}, {100, 200}}));
  EXPECT_EQ(linesOf(containers[0]), (Ranges{{0, 50}, {50, 100}}));
  EXPECT_EQ(caret->start, 100u);
  EXPECT_EQ(caret->end, 100u);
  EXPECT_EQ(later->start, 150u);
  EXPECT_EQ(later->end, 160u);

  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(textOf(a), Bytes(100, 'a') + chars("xyz") + Bytes(100, 'a'));
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 103}, {103, 203}}));
}

// What an article's containers and selections show, read up to and
// including the container at `through` (all of them when it is past the
// last): the offsets, the marks and the line tables.
struct Shown {
  Ranges ranges, lines;
  // One entry for each container read: where its edit starts if it is marked, and UINT32_MAX if
  // not, so a stale `editedfrom` on an unmarked container does not count as a difference.
  std::vector<uint32_t> marks;
  Ranges selections;
  bool operator==(const Shown &) const = default;
};

// Insertions that grow the text leave the later containers lagging; read
// through settleOffsets, every place shows as the walk that moves them at
// once leaves it, after any mix of insertions, deletions, undo and redo.
TEST_F(TextEdits, LaggingOffsetsReadAsTheWalkThatMovesThemAtOnce) {
  enum Kind { kInsert, kDelete, kUndo, kRedo };
  struct Step {
    Kind kind;
    uint32_t offset, length;
    // Reading settles offsets as far as this container and leaves the ones behind it lagging, so a
    // small number keeps the lag alive into the next step, while kAll ends it.
    size_t through;  // the last container read after the step
  };
  // Six containers of 100 bytes, two lines each; the steps insert and
  // delete again and again in one container and the ones after it (the
  // lag grows), before it, on boundaries and across them (the walk), and
  // undo and redo; the last ones delete from the container last changed
  // into the next one alone, the later ones lagging before and after, and
  // then a little way past it.
  constexpr size_t kAll = 6;
  // Resolved to the text's length at the step itself, since the length changes along the table.
  constexpr uint32_t kEnd = UINT32_MAX;  // the text's end
  // The first steps show the growth: 5 bytes at 250 stretch the third container to 200 to 305, and
  // the ones behind it have 5 to move; 3 more at 255 make that 8, and 7 at 258 make it 15.
  const std::vector<Step> steps = {
      {kInsert, 250, 5, 2},    {kInsert, 255, 3, 1},    {kInsert, 258, 7, 3},      {kInsert, 230, 1, 0},
      {kInsert, 266, 2, kAll}, {kDelete, 262, 3, 1},    {kInsert, 300, 4, 2},      {kInsert, 340, 9, 4},
      {kDelete, 345, 2, 3},    {kInsert, 341, 1, 3},    {kInsert, 620, 6, 1},      {kInsert, 628, 2, kAll},
      {kInsert, 40, 3, 2},     {kInsert, 420, 11, 5},   {kDelete, 435, 20, 3},     {kDelete, 100, 30, 2},
      {kInsert, 280, 6, 4},    {kUndo, 0, 0, 3},        {kUndo, 0, 0, 1},          {kRedo, 0, 0, 2},
      {kInsert, 281, 4, 0},    {kInsert, 290, 2, 5},    {kInsert, 292, 1, kAll},   {kInsert, 500, 3, 5},
      {kInsert, 503, 3, 1},    {kDelete, 498, 4, kAll}, {kInsert, 498, 8, 2},      {kUndo, 0, 0, kAll},
      {kInsert, kEnd, 5, 0},   {kDelete, 601, 2, 2},    {kInsert, 0, 2, kAll},     {kInsert, 250, 5, 1},
      {kDelete, 300, 12, 2},   {kInsert, 251, 2, 1},    {kDelete, 290, 40, 4},     {kUndo, 0, 0, 2},
      {kDelete, 299, 3, 3},    {kInsert, 252, 1, kAll}, {kInsert, 250, 1, 1},      {kDelete, 290, 118, 3},
      {kUndo, 0, 0, 2},        {kInsert, 250, 1, 1},    {kDelete, 290, 125, kAll},
  };
  Bytes text;
  for (int i = 0; i < 600; ++i) text.push_back(static_cast<uint8_t>('a' + i % 26));
  const Ranges ranges = {{0, 100}, {100, 200}, {200, 300}, {300, 400}, {400, 500}, {500, 600}};
  // `lagging` is edited with the move kept, `walked` with it made at once.
  Article *lagging = article(text, ranges);
  Article *walked = article(text, ranges);
  ASSERT_NE(lagging, nullptr);
  ASSERT_NE(walked, nullptr);
  // Indexed by whether the article is `walked`: 0 holds the selections of the lagging article, 1
  // those of the walked one, made in the same order so that they compare pair by pair.
  std::vector<TextSelect *> selections[2];
  for (Article *each : {lagging, walked}) {
    for (Container *container : containersOf(each)) giveLines(container, {{0, 50}, {50, 100}});
    // A caret inside a container, a range inside one, a range across several and a caret at the
    // end of the text.
    for (const auto &[start, end] : Ranges{{250, 250}, {260, 270}, {330, 630}, {600, 600}})
      selections[each == walked].push_back(select(each, start, end));
  }
  const auto shown = [&](Article *article, size_t through) {
    Shown out;
    // The nodes are gathered here and not through containersOf, which would settle the whole
    // article and hide what a partial read shows.
    std::vector<Container *> chain;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      chain.push_back(static_cast<Container *>(node));
    if (through < chain.size())
      settleOffsets(article, chain[through]);
    else
      settleOffsets(article);
    for (size_t i = 0; i < chain.size() && i <= through; ++i) {
      out.ranges.emplace_back(chain[i]->textstart, chain[i]->textend);
      out.marks.push_back(chain[i]->flags & CONTAINER_LINES ? chain[i]->editedfrom : UINT32_MAX);
      for (const auto &line : linesOf(chain[i])) out.lines.push_back(line);
    }
    for (TextSelect *select : selections[article == walked]) out.selections.emplace_back(select->start, select->end);
    return out;
  };
  // The kept move grows over the steps: some step reads past containers
  // still lagging, and the last reads all of them.
  bool lagged = false, deletionLagged = false, crossingKept = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step &step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // Taken before the edit, because a deletion that keeps the move shows as a lag smaller by just
    // its length.
    const int64_t lagBefore = lagging->caches && lagging->caches->lagging ? lagging->caches->lag : 0;
    // Whether the deletion runs past the start of the container after the
    // one holding its offset, read on the walked article.
    bool crossing = false;
    if (step.kind == kDelete) {
      // Read on the walked article, since containersOf settles what it reads and would end the lag
      // of the other.
      const std::vector<Container *> chain = containersOf(walked);
      // The first container whose end reaches the offset holds it, so an offset on a boundary
      // belongs to the earlier one. When 30 bytes are deleted at 100, after 3 went in at 40, the
      // deletion starts in the container 0 to 103 and ends at 130, past 103, so it crosses.
      for (size_t c = 0; c + 1 < chain.size(); ++c)
        if (chain[c]->textend >= step.offset) {
          crossing = step.offset + step.length > chain[c + 1]->textstart;
          break;
        }
    }
    // Each edit is made on both articles, each in its own capture.
    for (Article *each : {lagging, walked}) {
      // One switch serves both articles, so it has to be set before each edit: on for the lagging
      // one, off for the walked one.
      deferOffsetShifts(each == lagging);
      if (step.kind == kInsert || step.kind == kDelete) {
        UndoCapture *capture = begin();
        const uint32_t offset = step.offset == kEnd ? textBytes(each->text).length : step.offset;
        ASSERT_EQ(step.kind == kInsert ? insert(each, offset, Bytes(step.length, 'z'), capture)
                                       : erase(each, offset, step.length, capture),
                  1u);
        VLM_EndUndoCapture(capture);
      }
    }
    if (step.kind == kUndo || step.kind == kRedo) {
      // Undo takes back the last capture made (the walked article's), redo
      // the last taken back (the lagging one's).
      const std::vector<Article *> order =
          step.kind == kUndo ? std::vector<Article *>{walked, lagging} : std::vector<Article *>{lagging, walked};
      // Each article is undone or redone under its own setting, or the lagging one would be moved
      // by the walk as well.
      for (Article *each : order) {
        deferOffsetShifts(each == lagging);
        ASSERT_EQ(run(step.kind == kUndo ? "Undo" : "Redo"), 1);
      }
    }
    deferOffsetShifts(true);
    // These looks at the caches come before shown() is called, which settles offsets and may clear
    // what they look at. A lag counts when the read stops short of the last container, with
    // `through` at 4 or less.
    lagged = lagged || (lagging->caches && lagging->caches->lag != 0 && step.through + 1 < kAll);
    deletionLagged = deletionLagged || (step.kind == kDelete && lagging->caches->lagging &&
                                        lagging->caches->lag == lagBefore - int64_t{step.length});
    crossingKept = crossingKept || (crossing && lagging->caches->grown && lagging->caches->lagging);
    EXPECT_EQ(textOf(lagging), textOf(walked));
    EXPECT_EQ(shown(lagging, step.through), shown(walked, step.through));
  }
  // Guards on the table itself: without them, steps that fell back to the walk each time would
  // still compare equal and prove nothing about lagging offsets.
  EXPECT_TRUE(lagged) << "no step left offsets lagging: the table tests only the walk";
  EXPECT_TRUE(deletionLagged) << "no deletion kept the move";
  EXPECT_TRUE(crossingKept) << "no deletion into the next container kept the move";
  EXPECT_EQ(shown(lagging, kAll), shown(walked, kAll));
}

TEST_F(TextEdits, DeletingAcrossABoundaryNeverMovesAnOffsetBeforeTheDeletion) {
  Bytes text;
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<uint8_t>('a' + i % 26));
  Article *a = article(text, {{0, 100}, {100, 200}});
  ASSERT_NE(a, nullptr);
  TextSelect *inside = select(a, 95, 105);
  TextSelect *after = select(a, 150, 150);
  ASSERT_NE(after, nullptr);

  UndoCapture *capture = begin();
  // The bytes 90 to 110 go, ten from each container. Offsets inside that span fall to 90, so the
  // selection 95 to 105 closes there; those behind it drop by 20, 150 to 130 and 200 to 180.
  ASSERT_EQ(erase(a, 90, 20, capture), 1u);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 90}, {90, 180}}));
  EXPECT_EQ(inside->start, 90u);
  EXPECT_EQ(inside->end, 90u);
  EXPECT_EQ(after->start, 130u);
  EXPECT_EQ(textOf(a).size(), 180u);

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), text) << "byte for byte";
  // The boundary at 100 does not come back. The 20 bytes return at 90, where the first container
  // now ends, so that container takes them and ends at 110.
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 110}, {110, 200}}))
      << "the bytes come back as an insertion at the end of the first container";
  EXPECT_EQ(after->start, 150u);

  // Taking the full length off would send 5 below zero, and an unsigned offset would wrap; instead
  // 5 falls to 0, and 20 to 10.
  Article *small = article(Bytes(20, 'b'), {{0, 5}, {5, 20}});
  ASSERT_EQ(erase(small, 0, 10), 1u);
  EXPECT_EQ(rangesOf(small), (Ranges{{0, 0}, {0, 10}})) << "nothing goes below the deletion";
}

TEST_F(TextEdits, AdjustingOffsetsMovesThemWithoutMarking) {
  Article *a = article(Bytes(100, 'a'), {{0, 40}, {40, 100}});
  ASSERT_NE(a, nullptr);
  TextSelect *selection = select(a, 60, 70);
  ASSERT_NE(selection, nullptr);
  // The change travels as an unsigned value and is taken as -3. Offsets behind 50 drop by 3, 60 to
  // 57 and 100 to 97, and the boundary at 40 stays.
  ASSERT_EQ(edit(a, TEE_ADJUSTOFFSETS, {{TEETAG_Offset, 50}, {TEETAG_Change, static_cast<uint32_t>(-3)}}), 1u);
  EXPECT_EQ(selection->start, 57u);
  EXPECT_EQ(selection->end, 67u);
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 40}, {40, 97}}));
  for (Container *container : containersOf(a)) EXPECT_EQ(container->flags, 0);
}

TEST_F(TextEdits, ReplacingKeepsOffsetsAndMarksOnlyTheContainersHoldingIt) {
  Article *a = article(chars("abcdefghij"), {{0, 5}, {5, 10}});
  ASSERT_NE(a, nullptr);
  UndoCapture *capture = begin();
  const Bytes data = chars("XY");
  // Two bytes replace two at offset 2, so no offset moves, and the span 2 to 4 lies in the first
  // container, 0 to 5, which alone is marked.
  ASSERT_EQ(edit(a, TEE_REPLACETEXT,
                 {{TEETAG_Offset, 2},
                  {TEETAG_Data, reinterpret_cast<uintptr_t>(data.data())},
                  {TEETAG_Length, 2},
                  {TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)}}),
            1u);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(textOf(a), chars("abXYefghij"));
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 5}, {5, 10}}));
  EXPECT_EQ(containersOf(a)[0]->flags, CONTAINER_LINES);
  EXPECT_EQ(containersOf(a)[1]->flags, 0);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abcdefghij"));
}

TEST_F(TextEdits, BadEditsAreRefusedOrCutToTheText) {
  Article *a = article(chars("abcdefghij"), {{0, 10}});
  ASSERT_NE(a, nullptr);
  clearError();
  EXPECT_EQ(edit(a, TEE_DELETETEXT, {{TEETAG_Length, 2}}), 0u) << "no offset";
  EXPECT_EQ(error(), 2u);
  clearError();
  // The text ends at 10, so 11 is refused, while a deletion that starts inside the text and runs
  // too far is cut: 50 bytes at 8 become the 2 that are left.
  EXPECT_EQ(insert(a, 11, chars("x")), 0u) << "past the text";
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(edit(a, TEE_ADJUSTOFFSETS, {{TEETAG_Offset, 5}}), 0u) << "no change";
  EXPECT_EQ(textOf(a), chars("abcdefghij"));

  EXPECT_EQ(erase(a, 8, 50), 1u) << "a length past the end is cut to the rest";
  EXPECT_EQ(textOf(a), chars("abcdefgh"));
  EXPECT_EQ(rangesOf(a), (Ranges{{0, 8}}));
  EXPECT_EQ(edit(a, TEE_REFORMAT, {}), 0u) << "articles do not answer it";
  EXPECT_EQ(edit(a, TEE_GETOWNER, {}), reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(edit(a, TEE_GETPAGE, {{TEETAG_Offset, 3}}), reinterpret_cast<uintptr_t>(page1));
}

TEST_F(TextEdits, AnInsertionThatCannotBeMadeOrRecordedChangesNothing) {
  Article *a = article(chars("abc"), {{0, 3}});
  ASSERT_NE(a, nullptr);
  TextSelect *caret = select(a, 1, 1);
  ASSERT_NE(caret, nullptr);
  const Bytes big(4096, 'z');
  // Each round lets one more allocation through until the insertion succeeds. A failed one must
  // leave text, caret and capture as they were.
  for (int32_t allowed = 0; allowed < 4; ++allowed) {
    UndoCapture *capture = begin();
    ASSERT_NE(capture, nullptr);
    OS_TestFailAllocationsAfter(allowed);
    const uintptr_t done = insert(a, 1, big, capture);
    OS_TestFailAllocationsAfter(-1);
    if (!done) {
      EXPECT_EQ(textOf(a), chars("abc")) << allowed;
      EXPECT_EQ(caret->end, 1u) << allowed;
      EXPECT_TRUE(TV_IsListEmpty(capture->records)) << "nothing recorded, " << allowed;
      VLM_AbortUndoCapture(capture);
      continue;
    }
    VLM_EndUndoCapture(capture);
    EXPECT_EQ(textOf(a).size(), 3u + big.size());
    break;
  }
}

// ------------------------------------------------------------ selections

TEST_F(TextEdits, InsertedDataLandsAtTheCaretWhichEndsAfterIt) {
  Article *a = article(chars("abc"), {{0, 3}});
  ASSERT_NE(a, nullptr);
  TextSelect *caret = select(a, 1, 1);
  ASSERT_NE(caret, nullptr);
  const Bytes x = chars("x");
  UndoCapture *capture = begin();
  ASSERT_EQ(insert_data(document, x.data(), 1, capture, 1), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(textOf(a), chars("axbc"));
  EXPECT_EQ(caret->start, 2u);
  EXPECT_EQ(caret->end, 2u);

  // The same selection under a second name; its offsets are set directly to turn the caret into a
  // range.
  TextSelect *range = caret;
  range->start = 0;
  range->end = 2;
  ASSERT_EQ(insert_data2(document, x.data(), 1, nullptr, 0, 0), 1) << "a marker goes in front of a range";
  EXPECT_EQ(textOf(a), chars("xaxbc"));
  // Now the first x alone is selected in "xaxbc"; QR takes its place and the selection closes
  // behind it, at 2.
  range->start = 0;
  range->end = 1;
  ASSERT_EQ(insert_data(document, chars("QR").data(), 2, nullptr, 0), 1) << "typing replaces a range";
  EXPECT_EQ(textOf(a), chars("QRaxbc"));
  EXPECT_EQ(caret->start, 2u);
  EXPECT_EQ(caret->end, 2u);
}

TEST_F(TextEdits, DeletingARangeKeepsItsAttributeCommands) {
  const Bytes before = chars("a") + kBoldToggle + chars("bcd") + chars("e");
  Article *a = article(before, {{0, static_cast<uint32_t>(before.size())}});
  ASSERT_NE(a, nullptr);
  // The text is 10 bytes: a, 5 for the toggle, bcd and e. The range 1 to 9 covers the toggle and
  // bcd; bcd goes, the toggle stays, and the caret lands at 1 + 5 = 6.
  TextSelect *range = select(a, 1, static_cast<uint32_t>(before.size() - 1));
  ASSERT_NE(range, nullptr);
  UndoCapture *capture = begin();
  ASSERT_EQ(deleteTS(range, capture), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(textOf(a), chars("a") + kBoldToggle + chars("e"));
  EXPECT_EQ(range->start, 1u + kBoldToggle.size()) << "the caret stands after the kept toggle";
  EXPECT_EQ(range->end, range->start);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), before);
}

TEST_F(TextEdits, DeletingARangeThatCannotBeRecordedChangesNothing) {
  const Bytes before = chars("a") + kBoldToggle + chars("bcd") + chars("e");
  for (int32_t allowed = 0; allowed < 8; ++allowed) {
    // A fresh article for each round, so that what one round did to its text cannot show in the
    // next.
    Article *a = article(before, {{0, static_cast<uint32_t>(before.size())}});
    ASSERT_NE(a, nullptr);
    TextSelect *range = select(a, 1, 9);
    ASSERT_NE(range, nullptr);
    UndoCapture *capture = begin();
    OS_TestFailAllocationsAfter(allowed);
    const int32_t done = deleteTS(range, capture);
    OS_TestFailAllocationsAfter(-1);
    VLM_EndUndoCapture(capture);
    if (done) {
      EXPECT_EQ(textOf(a), chars("a") + kBoldToggle + chars("e")) << allowed;
      break;
    }
    EXPECT_EQ(textOf(a), before) << allowed;
    EXPECT_EQ(range->start, 1u) << allowed;
    EXPECT_EQ(range->end, 9u) << allowed;
  }
}

TEST_F(TextEdits, DeletingAnInlineObjectRemovesItUntilUndo) {
  Article *a = article({}, {{0, 0}});
  ASSERT_NE(a, nullptr);
  Object *anchored = frameOn(page1);
  // The box is taken off its page first and then put in the article's anchored list, so that it
  // hangs in one list at a time.
  ASSERT_EQ(VLM_RemoveObject(anchored, nullptr), 1);
  ASSERT_EQ(VLM_AddOBTail(a, anchored, nullptr), 1);
  uint8_t id[8] = {};
  const int32_t idLength = TV_MakeVNUM(id, anchored->id);
  const Bytes text = chars("a") + command(TEXT_INLINEOBJECT, TEXTFLAG_INLINE, Bytes(id, id + idLength)) + chars("b");
  setText(a, text);
  // setText leaves the containers alone, so the range 0 to 0 given at the start is stretched by
  // hand to cover the text.
  containersOf(a)[0]->textend = static_cast<uint32_t>(text.size());
  TextSelect *range = select(a, 1, static_cast<uint32_t>(text.size() - 1));
  ASSERT_NE(range, nullptr);

  UndoCapture *capture = begin();
  ASSERT_EQ(deleteTS(range, capture), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(textOf(a), chars("ab"));
  EXPECT_TRUE(TV_IsListEmpty(a->anchored));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), text);
  // The very same node comes back, not a copy, so pointers to the object hold across the deletion
  // and its undo.
  EXPECT_EQ(TV_FirstNode(a->anchored), anchored);
}

TEST_F(TextEdits, WordsAreCountedByLettersAcrossAttributes) {
  const Bytes tab = command(TEXT_TAB, TEXTFLAG_STRUCTURAL);
  // Comma, space and hyphen end a word, so "one, two-three" has 3. A style command inside a word
  // does not end it, a tab command does, and digits alone make no word.
  const struct {
    Bytes text;
    int32_t words;
  } cases[] = {
      {chars("one, two-three"), 3},
      {chars("bo") + kBoldToggle + chars("ld"), 1},
      {chars("ta") + tab + chars("b"), 2},
      {{}, 0},
      {chars(" , 12 "), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(VLM_WordCount(c.text.data(), static_cast<uint32_t>(c.text.size())), c.words)
        << std::string(c.text.begin(), c.text.end());
  // The command announces 40 bytes and one is left, so counting stops there with the one word
  // already found.
  const Bytes cut = chars("word ") + Bytes{0, TEXT_BOLD, 0, 40, 1};
  EXPECT_EQ(VLM_WordCount(cut.data(), static_cast<uint32_t>(cut.size())), 1) << "a payload past the data ends it";
}

TEST_F(TextEdits, ASelectionIsARangeOnlyWhenItIsTheOnlyOne) {
  Article *a = article(chars("abcdef"), {{0, 6}});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(VLM_TextSelectIsRange(document->textselections), 0);
  TextSelect *first = select(a, 0, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VLM_TextSelectIsRange(document->textselections), 1);
  ASSERT_NE(select(a, 3, 5), nullptr);
  EXPECT_EQ(VLM_TextSelectIsRange(document->textselections), 0) << "two ranges";
  VLM_ClearTextSelection(document);
  EXPECT_TRUE(TV_IsListEmpty(document->textselections));
}

// ---------------------------------------------------------- text damage

TEST_F(TextEdits, TextDamageRecordsBracketAnEditAndMirrorForRedo) {
  Article *a = article(chars("abc"), {{0, 3}});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 1, 1), nullptr);
  UndoCapture *capture = begin();
  // The order of the calls matters: the BEFORE record has to go into the capture ahead of the
  // edit's own records, and the AFTER record behind them.
  ASSERT_EQ(VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE), 1);
  ASSERT_EQ(insert_data(document, chars("x").data(), 1, capture, 0), 1);
  ASSERT_EQ(VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(VLM_TextDamageUndoCapture(nullptr, document, TEXTDAMAGE_BEFORE), 1) << "no capture: nothing, still 1";

  // The insertion may have marked the article changed already, so the flag is dropped first;
  // otherwise the check after Undo could hold whatever Undo did.
  a->flags &= ~NODE_CHANGED;
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abc"));
  EXPECT_NE(a->flags & NODE_CHANGED, 0u) << "the saved selection marks its article changed";
  a->flags &= ~NODE_CHANGED;
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(textOf(a), chars("axbc"));
  EXPECT_NE(a->flags & NODE_CHANGED, 0u) << "the mirrored record took the copies";
}

}  // namespace
