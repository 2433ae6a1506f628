// Drawings and layers: made, dissolved, edited, added to and read by
// script, their content placed through the content transform, hidden
// layers, and the active layer that takes new objects.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "host_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"
#include "tests/filter_fixture.h"
#include "tests/object_fixture.h"

namespace drawing_test {
namespace {

// Comparable so that whole lists of corners can be checked against each other.
struct Point {
  COORD x, y;
  bool operator==(const Point &) const = default;
};

// GoogleTest prints a Point with this when a check fails. It stands in Point's own namespace so
// that it is found there.
std::ostream &operator<<(std::ostream &out, const Point &p) { return out << '(' << p.x << ", " << p.y << ')'; }

// The fixture's checks rest on shown(), which works out where an object appears whether it lies on
// the page or inside drawings. Recording corners before a command and comparing them after it
// shows whether the command moved anything, even when the object changed parents.
class Drawings : public ObjectTest {
 protected:
  // A drawing made by script of the objects, or NULL.
  Object *drawing(const std::vector<Object *> &content, const std::string &words = "") {
    // The words go after the id list. An answer other than 1 gives NULL, and the tests then print
    // errorText().
    if (run("CreateDrawing " + idList(content) + " " + words) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // An unchecked cast, so the object has to be a drawing. box() below asks the same of a box.
  static Drawing &drw(Object *object) { return *reinterpret_cast<Drawing *>(object); }
  static std::vector<Object *> contentOf(Object *object) { return objectsOf(drw(object).container.objects); }
  static const Box &box(const Object *object) { return *reinterpret_cast<const Box *>(object); }
  static std::string id(const Object *object) { return " OBJECTID " + idOf(object); }

  // Where a point of the object's own coordinates shows on its parent's
  // parent chain up to the page: through every drawing above it.
  static Point shown(Object *object, COORD x, COORD y) {
    // Builds one map out of the containers' transforms and the object's own turn, applies it to
    // the point and frees it. For an object right on the page the list of containers stays empty
    // and the turn alone counts.
    TM2D *map = TV_CreateTM2D(vlmApp);
    std::vector<Object *> above;
    // Climbs until a node that is no object, which is the page for these drawings. Inserting at
    // the front leaves the outermost container first.
    for (auto *node = static_cast<TreeNode *>(object->node.parent); node && node->nodetype == NODETYPE_OBJECT;
         node = static_cast<TreeNode *>(node->parent))
      above.insert(above.begin(), reinterpret_cast<Object *>(node));
    // Each container adds its transform to the map, from the outermost inwards. The order matters,
    // since turns and scales do not give the same result when swapped.
    for (Object *container : above) VLM_ObjectEvent(container, OBJEVENT_GETTM2D, OBJTAG_TM2D, map, TAG_END);
    // The object's own turn comes last, about its own centre. Angles are in thousandths of a
    // degree, hence the 1000 beside each.
    TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
    Point p{};
    TV_ApplyTM2D(map, &p.x, &p.y, x, y);
    TV_FreeTM2D(map);
    return p;
  }
  // A box's four corners as they show.
  static std::vector<Point> corners(Object *object) {
    // Goes round the box from x1 y1 by way of x2 y1, so the corner number in a failure message
    // tells which one is off.
    const Box &b = box(object);
    return {shown(object, b.x1, b.y1), shown(object, b.x2, b.y1), shown(object, b.x2, b.y2), shown(object, b.x1, b.y2)};
  }
  // Turns round to whole units at every step: a few dozen units (0.00003
  // inch) is as near as a turned object comes back.
  static void expectNear(const std::vector<Point> &got, const std::vector<Point> &want, COORD slack = 64) {
    // The loop indexes both lists by the length of the first, so unequal lengths must end the
    // helper here. With a slack of 0 the points have to be equal.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, slack) << "corner " << i;
      EXPECT_NEAR(got[i].y, want[i].y, slack) << "corner " << i;
    }
  }
};

// ------------------------------------------------------- making and breaking

TEST_F(Drawings, ADrawingTakesItsContentInOrderAtTheBackObjectsPlaceOrAtAnEnd) {
  // One row for each place the new drawing can take on the page; the number picks the expected
  // page order below.
  struct Case {
    const char *words;
    int where;  // 0 at the back box's place, 1 in front of all, 2 behind all
  };
  for (const Case &c : {Case{"", 0}, Case{"INFRONT", 1}, Case{"INBACK", 2}}) {
    SCOPED_TRACE(c.words);
    // A new document for each row, so no row sees the objects of the one before.
    makeDocument();
    // The boxes at index 1 and 3 go into the drawing. The ones at 0 and 2 stay on the page and
    // show where it lands among them.
    std::vector<Object *> made = boxes({"5 5 6 6", "1 1 3 3", "6 8 7 9", "2 2 4 4"});
    const std::vector<Point> back = corners(made[1]), front = corners(made[3]);
    // Named front to back, so that the back to front content checked below must come from the
    // page's stacking.
    Object *d = drawing({made[3], made[1]}, c.words);
    ASSERT_NE(d, nullptr) << errorText();
    EXPECT_EQ(d->kind, KIND_DRAWING);
    EXPECT_TRUE(d->flags & OBFLAG_CONSTRAINED);
    EXPECT_FALSE(d->flags & OBFLAG_FRAMED);
    EXPECT_EQ(contentOf(d), (std::vector<Object *>{made[1], made[3]})) << "back to front";
    EXPECT_EQ(made[1]->node.parent, d);
    // Slack 0: moving into a new drawing shifts nothing, not even by a rounding.
    expectNear(corners(made[1]), back, 0);
    expectNear(corners(made[3]), front, 0);
    // Indexed by the row's number. With no word the drawing stands where the back box was, between
    // 0 and 2, and the front box's place closes up.
    const std::vector<std::vector<Object *>> pages = {
        {made[0], d, made[2]}, {made[0], made[2], d}, {d, made[0], made[2]}};
    EXPECT_EQ(objectsOf(page1->objects), pages[c.where]);
    EXPECT_EQ(selected(), std::vector<Object *>{d});
    // The frame spans the content: left from the box at 1 inch, bottom from the one that ends at 4
    // inches.
    EXPECT_EQ(drw(d).frame.left, kInch);
    EXPECT_EQ(drw(d).frame.bottom, 4 * kInch);
    EXPECT_EQ(d->displaybox.left, made[1]->displaybox.left);
  }
}

TEST_F(Drawings, ALockedMemberLocksTheDrawingAndDissolvingGivesEverythingBackSelected) {
  std::vector<Object *> made = boxes({"1 1 3 3", "2 2 4 4", "6 6 7 7"});
  // One of the two members is locked, which is enough for the drawing to come out locked.
  made[0]->flags |= OBFLAG_LOCKED;
  ASSERT_EQ(run("BeginLockCapture"), 1);
  document->lockanswer = 1;  // the user releases it for this command
  Object *d = drawing({made[0], made[1]});
  ASSERT_NE(d, nullptr) << errorText();
  EXPECT_TRUE(d->flags & OBFLAG_LOCKED);
  // The locks are lifted by hand on the member and the drawing, so the second half deals with
  // dissolving alone.
  made[0]->flags &= ~OBFLAG_LOCKED;
  d->flags &= ~OBFLAG_LOCKED;

  const std::vector<Point> first = corners(made[0]), second = corners(made[1]);
  ASSERT_EQ(run("DissolveDrawing" + id(d)), 1) << errorText();
  // The members return to the drawing's place, still behind the third box, which takes no part in
  // the new selection.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{made[0], made[1], made[2]}));
  EXPECT_EQ(selected(), (std::vector<Object *>{made[0], made[1]}));
  expectNear(corners(made[0]), first, 0);
  expectNear(corners(made[1]), second, 0);
}

// The content transform turns, scales and moves the content; dissolving
// puts every object where that transform showed it, with the content
// angles 0 and not.
TEST_F(Drawings, DissolvingPutsTheContentWhereTheContentTransformShowedIt) {
  // Each row is one edit of the drawing and the rounding it is allowed.
  struct Case {
    const char *edit;
    COORD slack;  // two turns of objects far from the drawing's centre round further
  };
  for (const Case &c :
       {Case{"CONTENTSCALE 150 50 CONTENTOFFSET 0.5 0.25", 64}, Case{"CONTENTROTATE 30", 64}, Case{"ROTATE 20", 64},
        Case{"CONTENTROTATE 30 CONTENTSCALE 200 200 CONTENTOFFSET 1 0 ROTATE 20", 256}}) {
    SCOPED_TRACE(c.edit);
    makeDocument();
    std::vector<Object *> made = boxes({"1 1 2 2", "2 3 4 4"});
    Object *d = drawing(made);
    ASSERT_NE(d, nullptr) << errorText();
    ASSERT_EQ(run(std::string("EditDrawing FRAMED ") + c.edit + id(d)), 1) << errorText();
    // Taken while the boxes are still inside, so shown() goes through the drawing's transform.
    // After dissolving there is no drawing to go through, and the same corners can come only from
    // what was written into the boxes.
    const std::vector<Point> first = corners(made[0]), second = corners(made[1]);
    // Guards the test itself: had the edit done nothing, the boxes would still show at 1 1 2 2 and
    // the comparison after dissolving would prove nothing.
    EXPECT_NE(first,
              (std::vector<Point>{{kInch, kInch}, {2 * kInch, kInch}, {2 * kInch, 2 * kInch}, {kInch, 2 * kInch}}))
        << "the edit moved the content";
    ASSERT_EQ(run("DissolveDrawing" + id(d)), 1) << errorText();
    // Same parent first, then the parent's type, so both boxes are known to be on a page and not
    // in some other container.
    ASSERT_EQ(made[0]->node.parent, made[1]->node.parent);
    EXPECT_EQ(static_cast<TreeNode *>(made[0]->node.parent)->nodetype, NODETYPE_PAGE);
    // A single edit is given 64 units and the combined one 256, since two turns and a scale round
    // more often.
    expectNear(corners(made[0]), first, c.slack);
    expectNear(corners(made[1]), second, c.slack);
  }
}

TEST_F(Drawings, AddingKeepsEveryObjectInPlaceBehindOrInFrontOfTheContent) {
  // The empty edit leaves the content transform alone. The other two scale and move or turn it, so
  // an added object needs new coordinates to go on showing in its old place.
  for (const char *edit : {"", "CONTENTSCALE 50 50 CONTENTOFFSET 1 1", "CONTENTROTATE 30"}) {
    SCOPED_TRACE(edit);
    makeDocument();
    std::vector<Object *> made = boxes({"0.5 0.5 1 1", "2 2 3 3", "6 6 7 8"});
    Object *d = drawing({made[1]});
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(run(std::string("EditDrawing FRAMED ") + edit + id(d)), 1) << errorText();
    // Sets the stacking to box 0, the drawing, box 2, with one object on either side of the
    // drawing.
    ASSERT_EQ(run("BringToFront" + id(made[2])), 1);
    const std::vector<Point> behind = corners(made[0]), inside = corners(made[1]), front = corners(made[2]);
    // The drawing is named between the others and they are in reverse order. The command finds it
    // in the list by its kind, and what goes behind or in front is settled by the stacking.
    ASSERT_EQ(run("AddToDrawing " + idList({made[2], d, made[0]})), 1) << errorText();
    // What lay behind the drawing goes to the back of its content, what lay in front goes to the
    // front.
    EXPECT_EQ(contentOf(d), (std::vector<Object *>{made[0], made[1], made[2]}));
    EXPECT_EQ(selected(), std::vector<Object *>{d});
    expectNear(corners(made[0]), behind);
    expectNear(corners(made[1]), inside);
    expectNear(corners(made[2]), front);
  }
}

// ------------------------------------------------- the edge cases, one table

TEST_F(Drawings, TheCommandsEdgeCases) {
  // A row makes a drawing of one box at 1 1 2 2 with the create words, runs its lines and hands
  // the drawing and the box to check.
  struct Case {
    const char *name;
    const char *create;              // CreateDrawing words
    std::vector<std::string> lines;  // run on the drawing (its id appended), each must answer 1
    std::function<void(Drawings &, Object *, const std::vector<Object *> &)> check;
  };
  const std::vector<Case> cases = {
      {"POSITION on an unframed drawing scales the content",
       "CONTENTOFFSET 0.25 0.5",
       {"EditDrawing POSITION 1 1 3 3"},
       [](Drawings &, Object *d, const std::vector<Object *> &) {
         // Scales count in thousandths, 1000 being full size. The frame grows from 1 to 2 inches
         // each way, so the scale becomes 2000, and the offsets of 0.25 and 0.5 inch double with
         // it.
         EXPECT_EQ(drw(d).contentscale[0], 2000);
         EXPECT_EQ(drw(d).contentscale[1], 2000);
         EXPECT_EQ(drw(d).contentoffset[0], kInch / 2);
         EXPECT_EQ(drw(d).contentoffset[1], kInch);
       }},
      {"POSITION on a framed drawing keeps the content in place",
       "FRAMED",
       {"EditDrawing POSITION 0.5 0.5 3 3"},
       [](Drawings &, Object *d, const std::vector<Object *> &made) {
         // On a framed drawing the same word moves just the frame: the scale stays 1000 and the
         // box still shows at 1 1 2 2.
         EXPECT_EQ(drw(d).contentscale[0], 1000);
         EXPECT_EQ(drw(d).frame.left, kInch / 2);
         expectNear(corners(made[0]), {{kInch, kInch}, {2 * kInch, kInch}, {2 * kInch, 2 * kInch}, {kInch, 2 * kInch}},
                    0);
       }},
      {"ADJUST keeps a turned drawing's corner",
       "FRAMED",
       {"EditDrawing ROTATE 30", "EditDrawing POSITION 1 1 4 2 ADJUST"},
       [](Drawings &, Object *d, const std::vector<Object *> &) {
         // The corner shows where it showed at 1 1 2 2 turned about 1.5 1.5.
         TM2D *before = TV_CreateTM2D(vlmApp);
         // The turn as it stood before the second edit: 30 degrees, 30000 thousandths, about 1.5
         // 1.5, the middle of 1 1 2 2.
         TV_RotateTM2D(before, 30000, 1000, 30000, 1000, kInch * 3 / 2, kInch * 3 / 2);
         Point want{};
         TV_ApplyTM2D(before, &want.x, &want.y, kInch, kInch);
         TV_FreeTM2D(before);
         TM2D *after = TV_CreateTM2D(vlmApp);
         // The turn as it stands now, about the drawing's own centre. A wider frame has another
         // middle, so turning about that would move the corner unless the frame is shifted to make
         // up for it.
         TV_RotateTM2D(after, d->angle1, 1000, d->angle2, 1000, d->centerx, d->centery);
         Point got{};
         TV_ApplyTM2D(after, &got.x, &got.y, drw(d).frame.left, drw(d).frame.top);
         TV_FreeTM2D(after);
         // Two units are allowed for the rounding of the turn and the shift.
         EXPECT_NEAR(got.x, want.x, 2);
         EXPECT_NEAR(got.y, want.y, 2);
         // The width asked for, from 1 to 4 inches, is kept; ADJUST changes where the frame lies,
         // not its size.
         EXPECT_EQ(drw(d).frame.right - drw(d).frame.left, 3 * kInch);
         EXPECT_NE(d->centerx, kInch * 3 / 2) << "the centre moved to the new middle";
       }},
      {"EXTERNAL empties the drawing and INTERNAL does not refill it",
       "",
       {"EditDrawing EXTERNAL", "EditDrawing INTERNAL"},
       [](Drawings &, Object *d, const std::vector<Object *> &) {
         // The box is gone for good after EXTERNAL; INTERNAL takes back the link bit and nothing
         // else that is checked here.
         EXPECT_TRUE(contentOf(d).empty());
         EXPECT_EQ(drw(d).link & DRAWING_EXTERNAL, 0u);
       }},
      {"CONTENTSCALE reads back with one decimal",
       "CONTENTSCALE 125.5 100",
       {"GetDrawing CONTENTSCALE s"},
       [](Drawings &, Object *, const std::vector<Object *> &) {
         // A fraction is written with its decimal, a whole number without one.
         EXPECT_EQ(text(entry("s", "H")), "125.5%");
         EXPECT_EQ(text(entry("s", "V")), "100%");
       }},
      {"FILEINFO without a path",
       "",
       {"GetDrawing FILEINFO f"},
       [](Drawings &, Object *, const std::vector<Object *> &) {
         EXPECT_EQ(text(entry("f", "MODE")), "INTERNAL");
         // Keys that have nothing to tell are left out, not set to an empty text, while the date
         // and time are there even without a file.
         EXPECT_EQ(entry("f", "FILE"), nullptr);
         EXPECT_EQ(entry("f", "FORMAT"), nullptr);
         EXPECT_NE(entry("f", "DATE"), nullptr);
         EXPECT_NE(entry("f", "TIME"), nullptr);
       }},
      {"undo of FRAMELESS restores the frame but keeps the flag",
       "FRAMED",
       {"EditDrawing FRAMELESS POSITION 0 0 5 5", "Undo"},
       [](Drawings &, Object *d, const std::vector<Object *> &) {
         // The frame is back from 0 0 5 5 to the 1 to 2 inches it had, while the flag stays as
         // FRAMELESS left it.
         EXPECT_FALSE(d->flags & OBFLAG_FRAMED);
         EXPECT_EQ(drw(d).frame.left, kInch);
         EXPECT_EQ(drw(d).frame.right, 2 * kInch);
       }},
      {"SetDrawing texts read back, a long one cut",
       "",
       {"SetDrawing NAME Rivers AUTHOR " + std::string(80, 'a'), "GetDrawing NAME n AUTHOR a"},
       [](Drawings &, Object *, const std::vector<Object *> &) {
         EXPECT_EQ(text(variable("n")), "Rivers");
         // Of the 80 letters given, 63 are kept and the command still answers 1.
         EXPECT_EQ(text(variable("a")).size(), 63u);
       }},
      {"RemoveFromDrawing changes nothing",
       "",
       {"RemoveFromDrawing"},
       [](Drawings &, Object *d, const std::vector<Object *> &made) { EXPECT_EQ(contentOf(d), made); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    makeDocument();
    std::vector<Object *> made = boxes({"1 1 2 2"});
    Object *d = drawing(made, c.create);
    ASSERT_NE(d, nullptr) << errorText();
    // Undo and RemoveFromDrawing run as they stand; the other lines get the drawing's id at the
    // end.
    for (const std::string &line : c.lines)
      ASSERT_EQ(run(line == "Undo" || line == "RemoveFromDrawing" ? line : line + id(d)), 1)
          << line << ": " << errorText();
    c.check(*this, d, made);
  }
}

TEST_F(Drawings, TheCommandsRefuseWhatIsNoDrawing) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6"});
  Object *d = drawing({made[0]});
  ASSERT_NE(d, nullptr);
  // A line that must be refused and the error it must leave.
  struct Case {
    std::string line;
    uint32_t error;
  };
  // A drawing alone gives AddToDrawing nothing to add, which is a missing selection, while two
  // boxes lack the drawing to add to.
  const std::vector<Case> cases = {
      {"AddToDrawing" + id(d), ERR_NOSELECTION},
      {"AddToDrawing " + idList({made[1], made[2]}), ERR_NODRAWING},
      {"GetDrawing NAME n" + id(made[1]), ERR_NODRAWING},
      {"SetDrawing NAME n" + id(made[1]), ERR_NODRAWING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Read before each line: a refused command must not leave an undo step behind.
    const uint16_t steps = document->undocount;
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error) << errorText();
    EXPECT_EQ(document->undocount, steps);
  }
  // Kept out of the table because here the answer alone is checked, not the error or the undo
  // count.
  EXPECT_EQ(run("EditDrawing FRAMED" + id(made[1])), 0);
  EXPECT_EQ(contentOf(d), std::vector<Object *>{made[0]});
}

// Undo and Redo hand the same objects back and forth, which is why the pointers taken at the start
// can be compared all the way through, across the making and the dissolving.
TEST_F(Drawings, UndoTakesADrawingBackAndRedoMakesItAgain) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *d = drawing(made);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), made);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{d});
  EXPECT_EQ(contentOf(d), made);
  ASSERT_EQ(run("DissolveDrawing" + id(d)), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{d});
  EXPECT_EQ(contentOf(d), made);
}

// The alert's answers in turn, counting the questions.
struct Answers {
  // Counts up at each alert, so a test can tell that a question was put and not just how the
  // command ended.
  int asked = 0;
  // 0 cancels and 1 goes ahead in the test below.
  int32_t answer = 0;
};
// Stands in for the user at an alert. The data pointer given with the hook must be an Answers,
// whose answer may be changed between commands.
int32_t answerAlert(int32_t, const char *, const char *, void *data) {
  auto *answers = static_cast<Answers *>(data);
  ++answers->asked;
  return answers->answer;
}

TEST_F(Drawings, DissolvingALinkedDrawingAsksFirst) {
  Object *d = drawing(boxes({"1 1 2 2"}));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(run("EditDrawing EXTERNAL" + id(d)), 1);
  Answers answers;
  // The hook keeps a pointer to a local variable, so it has to be taken back before the test
  // returns. The checks in between are EXPECTs, which carry on after a failure and so reach the
  // last line.
  TV_TestSetAlertAnswer(answerAlert, &answers);
  const uint16_t steps = document->undocount;
  // The answer is still 0, so the command gives up: it fails with an error and leaves the page and
  // the undo count as they were.
  EXPECT_EQ(run("DissolveDrawing" + id(d)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NODRAWING));
  EXPECT_EQ(answers.asked, 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{d}) << "cancelled, nothing changed";
  EXPECT_EQ(document->undocount, steps);
  answers.answer = 1;
  EXPECT_EQ(run("DissolveDrawing" + id(d)), 1) << errorText();
  EXPECT_EQ(answers.asked, 2);
  // EXTERNAL had already emptied the drawing, so dissolving it brings nothing back to the page.
  EXPECT_TRUE(objectsOf(page1->objects).empty());
  TV_TestSetAlertAnswer(nullptr, nullptr);
}

// ------------------------------------------------------------------ masks

TEST_F(Drawings, AMaskIsMadeOfTheObjectsInFrontClearedAndTakenBack) {
  std::vector<Object *> made = boxes({"1 1 3 3", "4 4 5 5"});
  Object *d = drawing({made[0]});
  ASSERT_NE(d, nullptr);
  // Drawn after the drawing and so in front of it, where the command looks for the mask.
  Object *mask = drawBox("1.5 1.5 2.5 2.5");
  ASSERT_NE(mask, nullptr);
  const std::vector<Point> content = corners(made[0]);
  // Two boxes and no drawing: refused, since there is nothing to mask.
  EXPECT_EQ(run("MakeDrawingMask " + idList({mask, made[1]})), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NODRAWING));

  ASSERT_EQ(run("MakeDrawingMask " + idList({mask, d})), 1) << errorText();
  EXPECT_TRUE(talvenor::vlm::drawingHasMask(d));
  // Masking frames the drawing and pulls the frame in to the mask's box, 1.5 to 2.5 inches, while
  // the content stays where it showed.
  EXPECT_TRUE(d->flags & OBFLAG_FRAMED);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{d, made[1]})) << "the mask's object went";
  EXPECT_NEAR(drw(d).frame.left, kInch * 3 / 2, 2);
  EXPECT_NEAR(drw(d).frame.right, kInch * 5 / 2, 2);
  expectNear(corners(made[0]), content);

  ASSERT_EQ(run("Undo"), 1);
  // The mask's box returns to its old place at the front, as the same object.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{d, made[1], mask})) << "undo brings it back";
  ASSERT_EQ(run("Redo"), 1);
  // Clearing comes after a Redo, so it works on the mask that the Redo put back.
  ASSERT_EQ(run("ClearDrawingMask" + id(d)), 1) << errorText();
  EXPECT_FALSE(talvenor::vlm::drawingHasMask(d));
  EXPECT_FALSE(d->flags & OBFLAG_FRAMED);
  expectNear(corners(made[0]), content);
  EXPECT_EQ(drw(d).frame.left, kInch) << "unframed again, the frame follows the content";
}

// ---------------------------------------------------------------- layers

TEST_F(Drawings, LayerWordsSetAndClearTheirBitsAndAskForTheLayerPalette) {
  // The bits and the palette request that a line must leave behind.
  struct Case {
    const char *words;
    uint32_t flags;  // the layer bits after the line
    bool refresh;
  };
  // The rows build on each other, for all run on one drawing. The second NONEDITABLE finds its bit
  // already set and asks for no refresh, and DRAWING at the end clears all three bits at once.
  const Case cases[] = {
      {"INVISIBLE", 0, false},  // a drawing that is no layer keeps no layer bits
      {"LAYER", OBFLAG_LAYER, true},
      {"INVISIBLE", OBFLAG_LAYER | OBFLAG_INVISIBLE, true},
      {"NONEDITABLE", OBFLAG_LAYER | OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE, true},
      {"NONEDITABLE", OBFLAG_LAYER | OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE, false},
      {"VISIBLE EDITABLE", OBFLAG_LAYER, true},
      {"INVISIBLE NONEDITABLE", OBFLAG_LAYER | OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE, true},
      {"DRAWING", 0, true},
  };
  std::vector<Object *> made = boxes({"1 1 2 2"});
  Object *d = drawing(made);
  ASSERT_NE(d, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    // Emptied before each line, so that a request left by an earlier one is not counted for this
    // one.
    RefreshFlags = 0;
    ASSERT_EQ(run(std::string("EditDrawing ") + c.words + id(d)), 1) << errorText();
    // The mask picks out the three layer bits; the drawing's other flags may be anything.
    EXPECT_EQ(d->flags & 0x70000u, c.flags);
    EXPECT_EQ((RefreshFlags & REFRESH_LAYERPALETTE) != 0, c.refresh);
  }
  // CreateDrawing takes the same words and sets the bits as it makes the drawing.
  Object *layer = drawing(boxes({"3 3 4 4"}), "LAYER INVISIBLE NONEDITABLE");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->flags & 0x70000u, OBFLAG_LAYER | OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE);
  EXPECT_NE(RefreshFlags & REFRESH_LAYERPALETTE, 0u);
}

// A hidden layer draws nothing on a bitmap output and is hit by nothing.
TEST_F(Drawings, AHiddenLayerDrawsNothingAndIsHitByNothing) {
  Object *inside = drawBox("1 1 2 2 PAGE 1");
  ASSERT_NE(inside, nullptr);
  // Filled so that the box's inside can be hit at 1.5 1.5.
  inside->flags |= OBFLAG_FILLED;
  Object *d = drawing({inside}, "LAYER");
  ASSERT_NE(d, nullptr);
  // Draws the layer on a small bitmap and counts dark pixels around the box's left edge. -1 means
  // the drawing itself failed, so the 0 expected for a hidden layer cannot come from an output
  // that never opened.
  auto inkAtEdge = [&]() {
    // 216 pixels at 72 to the inch make 3 by 3 inches, enough to hold the box at 1 1 2 2.
    TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, 216, 216, 24, TAG_END);
    TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 72,
                                        OUTATTR_YResolution, 72, TAG_END);
    int ink = -1;
    if (output && TVD_BeginTileOutput(output, TAG_END) == 1 && TVD_BeginStripOutput(output) == 1) {
      TVD_SetOutputAttr(output, OUTATTR_DisplayFlags, 0xCu, TAG_END);
      // The event must answer 1 for the hidden layer too: another answer leaves the count at -1.
      if (VLM_ObjectEvent(d, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, document, TAG_END) == 1 &&
          output->tileraster) {
        ink = 0;
        const zz_raster *r = output->tileraster;
        // The left edge at 1 inch falls on column 72. The window takes columns 68 to 76 and rows
        // 100 to 115, between the box's top at row 72 and its bottom at 144, so 144 pixels are
        // looked at.
        for (int y = 100; y < 116; ++y)
          for (int x = 68; x < 77; ++x)
            if (r->data[y * r->rowbytes + x * r->bytesperpixel] < 128) ++ink;
      }
    }
    // The output draws into the bitmap, so it is closed before the bitmap is freed.
    if (output) TVD_CloseOutput(output);
    TVD_FreeBitmap(target);
    return ink;
  };
  EXPECT_GT(inkAtEdge(), 0) << "a shown layer draws its content's edge at 1 in";
  // Making the drawing selected it, so the selection is emptied first; otherwise the check after
  // the click would hold without a hit.
  ASSERT_EQ(run("SelectObject NONE"), 1);
  ASSERT_EQ(run("SelectObject AT 1.5 1.5"), 1) << errorText();
  EXPECT_EQ(selected(), std::vector<Object *>{d});

  ASSERT_EQ(run("EditDrawing INVISIBLE" + id(d)), 1);
  EXPECT_EQ(inkAtEdge(), 0) << "a hidden layer draws nothing";
  ASSERT_EQ(run("SelectObject NONE"), 1);
  // The command's own answer is left open here, and what counts is that nothing got selected.
  run("SelectObject AT 1.5 1.5");
  EXPECT_TRUE(selected().empty()) << "and nothing hits it";
}

TEST_F(Drawings, ABoxDrawnWithoutAParentGoesIntoTheActiveLayer) {
  // The window is open before the layer is made active and is closed at the very end of the test.
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  Object *layer = drawing(boxes({"1 1 2 2"}), "LAYER");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(run("SelectActiveLayer" + id(layer)), 1) << errorText();
  Object *made = drawBox("3 3 4 4");
  ASSERT_NE(made, nullptr) << errorText();
  EXPECT_EQ(made->node.parent, layer);
  // The new box goes in front of what the layer already holds.
  EXPECT_EQ(contentOf(layer).back(), made);
  Object *named = drawBox("5 5 6 6 PAGE 1");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->node.parent, page1) << "a parent word wins over the layer";
  ASSERT_EQ(run("SelectActiveLayer NONE"), 1);
  // With no active layer the same kind of line, without a parent word, no longer puts its box in
  // the layer.
  Object *plain = drawBox("5 5 6 6");
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain->node.parent, layer);
  VLM_TestCloseDWindow(window);
}

// ------------------------------------------------------------ host tags

TEST_F(Drawings, HostTagsReadAndWriteTheDrawing) {
  // Made straight on the page with no tags. The centre comes from the coordinates: (0 + 2) / 2 = 1
  // inch down.
  Object *d = Mnew_drawing(page1, 0, 0, kInch, 2 * kInch, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, KIND_DRAWING);
  EXPECT_EQ(d->centery, kInch);
  // Thousandths again, so these are 50 and 25 percent, different so that swapped axes would show.
  const int16_t scale[2] = {500, 250};
  const CBBox frame{kInch, kInch, 3 * kInch, 3 * kInch};
  // The scale and the box are passed by address, the layer bits as plain values. The temporary
  // array lives until the end of the statement, which is long enough for the call.
  ASSERT_EQ(Mset_drawingattr(d, std::array<TagItem, 5>{{{OBJATTR_ContentScale, reinterpret_cast<uintptr_t>(scale)},
                                                        {OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&frame)},
                                                        {OBJATTR_Layer, 1},
                                                        {OBJATTR_Invisible, 1},
                                                        {TAG_END, 0}}}
                                    .data()),
            1);
  int16_t gotScale[2] = {};
  CBBox gotFrame{};
  // Started at 9, which is neither on nor off, so a tag that was not answered shows up in the
  // checks.
  uint32_t layer = 9, invisible = 9, locked = 9;
  // When reading, each tag carries the address to fill, also for the bits that were written as
  // plain values.
  ASSERT_EQ(Mget_drawingattr(d, std::array<TagItem, 7>{{{OBJATTR_ContentScale, reinterpret_cast<uintptr_t>(gotScale)},
                                                        {OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&gotFrame)},
                                                        {OBJATTR_Layer, reinterpret_cast<uintptr_t>(&layer)},
                                                        {OBJATTR_Invisible, reinterpret_cast<uintptr_t>(&invisible)},
                                                        {OBJATTR_NonEditable, reinterpret_cast<uintptr_t>(&locked)},
                                                        {TAG_END, 0},
                                                        {TAG_END, 0}}}
                                    .data()),
            1);
  EXPECT_EQ(gotScale[0], 500);
  EXPECT_EQ(gotScale[1], 250);
  EXPECT_EQ(gotFrame.right, 3 * kInch);
  EXPECT_EQ(layer, 1u);
  EXPECT_EQ(invisible, 1u);
  // Not set above, and so it must read as off although its two neighbours are on.
  EXPECT_EQ(locked, 0u);
  // The new frame runs from 1 to 3 inches, so the centre moves to 2.
  EXPECT_EQ(d->centerx, 2 * kInch) << "the centre follows the frame";
  // A drawing can be given as the parent, and the new box then lands in its content and not on the
  // page.
  Object *inner = Mnew_box(d, 0, 0, kInch, kInch, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(contentOf(d), std::vector<Object *>{inner});
  EXPECT_EQ(Mset_drawingattr(inner, nullptr), 0) << "a box is no drawing";
}

// ----------------------------------------------------------- linked files

namespace driver = talvenor::host::test;

// The program started with the native vector filter (iff-ilus) alone; the
// locate requester is cancelled and counted.
class LinkedDrawings : public Drawings {
 protected:
  void SetUp() override {
    // The settings folder is set up by itself and not through Drawings, because the folder of
    // filters has to be in the environment before start() brings the program up.
    SettingsFolder::SetUp();
    std::vector<std::string> filters;
    for (const char *name : {"iff-ilus.gfl", "iff-ilus.rsc"})
      filters.push_back(std::string(TALVENOR_RUN_DIR) + "/Filters/" + name);
    // The environment variable stays set for as long as filters_ holds it, which is until the end
    // of TearDown.
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), filters));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    CurDocument = document;
    // The hook gets this fixture as its data, so it must not outlive the test.
    driver::SetFileDialogAnswerer(cancel, this);
  }
  void TearDown() override {
    // The hook goes first, as it points at this object. The variable is put back last, once the
    // base fixture has taken the program down.
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    Drawings::TearDown();
    filters_.reset();
  }

  // A static function, because the hook is a plain function with a data pointer. The empty answer
  // names no file, which cancels the requester.
  static talvenor::host::FileDialogAnswer cancel(const talvenor::host::FileDialogRequest &, void *data) {
    ++static_cast<LinkedDrawings *>(data)->asked;
    return {};
  }

  // The drawing drawn as an export draws it (drawings shown), at 72 dpi:
  // the colour of the bitmap's pixel at (x, y) of the object's box, in
  // eighths of its width and height.
  uint32_t pixel(Object *object, uint16_t x8, uint16_t y8) {
    List *list = VLM_CreateOBList();
    // The list holds just this object, so the bitmap covers its box and the eighths count from its
    // corners.
    VLM_AddObjectToOBList(list, object);
    TVD_Bitmap *bitmap = VLM_RenderObjects(document, list, 3, 0, 72, 72);
    // Freed before the bitmap is tested, so a failed rendering does not leak the list.
    VLM_FreeOBList(list);
    if (!bitmap) return 0;
    uint32_t width = 0, height = 0, colour = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, TAG_END);
    // With x8 at 4, a bitmap 180 pixels wide is read at column 90. Both must stay below 8, as 8
    // would give the width or height itself, one past the last pixel.
    TVD_ReadBitmapRow(bitmap, static_cast<uint16_t>(width * x8 / 8), static_cast<uint16_t>(height * y8 / 8), 1,
                      &colour);
    TVD_FreeBitmap(bitmap);
    // Keeps the low 24 bits, so white compares as 0xFFFFFF whatever the top byte holds.
    return colour & 0xFFFFFF;
  }

  // The items of the drawing's report line.
  static std::vector<uint8_t> reportItems(Object *object) {
    std::vector<uint8_t> types;
    // Takes no captures, so that it can become a plain callback; the vector reaches it through the
    // event's tags instead.
    auto keep = [](Object *, const TagItem *tags) -> int32_t {
      auto *node = reinterpret_cast<void *>(talvenor::vlm::tagData(tags, 0x800001ACu, 0));
      auto *out = reinterpret_cast<std::vector<uint8_t> *>(talvenor::vlm::tagData(tags, kKeepTag, 0));
      // Without the line's node or the vector there is nothing to collect, and 0 is answered.
      if (!node || !out) return 0;
      // The records end with one of type 0, which is not added to the list.
      for (const auto *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
           item && item->type; ++item)
        out->push_back(item->type);
      // The callback is handed the node to keep, so it frees it once the types are copied.
      TV_FreeNode(node);
      return 1;
    };
    // The cast turns the lambda into the function pointer that the tag has to carry. The tag after
    // it is passed along with the event and comes back in the callback's tags.
    VLM_ObjectEvent(object, OBJEVENT_BUILDREPORT, OBJTAG_Callback, static_cast<ObjectCallback>(keep), kKeepTag, &types,
                    TAG_END);
    return types;
  }
  // A tag of the test's own, for the vector that collects the item types.
  static constexpr uint32_t kKeepTag = 0x8FFF0001u;

  // Optional because the variable is set during SetUp and cleared in TearDown, not over the
  // fixture's whole life.
  std::optional<ScopedEnv> filters_;
  // How often the locate requester came up; cancel() counts it.
  int asked = 0;
};

// A drawing linked to a file written by ExportGraphic reads its content
// when it is first drawn on an output that shows drawings; a touched file
// empties it and the next drawing reads it again; a file that is gone
// leaves the crossed placeholder, the missing mark and the report's icon.
TEST_F(LinkedDrawings, ALinkedDrawingReadsItsFileAndAVanishedOneIsMarkedMissing) {
  // Two boxes go into the file, while the drawing is later made from a single other box. A content
  // of two can therefore have come from the file alone.
  std::vector<Object *> art = boxes({"1 1 2 2", "2.5 1 3.5 2"});
  const std::string file = path("art.ilu");
  ASSERT_EQ(run("ExportGraphic FILTER iff-ilus FILE \"" + file + "\" " + idList(art)), 1) << errorText();
  ASSERT_TRUE(std::filesystem::exists(file));
  Object *d = drawing({boxes({"1 3 3.5 4"})[0]});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(run("EditDrawing EXTERNAL FILE \"" + file + "\"" + id(d)), 1) << errorText();
  EXPECT_TRUE(contentOf(d).empty()) << "a drawing made EXTERNAL loses its content";
  // The link sets up a watch on the file, and it is this watch that the notice further down has to
  // name.
  ASSERT_NE(drw(d).watch, nullptr);

  // Called for its effect: drawing the object is what makes it read its file. The colour is not
  // looked at.
  pixel(d, 4, 4);
  ASSERT_EQ(contentOf(d).size(), 2u) << "the file's two boxes, read at the first drawing";
  // The format was not given on the command line; it is known once the file has been read.
  EXPECT_STREQ(drw(d).format, "iff-ilus");
  EXPECT_EQ(drw(d).link & DRAWING_MISSING, 0u);
  EXPECT_EQ(reportItems(d), (std::vector<uint8_t>{1, NRTYPE_TEXT})) << "no icon while the file is there";

  // The notice is sent by hand with the drawing's own watch, so the test need not change the file
  // and wait for the system to report it.
  ASSERT_EQ(VLM_ObjectEvent(d, OBJEVENT_FILENOTIFY, OBJTAG_Data, drw(d).watch, TAG_END), 1u);
  EXPECT_TRUE(contentOf(d).empty()) << "a touched file empties the drawing";
  pixel(d, 4, 4);
  EXPECT_EQ(contentOf(d).size(), 2u) << "and the next drawing reads it again";

  // A name in the test's folder under which nothing was ever written.
  const std::string gone = path("gone.ilu");
  ASSERT_EQ(run("EditDrawing FILE \"" + gone + "\"" + id(d)), 1) << errorText();
  EXPECT_TRUE(contentOf(d).empty());
  // Both diagonals pass through the middle, 4/8 by 4/8. A quarter of the way down they are at 2/8
  // and 6/8 of the width, so the point at 4/8 by 2/8 lies between them and stays white.
  EXPECT_NE(pixel(d, 4, 4), 0xFFFFFFu) << "the diagonals cross in the middle";
  EXPECT_EQ(pixel(d, 4, 2), 0xFFFFFFu) << "and nothing else is drawn";
  EXPECT_TRUE(drw(d).link & DRAWING_MISSING);
  EXPECT_GE(asked, 1) << "the locate requester was offered";
  // The icon stands between the two items that were there before.
  EXPECT_EQ(reportItems(d), (std::vector<uint8_t>{1, NRTYPE_ICON, NRTYPE_TEXT}));
  // The mark is set by now, and one more drawing must leave the count alone, or the user would be
  // asked again at each redraw.
  const int before = asked;
  pixel(d, 4, 4);
  EXPECT_EQ(asked, before) << "a file marked missing is not looked for again";
}

}  // namespace
}  // namespace drawing_test
