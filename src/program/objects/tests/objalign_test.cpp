// Align and Distribute on boxes drawn by script: where each box ends, the
// locked reference, the page, given coordinates and spacings, the order of
// the targets, bad input, and steps that fail after boxes moved.
#include <string>
#include <utility>
#include <vector>

#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// Inches in hundredths, as coordinates.
constexpr COORD hundredths(int32_t value) { return static_cast<COORD>(int64_t{value} * kInch / 100); }

// The answers the lock question gets, in turn; cancel once they run out.
struct LockAnswers {
  // Handed out from the front. The table test and the cancelled-question test each keep one as a
  // local and pass its address to the alert hook.
  std::vector<int32_t> answers;
  // Index of the next answer and so the number handed out. A question past the end gets 0 without
  // raising it, so it counts answers given, not questions put.
  size_t asked = 0;
};

// The data pointer has to be the LockAnswers registered with TV_TestSetAlertAnswer; the cast does
// not check it. With answers {1}, the first call returns 1 and moves the index to 1, and a second
// call finds nothing left and returns 0.
int32_t answerInTurn(int32_t, const char *, const char *, void *data) {
  auto *turn = static_cast<LockAnswers *>(data);
  return turn->asked < turn->answers.size() ? turn->answers[turn->asked++] : 0;
}

class Aligning : public ObjectTest {
 protected:
  void TearDown() override {
    // The hook may still point at a LockAnswers local of the test body, which is gone by now. It
    // has to be taken out before the base class tears down, so that no question raised there reads
    // it.
    TV_TestSetAlertAnswer(nullptr, nullptr);
    ObjectTest::TearDown();
  }

  // Begins with a space so it can be put straight after a command: two objects give " OBJECTIDLIST
  // 2 id id". The count has to match the ids that follow.
  static std::string idList(const std::vector<Object *> &objects) {
    std::string list = " OBJECTIDLIST " + std::to_string(objects.size());
    for (Object *o : objects) list += " " + idOf(o);
    return list;
  }

  // Clears first because each object is then added with ADD. A failed ASSERT leaves only this
  // helper, so the calling test goes on with whatever is selected by then.
  void select(const std::vector<Object *> &objects) {
    ASSERT_EQ(run("SelectObject NONE"), 1);
    for (Object *o : objects) ASSERT_EQ(run("SelectObject OBJECTID " + idOf(o) + " ADD"), 1);
  }

  // An unchecked cast, valid only for objects made as boxes. It returns a reference, which lets a
  // test write coordinates straight into the object without running a command.
  static Box &box(Object *object) { return *reinterpret_cast<Box *>(object); }

  // Each box's left and top edge.
  static std::vector<std::pair<COORD, COORD>> cornersOf(const std::vector<Object *> &objects) {
    std::vector<std::pair<COORD, COORD>> corners;
    for (Object *o : objects) corners.emplace_back(box(o).x1, box(o).y1);
    return corners;
  }

  // Width and height of each box. Corners alone would not show a command that moved the left edge
  // and left the right one behind; comparing these before and after does.
  static std::vector<std::pair<COORD, COORD>> sizesOf(const std::vector<Object *> &objects) {
    std::vector<std::pair<COORD, COORD>> sizes;
    for (Object *o : objects) sizes.emplace_back(box(o).x2 - box(o).x1, box(o).y2 - box(o).y1);
    return sizes;
  }

  // GetUndo leaves the step's name as the result text; when it fails, as the fallback assumes for
  // an empty undo list, the placeholder keeps a comparison from reading a stale result.
  std::string newestStep() { return run("GetUndo") ? resultText() : "<none>"; }
};

// ---------------------------------------------------------------- table

TEST_F(Aligning, AlignAndDistributeMoveEachBoxWhereTheTableSays) {
  // The page every box lies on is 8.5 by 11 inches: the page rows go by it.
  ASSERT_EQ(page1->rect.right, hundredths(850));
  // The page rows are worked out from this size: a one inch box centred has its left at (850 -
  // 100) / 2 = 375 and its top at (1100 - 100) / 2 = 500, and at the bottom its top is 1100 - 100
  // = 1000.
  ASSERT_EQ(page1->rect.bottom, hundredths(1100));
  struct Case {
    const char *what;
    std::vector<std::string> corners;                // inches
    // Bit i stands for box i of the corners: 4 locks the third box, 5 the first and the third, 7
    // all three.
    uint32_t locked;                                 // a bit for each box
    std::string line;                                // run with the targets added
    // Indexes into the corners. Distribute treats the two ways differently: selected boxes are
    // spaced by their place on the page, listed ones in the order of the list.
    std::vector<int> order;                          // the OBJECTIDLIST order; empty: the boxes selected
    // GAP rows share out the free space: boxes 0-2, 3-4 and 7-8 span 8 inches and fill 4, which
    // leaves two gaps of 2, so the middle one starts at 2 + 2 = 4. With CENTER SPACING 1.5 the
    // centres go to 0.5, 2 and 3.5, so the left edges are 0, 1.5 and 3.
    std::vector<std::pair<int32_t, int32_t>> after;  // each box's left and top, hundredths of an inch
  };
  // Together these span 1 to 4 across and 1 to 6 down. The common centre is 2.5, 3.5, which puts a
  // one inch box at 200, 300.
  const std::vector<std::string> three = {"2 1 3 2", "1 3 2 4", "3 5 4 6"};
  // Deliberately not in order across. Selected, the outer two stay and the middle one goes to (4 -
  // 0) / 2 = 2. Listed as 0, 1, 2, the first stays at 4 and the others land on 2 and 4, one and
  // two steps up from the smallest left edge.
  const std::vector<std::string> lefts = {"4 1 5 2", "0 2 1 3", "1 3 2 4"};  // lefts 0, 1, 4 across
  const std::vector<std::string> tops = {"1 4 2 5", "2 0 3 1", "3 1 4 2"};   // tops 0, 1, 4 down
  // clang-format off
  const Case cases[] = {
      {"LEFT: the leftmost left edge", three, 0, "Align LEFT", {},
       {{100, 100}, {100, 300}, {100, 500}}},
      {"LEFT with one locked: its left edge, and it stays", three, 4, "Align LEFT", {},
       {{300, 100}, {300, 300}, {300, 500}}},
      {"the locked ones' common box", three, 5, "Align RIGHT", {},
       {{200, 100}, {300, 300}, {300, 500}}},
      {"CENTER MIDDLE on a lone box: the page's centre", {"1 1 2 2"}, 0, "Align CENTER MIDDLE", {0},
       {{375, 500}}},
      {"OFPAGE: each on the page's centre", {"1 1 2 2", "5 7 6 8"}, 0, "Align CENTER MIDDLE OFPAGE", {},
       {{375, 500}, {375, 500}}},
      {"BOTTOM OFPAGE: the page's bottom", {"1 1 2 2", "5 7 6 8"}, 0, "Align BOTTOM OFPAGE", {},
       {{100, 1000}, {500, 1000}}},
      {"no keyword moves nothing", three, 0, "Align", {},
       {{200, 100}, {100, 300}, {300, 500}}},
      {"CENTER and MIDDLE of the common box", three, 0, "Align CENTER MIDDLE", {},
       {{200, 300}, {200, 300}, {200, 300}}},
      {"LEFT before RIGHT, whatever their place", three, 0, "Align RIGHT LEFT", {},
       {{100, 100}, {100, 300}, {100, 500}}},
      {"RIGHT AT x: right edges at x", three, 0, "Align RIGHT AT 5", {},
       {{400, 100}, {400, 300}, {400, 500}}},
      {"AT with only TOP: the word after AT is y", three, 0, "Align TOP AT 2", {},
       {{200, 200}, {100, 200}, {300, 200}}},
      {"AT x y", three, 0, "Align LEFT BOTTOM AT 1.5 7", {},
       {{150, 600}, {150, 600}, {150, 600}}},
      {"locked boxes stay even at a given line", three, 2, "Align LEFT AT 0", {},
       {{0, 100}, {100, 300}, {0, 500}}},

      {"HORIZONTAL LEFT on lefts 0, 1, 4: the middle to 2", lefts, 0, "Distribute HORIZONTAL LEFT", {},
       {{400, 100}, {0, 200}, {200, 300}}},
      {"the mode in any case", lefts, 0, "Distribute HORIZONTAL left", {},
       {{400, 100}, {0, 200}, {200, 300}}},
      {"RIGHT spaces the right edges", lefts, 0, "Distribute HORIZONTAL RIGHT", {},
       {{400, 100}, {0, 200}, {200, 300}}},
      {"GAP on 0-1, 1.2-2.2, 4-5: the middle to 2-3", {"0 1 1 2", "1.2 2 2.2 3", "4 3 5 4"}, 0,
       "Distribute HORIZONTAL GAP", {},
       {{0, 100}, {200, 200}, {400, 300}}},
      {"GAP after a wider first box: its width counts", {"0 1 2 2", "3 2 4 3", "7 3 8 4"}, 0,
       "Distribute HORIZONTAL GAP", {},
       {{0, 100}, {400, 200}, {700, 300}}},
      {"CENTER SPACING s: the first centre, +s, +2s, the last moving too", {"0 1 1 2", "2 2 3 3", "6 3 7 4"}, 0,
       "Distribute HORIZONTAL CENTER SPACING 1.5", {},
       {{0, 100}, {150, 200}, {300, 300}}},
      {"GAP SPACING s: equal given gaps", {"0 1 1 2", "2 2 3 3", "6 3 7 4"}, 0,
       "Distribute HORIZONTAL GAP SPACING 0.5", {},
       {{0, 100}, {150, 200}, {300, 300}}},
      {"SPACING without its value: the outermost decide", lefts, 0, "Distribute HORIZONTAL LEFT SPACING", {},
       {{400, 100}, {0, 200}, {200, 300}}},
      {"an unknown mode moves nothing", lefts, 0, "Distribute HORIZONTAL SIDEWAYS", {},
       {{400, 100}, {0, 200}, {100, 300}}},
      {"a keyword without its mode moves nothing", lefts, 0, "Distribute HORIZONTAL", {},
       {{400, 100}, {0, 200}, {100, 300}}},
      {"OBJECTIDLIST keeps its order: its first stays", lefts, 0, "Distribute HORIZONTAL LEFT", {0, 1, 2},
       {{400, 100}, {200, 200}, {400, 300}}},
      {"VERTICAL TOP on tops 0, 1, 4: the middle to 2", tops, 0, "Distribute VERTICAL TOP", {},
       {{100, 400}, {200, 0}, {300, 200}}},
      {"BOTTOM spaces the bottom edges", tops, 0, "Distribute VERTICAL BOTTOM", {},
       {{100, 400}, {200, 0}, {300, 200}}},
      {"across, then down", {"4 4 5 5", "0 0 1 1", "1 1 2 2"}, 0, "Distribute VERTICAL MIDDLE HORIZONTAL LEFT", {},
       {{400, 400}, {0, 0}, {200, 200}}},
      {"locked boxes move once the question lets them", lefts, 7, "Distribute HORIZONTAL LEFT", {},
       {{400, 100}, {0, 200}, {200, 300}}},
  };
  // clang-format on
  LockAnswers change{{1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    makeDocument();
    std::vector<Object *> made = boxes(c.corners);
    // The bit is set in the object itself, so no lock command runs and no step or question comes
    // from preparing the row.
    for (size_t i = 0; i < made.size(); ++i)
      if (c.locked & (1u << i)) made[i]->flags |= OBFLAG_LOCKED;
    // The rows share one set of answers, so each has to start again from the first.
    change.asked = 0;
    TV_TestSetAlertAnswer(answerInTurn, &change);
    std::string line = c.line;
    if (c.order.empty()) {
      select(made);
    } else {
      std::vector<Object *> listed;
      for (int i : c.order) listed.push_back(made[i]);
      line += idList(listed);
    }
    const std::vector<std::pair<COORD, COORD>> sizes = sizesOf(made);
    // Drops whatever steps drawing, selecting and earlier work left, so that the count of 1 below
    // is the tested command's own.
    VLM_ClearUndo(document);
    ASSERT_EQ(run(line), 1) << line;
    std::vector<std::pair<COORD, COORD>> expected;
    for (const auto &[left, top] : c.after) expected.emplace_back(hundredths(left), hundredths(top));
    EXPECT_EQ(cornersOf(made), expected);
    EXPECT_EQ(sizesOf(made), sizes) << "moved, not resized";
    EXPECT_EQ(document->undocount, 1) << "one step, also when nothing moved";
    // The step is named after the command word, here the text up to the first space: "Align" or
    // "Distribute".
    EXPECT_EQ(newestStep(), c.line.substr(0, c.line.find(' ')));
  }
}

// -------------------------------------------------------------- details

TEST_F(Aligning, CentresAreHalvedTowardMinusInfinity) {
  // Edges -3 and 0: the centre is -2, not the -1 a division would give.
  Object *made = drawBox("1 1 2 2");
  ASSERT_NE(made, nullptr);
  box(made).x1 = -3;
  box(made).x2 = 0;
  // Moving the centre from -2 to 0 shifts both edges by 2, to -1 and 2. A centre of -1 would shift
  // them by 1, to -2 and 1, and both checks would fail.
  ASSERT_EQ(run("Align CENTER AT 0 OBJECTID " + idOf(made)), 1);
  EXPECT_EQ(box(made).x1, -1);
  EXPECT_EQ(box(made).x2, 2);
}

TEST_F(Aligning, UndoTakesBackEveryMoveAndRedoMakesThemAgain) {
  for (const char *line : {"Align LEFT TOP", "Distribute HORIZONTAL GAP VERTICAL TOP"}) {
    SCOPED_TRACE(line);
    makeDocument();
    std::vector<Object *> made = boxes({"4 1 5 2", "0 2 1 3", "1 4 2 5"});
    const auto before = cornersOf(made);
    select(made);
    ASSERT_EQ(run(line), 1);
    const auto after = cornersOf(made);
    // Without this, a command that moved nothing would pass the undo and redo checks as well.
    ASSERT_NE(after, before);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(cornersOf(made), before);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(cornersOf(made), after);
  }
}

TEST_F(Aligning, DistributeDividesByTheWholeCountLessOne) {
  // 65,537 boxes: 65,536 steps, more than 16 bits hold. The first 65,536
  // lie one unit apart, the last at 131,072: the step is 2.
  constexpr int32_t kBoxes = 65537;
  std::vector<Object *> made;
  for (int32_t i = 0; i < kBoxes; ++i) {
    // The boxes before the last sit at 0 to 65,535, so nearly all have to move; 131,072 / 65,536
    // gives a whole step of 2 and leaves no rounding in the expected places.
    const COORD left = i + 1 < kBoxes ? i : 131072;
    made.push_back(Mnew_box(page1, left, 0, left + 1, 1, nullptr));
    ASSERT_NE(made.back(), nullptr);
  }
  ASSERT_EQ(VLM_SelectAllObjects(page1, page1), 1);
  ASSERT_EQ(VLM_OBListCount(document->selection), static_cast<uint32_t>(kBoxes));
  ASSERT_EQ(run("Distribute HORIZONTAL LEFT"), 1);
  int32_t misplaced = 0;
  // Box i belongs at 2 * i. Misplaced boxes are counted instead of checked one by one, so a wrong
  // step gives one failure and not thousands.
  for (int32_t i = 0; i < kBoxes; ++i) misplaced += box(made[i]).x1 != 2 * i;
  EXPECT_EQ(misplaced, 0);
  EXPECT_EQ(box(made[kBoxes - 1]).x1, 131072) << "the last stays";
}

// ------------------------------------------------------------- failures

TEST_F(Aligning, BadInputMovesNothingAndMakesNoStep) {
  struct Case {
    const char *line;
    int targets;  // boxes named by OBJECTIDLIST (-1: one id and a 0)
    uint32_t error;
  };
  const Case cases[] = {
      {"Align LEFT AT", 3, ERR_INVALIDPARAMETER},
      {"Align TOP AT", 3, ERR_INVALIDPARAMETER},
      {"Align LEFT TOP AT 1", 3, ERR_INVALIDPARAMETER},
      {"Align LEFT", 0, ERR_NOSELECTION},
      {"Distribute", 0, ERR_INVALIDPARAMETER},  // no word at all: before the targets
      {"Distribute HORIZONTAL LEFT", 1, ERR_NOSELECTION},
      {"Distribute HORIZONTAL LEFT", 0, ERR_NOSELECTION},
      // Two ids, one of them 0: a single object, which nothing divides.
      {"Distribute HORIZONTAL LEFT", -1, ERR_NOSELECTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " on " + std::to_string(c.targets));
    makeDocument();
    std::vector<Object *> made = boxes({"4 1 5 2", "0 2 1 3", "1 4 2 5"});
    const auto before = cornersOf(made);
    // The targets go right after the command: a word after AT is its value.
    const std::string command(c.line), name = command.substr(0, command.find(' '));
    std::string line = name;
    // With no targets named, the command falls back on the selection, so that case has to empty it
    // first. The -1 case names two ids but only one object, which passes a plain count of the list
    // and still leaves nothing to space.
    if (c.targets > 0)
      line += idList(std::vector<Object *>(made.begin(), made.begin() + c.targets));
    else if (c.targets < 0)
      line += " OBJECTIDLIST 2 " + idOf(made[1]) + " 0";
    else
      VLM_ClearSelection(document);
    // The rest of the line keeps its leading space. For "Distribute" alone the position equals the
    // length, which substr allows, and nothing is added.
    line += command.substr(name.size());
    VLM_ClearUndo(document);
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), c.error);
    EXPECT_EQ(cornersOf(made), before);
    EXPECT_EQ(document->undocount, 0);
  }
}

TEST_F(Aligning, AFailureAfterBoxesMovedKeepsTheStepThatUndoesThem) {
  startWithLog();
  struct Case {
    const char *line;
    // Align moves its first target, so the box can lead. Distribute leaves its first target where
    // it is, so another box has to go ahead of the one that should move.
    bool first;  // the box moves before the refusal (as the first target)
  };
  for (const Case &c : {Case{"Align LEFT AT 1", true}, Case{"Distribute HORIZONTAL LEFT SPACING 1", false}}) {
    SCOPED_TRACE(c.line);
    makeDocument();
    Object *made = drawBox("3 1 4 2");
    ASSERT_NE(made, nullptr);
    Object *other = drawBox("0 3 1 4");
    ASSERT_NE(other, nullptr);
    Object *refusing = logged(page1);
    ASSERT_NE(refusing, nullptr);
    // The logged object answers the move event with 0, which the command takes as a refusal.
    log.answers[OBJEVENT_NUDGE] = 0;
    const auto before = cornersOf({made});
    VLM_ClearUndo(document);
    // Distribute keeps the list's order: the other box stays, the drawn
    // one moves, the refusing object comes last.
    const std::vector<Object *> order =
        c.first ? std::vector<Object *>{made, refusing} : std::vector<Object *>{other, made, refusing};
    EXPECT_EQ(run(c.line + idList(order)), 0);
    // Both commands bring the left edge from 3 inches to 1 first: Align to the given line,
    // Distribute to the other box's 0 plus the spacing of 1.
    EXPECT_NE(cornersOf({made}), before) << "moved before the refusal";
    EXPECT_EQ(document->undocount, 1);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(cornersOf({made}), before);
  }
}

TEST_F(Aligning, ACancelledQuestionBeforeThePassDownKeepsTheMovesAcross) {
  std::vector<Object *> made = boxes({"4 4 5 5", "0 0 1 1", "1 1 2 2"});
  // One locked box is enough to raise the question, and it is asked once for each direction.
  made[2]->flags |= OBFLAG_LOCKED;
  LockAnswers answers{{1}};  // change anyway, then cancel
  TV_TestSetAlertAnswer(answerInTurn, &answers);
  select(made);
  const auto before = cornersOf(made);
  VLM_ClearUndo(document);
  EXPECT_EQ(run("Distribute HORIZONTAL LEFT VERTICAL TOP"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_EQ(answers.asked, 1u);
  // Across, the third box goes from 1 to (4 - 0) / 2 = 2. Its top stays at 1, where the second
  // pass would have put it at 2 as well.
  EXPECT_EQ(cornersOf(made), (std::vector<std::pair<COORD, COORD>>{{4 * kInch, 4 * kInch}, {0, 0}, {2 * kInch, kInch}}))
      << "moved across, not down";
  // The command reports failure but still leaves one step, without which the finished moves across
  // could not be taken back.
  EXPECT_EQ(document->undocount, 1);
  EXPECT_EQ(newestStep(), "Distribute");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(cornersOf(made), before);
}

}  // namespace
