// Articles and their containers: making, linking, finding, numbering,
// naming, levels, deletion with undo, column rescaling; the text stream's
// items and the walks over every text of a document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace article_test {
namespace {

// A text of these item bytes whose length word says `length`.
void writeText(MHandle text, const std::vector<uint8_t> &items, int32_t length) {
  // The handle is sized by the bytes really given, while the length word is written as asked, so a
  // test can store a length that disagrees with the contents. A failed ASSERT here leaves this
  // function alone; the caller goes on.
  ASSERT_EQ(TV_MHRealloc(text, TEXTSTREAM_HEADER + items.size()), 1);
  std::memcpy(text->data, &length, sizeof(length));
  // An empty vector's data() may be null, and memcpy must not be given null even for zero bytes.
  // text->data is read after the reallocation, which may have moved the block.
  if (!items.empty()) std::memcpy(static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
}

class Articles : public ObjectTest {
 protected:
  // Allocation failures are switched off before the fixture takes the document down, since a
  // failed ASSERT can leave a test while they are still armed.
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    ObjectTest::TearDown();
  }

  // Makes a plain box, not yet a text frame: OBFLAG_TEXTFRAME comes when VLM_AddContainer links it
  // to an article. The parent may be a page or a layout element, whose pasteboard then holds the
  // box. Null if the object could not be made.
  Object *frameOn(void *parent) {
    Object *object = VLM_NewObject(parent, sizeof(Box), 1, nullptr);
    if (object) {
      object->kind = KIND_BOX;
      object->coordbox = object->displaybox = {kInch, kInch, 3 * kInch, 4 * kInch};
    }
    return object;
  }

  // An article of the document with a frame on page 1 for each count.
  Article *articleWithFrames(int32_t count, std::vector<Object *> *frames = nullptr) {
    // The frames are appended to the caller's vector without clearing it, so one vector can gather
    // the frames of several articles. On a null return an article made earlier in the call stays
    // in the document with the frames it got so far.
    Article *article = VLM_CreateArticle(&document->le, nullptr);
    if (!article) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
      Object *frame = frameOn(page1);
      if (!frame || !VLM_AddContainer(article, frame, nullptr, nullptr)) return nullptr;
      if (frames) frames->push_back(frame);
    }
    return article;
  }

  // Reads the chain itself, from node to node, without the lookup functions. That makes it an
  // independent measure for what those functions answer.
  static std::vector<Container *> containersOf(const Article *article) {
    std::vector<Container *> containers;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      containers.push_back(static_cast<Container *>(node));
    return containers;
  }

  static std::vector<Article *> articlesOf(const LayoutElement *element) {
    std::vector<Article *> articles;
    for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node))
      articles.push_back(static_cast<Article *>(node));
    return articles;
  }

  // Asks VLM_FindArticle2, so unlike containersOf it depends on the lookup under test. Null means
  // that no article holds the frame.
  static Container *containerOf(Object *frame) {
    Container *container = nullptr;
    return VLM_FindArticle2(frame, nullptr, &container) ? container : nullptr;
  }

  // The name is text with a counted length, so the string is built from both ends and does not
  // rely on a terminator.
  static std::string nameOf(const Article *article) {
    return std::string(article->name.text, article->name.text + article->name.length);
  }

  static constexpr COORD kInch = 1828800;
};

TEST_F(Articles, ANewArticleIsEmptyAndItsFramesFollowInOrder) {
  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(articlesOf(&document->le), std::vector<Article *>{article});
  EXPECT_EQ(article->node.parent, &document->le);
  EXPECT_EQ(article->flags, 0u);
  EXPECT_EQ(article->number, -1);
  EXPECT_EQ(article->linkpathform, 5);
  EXPECT_EQ(article->name.length, 0u);
  EXPECT_EQ(textBytes(article->text).length, 0);

  std::vector<Object *> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(frameOn(page1));
    // Starting from -1 makes a call that leaves the number unset fail for the first frame too,
    // whose place is 0.
    int32_t number = -1;
    ASSERT_EQ(VLM_AddContainer(article, frames.back(), &number, nullptr), 1);
    EXPECT_EQ(number, i);
    EXPECT_NE(frames.back()->flags & OBFLAG_TEXTFRAME, 0u);
  }
  const std::vector<Container *> containers = containersOf(article);
  ASSERT_EQ(containers.size(), 3u);
  EXPECT_EQ(article->containercount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(containers[i]->frame, frames[i]);
    EXPECT_EQ(containers[i]->position, i);
    EXPECT_EQ(containers[i]->flags, 3);
    EXPECT_EQ(containers[i]->columns, 1);
    // A quarter of kInch: 1828800 / 4 = 457200.
    EXPECT_EQ(containers[i]->gutter, 457200) << "a quarter inch until the preference is set";
    EXPECT_NE(containers[i]->lines, nullptr);
  }

  Article *found = nullptr;
  int32_t position = -1;
  ASSERT_EQ(VLM_FindArticle(frames[1], &found, &position), 1);
  EXPECT_EQ(found, article);
  EXPECT_EQ(position, 1);
  // Without OBFLAG_TEXTFRAME the search fails with error 1008 and also sets the article to null;
  // found still held the article from the search before.
  Object *plain = frameOn(page1);
  clearError();
  EXPECT_EQ(VLM_FindArticle(plain, &found, &position), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(error(), 1008u);
  // The flag alone does not make a frame part of an article: set by hand, with no container behind
  // it, the search still answers 0. The position may be passed as null.
  plain->flags |= OBFLAG_TEXTFRAME;
  EXPECT_EQ(VLM_FindArticle(plain, &found, nullptr), 0) << "a frame no article holds";

  TextEdit *edit = createtextedit_ARTICLE(article);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->kind, TEXTKIND_ARTICLE);
  EXPECT_EQ(edit->element, &document->le);
  EXPECT_EQ(edit->text, article->text);
  EXPECT_EQ(edit->owner, article);
  // The TextEdit belongs to the caller, who frees it; the article and the text it points to stay
  // with the document.
  TV_MFree(edit);
}

TEST_F(Articles, MakingAnArticleWithItsFramesIsUndoneAndRedone) {
  Object *first = frameOn(page1);
  Object *second = frameOn(page1);
  // The article and both links go into a single capture, so one Undo takes back all three steps
  // and one Redo brings them all again.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Link");
  Article *article = VLM_CreateArticle(&document->le, capture);
  ASSERT_NE(article, nullptr);
  ASSERT_EQ(VLM_AddContainer(article, first, nullptr, capture), 1);
  ASSERT_EQ(VLM_AddContainer(article, second, nullptr, capture), 1);
  VLM_EndUndoCapture(capture);

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(articlesOf(&document->le).empty());
  EXPECT_EQ(first->flags & OBFLAG_TEXTFRAME, 0u);
  EXPECT_EQ(second->flags & OBFLAG_TEXTFRAME, 0u);

  ASSERT_EQ(run("Redo"), 1);
  // The pointer is compared, not just the count: redo links the same Article again rather than
  // making a new one, and its frames return in their old order.
  ASSERT_EQ(articlesOf(&document->le), std::vector<Article *>{article});
  const std::vector<Container *> containers = containersOf(article);
  ASSERT_EQ(containers.size(), 2u);
  EXPECT_EQ(containers[0]->frame, first);
  EXPECT_EQ(containers[1]->frame, second);
  EXPECT_EQ(containers[1]->position, 1);
  EXPECT_NE(second->flags & OBFLAG_TEXTFRAME, 0u);
}

TEST_F(Articles, ACopiedFrameStartsAnArticleOfItsOwn) {
  std::vector<Object *> frames;
  Article *article = articleWithFrames(1, &frames);
  ASSERT_NE(article, nullptr);
  // The copy must not share the source's container or join its chain. Both articles end up with
  // one container, which shows that the source's chain did not grow either.
  Object *copy = duplicateOBJECT(page1, frames[0], sizeof(Box), 1, nullptr);
  ASSERT_NE(copy, nullptr);
  Article *copied = nullptr;
  ASSERT_EQ(VLM_FindArticle(copy, &copied, nullptr), 1);
  EXPECT_NE(copied, article);
  EXPECT_EQ(containersOf(copied).size(), 1u);
  EXPECT_EQ(containersOf(article).size(), 1u);
}

TEST_F(Articles, DeletingTheOnlyFrameDeletesTheArticleAndUndoBringsBothBack) {
  std::vector<Object *> frames;
  Article *article = articleWithFrames(1, &frames);
  ASSERT_NE(article, nullptr);
  Object *frame = frames[0];
  // Linking leaves the flags at 3. They are cleared here so that the 3 found after Undo can only
  // have been set by the undo.
  containerOf(frame)->flags = 0;

  UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
  ASSERT_NE(capture, nullptr);
  List *list = VLM_CreateOBList();
  ASSERT_NE(VLM_AddObjectToOBList(list, frame), nullptr);
  VLM_DeleteOBListObjects(document, list, capture);
  VLM_FreeOBList(list);
  VLM_EndUndoCapture(capture);
  EXPECT_TRUE(articlesOf(&document->le).empty());
  EXPECT_EQ(frame->flags & OBFLAG_TEXTFRAME, 0u);

  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(articlesOf(&document->le), std::vector<Article *>{article});
  ASSERT_EQ(containersOf(article).size(), 1u);
  EXPECT_EQ(article->containercount, 1);
  EXPECT_NE(frame->flags & OBFLAG_TEXTFRAME, 0u);
  Container *container = containerOf(frame);
  ASSERT_NE(container, nullptr);
  // The container returns marked with both flags and with a line list whose count is 0, so its
  // lines have to be composed anew.
  EXPECT_EQ(container->flags, 3);
  EXPECT_NE(container->lines, nullptr);
  EXPECT_EQ(container->linecount, 0);

  ASSERT_EQ(run("Redo"), 1);
  EXPECT_TRUE(articlesOf(&document->le).empty()) << "redone, the article goes again";
  // A second Undo after the Redo shows that the step can be run back and forth, not just once each
  // way.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(articlesOf(&document->le), std::vector<Article *>{article});
}

TEST_F(Articles, DeletingTheMiddleFrameHandsItsTextOnAndRenumbers) {
  std::vector<Object *> frames;
  Article *article = articleWithFrames(3, &frames);
  ASSERT_NE(article, nullptr);
  std::vector<Container *> containers = containersOf(article);
  // The three containers hold the text ranges 0 to 10, 10 to 20 and 20 to 30. When the middle one
  // goes, the third's start moves from 20 to 10, so the text from 10 on has a container again. The
  // flags are cleared to show which containers the deletion marks.
  for (uint32_t i = 0; i < 3; ++i) {
    containers[i]->flags = 0;
    containers[i]->textstart = 10 * i;
    containers[i]->textend = 10 * (i + 1);
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
  ASSERT_EQ(VLM_DeleteContainer(frames[1], capture), 1);
  VLM_EndUndoCapture(capture);

  EXPECT_EQ(containersOf(article), (std::vector<Container *>{containers[0], containers[2]}));
  EXPECT_EQ(article->containercount, 2);
  EXPECT_EQ(frames[1]->flags & OBFLAG_TEXTFRAME, 0u);
  EXPECT_EQ(containers[2]->textstart, 10u) << "the second's text start";
  EXPECT_EQ(containers[2]->flags, CONTAINER_LINES);
  // The text ahead of the deleted frame has not moved, so the first container needs no new
  // composing.
  EXPECT_EQ(containers[0]->flags, 0);
  EXPECT_EQ(containers[2]->position, 1);
  EXPECT_EQ(containers[2]->number, 1);

  // Cleared again, so that the flags checked after Undo are those the undo set and not leftovers
  // of the deletion.
  containers[0]->flags = containers[2]->flags = 0;
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(containersOf(article), containers);
  EXPECT_EQ(containers[1]->flags, 3);
  // The restored container does not get back the start of 10 it had before the deletion: it begins
  // at 0 with flags 3, and composing has to fill in its range.
  EXPECT_EQ(containers[1]->textstart, 0u);
  EXPECT_EQ(containers[0]->flags, CONTAINER_LINES) << "the one before recomposes";
  EXPECT_EQ(containers[2]->flags, CONTAINER_LINES);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(containers[i]->position, i);
  EXPECT_NE(frames[1]->flags & OBFLAG_TEXTFRAME, 0u);

  // A null capture means that no undo step is recorded for the deletion.
  ASSERT_EQ(VLM_DeleteContainer(frames[2], nullptr), 1) << "the last, without undo";
  EXPECT_EQ(containersOf(article).size(), 2u);
}

// Memory running out at any step leaves the document as it was: nothing
// half made stays linked or recorded, and nothing leaks.
TEST_F(Articles, OutOfMemoryLeavesNothingBehind) {
  std::vector<Object *> frames;
  Article *existing = articleWithFrames(1, &frames);
  ASSERT_NE(existing, nullptr);
  Object *frame = frameOn(page1);
  bool completed = false;
  // Each round arms the failure at a later allocation, from the first one on, until the deletion
  // succeeds. The bound of 40 keeps the loop finite if it never does, and the check after the loop
  // then fails.
  for (int32_t allowed = 0; allowed < 40 && !completed; ++allowed) {
    UndoCapture *capture = VLM_BeginUndoCapture(document, "Step");
    // The capture is begun before failures are armed, so the allocations under test are those of
    // the three steps and not its own.
    ASSERT_NE(capture, nullptr);
    OS_TestFailAllocationsAfter(allowed);
    Article *made = VLM_CreateArticle(&document->le, capture);
    const int32_t added = made ? VLM_AddContainer(made, frame, nullptr, capture) : 0;
    // This runs even if the two steps above failed, so a round can end with some steps done and
    // others not. Each step must be whole or absent by itself.
    const int32_t deleted = VLM_DeleteContainer(frames[0], capture);
    OS_TestFailAllocationsAfter(-1);
    const bool stillFrame = (frames[0]->flags & OBFLAG_TEXTFRAME) != 0;
    // The frame's flag, its container and the returned value have to tell the same story: either
    // all say deleted or none does.
    EXPECT_EQ(stillFrame, deleted == 0) << allowed;
    EXPECT_EQ(containerOf(frames[0]) != nullptr, deleted == 0) << allowed;
    if (made) {
      EXPECT_EQ(TV_CountNodes(made->containers), added) << allowed;
    }
    EXPECT_EQ(frame->flags & OBFLAG_TEXTFRAME ? 1 : 0, added) << allowed;
    // Aborting the capture does not unlink what was made during it, which is why the code below
    // takes the article and its link away by hand before the next round.
    VLM_AbortUndoCapture(capture);
    // The deletion alone decides when the loop ends. Once it succeeds, frames[0] has no container
    // left and another round would have nothing to delete.
    completed = deleted != 0;
    if (made && !completed && added) {
      // Deleting the article's one frame deletes the article with it, so nothing more is needed
      // here. An article that got no frame has to be taken out of its list and deleted directly,
      // as done below.
      ASSERT_EQ(VLM_DeleteContainer(frame, nullptr), 1);
    }
    if (made && !completed && !added) {
      TV_RemoveNode(made);
      VLM_DeleteArticle(made, nullptr);
    }
  }
  EXPECT_TRUE(completed) << "with memory enough, every step succeeds";
}

TEST_F(Articles, NumbersSortTheContainersHoweverFarApart) {
  std::vector<Object *> frames;
  Article *article = articleWithFrames(3, &frames);
  ASSERT_NE(article, nullptr);
  // The frames start with the numbers 0, 1 and 2. 32769 is 32768 above the second frame's number,
  // one more than a signed 16-bit value can hold, so an ordering that cut the difference to 16
  // bits would put this frame in the wrong place.
  ASSERT_EQ(VLM_SetContainerNumber(frames[0], 32769), 1);
  const std::vector<Container *> sorted = containersOf(article);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0]->frame, frames[1]);
  EXPECT_EQ(sorted[1]->frame, frames[2]);
  EXPECT_EQ(sorted[2]->frame, frames[0]);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(sorted[i]->position, i);
  EXPECT_EQ(sorted[2]->number, 32769) << "numbers stay as set";
  // A frame that is in no article has no container to number, and the call answers 0.
  EXPECT_EQ(VLM_SetContainerNumber(frameOn(page1), 1), 0);
}

// A number set between its neighbours' leaves the chain as it is; any
// other sorts it again. After each step the chain follows its numbers,
// its places are its order and the index answers for every place.
TEST_F(Articles, NumbersSetInTheChainsOrderKeepItAndOthersSortIt) {
  std::vector<Object *> frames;
  Article *article = articleWithFrames(4, &frames);
  ASSERT_NE(article, nullptr);
  // `frame` is an index into the vector made above, not a place in the chain, and each step builds
  // on the numbers left by the one before. Starting from 0, 1, 2, 3, the second step gives 0, 10,
  // 2, 3 and so the order 0, 2, 3, 1. The two extreme values at the end would overflow a
  // comparison made by subtraction.
  struct Step {
    size_t frame;
    int32_t number;
    std::vector<size_t> order;  // the frames along the chain; empty where two numbers are equal
  } steps[] = {
      {0, 0, {0, 1, 2, 3}},   // the number it has
      {1, 10, {0, 2, 3, 1}},  // past its next neighbour
      {3, 5, {0, 2, 3, 1}},   // between its neighbours
      {2, 5, {}},             // equal to its next neighbour's
      {0, 7, {}},             // past its next neighbour, two numbers equal
      {3, 6, {2, 3, 0, 1}},   // the numbers apart again: 5, 6, 7, 10
      {2, 6, {}},             // equal to its next neighbour's
      {2, 1, {2, 3, 0, 1}},   // before every other
      {1, -4, {1, 2, 3, 0}},  // past its previous neighbours
      {0, INT32_MAX, {1, 2, 3, 0}},
      {1, INT32_MIN, {1, 2, 3, 0}},
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    const Step &step = steps[k];
    ASSERT_EQ(VLM_SetContainerNumber(frames[step.frame], step.number), 1) << k;
    const std::vector<Container *> chain = containersOf(article);
    ASSERT_EQ(chain.size(), frames.size()) << k;
    EXPECT_EQ(containerOf(frames[step.frame])->number, step.number) << k;
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i]->position, static_cast<int32_t>(i)) << k;
      // The lookup by place must follow the chain after a reordering as well as after a step that
      // left it alone.
      EXPECT_EQ(containerAt(article, static_cast<int32_t>(i)), chain[i]) << k << ", " << i;
      if (i > 0) {
        // Equal numbers are allowed to stand side by side, so this is not a strict comparison. For
        // the steps with equal numbers it is the check on order that remains.
        EXPECT_LE(chain[i - 1]->number, chain[i]->number) << k << ", " << i;
      }
      if (!step.order.empty()) {
        EXPECT_EQ(chain[i]->frame, frames[step.order[i]]) << k << ", " << i;
      }
    }
  }
}

// Frames are found through each article's index of its frames: after
// every change of the chains (frames linked, chains joined, deletions and
// joins taken back and done again, numbers that reorder) the answer is the
// walk's along every chain, for frames in a chain and frames in none.
TEST_F(Articles, TheFrameIndexAnswersAsTheWalkAlongTheChains) {
  // The vector ends up holding the first article's frames at 0 to 3, the second's at 4 to 6 and
  // the loose one at 7. The steps below rely on these indices.
  std::vector<Object *> frames;
  Article *one = articleWithFrames(4, &frames);
  Article *two = articleWithFrames(3, &frames);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  Object *loose = frameOn(page1);
  ASSERT_NE(loose, nullptr);
  frames.push_back(loose);
  // The slow but plain answer: go through each chain and keep the first container with this frame.
  // Looking at the document's own articles is enough, because this test makes no chapters.
  const auto walked = [&](Object *frame) {
    std::pair<Article *, Container *> found{nullptr, nullptr};
    for (Article *article : articlesOf(&document->le))
      for (Container *container : containersOf(article))
        if (container->frame == frame && !found.first) found = {article, container};
    return found;
  };
  // Checks the found result, the article and the container for all frames, including those that
  // have just left a chain, so that an entry remaining in the index after a deletion would show
  // up.
  const auto expectAsWalked = [&](const std::string &step) {
    for (size_t i = 0; i < frames.size(); ++i) {
      Article *article = nullptr;
      Container *container = nullptr;
      const int32_t found = VLM_FindArticle2(frames[i], &article, &container);
      const std::pair<Article *, Container *> expected = walked(frames[i]);
      EXPECT_EQ(found != 0, expected.first != nullptr) << step << ", frame " << i;
      EXPECT_EQ(article, expected.first) << step << ", frame " << i;
      EXPECT_EQ(container, expected.second) << step << ", frame " << i;
    }
  };
  expectAsWalked("made");

  // The steps run in order on the same two chains. Number 99 moves frames[4] to the end, so the
  // second chain runs 5, 6, 4 and frames[5] heads it when the routing joins it to the loose frame,
  // the tail of the first. An ASSERT that fails in a step leaves just that lambda, and the
  // comparison still runs.
  const struct {
    const char *step;
    std::function<void()> change;
  } steps[] = {
      {"the loose frame linked to the first", [&] { ASSERT_EQ(VLM_AddContainer(one, loose, nullptr, nullptr), 1); }},
      {"a middle frame deleted",
       [&] {
         UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
         ASSERT_EQ(VLM_DeleteContainer(frames[1], capture), 1);
         VLM_EndUndoCapture(capture);
       }},
      {"the deletion undone", [&] { ASSERT_EQ(run("Undo"), 1); }},
      {"the deletion redone", [&] { ASSERT_EQ(run("Redo"), 1); }},
      {"numbers reordering the second", [&] { ASSERT_EQ(VLM_SetContainerNumber(frames[4], 99), 1); }},
      {"the second chain linked after the first",
       [&] { ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + idOf(loose) + " TO OBJECTID " + idOf(frames[5])), 1); }},
      {"the link undone", [&] { ASSERT_EQ(run("Undo"), 1); }},
      {"the link redone", [&] { ASSERT_EQ(run("Redo"), 1); }},
      {"the second's frames deleted from the first",
       [&] {
         // After the join these three frames are in the first article, so deleting them shortens
         // its chain and must not look for the second article.
         for (size_t i = 4; i < 7; ++i) ASSERT_EQ(VLM_DeleteContainer(frames[i], nullptr), 1);
       }},
      {"the first frame deleted", [&] { ASSERT_EQ(VLM_DeleteContainer(frames[0], nullptr), 1); }},
  };
  for (const auto &step : steps) {
    step.change();
    expectAsWalked(step.step);
  }
  EXPECT_EQ(articlesOf(&document->le), std::vector<Article *>{one}) << "the second article went into the first";
  // The first article had frames 0 to 3, gained the loose one and the second's three, and lost 1,
  // then 4 to 6, then 0. Frames 2, 3 and the loose one remain.
  EXPECT_EQ(containersOf(one).size(), 3u);
}

TEST_F(Articles, NamesAreUniqueWithoutCaseAndFoundUpTheTree) {
  Article *first = VLM_CreateArticle(&document->le, nullptr);
  Article *second = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(VLM_SetArticleName(first, "Body"), 1);
  // "body" clashes with "Body" when case is ignored, so it gets a number but keeps its own
  // spelling.
  ASSERT_EQ(VLM_SetArticleName(second, "body"), 1);
  EXPECT_EQ(nameOf(first), "Body");
  EXPECT_EQ(nameOf(second), "body 1");
  // "BODY 1" clashes with the second's "body 1". The number at the end is counted up to give "BODY
  // 2", instead of a further number being added behind it. The VStr stays the caller's to free
  // after the call.
  VStr *name = NativeToVStr("BODY 1");
  ASSERT_EQ(VLM_SetArticleNameV(first, name), 1);
  VStrFree(name);
  EXPECT_EQ(nameOf(first), "BODY 2");

  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(SearchArticle(chapter, "Body 1"), second) << "found in the document above the chapter";
  EXPECT_EQ(SearchArticle(chapter, "Head"), nullptr);
  EXPECT_EQ(VLM_GetArticleIndex(second), 1);
  EXPECT_EQ(VLM_GetArticleIndex(first), 0);
  // The answer 0 stands both for the first article and for one that is not in the list, so a
  // caller cannot tell the two apart by the index. The article is put back at the tail so that the
  // document holds it again.
  TV_RemoveNode(second);
  EXPECT_EQ(VLM_GetArticleIndex(second), 0) << "not in the list";
  TV_AddNodeTail(document->le.articles, second);
}

TEST_F(Articles, DeletingAnArticleDropsItsTextSelectionsOnly) {
  Article *article = articleWithFrames(1);
  Article *other = articleWithFrames(1);
  ASSERT_NE(other, nullptr);
  // The selections are built as bare nodes in the document's list, which lets a test pair any kind
  // with any owner.
  const auto select = [&](uint8_t kind, void *owner) {
    auto *node = static_cast<TextSelect *>(TV_CreateNode(vlmApp, sizeof(TextSelect), TAG_END));
    node->kind = kind;
    node->owner = owner;
    TV_AddNodeTail(document->textselections, node);
    return node;
  };
  select(TEXTKIND_ARTICLE, article);
  TextSelect *kept = select(TEXTKIND_ARTICLE, other);
  // This one has the deleted article's address as owner but another kind. It must stay, because an
  // owner means something only together with its kind.
  TextSelect *otherKind = select(TEXTKIND_TEXTOBJ, article);
  // The article is taken out of its list first and then deleted, the same order the out of memory
  // test uses.
  TV_RemoveNode(article);
  ASSERT_EQ(VLM_DeleteArticle(article, nullptr), 1);
  std::vector<void *> left;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) left.push_back(node);
  EXPECT_EQ(left, (std::vector<void *>{kept, otherKind}));
}

TEST_F(Articles, AnArticleLivesAtTheLowestLevelHoldingAllItsFrames) {
  ASSERT_EQ(run("NewChapter Body 1 PAGESFROMDOCUMENT"), 1);
  auto *body = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(body, nullptr);
  void *page = TV_FirstNode(body->pages);
  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(article, nullptr);
  Object *inChapter = frameOn(page);
  ASSERT_EQ(VLM_AddContainer(article, inChapter, nullptr, nullptr), 1);
  // Linking a frame may move the article: it was made in the document, and with its one frame on a
  // chapter page it goes down to that chapter.
  EXPECT_EQ(article->node.parent, body);
  EXPECT_EQ(articlesOf(body), std::vector<Article *>{article});

  Object *onPasteboard = frameOn(&document->le);
  ASSERT_EQ(VLM_AddContainer(article, onPasteboard, nullptr, nullptr), 1);
  EXPECT_EQ(article->node.parent, &document->le) << "a frame outside the chapter";

  // A stored document may keep the article in the chapter: the frame on
  // the document's pasteboard still finds it.
  TV_RemoveNode(article);
  // An article's level is held in two places, the list it is in and its node's parent. Both are
  // moved here so that they agree, as they would in a document that was loaded.
  TV_AddNodeTail(body->articles, article);
  article->node.parent = body;
  Article *found = nullptr;
  ASSERT_EQ(VLM_FindArticle(onPasteboard, &found, nullptr), 1);
  EXPECT_EQ(found, article);
  ASSERT_EQ(VLM_AdjustAllArticleLevels(document, nullptr), 1);
  EXPECT_EQ(article->node.parent, &document->le);

  article->number = 7;
  // The search starts from an object inside the chapter and still reaches the article, which by
  // now is at the document's level. A number that no article has gives null and error 1008.
  EXPECT_EQ(VLM_FindArticleNumber(inChapter, 7), article);
  clearError();
  EXPECT_EQ(VLM_FindArticleNumber(inChapter, 8), nullptr);
  EXPECT_EQ(error(), 1008u);
}

// One scaling: the new and old frame widths, and the three column widths expected from columns of
// 100, 200 and 300.
struct ScaleCase {
  COORD newwidth, oldwidth;
  std::vector<COORD> widths;
};

TEST_F(Articles, CustomColumnWidthsScaleWithTheFrameAndTheGuttersStay) {
  std::vector<Object *> frames;
  ASSERT_NE(articleWithFrames(1, &frames), nullptr);
  Container *container = containerOf(frames[0]);
  container->columns = 3;
  container->gutter = 10;
  container->settings = TV_CreateList(vlmApp, TAG_END);
  auto *margins = static_cast<ColumnMargins *>(
      TV_CreateNode(vlmApp, sizeof(ColumnMargins), NODEATTR_UserData, COLUMNSET_MARGINS, TAG_END));
  *margins = {5, 6, 7, 8};
  TV_AddNodeTail(container->settings, margins);
  // The columns follow the ColumnWidths header in the same block, so room for three of them is
  // added to the node's size.
  auto *widths = static_cast<ColumnWidths *>(TV_CreateNode(vlmApp, sizeof(ColumnWidths) + 3 * sizeof(ColumnWidth),
                                                           NODEATTR_UserData, COLUMNSET_WIDTHS, TAG_END));
  TV_AddNodeTail(container->settings, widths);

  // The two gutters between the columns, 20 together, come off both widths before the ratio is
  // taken: (1260 - 20) / (640 - 20) = 2 and (330 - 20) / 620 = 1/2. In the last case 20 - 20
  // leaves 0 to divide by, so the widths stay as they are.
  const ScaleCase cases[] = {
      {1260, 640, {200, 400, 600}},
      {330, 640, {50, 100, 150}},   // the gutters, 20, take no share
      {1260, 20, {100, 200, 300}},  // no room for the columns before: left alone
  };
  for (const ScaleCase &c : cases) {
    // Scaling changes the widths in place, so they are set afresh for each case.
    widths->count = 3;
    widths->columns[0] = {100, 10};
    widths->columns[1] = {200, 10};
    widths->columns[2] = {300, 99};  // the last gutter is not used
    ASSERT_EQ(VLM_ScaleContainer(frames[0], c.newwidth, c.oldwidth, nullptr), 1);
    EXPECT_EQ((std::vector<COORD>{widths->columns[0].width, widths->columns[1].width, widths->columns[2].width}),
              c.widths)
        << c.newwidth << " from " << c.oldwidth;
    EXPECT_EQ(widths->columns[0].gutter, 10);
  }
  EXPECT_EQ(margins->left, 5);

  UndoCapture *capture = VLM_BeginUndoCapture(document, "Scale");
  ASSERT_EQ(VLM_ScaleContainer(frames[0], 2, 1, capture), 1);
  VLM_EndUndoCapture(capture);
  // These changes are made by hand after the capture has ended. Undo still brings back 3 and 10,
  // because the scaling saved the container's count and gutter along with its widths.
  container->columns = 1;
  container->gutter = 0;
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(container->columns, 3) << "the count and gutter come back";
  EXPECT_EQ(container->gutter, 10);

  // The copy gets a settings list of its own, with both nodes in it, and that list has to be freed
  // separately from the container's.
  Container copy{};
  VLM_CopyTCAttributes(&copy, container);
  ASSERT_EQ(TV_CountNodes(copy.settings), 2);
  auto *copied = static_cast<ColumnWidths *>(TV_FindNodeUserData(copy.settings, COLUMNSET_WIDTHS, nullptr));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->count, 3);
  EXPECT_EQ(copied->columns[2].width, widths->columns[2].width);
  TV_FreeList(copy.settings);

  clearError();
  EXPECT_EQ(VLM_ScaleContainer(frameOn(page1), 2, 1, nullptr), 0);
  EXPECT_EQ(error(), 1008u);
  EXPECT_EQ(VLM_SetContainerFlags(frameOn(page1), 3), 0);
  container->flags = 0;
  EXPECT_EQ(VLM_SetContainerFlags(frames[0], CONTAINER_SHAPE), 1);
  EXPECT_EQ(container->flags, CONTAINER_SHAPE);
}

TEST_F(Articles, AnchoredObjectsTheTextNoLongerNamesGoAfterLoading) {
  Article *article = articleWithFrames(1);
  ASSERT_NE(article, nullptr);
  Object *named = frameOn(page1);
  Object *unnamed = frameOn(page1);
  // Each object leaves the page's list before it joins the article's anchored list, since a node
  // can be in one list at a time.
  for (Object *object : {named, unnamed}) {
    ASSERT_EQ(VLM_RemoveObject(object, nullptr), 1);
    ASSERT_EQ(VLM_AddOBTail(article, object, nullptr), 1);
  }
  // The id is stored in a variable number of bytes; TV_MakeVNUM returns how many, and that count
  // becomes the item's payload length.
  uint8_t id[8] = {};
  const int32_t idLength = TV_MakeVNUM(id, named->id);
  // The text is one letter followed by an inline object item made of code, flags, payload length
  // and the id of `named`. Nothing in it refers to `unnamed`, so the cleanup drops that object.
  std::vector<uint8_t> items = {'A', 0, TEXT_INLINEOBJECT, 9, static_cast<uint8_t>(idLength)};
  items.insert(items.end(), id, id + idLength);
  writeText(article->text, items, static_cast<int32_t>(items.size()));

  ASSERT_EQ(cleanup_article(article, nullptr), 1);
  EXPECT_EQ(objectsOf(article->anchored), std::vector<Object *>{named});
  EXPECT_NE(named->flags & OBFLAG_ATTACHED, 0u);
}

// ------------------------------------------------------------- the stream

struct Stream {
  MHandle handle;

  // The handle starts empty and writeText gives it its size. The fatal checks are in that function
  // because a constructor cannot contain them.
  Stream(const std::vector<uint8_t> &items, int32_t length) : handle(TV_MHAlloc(vlmApp, 0, 0)) {
    writeText(handle, items, length);
  }
  // The destructor frees the handle, so a copy would free it a second time.
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
  ~Stream() { TV_MHFree(handle); }

  // The items read, as characters and "code/flags/length" texts.
  std::vector<std::string> items() const {
    const TextBytes text = textBytes(handle);
    const uint8_t *cursor = text.items;
    int32_t remaining = text.length;
    std::vector<std::string> read;
    TextItem item{};
    // The loop depends on nextTextItem moving the cursor on and reducing what remains, and on its
    // answering false at the end or at an item that does not fit. A character of 0 marks a coded
    // item.
    while (nextTextItem(cursor, remaining, item)) {
      if (item.character)
        read.push_back(std::string(1, static_cast<char>(item.character)));
      else
        read.push_back(std::to_string(item.code) + "/" + std::to_string(item.flags) + "/" +
                       std::to_string(item.length));
    }
    return read;
  }
};

using ItemList = std::vector<std::string>;

TEST_F(Articles, StreamItemsAreReadWithinTheTextAndNeverPastIt) {
  // The item 27, 0, 2 carries two payload bytes, which must not be read as items; 12, 5, 0 carries
  // none. A length of 8 ends right after the B.
  const std::vector<uint8_t> items = {'A', 0, 27, 0, 2, 0x81, 0x01, 'B', 0, 12, 5, 0, 'C'};
  const int32_t all = static_cast<int32_t>(items.size());
  EXPECT_EQ(Stream(items, all).items(), (ItemList{"A", "27/0/2", "B", "12/5/0", "C"}));
  EXPECT_EQ(Stream(items, 8).items(), (ItemList{"A", "27/0/2", "B"})) << "only the length counts";
  // The length word is not trusted beyond the handle's size: 1000 reads the same 13 bytes as the
  // true length.
  EXPECT_EQ(Stream(items, 1000).items(), Stream(items, all).items()) << "a length past the handle";
  EXPECT_EQ(Stream(items, -5).items(), ItemList{});
  EXPECT_EQ(Stream({}, 0).items(), ItemList{});
  // The item claims 100 payload bytes where 3 remain. Reading stops before it, and the A already
  // read still counts.
  EXPECT_EQ(Stream({'A', 0, 27, 0, 100, 1, 2, 3}, 8).items(), ItemList{"A"}) << "a payload longer than the rest";
  EXPECT_EQ(Stream({'A', 0, 27}, 3).items(), ItemList{"A"}) << "a header cut short";
  EXPECT_EQ(textBytes(nullptr).length, 0);

  TextItem item{};
  item.character = 'x';
  EXPECT_TRUE(isPositionItem(item));
  EXPECT_FALSE(isAttributeItem(item));
  item = {0, 27, 0, nullptr, 0};
  EXPECT_TRUE(isAttributeItem(item));
  EXPECT_FALSE(isPositionItem(item));
  item.flags = 16;
  EXPECT_TRUE(isAttributeItem(item)) << "a style switch";
  // The two tests do not cover all items between them: with flags of 1, code 27 is neither a
  // position nor an attribute. Code that handles one group cannot take the rest to be the other.
  item.flags = 1;
  EXPECT_FALSE(isAttributeItem(item)) << "a marker";
  EXPECT_FALSE(isPositionItem(item));
  for (uint32_t flags : {5u, 9u}) {
    item.flags = flags;
    EXPECT_TRUE(isPositionItem(item)) << flags;
    EXPECT_FALSE(isAttributeItem(item)) << flags;
  }
}

TEST_F(Articles, EventsToAnUnknownKindAnswerZero) {
  // A zeroed TextEdit has kind 0, so one that was not filled in gets 0 as its answer from all
  // three event calls instead of reaching a handler.
  for (uint8_t kind : {0, 4}) {
    TextEdit edit{};
    edit.kind = kind;
    EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_GETOWNER, TAG_END), 0u) << int(kind);
    EXPECT_EQ(VLM_TextSelectEvent(&edit, TSE_CHANGED, TAG_END), 0u) << int(kind);
    EXPECT_EQ(VLM_TextStructEventA(&edit, TSTR_GETHLEFTEDGE, nullptr), 0u) << int(kind);
  }
  EXPECT_EQ(VLM_TextEditEventA(nullptr, TEE_GETOWNER, nullptr), 0u);
}

// -------------------------------------------------------------- the walks

struct Visits : TextWalk {
  std::vector<void *> owners;
  size_t stopAt = 0;  // answer 0 on this visit (1-based); 0: never
};

// The walk passed in is the Visits the test handed over, so the downcast is valid as long as this
// callback is used with nothing else. The owner is recorded before the answer is chosen, so the
// visit that stops the walk is in the list too.
int16_t visit(TextEdit *edit, TextWalk *walk) {
  auto &visits = *static_cast<Visits *>(walk);
  visits.owners.push_back(edit->owner);
  return visits.owners.size() == visits.stopAt ? 0 : 1;
}

// The caller's pointer comes back as the value of TEXTWALKTAG_Data. Answering 0, which stops the
// recursive walk, shows that VLM_ProcessText goes on regardless.
int32_t process(TextEdit *edit, const TagItem *tags) {
  auto *owners = reinterpret_cast<std::vector<void *> *>(tagData(tags, TEXTWALKTAG_Data));
  owners->push_back(edit->owner);
  return 0;
}

TEST_F(Articles, TheWalksVisitChaptersFirstAndTheRecursiveOneStopsOnZero) {
  Article *first = VLM_CreateArticle(&document->le, nullptr);
  Article *second = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  // The chapter's article is made last yet expected first, so the order checked cannot be the
  // order of making.
  Article *inChapter = VLM_CreateArticle(chapter, nullptr);
  ASSERT_NE(inChapter, nullptr);
  ASSERT_NE(second, nullptr);
  const std::vector<void *> all = {inChapter, first, second};

  Visits visits;
  visits.callback = visit;
  EXPECT_EQ(VLM_RecursiveText(&document->le, &visits), 1);
  EXPECT_EQ(visits.owners, all);

  // visit counts by the size of this list, so it has to be emptied before stopAt can mean the
  // second visit of the new walk.
  visits.owners.clear();
  visits.stopAt = 2;
  EXPECT_EQ(VLM_RecursiveText(&document->le, &visits), 0);
  EXPECT_EQ(visits.owners, (std::vector<void *>{inChapter, first})) << "no third text";

  std::vector<void *> processed;
  VLM_ProcessText(&document->le, process, &processed);
  EXPECT_EQ(processed, all) << "every text, whatever the callback answers";
}

}  // namespace
}  // namespace article_test
