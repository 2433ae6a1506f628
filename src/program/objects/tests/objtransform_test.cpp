// The single-step transform commands on boxes drawn by script: Rotate,
// Skew, GetRotation, Move, Nudge, ScaleObject and EditObject, their undo
// steps, their bad input and a step that fails half-way.
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/object_fixture.h"

namespace {

// What a transform changes in a box.
struct Shape {
  COORD x1, y1, x2, y2;
  int32_t angle1, angle2;
  COORD centerx, centery;
  CBBox displaybox;
  // The shown bounds count towards equality as well as the corners and angles, so an undo that
  // restores the box but leaves a stale displaybox still fails the comparison.
  bool operator==(const Shape &o) const {
    return std::tie(x1, y1, x2, y2, angle1, angle2, centerx, centery) ==
               std::tie(o.x1, o.y1, o.x2, o.y2, o.angle1, o.angle2, o.centerx, o.centery) &&
           std::tie(displaybox.left, displaybox.top, displaybox.right, displaybox.bottom) ==
               std::tie(o.displaybox.left, o.displaybox.top, o.displaybox.right, o.displaybox.bottom);
  }
};

// GoogleTest finds this operator by the argument's type and uses it to print a Shape, also inside
// a vector, when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Shape &s) {
  return out << "{" << s.x1 << " " << s.y1 << " " << s.x2 << " " << s.y2 << " turned " << s.angle1 << "/" << s.angle2
             << " about " << s.centerx << "," << s.centery << " shown " << s.displaybox.left << " " << s.displaybox.top
             << " " << s.displaybox.right << " " << s.displaybox.bottom << "}";
}

// The tests share one pattern: draw boxes, keep their Shape by value, run a command line and
// compare. A command answers 1 on success and 0 on failure, and without an OBJECTID or
// OBJECTIDLIST it works on the selection.
class Transforms : public ObjectTest {
 protected:
  // The count goes before the ids: objects with the ids 7 and 9 give "OBJECTIDLIST 2 7 9".
  static std::string idList(const std::vector<Object *> &objects) {
    std::string list = "OBJECTIDLIST " + std::to_string(objects.size());
    for (Object *o : objects) list += " " + idOf(o);
    return list;
  }

  // The corners are read through a cast to Box, while the angles, centre and bounds come from the
  // Object itself. The caller must pass a box, since nothing here checks the kind.
  static Shape shapeOf(Object *object) {
    const Box &b = *reinterpret_cast<Box *>(object);
    return {
        b.x1, b.y1, b.x2, b.y2, object->angle1, object->angle2, object->centerx, object->centery, object->displaybox};
  }
  // Keeps the order of the objects, so that the shape at index 0 belongs to the first object and
  // two vectors can be compared as a whole.
  static std::vector<Shape> shapesOf(const std::vector<Object *> &objects) {
    std::vector<Shape> shapes;
    for (Object *o : objects) shapes.push_back(shapeOf(o));
    return shapes;
  }

  // The name of the newest undo step, or "<none>".
  std::string lastStep() { return run("GetUndo") ? resultText() : "<none>"; }

  // The centre of the object's bounds on its page.
  static std::pair<COORD, COORD> boundsCentre(Object *object) {
    CBBox box;
    VLM_ClearCBBox(&box);
    // The map is made for this one event and belongs to this method, which has to free it once the
    // event has returned.
    TM2D *map = VLM_CreateObjectParentPageTM2D(object);
    VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
    // Adding in 64 bits keeps the sum of two large coordinates from overflowing. The shift rounds
    // an odd sum down: edges at 3 and 4 give 3, so a centre can be half a unit off.
    return {static_cast<COORD>((int64_t{box.left} + box.right) >> 1),
            static_cast<COORD>((int64_t{box.top} + box.bottom) >> 1)};
  }

  // A tag the log plug-in saw with an event.
  static std::optional<uintptr_t> tagOf(const ObjectLogEntry &e, uint32_t tag) {
    // The loop ends at the smaller of the event's tag count and the room in the entry, so an event
    // with more tags than OBJECTLOG_TAGS is not read past the array.
    for (int32_t i = 0; i < e.tagcount && i < OBJECTLOG_TAGS; ++i)
      if (e.tags[i].ti_Tag == tag) return e.tags[i].ti_Data;
    // No value is different from a value of 0, which lets a caller tell a missing tag from a tag
    // that holds 0.
    return std::nullopt;
  }

  // The box moved by (dx, dy) and nothing else.
  static void expectMoved(const Shape &before, Object *object, COORD dx, COORD dy) {
    const Shape after = shapeOf(object);
    // Both edges of an axis are held to the same shift, so a box that was stretched or shrunk
    // fails here even if one edge landed correctly. The rotation centre has to travel with them.
    EXPECT_EQ(after.x1 - before.x1, dx);
    EXPECT_EQ(after.x2 - before.x2, dx);
    EXPECT_EQ(after.y1 - before.y1, dy);
    EXPECT_EQ(after.y2 - before.y2, dy);
    EXPECT_EQ(after.centerx - before.centerx, dx);
    EXPECT_EQ(after.centery - before.centery, dy);
    EXPECT_EQ(after.angle1, before.angle1);
  }
};

// -------------------------------------------------------------- turning

TEST_F(Transforms, TurnsGoAboutTheCommonCentreOfTheTargets) {
  struct Case {
    const char *what;
    const char *setup;       // an EditBox line for each box first
    const char *line;        // run on both boxes
    const char *equivalent;  // run on fresh boxes: the same result or not
    bool same;
    int32_t angle1, angle2;
  };
  // The common box of 1 1 2 2 and 3 3 4 4 runs from 1 to 4 on both axes, so its centre is 2.5 2.5.
  // Once both boxes turn about 5 5, that shared point takes its place. Expected angles are in
  // thousandths of a degree: 90 becomes 90000.
  const Case cases[] = {
      {"different centres: the centre of their common box", "", "Rotate 90", "Rotate 90 ABOUT 2.5 2.5", true, 90000,
       90000},
      {"equal centres: that centre", "ABOUT 5 5", "Rotate 45", "Rotate 45 ABOUT 5 5", true, 45000, 45000},
      {"equal centres are not the common box's centre", "ABOUT 5 5", "Rotate 45", "Rotate 45 ABOUT 2.5 2.5", false,
       45000, 45000},
      {"a skew by two equal angles is a rotation", "", "Skew 30 30", "Rotate 30", true, 30000, 30000},
      {"a skew by two different angles is not", "", "Skew 10 0", "Rotate 10", false, 10000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each call starts a new document, so both command lines work on identical, unturned boxes.
    // The shapes are returned by value and the first result outlives the document it was measured
    // in.
    auto turned = [&](const char *line) {
      makeDocument();
      std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
      if (*c.setup) {
        for (Object *o : made) EXPECT_EQ(run("EditBox OBJECTID " + idOf(o) + " " + c.setup), 1);
      }
      EXPECT_EQ(run(std::string(line) + " " + idList(made)), 1);
      return shapesOf(made);
    };
    const std::vector<Shape> shapes = turned(c.line);
    // One angle is read from each box, which also shows that the command reached both targets.
    EXPECT_EQ(shapes[0].angle1, c.angle1);
    EXPECT_EQ(shapes[1].angle2, c.angle2);
    if (c.same)
      EXPECT_EQ(shapes, turned(c.equivalent));
    else
      EXPECT_NE(shapes, turned(c.equivalent));
  }
}

TEST_F(Transforms, GetRotationStoresBothAnglesInDegrees) {
  struct Case {
    const char *line;
    float slant, twist;
  };
  // The skew has two different angles so that swapped SLANT and TWIST entries would show, and 20.5
  // checks that the fraction survives. The empty line reads a box that was not turned.
  for (const Case &c : {Case{"Rotate 30", 30, 30}, Case{"Skew 10 20.5", 10, 20.5f}, Case{"", 0, 0}}) {
    SCOPED_TRACE(c.line);
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    if (*c.line) {
      ASSERT_EQ(run(std::string(c.line) + " OBJECTID " + idOf(box)), 1);
    }
    // Drawing and turning may already have made steps, so the count is taken just before the read
    // and compared with itself afterwards.
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run("GetRotation turn OBJECTID " + idOf(box)), 1);
    const MacroVar *slant = entry("turn", "SLANT"), *twist = entry("turn", "TWIST");
    ASSERT_NE(slant, nullptr);
    ASSERT_NE(twist, nullptr);
    EXPECT_EQ(slant->kind, MACROVAR_DEC);
    EXPECT_FLOAT_EQ(slant->decimal, c.slant);
    EXPECT_FLOAT_EQ(twist->decimal, c.twist);
    EXPECT_EQ(document->undocount, steps) << "reading makes no step";
  }
}

// ----------------------------------------------------------------- moves

TEST_F(Transforms, MoveGoesByTheOffsetOrThePreference) {
  struct Case {
    const char *words;
    COORD dx, dy;
  };
  // The preference is a quarter inch each way. OFFSET replaces it when both values are given: 1
  // -0.5 goes one inch right and half an inch up, since y grows downwards.
  const Case cases[] = {
      {"", 457200, 457200},
      {"OFFSET 1", 457200, 457200},  // one value: the preference
      {"OFFSET 1 -0.5", kInch, -kInch / 2},
      {"NOSNAP OFFSET 0 0.25", 0, kInch / 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    const Shape before = shapeOf(box);
    ASSERT_EQ(run(std::string("Move ") + c.words), 1) << "the drawn box is selected";
    expectMoved(before, box, c.dx, c.dy);
    EXPECT_EQ(lastStep(), "Move");
  }
}

TEST_F(Transforms, MoveSnapPutsTheNearerEdgeOnTheNearestGridLineOrGuide) {
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  // The grid and guides set below matter only if this master page governs page 1, so that is
  // checked before anything relies on it.
  ASSERT_EQ(VLM_FindPageMasterPage(&document->le, 1, nullptr, nullptr), masterpage);
  // With no offset the grid lines lie at 0.25, 0.5, 0.75 inches and so on.
  masterpage->gridx = masterpage->gridy = kInch / 4;
  masterpage->gridoffsetx = masterpage->gridoffsety = 0;
  masterpage->flags &= ~MPFLAG_SNAPRANGE;
  // Margins of 3 inches and a single column keep those edges far from the box, so that they cannot
  // be nearer than the grid line or guide under test.
  masterpage->margininside = masterpage->marginoutside = masterpage->margintop = masterpage->marginbottom = 3 * kInch;
  masterpage->columns = 1;
  struct Case {
    const char *what;
    COORD guide;  // a vertical ruler guide, or 0
    // After the quarter-inch move the left edge is at 0.55. The guide at 0.57 is 0.02 away and the
    // grid line at 0.5 is 0.05 away, so the guide wins. It is vertical, so the top edge still goes
    // to the grid line at 0.5.
    COORD left, top;
  };
  // The box 0.3 to 0.9 inches moves to 0.55 to 1.15: the left and top
  // edges are the nearer ones, 0.05 inches from the grid line at 0.5.
  const Case cases[] = {
      {"the grid", 0, kInch / 2, kInch / 2},
      {"a guide nearer than the grid line", kInch * 57 / 100, kInch * 57 / 100, kInch / 2},
  };
  // The grid case has to come first: the guide added for the second case stays on the master page.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node)) {
      auto *mpg = static_cast<MPG *>(node);
      mpg->flags &= ~MPGFLAG_GUIDERANGE;
      if (c.guide) {
        ASSERT_EQ(VLM_AddGuide(&mpg->vguides, c.guide), 1);
      }
    }
    Object *box = drawBox("0.3 0.3 0.9 0.9");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run("Move SNAP OBJECTID " + idOf(box)), 1);
    const Shape after = shapeOf(box);
    EXPECT_EQ(after.x1, c.left);
    EXPECT_EQ(after.y1, c.top);
    EXPECT_EQ(after.x2 - after.x1, kInch * 6 / 10) << "moved, not resized";
  }

  // Off every page no master page governs the object: it moves unsnapped.
  Object *away = drawBox("-20.3 0.3 -19.7 0.9");
  ASSERT_NE(away, nullptr);
  // The rest of this test means something only if the box really has the document and not a page
  // as its parent.
  ASSERT_EQ(away->node.parent, &document->le) << "on the pasteboard";
  const Shape before = shapeOf(away);
  ASSERT_EQ(run("Move SNAP OBJECTID " + idOf(away)), 1);
  // The unsnapped left edge ends at -20.05 and the top at 0.55, both off the quarter-inch grid, so
  // a snap would show up as a different shift.
  expectMoved(before, away, 457200, 457200);
}

TEST_F(Transforms, NudgeMovesByTheNudgeDistancesOfThePreferences) {
  struct Case {
    const char *words;
    // The minor distance moves the box along the other axis and takes the sign of the main
    // direction: with 1000, UP gives -1000 across and DOWN gives 1000. It is set for the plain and
    // the TAP distances alike.
    COORD minor;  // the minor distance of both pairs
    COORD dx, dy;
  };
  // SCALE divides the distance: 200 per cent makes 228600 * 100 / 200 = 114300. At 6553.6 per cent
  // the result is 3488.2, cut to 3488; that scale is 65536 tenths, which would be 0 if it were
  // kept in 16 bits.
  const Case cases[] = {
      {"LEFT", 0, -228600, 0},
      {"TAP LEFT", 0, -22860, 0},
      {"SCALE 200 LEFT", 0, -114300, 0},
      {"SCALE 10000 LEFT", 0, -2286, 0},   // beyond 16 bits of tenths
      {"SCALE 6553.6 LEFT", 0, -3488, 0},  // 16 low bits of 0
      {"RIGHT DOWN", 0, 228600, 228600},
      {"LEFT RIGHT", 0, -228600, 0},  // the first of a pair wins
      {"UP", 1000, -1000, -228600},
      {"DOWN", 1000, 1000, 228600},
      {"LEFT", 1000, -228600, -1000},
      {"TAP RIGHT", 1000, 22860, 1000},
      {"", 1000, 0, 0},  // no direction: a move of nothing, still a step
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    gd->nudgeminor = gd->nudgealternateminor = c.minor;
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    const Shape before = shapeOf(box);
    // Drops the step made by drawing the box, so that the count of 1 below belongs to the nudge.
    VLM_ClearUndo(document);
    ASSERT_EQ(run(std::string("Nudge ") + c.words), 1);
    expectMoved(before, box, c.dx, c.dy);
    EXPECT_EQ(document->undocount, 1);
    EXPECT_EQ(lastStep(), "Nudge");
  }
}

TEST_F(Transforms, MoveAndNudgeHandTheirModeToTheEvent) {
  startWithLog();
  Object *object = logged(page1);
  ASSERT_NE(object, nullptr);
  struct Case {
    const char *line;
    uintptr_t mode;
  };
  // No keyword gives mode 0, FRAMEONLY 1 and CONTENTONLY 2. With both keywords FRAMEONLY prevails
  // and the mode is 1.
  for (const Case &c : {Case{"Move", 0}, Case{"Move FRAMEONLY", 1}, Case{"Nudge LEFT CONTENTONLY", 2},
                        Case{"Nudge FRAMEONLY CONTENTONLY", 1}}) {
    SCOPED_TRACE(c.line);
    // Forgets the events of creating the object and of earlier cases, so that the first move found
    // below comes from this command.
    log.count = 0;
    ASSERT_EQ(run(std::string(c.line) + " OBJECTID " + idOf(object)), 1);
    // The command's move comes first; putting the object in its place
    // may move it again.
    const ObjectLogEntry *move = nullptr;
    for (int32_t i = 0; i < log.count && !move; ++i)
      if (log.entries[i].event == OBJEVENT_NUDGE) move = &log.entries[i];
    ASSERT_NE(move, nullptr);
    // Comparing optionals makes a missing mode tag fail, even in the case that expects mode 0.
    EXPECT_EQ(tagOf(*move, OBJTAG_Mode), std::optional<uintptr_t>(c.mode));
    EXPECT_NE(tagOf(*move, OBJTAG_Capture).value_or(0), 0u) << "recorded";
  }
}

// --------------------------------------------------------------- scaling

TEST_F(Transforms, ScaleObjectScalesEachAxisAboutTheAnchor) {
  // With OLDPOINT and NEWPOINT the factor on each axis is the new distance from the anchor over
  // the old one. About the centre (1.5, 2), 2 3 to 2.5 2.5 gives 1 / 0.5 = 2 across and 0.5 / 1 =
  // 0.5 down, so the box becomes 0.5 to 2.5 by 1.5 to 2.5. Where either distance is 0 the axis
  // keeps its size.
  struct Case {
    const char *words;
    COORD x1, y1, x2, y2;  // in hundredths of an inch
  };
  // The box 1 to 2 inches across and 1 to 3 down.
  const Case cases[] = {
      {"ABOUT LEFT TOP SCALE 200 100", 100, 100, 300, 300},
      {"ABOUT right bottom SCALE 200 50", 0, 200, 200, 300},
      {"SCALE 0 100", 100, 100, 200, 300},                       // the new point is the centre: unscaled
      {"ABOUT LEFT TOP SCALE 10000 100", 100, 100, 10100, 300},  // beyond 16 bits of tenths
      {"SCALE 50 200", 125, 0, 175, 400},                        // about the centre (1.5, 2)
      {"ABOUT CENTER MIDDLE OLDPOINT 2 3 NEWPOINT 2.5 2.5", 50, 150, 250, 250},
      {"ABOUT 1 1 OLDPOINT 2 1 NEWPOINT 3 1", 100, 100, 300, 300},  // y: the old point is the centre
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    // Every case gets a new box, because the expected corners are worked out from 1 1 2 3 and not
    // from the result of the case before.
    Object *box = drawBox("1 1 2 3");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run(std::string("ScaleObject ") + c.words), 1);
    const Shape after = shapeOf(box);
    EXPECT_EQ(after.x1, c.x1 * kInch / 100);
    EXPECT_EQ(after.y1, c.y1 * kInch / 100);
    EXPECT_EQ(after.x2, c.x2 * kInch / 100);
    EXPECT_EQ(after.y2, c.y2 * kInch / 100);
    EXPECT_EQ(lastStep(), "Scale");
  }
}

// ----------------------------------------------------------- edit object

TEST_F(Transforms, EditObjectFitsTheTargetsToAPosition) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 2 4 3"});
  const std::vector<Shape> before = shapesOf(made);
  VLM_ClearUndo(document);
  // The two boxes together span 1 1 4 3, so this position asks for no change. It still has to
  // succeed and make a step.
  ASSERT_EQ(run("EditObject POSITION 1 1 4 3 " + idList(made)), 1) << "the common box as it is";
  EXPECT_EQ(shapesOf(made), before);
  EXPECT_EQ(document->undocount, 1);
  EXPECT_EQ(lastStep(), "Edit Object");

  // The common box grows from 3 to 6 inches across but stays 2 inches high, so the factor is 2
  // across and 1 down. The second box's left edge, 2 inches from the common left, lands at 2 + 2 *
  // 2 = 6.
  ASSERT_EQ(run("EditObject POSITION 2 2 8 4 " + idList(made)), 1) << "moved and twice the size";
  const Shape first = shapeOf(made[0]), second = shapeOf(made[1]);
  EXPECT_EQ(std::make_tuple(first.x1, first.y1, first.x2, first.y2),
            std::make_tuple(2 * kInch, 2 * kInch, 4 * kInch, 3 * kInch));
  EXPECT_EQ(std::make_tuple(second.x1, second.y1, second.x2, second.y2),
            std::make_tuple(6 * kInch, 3 * kInch, 8 * kInch, 4 * kInch));
}

TEST_F(Transforms, EditObjectTurnsAboutTheCentreOfTheBoundsWhereverTheRotationCentreLies) {
  struct Case {
    const char *words;
    int32_t angle1, angle2;
  };
  // ROTATE sets both angles alike, SKEW sets one each and SLANT sets the first alone.
  for (const Case &c :
       {Case{"ROTATE 90", 90000, 90000}, Case{"SKEW 30 10", 30000, 10000}, Case{"SLANT 20", 20000, 0}}) {
    SCOPED_TRACE(c.words);
    Object *box = drawBox("1 1 3 2");
    ASSERT_NE(box, nullptr);
    // Puts the rotation centre well away from the middle of the box at (2, 1.5), so that turning
    // about the wrong point could not go unnoticed.
    ASSERT_EQ(run("EditBox ABOUT 5 5 OBJECTID " + idOf(box)), 1);
    const auto centre = boundsCentre(box);
    ASSERT_EQ(run(std::string("EditObject ") + c.words), 1);
    EXPECT_EQ(box->angle1, c.angle1);
    EXPECT_EQ(box->angle2, c.angle2);
    const auto after = boundsCentre(box);
    // Two units of leeway absorb the rounding of the turned corners and of the halving in
    // boundsCentre.
    EXPECT_NEAR(after.first, centre.first, 2);
    EXPECT_NEAR(after.second, centre.second, 2);
    EXPECT_EQ(std::make_pair(box->centerx, box->centery), std::make_pair(5 * kInch, 5 * kInch))
        << "the rotation centre stays";
  }

  // The kind's own edit turns about the rotation centre instead.
  Object *box = drawBox("1 1 3 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("EditBox ABOUT 5 5 OBJECTID " + idOf(box)), 1);
  const auto centre = boundsCentre(box);
  ASSERT_EQ(run("EditBox ROTATE 90"), 1);
  const auto moved = boundsCentre(box);
  // A quarter turn about (5, 5) carries the middle from (2, 1.5) to (8.5, 2) or (1.5, 8),
  // depending on its direction. Either way the two distances add up to 7 inches, far above the
  // limit of one.
  EXPECT_GT(std::abs(moved.first - centre.first) + std::abs(moved.second - centre.second), kInch);
}

// ------------------------------------------------------------------ undo

TEST_F(Transforms, EachChangeIsOneNamedStepThatUndoAndRedoTakeBackAndGiveAgain) {
  struct Case {
    const char *line;
    const char *step;
  };
  // Several keywords on one line still make a single step. Skew shares the step name of Rotate.
  const Case cases[] = {
      {"Rotate 30", "Rotate"},
      {"Skew 10 20 ABOUT 0 0", "Rotate"},
      {"Move OFFSET 1 2", "Move"},
      {"Nudge TAP UP", "Nudge"},
      {"ScaleObject SCALE 200 50 ROTATE 10", "Scale"},
      {"EditObject ROTATE 90 NOPRINT", "Edit Object"},
      {"EditObject POSITION 0 0 4 4 SKEW 10 20 ABOUT 3 3", "Edit Object"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Object *> made = boxes({"1 1 2 2", "3 1 5 2"});
    const std::vector<Shape> before = shapesOf(made);
    // A Shape holds no flags, so they are kept separately for the NOPRINT case.
    const uint32_t flags = made[0]->flags;
    VLM_ClearUndo(document);
    ASSERT_EQ(run(std::string(c.line) + " " + idList(made)), 1);
    const std::vector<Shape> after = shapesOf(made);
    // Without a visible change, the comparison after Undo would pass even if Undo did nothing.
    ASSERT_NE(after, before);
    EXPECT_EQ(document->undocount, 1);
    EXPECT_EQ(lastStep(), c.step);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(shapesOf(made), before);
    EXPECT_EQ(made[0]->flags, flags);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(shapesOf(made), after);
  }
}

// The common keywords of the kinds' own Edit commands change the header in
// place; their step takes those changes back too and Redo gives them again.
TEST_F(Transforms, TheKindsEditCommandsUndoAndRedoTheCommonKeywords) {
  struct Header {
    int32_t angle1, angle2;
    COORD centerx, centery;
    uint32_t flags;
    bool operator==(const Header &) const = default;
  };
  // The flags are masked down to the three that these keywords concern, so that a change in
  // another bit does not upset the comparison.
  const auto headerOf = [](const Object *o) {
    return Header{o->angle1, o->angle2, o->centerx, o->centery,
                  o->flags & (OBFLAG_NOPRINT | OBFLAG_CONSTRAINED | OBFLAG_FIXEDCENTER)};
  };
  // Each maker returns a new object of its kind, or null if its command fails, which the test then
  // reports. For columns and groups the object is looked up by the id the command left as its
  // result.
  const std::function<Object *()> makers[] = {
      [&] { return drawBox("1 1 3 2"); },
      [&] {
        return run("DrawColumn 1 1 3 4") ? talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str()) : nullptr;
      },
      [&] {
        const std::vector<Object *> members = boxes({"1 1 2 2", "3 1 5 2"});
        return run("CreateGroup " + idList(members)) ? talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str())
                                                     : nullptr;
      },
  };
  // The commands run parallel to the makers: the same index must name the same kind in both
  // arrays.
  const char *commands[] = {"EditBox", "EditColumn", "EditGroup"};
  const char *keywords[] = {"ROTATE 30", "SKEW 10 20 NOPRINT", "ABOUT 2 2 CONSTRAIN", "ROTATE 45 ABOUTCENTER"};
  for (int kind = 0; kind < 3; ++kind)
    for (const char *words : keywords) {
      const std::string line = std::string(commands[kind]) + " " + words;
      SCOPED_TRACE(line);
      Object *object = makers[kind]();
      ASSERT_NE(object, nullptr);
      // ABOUTCENTER needs a centre to move back from. This first edit puts it at 0 0, and since
      // the header is read afterwards, Undo has to return to 0 0.
      if (std::string(words).find("ABOUTCENTER") != std::string::npos) {
        ASSERT_EQ(run(std::string(commands[kind]) + " ABOUT 0 0 OBJECTID " + idOf(object)), 1);
      }
      const Header before = headerOf(object);
      const CBBox shown = object->displaybox;
      ASSERT_EQ(run(line + " OBJECTID " + idOf(object)), 1);
      const Header after = headerOf(object);
      ASSERT_FALSE(after == before) << "the keywords change the header";
      ASSERT_EQ(run("Undo"), 1);
      EXPECT_TRUE(headerOf(object) == before);
      // The bounds are compared as well, because restoring the angles alone would leave the object
      // shown where the edit had put it.
      EXPECT_EQ(std::tie(object->displaybox.left, object->displaybox.top, object->displaybox.right,
                         object->displaybox.bottom),
                std::tie(shown.left, shown.top, shown.right, shown.bottom));
      ASSERT_EQ(run("Redo"), 1);
      EXPECT_TRUE(headerOf(object) == after);
    }
}

// -------------------------------------------------------------- failures

TEST_F(Transforms, BadInputChangesNothing) {
  struct Case {
    const char *line;
    bool selected;  // the drawn box stays selected
    uint32_t error;
  };
  // An incomplete ScaleObject line fails with error 0, unlike the other malformed lines, which
  // report ERR_INVALIDPARAMETER. The last three lines are well formed and fail for want of a
  // target.
  const Case cases[] = {
      {"Rotate", true, ERR_INVALIDPARAMETER},
      {"Skew 10", true, ERR_INVALIDPARAMETER},
      {"GetRotation", true, ERR_INVALIDPARAMETER},
      {"Nudge SCALE 0 LEFT", true, ERR_INVALIDPARAMETER},
      {"Nudge SCALE -100 LEFT", true, ERR_INVALIDPARAMETER},  // no view scale
      {"ScaleObject ABOUT LEFT TOP", true, 0},
      {"ScaleObject OLDPOINT 1 1 NEWPOINT 2", true, 0},
      {"Rotate 10", false, ERR_NOSELECTION},
      {"Move", false, ERR_NOSELECTION},
      {"EditObject ROTATE 10", false, ERR_NOSELECTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    if (!c.selected) VLM_ClearSelection(document);
    const Shape before = shapeOf(box);
    // Cleared after drawing, so that a count of 0 proves the failed command left no step.
    VLM_ClearUndo(document);
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error);
    EXPECT_EQ(shapeOf(box), before);
    EXPECT_EQ(document->undocount, 0);
  }

  std::vector<Object *> two = boxes({"1 1 2 2", "3 3 4 4"});
  EXPECT_EQ(run("GetRotation turn " + idList(two)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION)) << "exactly one target";
  // The count of targets has to be checked before anything is stored, or a failed read would leave
  // the variable behind.
  EXPECT_EQ(variable("turn"), nullptr);
}

TEST_F(Transforms, AStepThatFailsAfterAChangeIsStoredAndOneWithoutIsDropped) {
  startWithLog();
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  Object *refusing = logged(page1);
  ASSERT_NE(refusing, nullptr);
  // From here on the logging object answers 0 to a move, which the commands take as a failure.
  log.answers[OBJEVENT_NUDGE] = 0;

  const Shape before = shapeOf(box);
  VLM_ClearUndo(document);
  // The order of the ids decides the outcome. The box comes first and has moved by the time the
  // other object refuses, so the command answers 0 yet keeps its step.
  EXPECT_EQ(run("Move " + idList({box, refusing})), 0);
  expectMoved(before, box, 457200, 457200);
  EXPECT_EQ(document->undocount, 1) << "the box's move can still be undone";
  EXPECT_EQ(lastStep(), "Move");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(shapeOf(box), before);

  VLM_ClearUndo(document);
  // Now the refusing object comes first, so the box is not reached.
  EXPECT_EQ(run("Nudge LEFT " + idList({refusing, box})), 0);
  EXPECT_EQ(shapeOf(box), before) << "the refusal ends the command";
  EXPECT_EQ(document->undocount, 0) << "nothing was recorded: no step";
}

}  // namespace
