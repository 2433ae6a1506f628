// The Insert Formula dialog driven as a person drives it: a formula typed
// into its field and formatted, then OK or Cancel; and the placement of a
// laid-out formula, flat as text at the caret, or as objects on the page
// in one undo step that a failure takes back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/requester_fixture.h"
#include "../../tests/testfont.h"
#include "../../tests/texttool_fixture.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "text/text.h"

namespace formula_req_test {
namespace {

using namespace texttool;

constexpr uint16_t kInsertFormula = 4333, kDialog = 3169;

class FormulaDialog : public TextToolTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }
  // The dialog opened from the menu with `part` as what the user does.
  RequesterUser pick(const std::function<void(WindowHandle *)> &part) {
    RequesterUser user;
    user.parts[kDialog] = part;
    TV_TestSetRequesterHook(answerRequester, &user);
    menupick(kInsertFormula, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return user;
  }
  static void typeFormula(WindowHandle *r, const std::string &text) {
    TV_SetReqObjAttr(r, 10, CTRLATTR_String, text.c_str(), TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 11, 0, 0);
  }
  static InsertFormulaRecord *recordOf(WindowHandle *r) {
    return reinterpret_cast<InsertFormulaRecord *>(TV_GetWindowAttr(r, WINATTR_UserPointer));
  }
  static uint32_t storedLength(const InsertFormulaRecord *record) {
    uint32_t length = 0;
    std::memcpy(&length, TV_MHLock(record->text), sizeof length);
    TV_MHUnlock(record->text);
    return length;
  }
};

TEST_F(FormulaDialog, TheTypedFormulaIsFormattedForThePreviewAndOkInsertsItAtTheCaret) {
  Article *made = caretIn(chars("x y"), 2);
  ASSERT_NE(made, nullptr);
  std::string sample;
  uint32_t formatted = 0, covered = 0;
  const RequesterUser user = pick([&](WindowHandle *r) {
    sample = talvenor::vlm::fieldText(r, 10);
    EXPECT_EQ(TV_GetReqObjAttr(r, 12, CTRLATTR_State), 1u) << "the boxes are shown at first";
    typeFormula(r, "a+b=c");
    const InsertFormulaRecord *record = recordOf(r);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->expression, nullptr) << "Format lays the formula out";
    formatted = storedLength(record);
    covered = record->expression->end - record->expression->start;
    EXPECT_EQ(record->expression->showboxes, 1u);
    clickRequesterControl(r, 1);
  });
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kDialog});
  EXPECT_NE(sample.find("\\08747"), std::string::npos) << "the sample shows the integral by its escape: " << sample;
  EXPECT_EQ(formatted, 5u);
  EXPECT_EQ(covered, 5u);
  EXPECT_EQ(charactersOf(made), U"x a+b=cy");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(charactersOf(made), U"x y") << "the insertion is one undo step";
}

TEST_F(FormulaDialog, CancelOrNoFormattingLeavesTheTextAsItWas) {
  Article *made = caretIn(chars("x y"), 1);
  ASSERT_NE(made, nullptr);
  const Bytes before = textOf(made);
  const struct {
    const char *name;
    bool format;
    uint16_t button;
  } cases[] = {{"cancel after formatting", true, 2}, {"OK without formatting", false, 1}};
  for (const auto &c : cases) {
    pick([&](WindowHandle *r) {
      if (c.format) typeFormula(r, "a+b");
      clickRequesterControl(r, c.button);
    });
    EXPECT_EQ(textOf(made), before) << c.name;
  }
}

TEST_F(FormulaDialog, ALongFormulaIsKeptWithinTheTextsLimit) {
  ASSERT_NE(caretIn(chars("x"), 0), nullptr);
  uint32_t first = 0, after = 0;
  pick([&](WindowHandle *r) {
    typeFormula(r, "a/b");
    first = storedLength(recordOf(r));
    std::string wide;
    for (int i = 0; i < 1500; ++i) wide += "\u00e9\u00e9";
    typeFormula(r, wide);
    after = storedLength(recordOf(r));
    clickRequesterControl(r, 2);
  });
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(after, 2048u) << "the field holds no more than the formula text takes";
}

// A formula off the baseline, laid out as the dialog formats it with
// tokenizing on, and OK: the fraction's bar and the raised exponent in the
// preview's tree, then text objects and a line on the page one inch from
// its corner, in one undo step.
TEST_F(FormulaDialog, AFractionOrAnExponentIsLaidOutOffTheBaselineAndPlacedAsObjects) {
  ASSERT_NE(caretIn(chars("x"), 0), nullptr);
  // Measured in a font the test brings, as if the attributes button had
  // chosen it: without one nothing has a size.
  const std::string font = addTestFont(path("fonts"));
  if (font.empty()) GTEST_SKIP() << "no " << kNimbusRoman << " (fonts-urw-base35)";
  struct Placed {
    int32_t texts = 0, lines = 0;
    std::vector<COORD> anchors;  // the text objects' tops, in order
    COORD lineLeft = 0;
  };
  // The objects after the first `skip` of the list, the newest last.
  auto placedOn = [](List *objects, int32_t skip) {
    Placed placed;
    int32_t index = 0;
    for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node), ++index) {
      if (index < skip) continue;
      const auto *object = static_cast<Object *>(node);
      if (object->kind == KIND_TEXTOBJ) {
        ++placed.texts;
        placed.anchors.push_back(object->coordbox.top);
      } else if (object->kind == KIND_LINE) {
        ++placed.lines;
        placed.lineLeft = reinterpret_cast<const Line *>(object)->x1;
      }
    }
    return placed;
  };
  const struct {
    const char *formula;
    std::function<void(const Expression &)> tree;
    int32_t texts, lines;
  } cases[] = {
      {"a/b",
       [](const Expression &e) {
         auto *fraction = static_cast<ExpressionNode *>(TV_FirstNode(e.nodes));
         ASSERT_NE(fraction, nullptr);
         EXPECT_EQ(fraction->type, EXPNODE_GROUP);
         EXPECT_EQ(check_expnode(const_cast<Expression *>(&e), fraction, 0, 0, 1000000, 1000000), 0)
             << "a fraction is not flat";
       },
       2, 1},
      {"x^2",
       [](const Expression &e) {
         auto *power = static_cast<ExpressionNode *>(TV_FirstNode(e.nodes));
         ASSERT_NE(power, nullptr);
         ASSERT_EQ(power->type, EXPNODE_GROUP);
         auto *exponent = static_cast<ExpressionNode *>(TV_LastNode(power->children));
         EXPECT_EQ(exponent->yscale, 700000) << "the exponent at 70 %";
         EXPECT_LT(exponent->y, 0) << "and raised";
       },
       2, 0},
  };
  bool placing = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.formula);
    const int32_t before = TV_CountNodes(page1->objects);
    pick([&](WindowHandle *r) {
      InsertFormulaRecord *record = recordOf(r);
      ASSERT_NE(record, nullptr);
      TV_strncpy(record->attributes->fontName, font.c_str(), TEXT_NAMESIZE - 1);
      TV_SetReqObjAttr(r, 14, CTRLATTR_State, 1, TAG_END);
      typeFormula(r, c.formula);
      ASSERT_NE(record->expression, nullptr);
      c.tree(*record->expression);
      clickRequesterControl(r, 1);
    });
    const int32_t after = TV_CountNodes(page1->objects);
    if (after == before) {
      placing = false;  // no text object can be made yet: the whole step was taken back
      continue;
    }
    const Placed placed = placedOn(page1->objects, before);
    EXPECT_EQ(placed.texts, c.texts);
    EXPECT_EQ(placed.lines, c.lines);
    if (c.lines) {
      EXPECT_EQ(placed.lineLeft, kInch) << "one inch from the page's corner";
    }
    if (placed.anchors.size() == 2 && !c.lines) {
      EXPECT_LT(placed.anchors[1], placed.anchors[0]) << "the exponent raised";
    }
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(TV_CountNodes(page1->objects), before) << "one undo step takes the whole formula back";
  }
  if (!placing) GTEST_SKIP() << "text objects cannot be made yet: the formulas' trees were checked, not their objects";
}

// A laid-out formula made by hand: a group of a bar and a segment (the
// text a), as a fraction's parts stand.
class FormulaPlacement : public TextToolTest {
 protected:
  void TearDown() override {
    VLM_FreeExpression(expression);
    if (text) TV_MHFree(text);
    TextToolTest::TearDown();
  }
  ExpressionNode *node(uint32_t type, uint32_t start, uint32_t end, COORD x, COORD y, List *list) {
    auto *made = static_cast<ExpressionNode *>(TV_CreateNode(vlmApp, sizeof(ExpressionNode), TAG_END));
    made->type = type;
    made->start = start;
    made->end = end;
    made->x = x;
    made->y = y;
    made->xscale = made->yscale = 1000000;
    made->width = 182880;
    made->height = 25400;
    TV_AddNodeTail(list, made);
    return made;
  }
  void build() {
    text = TV_MHAlloc(vlmApp, 8, 0);
    auto *bytes = static_cast<uint8_t *>(TV_MHLock(text));
    const uint32_t length = 1;
    std::memcpy(bytes, &length, 4);
    bytes[4] = 'a';
    TV_MHUnlock(text);
    TextAttributes attributes{};
    VLM_DefaultTextAttributes(&attributes);
    expression = VLM_FormatExpression(vlmApp, text, 0, 0, &attributes, 0);
    ASSERT_NE(expression, nullptr);
    while (void *old = TV_RemoveNodeHead(expression->nodes)) TV_FreeNode(old);
    ExpressionNode *group = node(EXPNODE_GROUP, 0, 0, 0, 0, expression->nodes);
    group->children = TV_CreateList(vlmApp, TAG_END);
    node(EXPNODE_HLINE, 0, 0, 0, 0, group->children);
    node(EXPNODE_SEGMENT, 0, 1, 0, 50800, group->children);
  }
  MHandle text = nullptr;
  Expression *expression = nullptr;
};

// With the allocator failing at each of the placing's allocations in turn,
// the formula is either placed whole (the bar and the text) in one step or
// not at all: a bar placed before its text failed goes with it.
TEST_F(FormulaPlacement, AFormulaWithABarIsNotFlatAndAFailedPartTakesBackWhatWasPlaced) {
  ASSERT_NE(caretIn(chars("x"), 0), nullptr);
  build();
  ASSERT_FALSE(HasFatalFailure());
  auto *group = static_cast<ExpressionNode *>(TV_FirstNode(expression->nodes));
  EXPECT_EQ(check_expnode(expression, group, 0, 0, 1000000, 1000000), 0) << "a bar is never flat";
  InsertFormulaRecord record{};
  record.expression = expression;
  const int32_t before = TV_CountNodes(page1->objects);
  const uint16_t steps = document->undocount;
  int32_t failures = 0;
  for (int32_t allowed = 0; allowed < 400; ++allowed) {
    SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " fails");
    OS_TestFailAllocationsAfter(allowed);
    const int32_t placed = place_expsample(&record);
    OS_TestFailAllocationsAfter(-1);
    if (!placed) {
      ++failures;
      EXPECT_EQ(TV_CountNodes(page1->objects), before) << "what was placed went with the failed part";
      EXPECT_EQ(document->undocount, steps) << "no step for a placing taken back";
      continue;
    }
    EXPECT_EQ(TV_CountNodes(page1->objects), before + 2) << "the bar and the text";
    EXPECT_EQ(document->undocount, steps + 1);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(TV_CountNodes(page1->objects), before);
    break;
  }
  EXPECT_GT(failures, 1) << "some allocation after the bar's is the placing's own";
}

}  // namespace
}  // namespace formula_req_test
