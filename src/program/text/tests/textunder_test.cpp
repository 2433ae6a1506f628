// Text found under a point or a box of a page (SelectText AT and RANGE),
// and the cursor moving over composed lines: up from a second column into
// the first.
#include <algorithm>
#include <string>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

// Tests judge a command by the owner and range of the selections it leaves in
// document->textselections, with a second article where two texts must be told apart.
class TextUnder : public ComposeTest {
 protected:
  // Null means either no selection or more than one, so asserting a non-null result also checks
  // the count.
  TextSelect *only() const {
    auto *first = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
    return first && !TV_NextNode(first) ? first : nullptr;
  }

  // Owners come back in list order, so comparing the vector checks order and duplicates as well as
  // membership.
  std::vector<Article *> owners() const {
    std::vector<Article *> found;
    for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
      found.push_back(static_cast<Article *>(static_cast<TextSelect *>(node)->owner));
    return found;
  }

  // A frame of an article of its own, drawn on page 1 (inches).
  Object *otherFrame(const std::string &box, Article *&other) {
    // The article is set before the checks below, so a null return does not mean that other is
    // null.
    other = VLM_CreateArticle(&document->le, nullptr);
    Object *object = drawBox(box);
    if (!other || !object || !VLM_AddContainer(other, object, nullptr, nullptr)) return nullptr;
    return object;
  }
};

TEST_F(TextUnder, SelectTextAtPutsACaretInTheTextUnderThePoint) {
  Object *left = frame("1 1 3 4");
  ASSERT_NE(left, nullptr);
  Article *other = nullptr;
  Object *right = otherFrame("5 1 7 4", other);
  ASSERT_NE(right, nullptr);
  setText(TextStream().chars(U"some words here"));

  ASSERT_EQ(run("SelectText AT 2i 2i PAGE 1"), 1) << errorText();
  ASSERT_NE(only(), nullptr);
  EXPECT_EQ(only()->owner, article);
  EXPECT_EQ(only()->start, only()->end) << "a point gives a caret";
  OBEntry *cursor = nullptr;
  EXPECT_EQ(VLM_FirstObject(document->selection, &cursor), left) << "its frame becomes the selected object";

  // otherFrame gives its article no text, yet a point in the frame still yields a selection. ADD
  // keeps the first caret, and the new one follows it in the list.
  ASSERT_EQ(run("SelectText AT 6i 2i PAGE 1 ADD"), 1);
  EXPECT_EQ(owners(), (std::vector<Article *>{article, other}));
  ASSERT_EQ(run("SelectText AT 6i 2i PAGE 1"), 1);
  EXPECT_EQ(owners(), (std::vector<Article *>{other})) << "without ADD the old selections go";

  // Empty page space: no selection, and no error.
  ASSERT_EQ(run("SelectText AT 4i 6i PAGE 1"), 1);
  EXPECT_TRUE(TV_IsListEmpty(document->textselections));
  EXPECT_EQ(error(), 0u);
}

TEST_F(TextUnder, TheFrontMostTextWinsUnlessBackmostIsAsked) {
  Object *back = frame("1 1 4 4");
  ASSERT_NE(back, nullptr);
  Article *other = nullptr;
  ASSERT_NE(otherFrame("2 2 5 5", other), nullptr);
  struct Case {
    const char *line;
    Article *owner;
  };
  // The boxes overlap from 2 to 4 inches both ways, so the point at 3 lies in both and the one at
  // 1.5 in the first frame alone. The range from 0.5 to 6 encloses both frames, yet a single
  // selection is expected from it.
  const Case cases[] = {
      {"SelectText AT 3i 3i PAGE 1", other},
      {"SelectText AT 3i 3i PAGE 1 BACKMOST", article},
      {"SelectText AT 1.5i 1.5i PAGE 1", article},
      {"SelectText RANGE 0.5i 0.5i 6i 6i PAGE 1", other},
      {"SelectText RANGE 0.5i 0.5i 6i 6i PAGE 1 BACKMOST", article},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    ASSERT_EQ(run(test.line), 1) << errorText();
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->owner, test.owner);
  }
}

TEST_F(TextUnder, OneObjectIsTestedInItsOwnSpace) {
  Object *object = frame("1 1 3 3");
  ASSERT_NE(object, nullptr);
  TVD_Output *output = gd->compositionoutput;
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(TVD_BeginTileOutputA(output, nullptr));
  // The corners of inside are equal, so it is a point, within the frame's 1 to 3 inches; outside
  // starts at 5, clear of the frame.
  const CBBox inside{2 * kInch, 2 * kInch, 2 * kInch, 2 * kInch}, outside{5 * kInch, 5 * kInch, 6 * kInch, 6 * kInch};
  TextSelect *found = VLM_GetTextSelectContainerInRange(output, object, &inside);
  EXPECT_EQ(VLM_GetTextSelectContainerInRange(output, object, &outside), nullptr);
  // Output is closed before the assertions on found, so a failing one cannot leave the tile open.
  TVD_EndTileOutput(output);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->owner, article);
  EXPECT_EQ(found->start, 0u);
  EXPECT_EQ(found->end, 0u);
  EXPECT_EQ(TV_CountNodes(document->textselections), 0) << "the caret is linked into no list";
  TV_FreeNode(found);
}

// The page's objects are tried front-most first, or back-most first; the
// caret found is in no list.
TEST_F(TextUnder, ThePageWalkFindsTheTextUnderABoxInEitherDirection) {
  ASSERT_NE(frame("1 1 4 4"), nullptr);
  Article *other = nullptr;
  ASSERT_NE(otherFrame("2 2 5 5", other), nullptr);
  const CBBox both{3 * kInch, 3 * kInch, 3 * kInch, 3 * kInch}, empty{6 * kInch, 6 * kInch, 7 * kInch, 7 * kInch};
  // Direction 1 yields the frame drawn last, which is in front, and 0 the one drawn first.
  for (int16_t direction : {0, 1}) {
    TextSelect *found = recursive_gettextselect(page1, page1, &both, direction);
    ASSERT_NE(found, nullptr) << direction;
    EXPECT_EQ(found->owner, direction ? other : article) << direction;
    EXPECT_EQ(found->start, 0u);
    TV_FreeNode(found);
    EXPECT_EQ(recursive_gettextselect(page1, page1, &empty, direction), nullptr) << direction;
  }
  EXPECT_EQ(TV_CountNodes(document->textselections), 0);
  EXPECT_EQ(recursive_gettextselect(page1, page1, nullptr, 1), nullptr);
  EXPECT_EQ(recursive_gettextselect(nullptr, page1, &both, 1), nullptr);
}

// Up from the first line of a frame's second column lands at the end of
// the first column's last line.
TEST_F(TextUnder, UpFromTheSecondColumnEndsTheFirstColumnsLastLine) {
  Object *object = frame("1 1 7 2");
  ASSERT_NE(object, nullptr);
  Container *container = containerOf(object);
  container->columns = 2;
  container->gutter = kInch / 4;
  container->flags |= CONTAINER_SHAPE;
  std::u32string text;
  // 120 words of six characters make 720 characters, enough to fill the first column of a frame
  // one inch high and run on into the second.
  for (int i = 0; i < 120; ++i) text += U"lorem ";
  setText(TextStream().chars(text));
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);

  const std::vector<LineEntry> all = lines(object);
  // Columns count from 0 and the lines of column 0 come first, so the entry just before the first
  // one in column 1 is the first column's last line.
  const auto second = std::find_if(all.begin(), all.end(), [](const LineEntry &e) { return e.column == 1; });
  ASSERT_NE(second, all.end()) << "the text reaches the second column";
  ASSERT_NE(second, all.begin());
  const auto lastIndex = static_cast<int32_t>(second - all.begin()) - 1;
  const LineEntry &last = all[static_cast<size_t>(lastIndex)];
  ASSERT_EQ(last.column, 0);

  // A caret just inside the second column's first line.
  const uint32_t at = container->textstart + second->start + 1;
  TextEdit *edit = createtextedit_ARTICLE(article);
  ASSERT_NE(edit, nullptr);
  auto *caret = reinterpret_cast<TextSelect *>(
      VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, at, TEETAG_End, at, TAG_END));
  TV_MFree(edit);
  ASSERT_NE(caret, nullptr);
  VLM_GetTSPositions(document);

  ASSERT_EQ(run("TextCursor UP"), 1);
  EXPECT_EQ(caret->start, caret->end);
  // The range leaves out the line's first position and takes in its end; the line index checked
  // below settles which line the caret is on.
  EXPECT_GT(caret->start, container->textstart + last.start);
  EXPECT_LE(caret->start, container->textstart + last.end);
  int32_t line = -1;
  VLM_TextSelectEvent(caret, TSE_GETPOSITION, TSETAG_StartLine, &line, TAG_END);
  EXPECT_EQ(line, lastIndex);
}

}  // namespace
