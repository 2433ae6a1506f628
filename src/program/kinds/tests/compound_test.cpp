// Compounds: members painted as one shape with the compound's own paint,
// hit as that shape, dissolved back into their own paint, and edited and
// undone with their members.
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

using talvenor::vlm::fsdStream;
using talvenor::vlm::objectOfId;
using talvenor::vlm::tagData;

namespace {

// A4 is 595 by 842 points, and at 25400 units to the point the sides come to 15113000 and 21386800
// units.
constexpr COORD kA4Width = 595 * 25400, kA4Height = 842 * 25400;

// What a receiver of a PDF output saw of one fill or stroke: the command,
// how many subpaths the path had, and the weight of the first stroke.
struct Painted {
  // The defaulted comparison takes in all three fields, so an expected list fixes the order, the
  // number of subpaths and the weight of what was painted.
  uint32_t command;
  int subpaths;
  int32_t weight;
  bool operator==(const Painted &other) const = default;
};

// Walks the packed path behind the PathPaint tag and counts its movetos, one for each subpath. A
// path of one move, three lines and a close is 12 + 3 * 12 + 2 = 50 bytes and counts 1. Without
// the tag or without path data the answer is 0.
int subpathsOf(const TagItem *tags) {
  const auto *painted = reinterpret_cast<const TVD_PathPaint *>(tagData(tags, DRVTAG_PathPaint));
  const auto *data = painted ? static_cast<const uint8_t *>(painted->path) : nullptr;
  const uint32_t length = painted ? painted->pathlength : 0;
  int moves = 0;
  // The bound leaves room for the two bytes of a type word, so an end that falls short of one
  // stops the walk.
  for (uint32_t at = 0; data && at + 2 <= length;) {
    uint16_t type = 0;
    // Copied out because the data is a byte stream and need not be aligned for a 16-bit read.
    std::memcpy(&type, data + at, sizeof type);
    type &= TVD_PATH_TYPEMASK;
    if (type == TVD_PATH_MOVETO) ++moves;
    // The step depends on the element: 28 bytes for a curve, 2 for a close, 12 for the rest. A
    // wrong step would land inside coordinates and read them as types.
    at += type == TVD_PATH_CURVETO ? 28 : type == TVD_PATH_CLOSEPATH ? 2 : 12;
  }
  return moves;
}

// The PDF output's callback. Its log argument is the vector that drawn() hands over as user data.
// Commands other than fill and stroke are answered with 1 as well but leave no entry, and a fill
// is logged with weight 0.
int16_t record(TVD_Output *output, void *log, uint32_t command, const TagItem *tags) {
  if (command == TVD_CMD_FILLPATH || command == TVD_CMD_STROKEPATH)
    static_cast<std::vector<Painted> *>(log)->push_back(
        {command, subpathsOf(tags), command == TVD_CMD_STROKEPATH ? output->gstate.textpaint.strokes[0].weight : 0});
  return 1;
}

constexpr uint32_t kFill = TVD_CMD_FILLPATH, kStroke = TVD_CMD_STROKEPATH;

// The fixture keeps one PDF output for a whole test. drawn() opens it at the first call with the
// address of log as user data, so log has to outlive the output.
class Compounds : public ObjectTest {
 protected:
  void TearDown() override {
    // The output was opened on the program's display, so it is closed before the base fixture
    // takes its own things down.
    if (pdf) TVD_CloseOutput(pdf);
    ObjectTest::TearDown();
  }

  // Gives the object a stroke of the weight, filled or not.
  static void paint(Object *object, int32_t weight, bool filled) {
    // Starts from the default edit and changes the first stroke's weight alone. The built bytes
    // belong to this helper, which frees them once they are set on the object. A failing ASSERT
    // leaves the helper, not the test that called it.
    FillStrokeEdit edit{};
    VLM_DefaultFillStrokeEdit(&edit);
    edit.strokes[0].weight = weight;
    uint32_t length = 0;
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&edit, &length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(VLM_SetObjectFSD(object, bytes, length, nullptr), 1);
    TV_MFree(bytes);
    // The fill flag is cleared before it is perhaps set again, so an object that was filled can be
    // made unfilled.
    object->flags = (object->flags & ~OBFLAG_FILLED) | OBFLAG_STROKED | (filled ? OBFLAG_FILLED : 0u);
  }

  // CreateCompound of the objects, with more words; NULL when it failed.
  Object *compound(std::vector<Object *> members, const std::string &more = "") {
    // Two members with ids 12 and 15 give "CreateCompound OBJECTIDLIST 2 12 15 " and then the
    // extra words. The count has to match the ids that follow.
    std::string line = "CreateCompound OBJECTIDLIST " + std::to_string(members.size());
    for (Object *member : members) line += " " + idOf(member);
    if (!run(line + " " + more)) return nullptr;
    // The command's result is the new compound's id, which is looked up again to get the object.
    return objectOfId(std::to_string(resultInt()).c_str());
  }

  // The cast is unchecked, so the object must be of a kind that holds members. They come in list
  // order, back to front.
  static std::vector<Object *> membersOf(Object *object) {
    return objectsOf(reinterpret_cast<ContainerObject *>(object)->objects);
  }

  // Redraws the object on a PDF output that logs what it paints; view
  // holds the output's display flags.
  std::vector<Painted> drawn(Object *object, uint32_t view = 0) {
    // Opened once and reused by later calls. The checks here are EXPECTs with a plain return,
    // because an ASSERT cannot be used in a function that returns a value.
    if (!pdf) {
      pdf =
          TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, record, OUTATTR_PDFUserData, &log, TAG_END);
      EXPECT_NE(pdf, nullptr);
      if (!pdf) return {};
      EXPECT_EQ(TVD_BeginTileOutput(pdf, BRKTAG_Right, kA4Width, BRKTAG_Bottom, kA4Height, TAG_END), 1);
    }
    // Set at each call because the output is kept: a wire-frame view would otherwise still hold at
    // the next plain drawing.
    TVD_SetOutputAttr(pdf, OUTATTR_DisplayFlags, view, TAG_END);
    // Drops what earlier drawings logged, so the returned copy holds this one object's painting.
    log.clear();
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, pdf, OBJTAG_Region, 0, TAG_END), 1u);
    return log;
  }

  // Asks the object itself whether a square of 20 units about the point touches it. At that size
  // the probe adds next to nothing to the distances the tests measure.
  static uintptr_t hit(Object *object, COORD x, COORD y) {
    const CBBox probe{x - 10, y - 10, x + 10, y + 10};
    return VLM_ObjectEvent(object, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput, TAG_END);
  }

  TVD_Output *pdf = nullptr;
  std::vector<Painted> log;
};

// The four boxes stack bottom, back, front, top, and the two in the middle become the compound.
// The outer two show that it takes their place in the stack, and that dissolving and undoing keep
// it.
TEST_F(Compounds, MembersPaintAsOneShapeWithTheBackmostTargetsPaintInItsPlace) {
  Object *bottom = drawBox("5 5 6 6");
  Object *back = drawBox("1 1 3 3");
  Object *front = drawBox("2 2 4 4");
  Object *top = drawBox("7 7 8 8");
  ASSERT_TRUE(bottom && back && front && top);
  paint(back, kInch / 20, true);
  paint(front, kInch / 5, false);

  // The front box is named first, so the member order checked below must come from the stacking
  // and not from the list.
  Object *made = compound({front, back});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, KIND_COMPOUND);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{bottom, made, top})) << "in the backmost target's place";
  EXPECT_EQ(membersOf(made), (std::vector<Object *>{back, front}));
  EXPECT_EQ(selected(), std::vector<Object *>{made});
  EXPECT_EQ(made->flags & (OBFLAG_FILLED | OBFLAG_STROKED), OBFLAG_FILLED | OBFLAG_STROKED);
  ASSERT_NE(made->fsd, nullptr);
  EXPECT_NE(made->fsd, back->fsd) << "a copy of its own";
  uint32_t madeLength = 0, backLength = 0;
  // The streams' lengths are compared before their bytes, so the memcmp reads within both.
  const uint8_t *madeBytes = fsdStream(made->fsd, &madeLength), *backBytes = fsdStream(back->fsd, &backLength);
  ASSERT_EQ(madeLength, backLength);
  EXPECT_EQ(std::memcmp(madeBytes, backBytes, madeLength), 0);
  // The compound's box spans its members: the left edge comes from the box at 1 inch, the bottom
  // from the one that reaches 4 inches.
  EXPECT_EQ(made->displaybox.left, back->displaybox.left);
  EXPECT_EQ(made->displaybox.bottom, front->displaybox.bottom);

  // Two subpaths in one fill and one stroke, with the back box's weight of a twentieth of an inch.
  // The front box's fifth of an inch and its missing fill do not count while it is a member.
  EXPECT_EQ(drawn(made), (std::vector<Painted>{{kFill, 2, 0}, {kStroke, 2, kInch / 20}}));
  EXPECT_EQ(drawn(made, 0x8000), (std::vector<Painted>{{kStroke, 2, 0}})) << "wire-frame: the outlines once";

  ASSERT_EQ(run("DissolveCompound OBJECTID " + idOf(made)), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{bottom, back, front, top}));
  EXPECT_EQ(selected(), (std::vector<Object *>{back, front}));
  // Each box has its own paint again: one subpath, its own weight, and no fill for the front one.
  EXPECT_EQ(drawn(back), (std::vector<Painted>{{kFill, 1, 0}, {kStroke, 1, kInch / 20}}));
  EXPECT_EQ(drawn(front), (std::vector<Painted>{{kStroke, 1, kInch / 5}}));

  ASSERT_EQ(run("Undo"), 1);
  // Undo puts back the same object, so the pointer held since the making can be compared and drawn
  // again.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{bottom, made, top}));
  EXPECT_EQ(membersOf(made), (std::vector<Object *>{back, front}));
  EXPECT_EQ(drawn(made), (std::vector<Painted>{{kFill, 2, 0}, {kStroke, 2, kInch / 20}}));
}

TEST_F(Compounds, ANestedCompoundAddsAllItsMembersPathsToTheOuterOnesFill) {
  Object *a = drawBox("1 1 4 4");
  Object *b = drawBox("2 2 3 3");
  Object *c = drawBox("5 5 6 6");
  ASSERT_TRUE(a && b && c);
  // Box a alone is painted. Its paint reaches the inner compound as that one's backmost target,
  // and the outer one in the same way.
  paint(a, kInch / 10, true);
  Object *inner = compound({a, b});
  ASSERT_NE(inner, nullptr);
  Object *outer = compound({inner, c});
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(membersOf(outer), (std::vector<Object *>{inner, c}));
  EXPECT_EQ(drawn(outer), (std::vector<Painted>{{kFill, 3, 0}, {kStroke, 3, kInch / 10}}));
  // The point at 2.5 inches lies within a (1 to 4) and b (2 to 3), two outlines and so a hole. At
  // 1.5 inches it lies within a alone and hits.
  EXPECT_EQ(hit(outer, 5 * kInch / 2, 5 * kInch / 2), 0u) << "the inner square is a hole";
  EXPECT_EQ(hit(outer, 3 * kInch / 2, 3 * kInch / 2), 1u);
}

TEST_F(Compounds, ACopyCarriesItsOwnPaintAndMembers) {
  Object *back = drawBox("1 1 3 3");
  Object *front = drawBox("2 2 4 4");
  ASSERT_TRUE(back && front);
  paint(back, kInch / 10, true);
  Object *made = compound({back, front});
  ASSERT_NE(made, nullptr);
  // The duplicate goes to another page, and its members are checked to be new objects, not the
  // originals shared between two compounds.
  auto *copy = reinterpret_cast<Object *>(VLM_ObjectEvent(made, OBJEVENT_DUPLICATE, OBJTAG_Parent, page2, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, KIND_COMPOUND);
  EXPECT_NE(copy->fsd, made->fsd);
  const std::vector<Object *> copied = membersOf(copy);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_TRUE(copied[0] != back && copied[1] != front);
  EXPECT_EQ(drawn(copy), (std::vector<Painted>{{kFill, 2, 0}, {kStroke, 2, kInch / 10}}));
}

TEST_F(Compounds, AStrokedUnfilledCompoundIsHitOnlyNearItsOutlines) {
  Object *back = drawBox("1 1 3 3");
  Object *front = drawBox("2 2 4 4");
  ASSERT_TRUE(back && front);
  // A stroke of a fifth of an inch reaches a tenth of an inch to each side of the outline. The
  // cases below probe a twelfth (0.083, within) and an eighth (0.125, beyond) outside the left
  // edge.
  paint(back, kInch / 5, false);
  Object *made = compound({back, front});
  ASSERT_NE(made, nullptr);
  struct Case {
    COORD x, y;
    uintptr_t stroked, filled;
    const char *where;
  } cases[] = {
      {kInch, 2 * kInch, 1, 1, "on an outline"},
      {kInch - kInch / 12, 2 * kInch, 1, 0, "outside, within half the stroke"},
      {kInch - kInch / 8, 2 * kInch, 0, 0, "outside, beyond half the stroke"},
      {3 * kInch / 2, 3 * kInch / 2, 0, 1, "inside one member"},
      {5 * kInch / 2, 5 * kInch / 2, 0, 0, "inside both members: a hole under the even-odd rule"},
      {9 * kInch, 9 * kInch, 0, 0, "far away"},
  };
  for (const Case &c : cases) EXPECT_EQ(hit(made, c.x, c.y), c.stroked) << "stroked: " << c.where;
  // The same object is tested again with the fill flag added. Its stroke flag is left as it was.
  made->flags |= OBFLAG_FILLED;
  for (const Case &c : cases) {
    // The point a twelfth of an inch outside lies on the stroke, which the fill flag does not take
    // away, so it is left out of this round.
    if (c.x != kInch - kInch / 12) {
      EXPECT_EQ(hit(made, c.x, c.y), c.filled) << "filled: " << c.where;
    }
  }
}

TEST_F(Compounds, TheEndsAskedForAndUndoPutTheTargetsBack) {
  Object *a = drawBox("1 1 2 2");
  Object *b = drawBox("3 3 4 4");
  Object *c = drawBox("5 5 6 6");
  ASSERT_TRUE(a && b && c);
  // With both words given, INFRONT wins: the compound ends up in front of c.
  Object *inFront = compound({a, b}, "INFRONT INBACK");
  ASSERT_NE(inFront, nullptr);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{c, inFront}));
  // The id is kept as text before the undo, as it is what the lookup afterwards needs.
  const std::string id = idOf(inFront);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{a, b, c}));
  EXPECT_EQ(objectOfId(id.c_str()), nullptr) << "the compound is gone";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{c, inFront}));
  // Puts the three boxes back on the page for the second half of the test.
  ASSERT_EQ(run("Undo"), 1);

  Object *inBack = compound({b, c}, "INBACK");
  ASSERT_NE(inBack, nullptr);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{inBack, a}));
  EXPECT_EQ(run("CreateCompound OBJECTID " + idOf(a)), 0) << "one target";
  EXPECT_EQ(error(), uint32_t(ERR_NOSELECTION));
}

// Undo gives back the selection the command found, Redo the one it left.
TEST_F(Compounds, UndoAndRedoBringBackTheSelectionAroundMakingAndDissolving) {
  Object *a = drawBox("1 1 2 2");
  Object *b = drawBox("3 3 4 4");
  Object *c = drawBox("5 5 6 6");
  ASSERT_TRUE(a && b && c);
  // The selected box is not among the targets, so the selection that Undo brings back cannot be
  // mistaken for the targets themselves.
  VLM_SelectObject(b);
  Object *made = compound({a, c});
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(selected(), std::vector<Object *>{made});
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{b});
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{made});

  // Without an id the command takes the selection, which the Redo has just set to the compound.
  ASSERT_EQ(run("DissolveCompound"), 1);
  ASSERT_EQ(selected(), (std::vector<Object *>{a, c}));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{made});
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(selected(), (std::vector<Object *>{a, c}));
}

TEST_F(Compounds, UndoingAnEditRestoresTheMembers) {
  Object *back = drawBox("1 1 3 3");
  Object *front = drawBox("2 2 4 4");
  ASSERT_TRUE(back && front);
  Object *made = compound({back, front});
  ASSERT_NE(made, nullptr);
  // A copy of the values, since the edit changes the box in place.
  const Box before = *reinterpret_cast<Box *>(front);
  const CBBox bounds = made->displaybox;

  // The bounds go from 1 1 4 4 to 1 1 7 4, so the width doubles from 3 to 6 inches about the left
  // edge. The front box's x1 goes from 2 to 1 + 2 * (2 - 1) = 3 and its x2 from 4 to 7.
  ASSERT_EQ(run("EditCompound OBJECTID " + idOf(made) + " POSITION 1 1 7 4"), 1);
  // A reference to the live box, so the checks after the Undo read the restored values through it.
  const Box &after = *reinterpret_cast<Box *>(front);
  EXPECT_EQ(after.x1, 3 * kInch) << "twice as wide about the left edge";
  EXPECT_EQ(after.x2, 7 * kInch);
  EXPECT_EQ(after.y2, 4 * kInch) << "the height is unchanged";
  EXPECT_EQ(made->displaybox.right, front->displaybox.right) << "the compound follows";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(after.x1, before.x1);
  EXPECT_EQ(after.x2, before.x2);
  EXPECT_EQ(std::memcmp(&made->displaybox, &bounds, sizeof bounds), 0);
}

TEST_F(Compounds, GetCompoundAndGetGroupRefuseEachOthersKind) {
  Object *a = drawBox("1 1 2 2");
  Object *b = drawBox("3 3 4 4");
  ASSERT_TRUE(a && b);
  Object *made = compound({a, b});
  ASSERT_NE(made, nullptr);
  // The command's result is the compound's id, while FRAME puts OFF in the variable for a compound
  // made without a frame.
  EXPECT_EQ(run("GetCompound OBJECTID " + idOf(made) + " FRAME f"), 1);
  EXPECT_EQ(resultInt(), int32_t(made->id));
  EXPECT_EQ(text(variable("f")), "OFF");
  EXPECT_EQ(run("GetGroup OBJECTID " + idOf(made)), 0);
  EXPECT_EQ(error(), uint32_t(ERR_NOGROUP));
  EXPECT_EQ(run("GetCompound OBJECTID " + idOf(a)), 0);
  EXPECT_EQ(error(), uint32_t(ERR_NOCOMPOUND));
  EXPECT_EQ(errorText(), "No Compound");
  EXPECT_EQ(run("DissolveCompound OBJECTID " + idOf(made) + " ALERT"), 1);
  // A box given to DissolveCompound is no error, unlike with GetCompound: the answer is 1 and the
  // page stays as it was.
  EXPECT_EQ(run("DissolveCompound OBJECTID " + idOf(a)), 1) << "other kinds are passed over";
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{a, b}));
}

TEST_F(Compounds, PlugInsMakeCompoundsWhoseBoundsWaitForLoading) {
  using NewCompound = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  // The function is found by its number in the host's table and cast, so the alias above must
  // match its real parameters: parent, four coordinates, tags.
  auto make = reinterpret_cast<NewCompound>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewCompound));
  ASSERT_NE(make, nullptr);
  const TagItem framed[] = {{OBJATTR_Framed, 1}, {TAG_END, 0}};
  Object *made = make(page1, 100, 200, 300, 400, framed);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, KIND_COMPOUND);
  EXPECT_TRUE(made->flags & OBFLAG_FRAMED);
  EXPECT_TRUE(made->flags & OBFLAG_STALEBOUNDS);
  // The centre is set at once, (100 + 300) / 2 = 200, though the bounds are still marked stale.
  EXPECT_EQ(made->centerx, 200);
  // The map from the object's parent to the page belongs to the caller and is freed after the
  // event.
  TM2D *map = VLM_CreateObjectParentPageTM2D(made);
  EXPECT_EQ(VLM_ObjectEvent(made, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(map);
  EXPECT_FALSE(made->flags & OBFLAG_STALEBOUNDS);
  // The compound has no members here, so the box can come from the frame alone.
  EXPECT_EQ(made->displaybox.right, 300) << "a FRAMED compound's box is its frame";
}

}  // namespace
