// Which objects a marquee or a lasso takes: a table of shapes (plain,
// filled, turned, rounded, thick-stroked boxes and a group) against
// rectangles and lassos, and a sweep of probes along every edge that holds
// each box's answer to the answer of its own hit test.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/global.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// Inches to COORDs, rounded.
COORD at(double inches) { return static_cast<COORD>(inches * kInch + (inches < 0 ? -0.5 : 0.5)); }
CBBox inches(double left, double top, double right, double bottom) {
  return {at(left), at(top), at(right), at(bottom)};
}

class MarqueeSelection : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // Back to front, corners in inches; boxes are drawn stroked only.
    plain = drawBox("1 1 2 2");
    filled = drawBox("3 1 4 2");
    turned = drawBox("1 3 3 4 ROTATE 30");
    rounded = drawBox("4 3 6 5 ROUND CORNER 0.9");
    thick = drawBox("1 6 2 7");
    member = drawBox("4 6 5 7");
    other = drawBox("6 6 7 7");
    for (Object *object : {plain, filled, turned, rounded, thick, member, other}) ASSERT_NE(object, nullptr);
    ASSERT_EQ(run("Filled ON OBJECTID " + idOf(filled)), 1);
    ASSERT_EQ(run("Filled ON OBJECTID " + idOf(rounded)), 1);
    ASSERT_EQ(run("SetStrokeWeight 18pt OBJECTID " + idOf(thick)), 1);  // a quarter inch
    ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(member) + " " + idOf(other)), 1);
    group = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(filled->flags & (OBFLAG_FILLED | OBFLAG_STROKED), OBFLAG_FILLED | OBFLAG_STROKED);
    ASSERT_EQ(plain->flags & (OBFLAG_FILLED | OBFLAG_STROKED), OBFLAG_STROKED);
    ASSERT_GE(thick->displaybox.right, at(2.25)) << "the whole weight beyond the edge";
    ASSERT_EQ(run("SelectObject NONE"), 1);
  }

  // The objects recursive_getselection collects in the marquee, back to
  // front.
  std::vector<Object *> inMarquee(const CBBox &marquee, MHandle lasso = nullptr) {
    List *list = VLM_CreateOBList();
    if (!list) return {};
    EXPECT_EQ(
        recursive_getselection(page1, page1, list, &marquee, reinterpret_cast<uintptr_t>(lasso), gd->measuringoutput),
        1);
    std::vector<Object *> found = targetsOf(list);
    VLM_FreeOBList(list);
    return found;
  }

  Object *plain = nullptr, *filled = nullptr, *turned = nullptr, *rounded = nullptr, *thick = nullptr;
  Object *member = nullptr, *other = nullptr, *group = nullptr;
};

TEST_F(MarqueeSelection, RectanglesTakeWhatTheirOutlinesTouchOrTheirCentresLieIn) {
  struct Case {
    const char *what;
    CBBox marquee;
    std::vector<Object *> found;
  };
  const Case cases[] = {
      {"the whole page", inches(0, 0, 8.5, 11), {plain, filled, turned, rounded, thick, group}},
      {"around the top row, its centre row through both boxes", inches(0.5, 0.5, 4.5, 2.5), {plain, filled}},
      {"around the turned box, its centre row through it", inches(0.5, 2.5, 3.5, 4.5), {turned}},
      {"exactly the plain box's corners", inches(1, 1, 2, 2), {plain}},
      {"inside a box stroked only", inches(1.2, 1.2, 1.8, 1.8), {}},
      {"inside a filled box", inches(3.2, 1.2, 3.8, 1.8), {filled}},
      {"a point on the stroked box's edge", inches(1.5, 1, 1.5, 1), {plain}},
      {"across the stroked box's left edge", inches(0.9, 1.4, 1.1, 1.6), {plain}},
      {"in the plain box's corner", inches(0.95, 0.95, 1.05, 1.05), {plain}},
      {"in the rounded box's corner, inside its bounds", inches(3.95, 2.95, 4.1, 3.1), {}},
      {"in the turned box's bounds, outside its turned corners", inches(0.9, 2.6, 1.1, 2.8), {}},
      {"the other corner of the turned box's bounds", inches(2.9, 4.2, 3.1, 4.4), {}},
      {"inside the turned box", inches(1.9, 3.4, 2.1, 3.6), {}},
      {"within half the thick stroke of its edge", inches(2.05, 6.2, 2.3, 6.8), {thick}},
      {"beyond half the thick stroke, within its bounds", inches(2.2, 6.2, 2.4, 6.8), {}},
      {"on one member of the group", inches(3.9, 5.9, 4.1, 6.1), {group}},
      {"between the group's members", inches(5.2, 6.2, 5.8, 6.8), {}},
      {"beyond every object", inches(7.5, 8, 8, 9), {}},
  };
  for (const Case &test : cases) EXPECT_EQ(inMarquee(test.marquee), test.found) << test.what;
}

TEST_F(MarqueeSelection, ALassoTakesWhatItsBoundsTakeAndABrokenOneNothing) {
  struct Case {
    const char *what;
    std::string path;
    std::vector<Object *> found;
  };
  const Case cases[] = {
      {"a triangle around the top row", "MOVETO 0.5 0.5 LINETO 4.5 0.5 LINETO 0.5 2.5 CLOSEPATH", {plain, filled}},
      {"around the rounded box", "MOVETO 3.5 2.5 LINETO 6.5 2.5 LINETO 6.5 5.5 LINETO 3.5 5.5 CLOSEPATH", {rounded}},
      {"in the rounded box's corner", "MOVETO 3.95 2.95 LINETO 4.1 2.95 LINETO 4.1 3.1 CLOSEPATH", {}},
      {"inside the plain box", "MOVETO 1.2 1.2 LINETO 1.8 1.2 LINETO 1.8 1.8 CLOSEPATH", {}},
      {"over the whole page",
       "MOVETO 0 0 LINETO 8.5 0 LINETO 8.5 11 LINETO 0 11 CLOSEPATH",
       {plain, filled, turned, rounded, thick, group}},
  };
  for (const Case &test : cases) {
    ASSERT_EQ(run("SelectObject NONE"), 1);
    EXPECT_EQ(run("SelectObject LASSO " + test.path), 1) << test.what;
    std::vector<Object *> found = selected();
    EXPECT_EQ(found, test.found) << test.what;
  }
  // A stored lasso is its byte length, then its elements: one whose length
  // runs past its memory takes nothing, one of no elements what its bounds
  // take.
  const CBBox page = inches(0, 0, 8.5, 11);
  for (const uint32_t length : {0u, 100u}) {
    MHandle lasso = TV_MHAlloc(vlmApp, sizeof length, 0);
    ASSERT_NE(lasso, nullptr);
    std::memcpy(TV_MHLock(lasso), &length, sizeof length);
    TV_MHUnlock(lasso);
    const std::vector<Object *> all{plain, filled, turned, rounded, thick, group};
    EXPECT_EQ(inMarquee(page, lasso), length ? std::vector<Object *>{} : all) << "stored length " << length;
    TV_MHFree(lasso);
  }
}

// Every box answers a marquee as its hit test answers a click-sized probe
// of the same rectangle with the range's mode: probes of every size from a
// point to a page, placed so that their edges fall on, just inside and just
// outside the boxes' outlines, their bounds and their centre rows.
TEST_F(MarqueeSelection, EachBoxIsTakenExactlyWhenItsOutlineTestSaysSo) {
  Object *square = drawBox("5 8 5 8");  // no size at all
  Object *inset = drawBox("2 8 3 9.5 INSET CORNER 0.3");
  ASSERT_NE(square, nullptr);
  ASSERT_NE(inset, nullptr);
  const std::vector<Object *> boxes = {plain, filled, turned, rounded, thick, square, inset};
  std::mt19937 random(20261214);
  std::vector<COORD> xs, ys;
  for (Object *box : boxes) {
    const CBBox &d = box->displaybox;
    for (COORD x : {d.left, d.right, (d.left + d.right) / 2}) xs.push_back(x);
    for (COORD y : {d.top, d.bottom, (d.top + d.bottom) / 2}) ys.push_back(y);
  }
  auto near = [&](const std::vector<COORD> &values) {
    std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
    std::uniform_int_distribution<COORD> jitter(-3000, 3000);
    return values[pick(random)] + (random() % 3 == 0 ? 0 : jitter(random));
  };
  int32_t taken = 0, left = 0;
  for (int i = 0; i < 1500; ++i) {
    CBBox probe{near(xs), near(ys), near(xs), near(ys)};
    if (probe.left > probe.right) std::swap(probe.left, probe.right);
    if (probe.top > probe.bottom) std::swap(probe.top, probe.bottom);
    const std::vector<Object *> found = inMarquee(probe);
    for (Object *box : boxes) {
      const uintptr_t hit = VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Mode, 0, OBJTAG_Output,
                                            gd->measuringoutput, TAG_END);
      const bool inside = std::find(found.begin(), found.end(), box) != found.end();
      ASSERT_EQ(inside, hit != 0) << "box " << box->id << " probe " << probe.left << " " << probe.top << " "
                                  << probe.right << " " << probe.bottom;
      (inside ? taken : left) += 1;
    }
  }
  EXPECT_GT(taken, 500) << "the probes take boxes";
  EXPECT_GT(left, 500) << "and leave them";
}

}  // namespace
