// Gradient fills and transparency masks on raster outputs: the number of
// steps, the ramps, the pens and levels of the gradient raster, where the
// colours and levels fall on the tile, and what a gradient raster that
// cannot be made comes to.
#include <algorithm>

#include "TalvenorOS_testing.h"
#include "paint_fixture.h"

namespace rasterpaint_test {
namespace {

// Levels of a linear mask ramp over n steps from 0 to 255, runs of equal
// levels as one: what the gradient raster's pens hold for it.
std::vector<uint8_t> linearLevels(int32_t n) {
  std::vector<uint8_t> levels;
  for (int32_t i = 0; i <= n; ++i) {
    const auto level = static_cast<uint8_t>(255 * (1000 * i / n) / 1000);
    if (levels.empty() || levels.back() != level) levels.push_back(level);
  }
  return levels;
}

std::vector<uint8_t> opacities(const zz_raster *r, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count && i < TVD_RASTER_PENS; ++i) out.push_back(r->pens[i].opacity[0]);
  return out;
}

// The index of the first pen of the gradient raster equal to `pen`.
int32_t firstPenLike(const zz_raster *r, const zz_pen &pen) {
  for (int32_t i = 0; i < TVD_RASTER_PENS; ++i)
    if (compare_pens(&r->pens[i], &pen)) return i;
  return -1;
}

class Gradient : public PaintingTest {
 protected:
  TVD_Output *canvas(uint16_t width = 40, uint16_t height = 40, uint16_t space = TVD_COLORSPACE_GREY) {
    TVD_Output *o = openCanvas(space, width, height);
    EXPECT_NE(o, nullptr);
    return o;
  }
  zz_pen grey(TVD_Output *o, uint16_t k) { return penFor(o, 0, 0, 0, k); }
  void mask(TVD_Output *o, uint16_t type, uint16_t first, uint16_t second) {
    o->mask.type = type;
    o->mask.blends[0] = first;
    o->mask.blends[1] = second;
    o->mask.ramp = 2;
  }
};

// ------------------------------------------------------------------ steps

// About a step every four device units, at least 8 and at most 255: radial
// masks over the farthest-corner distances 20, 400 and 5,000.
TEST_F(Gradient, TheDistanceGivesTheSteps) {
  struct Case {
    COORD width, height;  // canvas pixels; the corner lies this far from the middle
    int32_t steps;
  };
  for (const Case &c : {Case{24, 32, 8}, Case{480, 640, 100}, Case{6000, 8000, 255}}) {
    TVD_Output *o = canvas(8, 8);
    ASSERT_NE(o, nullptr);
    mask(o, TVD_MASK_RADIAL, 10000, 0);
    box(o, 0, 0, c.width, c.height);
    ASSERT_EQ(TVD_Clip(o, 1), 1);
    const std::vector<uint8_t> expected = linearLevels(c.steps);
    EXPECT_EQ(opacities(o->gradientraster, expected.size()), expected) << c.steps;
    if (expected.size() < TVD_RASTER_PENS) {
      EXPECT_EQ(o->gradientraster->pens[expected.size()].opacity[0], 0);
    }
    TVD_CloseOutput(o);
  }
}

// A linear gradient reaches over the box turned into its direction, a unit
// wider each side: 397 pixels across are 400 units, 100 steps, all apart.
TEST_F(Gradient, ALinearGradientRunsFromItsFirstColourToItsSecond) {
  TVD_Output *o = canvas(397, 10);
  ASSERT_NE(o, nullptr);
  gradient(o, TVD_FILL_LINEAR, {10000, 0});
  box(o, 0, 0, 397, 10);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(firstPenLike(o->gradientraster, grey(o, 0)), 100);
  EXPECT_EQ(at(o, 0, 5), channels(grey(o, 10000), o->tileraster));
  EXPECT_EQ(at(o, 396, 5), channels(grey(o, 0), o->tileraster));
  for (int32_t x = 1; x < 397; ++x) EXPECT_GE(at(o, x, 5)[0], at(o, x - 1, 5)[0]) << x;
}

// Ramp 3 is ramp 2 run backwards, pen for pen.
TEST_F(Gradient, TheInverseRampReversesThePens) {
  TVD_Output *o = canvas(397, 10);
  ASSERT_NE(o, nullptr);
  box(o, 0, 0, 397, 10);
  std::vector<zz_pen> forward, backward;
  for (uint16_t ramp : {2, 3}) {
    gradient(o, TVD_FILL_LINEAR, {10000, 0}, ramp);
    EXPECT_EQ(TVD_Fill(o), 1);
    (ramp == 2 ? forward : backward).assign(o->gradientraster->pens, o->gradientraster->pens + 101);
  }
  for (size_t i = 0; i <= 100; ++i) EXPECT_EQ(compare_pens(&backward[i], &forward[100 - i]), 1) << i;
  EXPECT_EQ(at(o, 0, 5), channels(grey(o, 0), o->tileraster));
}

// Two equal colours, or two that make only two pens, are one solid colour:
// the first. Three pens are a gradient.
TEST_F(Gradient, GradientsOfOneOrTwoPensAreSolid) {
  TVD_Output *o = canvas(100, 10);
  ASSERT_NE(o, nullptr);
  uint16_t next = 10000;
  while (next > 0 && grey(o, next).value[0] == grey(o, 10000).value[0]) --next;
  ASSERT_EQ(grey(o, next).value[0], grey(o, 10000).value[0] + 1);
  uint16_t third = next;
  while (third > 0 && grey(o, third).value[0] == grey(o, next).value[0]) --third;
  box(o, 0, 0, 100, 10);
  for (uint16_t second : {uint16_t(10000), next}) {
    gradient(o, TVD_FILL_LINEAR, {10000, second});
    EXPECT_EQ(TVD_Fill(o), 1);
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(at(o, x, 5), kBlack) << second << " at " << x;
  }
  gradient(o, TVD_FILL_LINEAR, {10000, third});
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_NE(at(o, 99, 5), kBlack);
}

// A saw runs there and back: the first colour in the middle and outside, the
// second halfway out.
TEST_F(Gradient, ASawRadialGradientReturnsToItsFirstColour) {
  TVD_Output *o = canvas(240, 320);
  ASSERT_NE(o, nullptr);
  gradient(o, TVD_FILL_RADIAL, {10000, 0}, 8);
  box(o, 0, 0, 240, 320);  // the corners 200 pixels out: 50 steps
  EXPECT_EQ(TVD_Fill(o), 1);
  const zz_raster *r = o->gradientraster;
  EXPECT_EQ(firstPenLike(r, grey(o, 0)), 25);
  EXPECT_EQ(compare_pens(&r->pens[0], &r->pens[50]), 1);
  EXPECT_LE(at(o, 120, 160)[0], 20);   // the middle: its ring of no radius shows the next
  EXPECT_EQ(at(o, 0, 0), kBlack);      // a corner
  EXPECT_EQ(at(o, 120, 258), kWhite);  // halfway: 98 pixels out
}

// The rings reach the corners of the box only to the pixel: the pixels
// beyond the outermost ring take its pen too, whatever an earlier gradient
// left in the gradient raster.
TEST_F(Gradient, TheCornersBeyondTheOutermostRingTakeItsPen) {
  TVD_Output *o = canvas(100, 100);
  ASSERT_NE(o, nullptr);
  box(o, 0, 0, 100, 100);
  gradient(o, TVD_FILL_LINEAR, {0, 10000});  // white where the corner lies
  EXPECT_EQ(TVD_Fill(o), 1);
  gradient(o, TVD_FILL_RADIAL, {0, 10000});
  EXPECT_EQ(TVD_Fill(o), 1);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}}) EXPECT_EQ(at(o, x, y), kBlack) << x << "," << y;
}

// The rings are painted row by row, each pixel once: the gradient raster
// holds what drawing the ellipses one over the other, the outermost first,
// leaves there. Pixels twice as tall as wide make them ellipses.
TEST_F(Gradient, RingsHoldWhatTheirEllipsesDrawnInTurnWould) {
  TVD_Output *o = canvas(120, 90);
  ASSERT_NE(o, nullptr);
  o->yresolution = 36;
  gradient(o, TVD_FILL_RADIAL, {10000, 0});
  fillOf(o).geometry[0] = 10 * kPoint;
  fillOf(o).geometry[1] = -5 * kPoint;
  box(o, 0, 0, 120, 90);
  EXPECT_EQ(TVD_Fill(o), 1);
  const int32_t k = firstPenLike(o->gradientraster, grey(o, 0));
  ASSERT_GT(k, 8);
  const LBBox bounds{0, 0, 120, 90};
  const int32_t cx = 70, cy = 40, reach = calcmaxdistancefrompointtobbox(o, cx, cy, &bounds);
  zz_raster *drawn = zz_raster_new(app, TVD_RASTER_INDEX, 0, 120, 90);
  ASSERT_NE(drawn, nullptr);
  const zz_pen outermost = penOf(TVD_RASTER_GREY, {uint8_t(k)});
  zz_quick_fill(drawn, 0, 0, 119, 89, &outermost);
  for (int32_t j = k; j >= 0; --j) {
    const zz_pen pen = penOf(TVD_RASTER_GREY, {uint8_t(j)});
    zz_raster_quickellipse(o, drawn, cx, cy, reach * j / k, reach * j / k / 2, &pen);
  }
  for (int32_t y = 0; y < 90; ++y)
    ASSERT_EQ(std::memcmp(drawn->data + y * drawn->rowbytes, o->gradientraster->data + y * drawn->rowbytes, 120), 0)
        << "row " << y;
  zz_raster_free(drawn);
}

// A shape gradient's size beyond the farthest corner leaves no inner
// distance: 400 units and 100 steps; a size of 100 leaves 300 inside and 25
// steps.
TEST_F(Gradient, AShapeGradientLargerThanItsBoxStartsAtItsMiddle) {
  for (auto [size, steps] : {std::pair<COORD, int32_t>{1000, 100}, {100, 25}}) {
    TVD_Output *o = canvas(50, 50);
    ASSERT_NE(o, nullptr);
    gradient(o, TVD_FILL_SHAPE, {10000, 0});
    fillOf(o).geometry[0] = size * kPoint;
    box(o, 0, 0, 480, 640);
    EXPECT_EQ(TVD_Fill(o), 1);
    EXPECT_EQ(firstPenLike(o->gradientraster, grey(o, 0)), steps) << size;
    TVD_CloseOutput(o);
  }
}

// A fill pattern shows the background pen where its cells are clear: at 72
// dpi a cell is a pixel, so 0xAA alternates.
TEST_F(Gradient, APatternedGradientShowsTheBackgroundInItsClearCells) {
  TVD_Output *o = canvas(100, 10);
  ASSERT_NE(o, nullptr);
  gradient(o, TVD_FILL_LINEAR, {10000, 5000});
  std::fill(std::begin(fillOf(o).pattern), std::end(fillOf(o).pattern), 0xAA);
  box(o, 0, 0, 100, 10);
  EXPECT_EQ(TVD_Fill(o), 1);
  ASSERT_NE(o->patternraster, nullptr);
  for (int32_t x = 10; x < 20; ++x) EXPECT_NE(at(o, x, 5) == kWhite, at(o, x + 1, 5) == kWhite) << x;
}

// Without memory for the gradient raster the fill is drawn solid in its
// first colour, never into the missing raster.
TEST_F(Gradient, AGradientWithoutItsRasterIsDrawnInItsFirstColour) {
  TVD_Output *o = canvas(50, 10);
  ASSERT_NE(o, nullptr);
  gradient(o, TVD_FILL_RADIAL, {10000, 0});
  box(o, 0, 0, 50, 10);
  OS_TestFailAllocationsAfter(0);
  const int16_t filled = TVD_Fill(o);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(o->gradientraster, nullptr);
  for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(at(o, x, 5), kBlack) << x;
}

TEST_F(Gradient, GradientsWorkOnColourTiles) {
  TVD_Output *o = canvas(100, 10, TVD_COLORSPACE_RGB);
  ASSERT_NE(o, nullptr);
  TVD_FillAttr &f = fillOf(o);
  f.style = TVD_FILL_LINEAR;
  setCMYK(f.colors[0], 10000, 0, 0, 0);
  setCMYK(f.colors[1], 0, 0, 10000, 0);
  box(o, 0, 0, 100, 10);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(at(o, 0, 5), channels(penFor(o, 10000, 0, 0, 0), o->tileraster));
  EXPECT_EQ(at(o, 99, 5), channels(penFor(o, 0, 0, 10000, 0), o->tileraster));
}

// ------------------------------------------------------------------ masks

// One level: the first blend amount for a uniform mask (5,000 is 127), full
// strength without a mask. The current pen is left as it was.
TEST_F(Gradient, UniformMasksClipWithOneLevel) {
  for (auto [type, level] : {std::pair<uint16_t, uint8_t>{TVD_MASK_UNIFORM, 127}, {TVD_MASK_NONE, 255}}) {
    TVD_Output *o = canvas(20, 20);
    ASSERT_NE(o, nullptr);
    mask(o, type, 5000, 0);
    const zz_pen pen = o->pen;
    box(o, 5, 5, 15, 15);
    ASSERT_EQ(TVD_Clip(o, 1), 1);
    EXPECT_EQ(pixelOf(o->clipraster, 10, 10), std::vector<uint8_t>{level}) << type;
    EXPECT_EQ(pixelOf(o->clipraster, 2, 2), std::vector<uint8_t>{0}) << type;
    EXPECT_EQ(std::memcmp(&pen, &o->pen, sizeof pen), 0);
    TVD_CloseOutput(o);
  }
}

// Drawing passes a radial mask from 10,000 to 0 fully near its middle (the
// last ring but one: the innermost has no radius) and not at all at its
// farthest corner.
TEST_F(Gradient, ARadialMaskFadesFromItsMiddleToItsCorners) {
  TVD_Output *o = canvas(300, 300);
  ASSERT_NE(o, nullptr);
  mask(o, TVD_MASK_RADIAL, 10000, 0);
  box(o, 0, 0, 300, 300);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  EXPECT_GE(pixelOf(o->clipraster, 150, 150)[0], 245);
  EXPECT_EQ(pixelOf(o->clipraster, 0, 0)[0], 0);
  box(o, 0, 0, 300, 300);
  setCMYK(fillOf(o).colors[0], 0, 0, 0, 10000);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_LE(at(o, 150, 150)[0], 10);
  EXPECT_EQ(at(o, 0, 0), kWhite);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
}

// Linear masks start with the first amount at their Q0-Q3 side; shape masks
// keep it in the whole middle, inside their size.
TEST_F(Gradient, LinearAndShapeMasksPlaceTheirFirstAmount) {
  TVD_Output *o = canvas(100, 100);
  ASSERT_NE(o, nullptr);
  mask(o, TVD_MASK_LINEAR, 10000, 0);
  box(o, 0, 0, 100, 100);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  EXPECT_GE(pixelOf(o->clipraster, 0, 50)[0], 250);
  EXPECT_LE(pixelOf(o->clipraster, 99, 50)[0], 5);
  ASSERT_EQ(TVD_Clip(o, 0), 1);
  mask(o, TVD_MASK_SHAPE, 10000, 0);
  o->mask.geometry[0] = 30 * kPoint;
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  EXPECT_EQ(pixelOf(o->clipraster, 50, 50)[0], 255);
  EXPECT_EQ(pixelOf(o->clipraster, 0, 0)[0], 0);
}

// Without memory for the gradient raster the mask is not applied: the clip
// is the path at full strength.
TEST_F(Gradient, AMaskWithoutItsRasterIsNotApplied) {
  TVD_Output *o = canvas(20, 20);
  ASSERT_NE(o, nullptr);
  box(o, 0, 0, 20, 20);
  ASSERT_EQ(TVD_Clip(o, 1), 1);  // the stack grows now, not below
  ASSERT_EQ(TVD_Clip(o, 0), 1);
  const uint32_t before = OS_TestAllocationCount();
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  const auto clipAllocations = static_cast<int32_t>(OS_TestAllocationCount() - before);
  ASSERT_EQ(TVD_Clip(o, 0), 1);
  mask(o, TVD_MASK_RADIAL, 0, 10000);
  OS_TestFailAllocationsAfter(clipAllocations);
  const int16_t clipped = TVD_Clip(o, 1);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(clipped, 1);
  EXPECT_EQ(o->gradientraster, nullptr);
  EXPECT_EQ(pixelOf(o->clipraster, 10, 10)[0], 255);
  EXPECT_EQ(pixelOf(o->clipraster, 0, 0)[0], 255);
}

// ------------------------------------------------------------- bad input

// Paths with nothing to paint, with every fill style and mask type, on a
// page turned and mirrored: each call answers as it should, a clip's end
// leaves no clip raster, and the output paints as before afterwards.
TEST_F(Gradient, OddPathsPaintNothingAndLeaveTheOutputUsable) {
  TVD_Output *o = openCanvas(TVD_COLORSPACE_GREY, 40, 40, {{BRKTAG_Mirror, 1}});
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_Rotate(o, 30000, 30000), 1);
  const std::vector<std::pair<const char *, std::vector<std::pair<COORD, COORD>>>> paths = {
      {"no elements", {}},
      {"a close after the move", {{10 * kPoint, 10 * kPoint}}},
      {"a vertical line", {{10 * kPoint, 0}, {10 * kPoint, 30 * kPoint}}}};
  for (const auto &[name, points] : paths)
    for (uint16_t style : {TVD_FILL_SOLID, TVD_FILL_LINEAR, TVD_FILL_RADIAL, TVD_FILL_SHAPE}) {
      polygon(o, points);
      gradient(o, style, {10000, 0});
      fillOf(o).geometry[0] = 5 * kPoint;
      mask(o, uint16_t(style + 1), 10000, 0);
      EXPECT_EQ(TVD_Fill(o), 1) << name << " " << style;
      EXPECT_EQ(TVD_Stroke(o), 1) << name << " " << style;
      EXPECT_EQ(TVD_Clip(o, 1), 1) << name << " " << style;
      EXPECT_EQ(TVD_Clip(o, 0), 1) << name << " " << style;
      EXPECT_EQ(o->clipraster, nullptr);
    }
  TV_InitTM2D(o->transform);
  TV_ScaleTM2D(o->transform, 1, kPoint, 1, kPoint);
  gradient(o, TVD_FILL_SOLID, {10000, 10000});
  box(o, 0, 0, 40, 40);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(at(o, 20, 20), kBlack);
}

}  // namespace
}  // namespace rasterpaint_test
