// Lines: the commands, bounds grown by line ends, hit tests near the
// segment only, undo, and the host functions.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "tests/object_fixture.h"

namespace {

// Exercises line objects on a page through the three ways in: typed commands, object events and
// the host function table. Commands leave their answer in the fixture, and the tests then compare
// it with the fields of the live object. The cast to Line relies on its embedded object coming
// first, so it holds for pointers to lines and not for other kinds. Positions in commands are in
// inches, while fields and event boxes are in COORD units, with kInch converting between them.
Line &lineOf(Object *object) { return *reinterpret_cast<Line *>(object); }

class Lines : public ObjectTest {
 protected:
  // The new line's id is read from the command's result, so this must happen before another
  // command runs. A refused command gives nullptr, which callers assert on.
  Object *drawLine(const std::string &words) {
    if (!run("DrawLine " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // The first stroke of the line given a weight and, when asked, an arrow
  // at its start.
  static void paint(Object *line, COORD weight, bool arrow) {
    // Starting from the defaults keeps the other stroke settings as they are, so a test's box
    // depends on the weight and arrow alone.
    FillStrokeEdit edit{};
    VLM_DefaultFillStrokeEdit(&edit);
    edit.strokes[0].weight = weight;
    if (arrow) edit.strokes[0].linestart = FSEND_ARROW;
    uint32_t length = 0;
    // The built bytes belong to the caller and are released with TV_MFree once the object has been
    // given them.
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&edit, &length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(VLM_SetObjectFSD(line, bytes, length, nullptr), 1);
    TV_MFree(bytes);
  }

  // Has the line work out its display box again, which tests need after a change of stroke before
  // they read the box.
  static void bound(Object *line) {
    TM2D *map = VLM_CreateObjectParentPageTM2D(line);
    ASSERT_EQ(VLM_ObjectEvent(line, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END), 1u);
    TV_FreeTM2D(map);
  }

  // Probes with a box of 20 units a side centred on the point; a nonzero answer counts as a hit.
  bool clicked(Object *line, COORD x, COORD y, uint16_t mode) {
    const CBBox probe{x - 10, y - 10, x + 10, y + 10};
    return VLM_ObjectEvent(line, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode,
                           mode, TAG_END) != 0;
  }
};

TEST_F(Lines, DrawLineKeepsThePointsInTheOrderDrawn) {
  Object *line = drawLine("3 1 1 2");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->kind, KIND_LINE);
  // Masking with both flags checks two things at once: the line is stroked and it is not filled.
  EXPECT_EQ(line->flags & (OBFLAG_STROKED | OBFLAG_FILLED), OBFLAG_STROKED);
  EXPECT_EQ(selected(), std::vector<Object *>{line});
  ASSERT_EQ(run("GetLine POSITION at OBJECTID " + idOf(line)), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(line->id));
  EXPECT_GT(entry("at", "LEFT")->decimal, entry("at", "RIGHT")->decimal) << "drawn right to left";
  EXPECT_FLOAT_EQ(entry("at", "LEFT")->decimal, 3.0f);
  EXPECT_FLOAT_EQ(entry("at", "BOTTOM")->decimal, 2.0f);
  // The sum is widened to 64 bits before halving so that adding two large coordinates cannot
  // overflow. Here the ends at 3 and 1 inches give 2.
  EXPECT_EQ(line->centerx, (int64_t(lineOf(line).x1) + lineOf(line).x2) >> 1);

  struct Bad {
    const char *words;
    uint32_t error;
  };
  const size_t objects = objectsOf(page1->objects).size();
  for (const Bad &bad : {Bad{"DrawLine 1 1 2", 2}, Bad{"DrawLine 1 1 2 x", 2}})
    EXPECT_EQ(run(bad.words), 0) << bad.words;
  EXPECT_EQ(objectsOf(page1->objects).size(), objects) << "nothing was made";

  // The refused commands above ran after the drawing, yet one undo removes the line, so they left
  // no undo step of their own.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects).size(), objects - 1) << "undo takes the line away";
  EXPECT_EQ(run("GetLine OBJECTID " + idOf(line)), 0);
}

TEST_F(Lines, GetLineRefusesOtherKinds) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(run("GetLine POSITION at OBJECTID " + idOf(box)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOLINE));
  EXPECT_EQ(errorText(), "No Line");
  // A refused GetLine must not leave a half-filled variable behind.
  EXPECT_EQ(variable("at"), nullptr);
  EXPECT_EQ(run("EditLine POSITION 1 1 2 2 OBJECTID " + idOf(box)), 0);
}

TEST_F(Lines, TheDisplayBoxHoldsTheEndsGrownByTheWeight) {
  struct Case {
    COORD weight;
    bool arrow;
    int growth;  // in weights
  };
  // A plain stroke grows the box by 12700 on each side; the arrow case grows it by 6 * 25400 =
  // 152400.
  for (const Case &c : {Case{12700, false, 1}, Case{25400, true, 6}}) {
    Object *line = drawLine("1 1 3 2");
    ASSERT_NE(line, nullptr);
    paint(line, c.weight, c.arrow);
    bound(line);
    const Line &l = lineOf(line);
    const COORD reach = c.growth * c.weight;
    // The line runs from 1 1 to 3 2, so its first point is the left and top end and its second the
    // right and bottom.
    EXPECT_EQ(line->displaybox.left, l.x1 - reach);
    EXPECT_EQ(line->displaybox.top, l.y1 - reach);
    EXPECT_EQ(line->displaybox.right, l.x2 + reach);
    EXPECT_EQ(line->displaybox.bottom, l.y2 + reach);
  }

  // Turned a quarter about its middle, a horizontal line's box is upright
  // and as narrow as the stroke: the two ends alone are turned.
  Object *turned = drawLine("1 1 3 1 ROTATE 90");
  ASSERT_NE(turned, nullptr);
  bound(turned);
  // The 2 inch length now shows in the height, and a reach of 12700 on either side makes the width
  // 25400. The tolerance of 4 absorbs rounding in the rotation.
  EXPECT_NEAR(turned->displaybox.right - turned->displaybox.left, 2 * 12700, 4);
  EXPECT_NEAR(turned->displaybox.bottom - turned->displaybox.top, 2 * kInch + 2 * 12700, 4);
}

TEST_F(Lines, AClickHitsOnlyNearTheSegment) {
  Object *line = drawLine("1 1 3 3");
  ASSERT_NE(line, nullptr);
  const Line &l = lineOf(line);
  const COORD midx = (l.x1 + l.x2) / 2, midy = (l.y1 + l.y2) / 2;
  for (uint16_t mode : {0, 1, 2}) {
    EXPECT_TRUE(clicked(line, midx, midy, mode)) << "on the segment, mode " << mode;
    // This point is at 2.75 1.25 inches: well within the bounding box, but about an inch from the
    // diagonal.
    EXPECT_FALSE(clicked(line, l.x2 - kInch / 4, l.y1 + kInch / 4, mode)) << "inside its box, off it, mode " << mode;
  }
  // The event adds its hits to a list the caller makes and frees.
  List *list = VLM_CreateOBList();
  ASSERT_NE(list, nullptr);
  const CBBox probe{midx - 10, midy - 10, midx + 10, midy + 10};
  EXPECT_EQ(VLM_ObjectEvent(line, OBJEVENT_GETSELECTION, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput,
                            OBJTAG_Data, list, TAG_END),
            1u);
  EXPECT_EQ(targetsOf(list), std::vector<Object *>{line});
  VLM_FreeOBList(list);
}

TEST_F(Lines, EditLineMovesThePointsAndUndoTakesItBack) {
  Object *line = drawLine("1 1 2 2");
  ASSERT_NE(line, nullptr);
  // A copy, not a reference: lineOf gives the live object, which the edit below changes.
  const Line before = lineOf(line);
  const std::string id = " OBJECTID " + idOf(line);
  ASSERT_EQ(run("EditLine POSITION 4 3 2 1 ROTATE 30" + id), 1);
  EXPECT_EQ(lineOf(line).x1, 4 * kInch);
  EXPECT_EQ(lineOf(line).y2, 1 * kInch);
  // Angles are held in thousandths of a degree, so 30 becomes 30000.
  EXPECT_EQ(line->angle1, 30000);
  EXPECT_EQ(line->centerx, 3 * kInch) << "the middle";
  ASSERT_EQ(run("Undo"), 1);
  // Compares both points in one go, which relies on the four coordinates lying together from x1
  // on.
  EXPECT_EQ(std::memcmp(&lineOf(line).x1, &before.x1, 4 * sizeof(COORD)), 0);
  EXPECT_EQ(line->angle1, 0);
  EXPECT_EQ(line->centerx, before.object.centerx);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(lineOf(line).x1, 4 * kInch);
}

TEST_F(Lines, TransformsMoveBothEnds) {
  Object *line = drawLine("1 1 3 2");
  ASSERT_NE(line, nullptr);
  const Line before = lineOf(line);
  COORD offset[2] = {1000, -2000};
  EXPECT_EQ(VLM_ObjectEvent(line, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  EXPECT_EQ(lineOf(line).x1, before.x1 + 1000);
  EXPECT_EQ(lineOf(line).y2, before.y2 - 2000);
  // The nudge shifts the stored display box too, with no bound event in between.
  EXPECT_EQ(line->displaybox.top, before.object.displaybox.top - 2000);

  // Mirrored about the origin the ends change places but keep their order.
  TM2D *scale = TV_CreateTM2D(vlmApp);
  TV_ScaleTM2D(scale, -1, 1, 1, 1);
  TM2D *map = TV_CreateTM2D(vlmApp);
  EXPECT_EQ(VLM_ObjectEvent(line, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, TAG_END), 1u);
  // The mirror acts on the nudged position, hence the added 1000 before the sign changes. The
  // first point stays first although it is now the right-hand one.
  EXPECT_EQ(lineOf(line).x1, -(before.x1 + 1000));
  EXPECT_EQ(lineOf(line).x2, -(before.x2 + 1000));
  TV_FreeTM2D(scale);
  TV_FreeTM2D(map);
}

TEST_F(Lines, HostFunctionsMakeAndReadLines) {
  using NewFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  // The table hands out untyped functions by number, so the cast has to match the real signature
  // exactly.
  auto make = reinterpret_cast<NewFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewLine));
  ASSERT_NE(make, nullptr);
  const size_t objects = objectsOf(page1->objects).size();

  // Without a list the common tags are not asked for; a list whose common
  // tags fail (a frame of no article) makes nothing.
  Object *bare = make(page1, 300, 400, 100, 200, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->kind, KIND_LINE);
  // A line made by the host starts with its bounds marked stale.
  EXPECT_EQ(bare->flags & (OBFLAG_STROKED | OBFLAG_FILLED | OBFLAG_STALEBOUNDS), OBFLAG_STROKED | OBFLAG_STALEBOUNDS);
  EXPECT_EQ(bare->centerx, 200);
  EXPECT_EQ(lineOf(bare).x1, 300) << "kept as given";
  const TagItem unknown[] = {{OBJATTR_Article, 0}, {TAG_END, 0}};
  EXPECT_EQ(make(page1, 0, 0, 10, 10, unknown), nullptr);
  // The count rose by one for the bare line, so the refused call left nothing on the page.
  EXPECT_EQ(objectsOf(page1->objects).size(), objects + 1);

  const COORD points[4] = {10, 20, 30, 60};
  const TagItem set[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(points)}, {TAG_END, 0}};
  Object *line = make(page1, 0, 0, 0, 0, set);
  ASSERT_NE(line, nullptr);
  // The points from the tag list replace the zeros passed as arguments: (20 + 60) / 2 = 40.
  EXPECT_EQ(line->centery, 40) << "the centre follows the points";
  COORD read[4] = {};
  // The getter is handed the line through a reference, while the setter gets the object itself.
  ObjectRef reference{{VLMHOST_OBJECTREF, 0, nullptr}, bare, nullptr};
  const TagItem get[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(read)}, {TAG_END, 0}};
  EXPECT_EQ(Mset_lineattr(bare, set), 1);
  EXPECT_EQ(Mget_lineattr(&reference, get), 1);
  EXPECT_EQ(std::memcmp(read, points, sizeof read), 0);
  Object *box = drawBox("1 1 2 2");
  // Both functions check the kind and answer 0 for a box.
  EXPECT_EQ(Mget_lineattr(box, get), 0);
  EXPECT_EQ(Mset_lineattr(box, set), 0);
}

}  // namespace
