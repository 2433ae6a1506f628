// Drawing on windows without a display: the primitives inside a draw pass on
// an image surface, the damage they leave outside one, pens, modes, fill and
// line styles, fonts and text, templates, display bitmaps and RGB blocks,
// and the rulers.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "draw_fixture.h"

namespace host = talvenor::host;

namespace {

constexpr auto caseName = [](const auto &info) { return std::string(info.param.name); };

class GfxTest : public DrawFixture {
 public:
  cairo_t *cr() { return static_cast<cairo_t *>(draw.context); }

  std::vector<double> dash(double &offset) {
    std::vector<double> lengths(static_cast<size_t>(cairo_get_dash_count(cr())));
    cairo_get_dash(cr(), lengths.data(), &offset);
    return lengths;
  }

  // On a cleared surface, `paint` in one pass through a clip of two
  // rectangles, straight onto the surface or inside a group, whose
  // picture is then painted (as complement drawing and translucent
  // layers paint).
  void paintThroughTwoRectangles(const std::array<int16_t, 8> &clip, bool grouped,
                                 const std::function<void(DrawHandle *)> &paint) {
    cairo_t *clear = cairo_create(surface);
    cairo_set_operator(clear, CAIRO_OPERATOR_CLEAR);
    cairo_paint(clear);
    cairo_destroy(clear);
    TV_DrawOrClip(&draw, clip[0], clip[1], clip[2], clip[3]);
    TV_DrawOrClip(&draw, clip[4], clip[5], clip[6], clip[7]);
    inPass([&](DrawHandle *d) {
      auto *context = static_cast<cairo_t *>(d->context);
      if (grouped) cairo_push_group(context);
      paint(d);
      if (grouped) {
        cairo_pop_group_to_source(context);
        cairo_paint(context);
      }
    });
    TV_DrawClearClip(&draw);
  }
};

// ---------------------------------------------------------------------------
// The edge cases of drawing on windows, one table.

struct EdgeCase {
  const char *name;
  std::function<void(GfxTest &)> check;
};

class EdgeCaseTest : public GfxTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeCaseTest, Holds) { GetParam().check(*this); }

INSTANTIATE_TEST_SUITE_P(
    Drawing, EdgeCaseTest,
    testing::Values(
        // The damage of (9, 4, 20, 10) takes one pixel more right and below.
        EdgeCase{"LineOutsideAPassDamagesToItsLargerCorner",
                 [](GfxTest &t) {
                   const auto damaged = t.damageOf([](DrawHandle *d) { TV_DrawLine(d, 10, 10, 20, 5); });
                   ASSERT_TRUE(damaged);
                   EXPECT_EQ(edges(*damaged), edges(host::Bounds{9, 4, 21, 11}));
                 }},
        EdgeCase{"LineToOutsideAPassDamagesOneMoreAndMovesThePen",
                 [](GfxTest &t) {
                   const auto damaged = t.damageOf([](DrawHandle *d) {
                     TV_DrawMoveTo(d, 10, 10);
                     TV_DrawLineTo(d, 20, 5);
                   });
                   ASSERT_TRUE(damaged);
                   EXPECT_EQ(edges(*damaged), edges(host::Bounds{9, 4, 22, 12}));
                   EXPECT_EQ(std::make_tuple(t.draw.penx, t.draw.peny), std::make_tuple(20, 5));
                 }},
        EdgeCase{"LineSegmentsOutsideAPassDamageAsLineToDoes",
                 [](GfxTest &t) {
                   const DrawSegment segments[] = {{10, 10, 20, 5}, {30, 30, 30, 30}};
                   EXPECT_FALSE(t.damageOf([&](DrawHandle *d) {
                     TV_DrawLineSegments(d, segments, 0);
                     TV_DrawLineSegments(d, nullptr, 2);
                   }));
                   const auto damaged = t.damageOf([&](DrawHandle *d) { TV_DrawLineSegments(d, segments, 1); });
                   ASSERT_TRUE(damaged);
                   EXPECT_EQ(edges(*damaged), edges(host::Bounds{9, 4, 22, 12}));
                   EXPECT_EQ(std::make_tuple(t.draw.penx, t.draw.peny), std::make_tuple(20, 5));
                 }},
        EdgeCase{"BoxFromTheLargerCornerStrokes11By11",
                 [](GfxTest &t) {
                   t.inPass([](DrawHandle *d) { TV_DrawBoxXY(d, 20, 20, 10, 10); });
                   for (auto [x, y] : {std::pair{10, 10}, {20, 20}, {10, 20}, {20, 10}, {15, 10}, {10, 15}})
                     EXPECT_EQ(t.pixel(x, y), kBlack) << x << "," << y;
                   for (auto [x, y] : {std::pair{9, 10}, {21, 20}, {11, 11}, {15, 15}, {20, 21}})
                     EXPECT_EQ(t.pixel(x, y), kUntouched) << x << "," << y;
                 }},
        EdgeCase{"ABoxOfWidthZeroDoesNothing",
                 [](GfxTest &t) {
                   EXPECT_FALSE(t.damageOf([](DrawHandle *d) { TV_DrawBoxWH(d, 10, 10, 0, 5); }));
                   const auto before = t.bytes();
                   t.inPass([](DrawHandle *d) { TV_DrawFilledBoxWH(d, 10, 10, 5, 0); });
                   EXPECT_EQ(t.bytes(), before);
                 }},
        EdgeCase{"PensGiveTheirColoursAndTheInvertModeWhite",
                 [](GfxTest &t) {
                   t.inPass([](DrawHandle *d) {
                     TV_SetForePen(d, 0x4000000);
                     EXPECT_EQ(std::vector<float>(d->forecolor, d->forecolor + 4), (std::vector<float>{0, 0, 0, 1}));
                     TV_SetForePen(d, 0x00FF8000);
                     EXPECT_EQ(d->forecolor[0], 1.0f);
                     EXPECT_NEAR(d->forecolor[1], 0.502, 0.001);
                     EXPECT_EQ(d->forecolor[2], 0.0f);
                     TV_SetDrawMode(d, DRAWMODE_INVERT);
                     TV_SetForePen(d, 0x00FF8000);
                     EXPECT_EQ(std::vector<float>(d->forecolor, d->forecolor + 3), (std::vector<float>{1, 1, 1}));
                   });
                 }},
        EdgeCase{"LineStylesOutsideTheTableRunFromTheirTopBit",
                 [](GfxTest &t) {
                   t.inPass([&t](DrawHandle *d) {
                     double offset = -1;
                     TV_SetLineStyle(d, 0x8080);
                     EXPECT_EQ(t.dash(offset), (std::vector<double>{1, 7, 1, 7}));
                     EXPECT_EQ(offset, 0);
                     TV_SetLineStyle(d, 0x0101);
                     EXPECT_EQ(t.dash(offset), (std::vector<double>{1, 7, 1, 7}));
                     EXPECT_EQ(offset, 1);
                     TV_SetLineStyle(d, 0x3C3C);
                     EXPECT_EQ(t.dash(offset), (std::vector<double>{4, 4}));
                     EXPECT_EQ(offset, 6);
                     TV_SetLineStyle(d, 0xFFFF);
                     EXPECT_TRUE(t.dash(offset).empty()) << "solid";
                   });
                 }},
        EdgeCase{"TheInterfaceFontTakesItsFacesNameAndSizes",
                 [](GfxTest &t) {
                   for (auto [asked, size] : {std::pair{7, 9}, {12, 13}, {5, 7}}) {
                     void *font = t.font("TalVenor", asked);
                     ASSERT_NE(font, nullptr);
                     EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(font, NODEATTR_Name)),
                                  "Lucida Grande Regular");
                     EXPECT_EQ(TV_GetNodeAttr(font, NODEATTR_UserData), static_cast<uintptr_t>(size)) << asked;
                   }
                 }},
        EdgeCase{"TheModeIsAnsweredOutsideAPassAndKept",
                 [](GfxTest &t) {
                   t.inPass([](DrawHandle *d) { TV_SetDrawMode(d, DRAWMODE_MULTIPLY); });
                   EXPECT_EQ(TV_SetDrawMode(&t.draw, DRAWMODE_INVERT), DRAWMODE_MULTIPLY);
                   EXPECT_EQ(t.draw.drawmode, DRAWMODE_MULTIPLY);
                 }},
        EdgeCase{"ABitmapPixelIsSetUnlessBlack",
                 [](GfxTest &) {
                   DisplayBitmap *bitmap = TV_CreateDisplayBitmap(nullptr, 4, 3);
                   ASSERT_NE(bitmap, nullptr);
                   TV_WriteDisplayBitmapPixel(bitmap, 1, 1, 0x000001);
                   EXPECT_EQ(TV_ReadDisplayBitmapPixel(bitmap, 1, 1), 1);
                   EXPECT_EQ(TV_ReadDisplayBitmapPixel(bitmap, 0, 0), 0);
                   TV_WriteDisplayBitmapPixel(bitmap, 4, 0, 0xFFFFFF);
                   EXPECT_EQ(TV_ReadDisplayBitmapPixel(bitmap, 4, 0), 0) << "outside";
                   TV_FreeDisplayBitmap(bitmap);
                 }},
        EdgeCase{"ACopyIsCutToTheSourcesEdges",
                 [](GfxTest &) {
                   DisplayBitmap *source = TV_CreateDisplayBitmap(nullptr, 12, 12);
                   DisplayBitmap *target = TV_CreateDisplayBitmap(nullptr, 40, 40);
                   for (int y = 0; y < 12; ++y)
                     for (int x = 0; x < 12; ++x) TV_WriteDisplayBitmapPixel(source, x, y, 0x010203);
                   TV_CopyDisplayBitmap(target, 20, 20, source, 5, 5, 10, 10);
                   int copied = 0;
                   for (int y = 0; y < 40; ++y)
                     for (int x = 0; x < 40; ++x) copied += TV_ReadDisplayBitmapPixel(target, x, y);
                   EXPECT_EQ(copied, 49) << "7 x 7";
                   EXPECT_EQ(TV_ReadDisplayBitmapPixel(target, 26, 26), 1);
                   EXPECT_EQ(TV_ReadDisplayBitmapPixel(target, 27, 26), 0);
                   TV_FreeDisplayBitmap(source);
                   TV_FreeDisplayBitmap(target);
                 }}),
    caseName);

// ---------------------------------------------------------------------------
// Damage outside a draw pass: each primitive widens in its own way.

struct DamageCase {
  const char *name;
  std::function<void(DrawHandle *)> action;
  std::optional<host::Bounds> damaged;  // the bounds of the draw that follows
};

class DamageTest : public GfxTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, OutsideAPass) {
  plainIcon(7, 5, 4, 0xFF0000FF);
  const DamageCase &c = GetParam();
  const auto damaged = damageOf(c.action);
  ASSERT_EQ(damaged.has_value(), c.damaged.has_value());
  if (damaged) {
    EXPECT_EQ(edges(*damaged), edges(*c.damaged));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, DamageTest,
    testing::Values(
        DamageCase{"Point", [](DrawHandle *d) { TV_DrawPoint(d, 50, 60); }, host::Bounds{49, 59, 52, 62}},
        DamageCase{"CurveTheBoxOfItsPointsWidened",
                   [](DrawHandle *d) { TV_DrawCurve(d, 10, 10, 40, 0, 0, 30, 20, 20); },
                   host::Bounds{0, 0, 42, 32}},  // cut to the view
        DamageCase{"BoxWidenedByOne", [](DrawHandle *d) { TV_DrawFilledBoxXY(d, 30, 30, 20, 25); },
                   host::Bounds{19, 24, 32, 32}},
        DamageCase{"Ellipse", [](DrawHandle *d) { TV_DrawEllipse(d, 100, 100, 10, 5); },
                   host::Bounds{89, 94, 112, 107}},
        DamageCase{"Icon", [](DrawHandle *d) { TV_DrawIcon(d, 7, 10, 20); }, host::Bounds{9, 19, 17, 26}},
        DamageCase{"AMissingIconNothing", [](DrawHandle *d) { TV_DrawIconDisabled(d, 8, 10, 20); }, std::nullopt},
        DamageCase{"TextNothing", [](DrawHandle *d) { TV_DrawText(d, 10, 10, "text", -1); }, std::nullopt},
        DamageCase{"RGBBlock", [](DrawHandle *d) { TV_DrawRGB(d, 5, 6, 10, 20, 30, nullptr); },
                   host::Bounds{5, 6, 16, 27}},
        DamageCase{"ScrollingWithoutAWindowNothing", [](DrawHandle *d) { TV_ScrollWindowXY(d, 0, 0, 10, 10); },
                   std::nullopt},
        DamageCase{"HugeCoordinatesStayInTheView", [](DrawHandle *d) { TV_DrawLine(d, -32768, -32768, 32767, 32767); },
                   host::Bounds{0, 0, 399, 399}},
        DamageCase{"FramesTheBoundsOfThemAllWidenedByOne",
                   [](DrawHandle *d) {
                     const WinRect frames[] = {{10, 12, 14, 16}, {40, 50, 30, 45}, {200, 20, 204, 24}};
                     TV_DrawBoxFramesXY(d, frames, 3);
                   },
                   host::Bounds{9, 11, 206, 52}},
        DamageCase{"NoFramesNothing", [](DrawHandle *d) { TV_DrawBoxFramesXY(d, nullptr, 3); }, std::nullopt}),
    caseName);

TEST_F(GfxTest, AVerticalRulerDamagesItsStripAndOneMore) {
  // A taller view shows the whole of the damage of (0, 20, 16, 420).
  host::SetViewFrame(view, {0, 0, 100, 450});
  host::test::RunUntilIdle();
  const auto damaged = damageOf([](DrawHandle *d) { TV_DrawRuler(d, 0, 20, 400, RULER_VERTICAL, 1, 1000, 0, 0); });
  ASSERT_TRUE(damaged);
  EXPECT_EQ(edges(*damaged), edges(host::Bounds{0, 20, 17, 421}));
}

// Damage made inside a pass would bring another pass drawing the same
// figure again, without end: degenerate figures there draw nothing and
// damage nothing.
TEST_F(GfxTest, InsideAPassDegenerateFiguresDrawAndDamageNothing) {
  const auto before = bytes();
  const std::function<void(DrawHandle *)> figures[] = {
      [](DrawHandle *p) {
        TV_DrawMoveTo(p, 30, 40);
        TV_DrawLineTo(p, 30, 40);
      },
      [](DrawHandle *p) { TV_DrawEllipse(p, 50, 50, 0, 4); },
      [](DrawHandle *p) { TV_DrawFilledEllipse(p, 50, 50, 4, 0); },
  };
  for (size_t i = 0; i < std::size(figures); ++i) {
    EXPECT_FALSE(damageOf([&](DrawHandle *) { inPass(figures[i]); })) << i;
    EXPECT_EQ(bytes(), before) << i;
  }
  inPass([](DrawHandle *p) {
    TV_DrawMoveTo(p, 30, 40);
    TV_DrawLineTo(p, 30, 40);
    TV_DrawLineTo(p, 35, 40);
  });
  EXPECT_EQ(pixel(30, 40), kBlack) << "the pen stays where the line of length 0 left it";
  EXPECT_EQ(pixel(35, 40), kBlack);
}

TEST_F(GfxTest, ACurveToOutsideAPassLeavesThePen) {
  TV_DrawMoveTo(&draw, 1, 2);
  TV_DrawCurveTo(&draw, 10, 10, 20, 20, 30, 30);
  EXPECT_EQ(std::make_tuple(draw.penx, draw.peny), std::make_tuple(1, 2));
  inPass([](DrawHandle *d) { TV_DrawCurveTo(d, 10, 10, 20, 20, 30, 30); });
  EXPECT_EQ(std::make_tuple(draw.penx, draw.peny), std::make_tuple(30, 30));
}

// ---------------------------------------------------------------------------
// Figures inside a pass.

TEST_F(GfxTest, LinesAreCrispAndReachBothEnds) {
  inPass([](DrawHandle *d) {
    TV_SetForePen(d, 0xFF0000);
    TV_DrawLine(d, 10, 30, 20, 30);
    TV_DrawMoveTo(d, 40, 10);
    TV_DrawLineTo(d, 40, 20);
  });
  EXPECT_EQ(pixel(10, 30), 0xFFFF0000u);
  EXPECT_EQ(pixel(20, 30), 0xFFFF0000u);
  EXPECT_EQ(pixel(21, 30), kUntouched);
  EXPECT_EQ(pixel(15, 29), kUntouched) << "one pixel thick";
  EXPECT_EQ(pixel(40, 10), 0xFFFF0000u);
  EXPECT_EQ(pixel(40, 20), 0xFFFF0000u);
  EXPECT_EQ(pixel(41, 15), kUntouched);
}

TEST_F(GfxTest, TheOriginMovesEveryFigure) {
  draw.originx = 100;
  draw.originy = 50;
  inPass([](DrawHandle *d) { TV_DrawFilledBoxWH(d, 0, 0, 2, 2); });
  EXPECT_EQ(pixel(100, 50), kBlack);
  EXPECT_EQ(pixel(101, 51), kBlack);
  EXPECT_EQ(pixel(0, 0), kUntouched);
}

TEST_F(GfxTest, EllipsesStrokeOnePixelAndFill) {
  inPass([](DrawHandle *d) {
    TV_DrawEllipse(d, 50, 50, 20, 10);
    TV_DrawFilledEllipse(d, 150, 50, 20, 10);
  });
  EXPECT_EQ(pixel(50, 50), kUntouched) << "only the outline";
  EXPECT_GT(darkIn(69, 49, 71, 51), 0) << "the outline at the right end";
  EXPECT_EQ(pixel(150, 50), kBlack);
  EXPECT_EQ(pixel(160, 55), kBlack);
  EXPECT_EQ(pixel(150, 65), kUntouched);
}

TEST_F(GfxTest, AFillPatternLetsThePenThroughItsSetBits) {
  const uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  inPass([&](DrawHandle *d) {
    TV_SetForePen(d, 0x0000FF);
    TV_SetFillStyle(d, checker);
    TV_DrawFilledBoxXY(d, 0, 0, 15, 15);
    TV_SetFillStyle(d, nullptr);
    TV_DrawFilledBoxXY(d, 20, 0, 23, 3);
  });
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(pixel(1, 0), kUntouched);
  EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(pixel(8, 0), 0xFF0000FFu) << "the cell repeats";
  EXPECT_EQ(pixel(21, 0), 0xFF0000FFu) << "no pattern: solid again";
  EXPECT_EQ(draw.fillpattern, nullptr);
}

TEST_F(GfxTest, SettersOutsideAPassAreLost) {
  const uint8_t pattern[8] = {0xFF};
  TV_SetForePen(&draw, 0xFF0000);
  TV_SetFillStyle(&draw, pattern);
  TV_SetLineStyle(&draw, 0xAAAA);
  EXPECT_EQ(draw.forepen, DRAW_UNAPPLIED);
  EXPECT_EQ(draw.fillpattern, nullptr);
  EXPECT_EQ(TV_SetFont(&draw, font(kPinnedFace, 10)), nullptr);
  EXPECT_EQ(draw.font, nullptr);
  inPass([](DrawHandle *d) {
    EXPECT_EQ(d->forepen, DRAWPEN_FOREGROUND) << "every pass starts black";
    EXPECT_EQ(d->drawmode, DRAWMODE_NORMAL);
  });
}

// Exclusion with white and no anti-aliasing: the second drawing gives every
// pixel back, the first changes them.
TEST_F(GfxTest, AFigureDrawnTwiceInTheInvertModeRestoresThePixels) {
  inPass([](DrawHandle *d) {
    TV_SetForePen(d, 0xFFFFFF);
    TV_DrawFilledBoxWH(d, 0, 0, kSize, kSize);  // opaque, as a window is
    TV_SetForePen(d, 0x336699);
    TV_DrawFilledEllipse(d, 60, 60, 40, 25);
    TV_SetForePen(d, 0xFFFFFF);
    TV_DrawFilledBoxXY(d, 120, 10, 200, 90);
  });
  const auto before = bytes();
  auto invert = [](DrawHandle *d) {
    TV_SetDrawMode(d, DRAWMODE_INVERT);
    TV_DrawBoxXY(d, 30, 30, 170, 70);
    TV_DrawEllipse(d, 100, 50, 33, 21);
    TV_DrawLine(d, 10, 10, 190, 77);
  };
  inPass(invert);
  EXPECT_NE(bytes(), before);
  EXPECT_EQ(pixel(30, 30), kBlack) << "white inverted";
  inPass(invert);
  EXPECT_EQ(bytes(), before);
}

// Frames drawn as one figure show what drawing them one by one shows: in
// the invert mode a pixel two frames cover is complemented twice, so
// overlapping and repeated frames cancel where they meet; with a dash, or
// in the normal mode, they are drawn one by one.
struct FramesCase {
  const char *name;
  int16_t mode;
  uint16_t lineStyle;
  std::vector<WinRect> frames;
};

class FramesTest : public GfxTest, public testing::WithParamInterface<FramesCase> {
 public:
  // A picture of several colours under the frames, so that a complement
  // shows wherever it lands.
  void paintPicture() {
    inPass([](DrawHandle *d) {
      TV_SetForePen(d, 0xFFFFFF);
      // The whole surface, whatever its device offset.
      TV_DrawFilledBoxXY(d, -8, -8, kSize + 8, kSize + 8);
      TV_SetForePen(d, 0x336699);
      TV_DrawFilledBoxXY(d, 0, 0, 60, 60);
      TV_SetForePen(d, 0xCC2200);
      TV_DrawFilledEllipse(d, 150, 40, 30, 20);
    });
  }
  void prepare(DrawHandle *d) const {
    TV_SetDrawMode(d, GetParam().mode);
    TV_SetForePen(d, 0x000000);
    TV_SetLineStyle(d, GetParam().lineStyle);
  }
};

// On a plain image the frames are written straight into it; on one with a
// device offset they go out as one fill.
TEST_P(FramesTest, ShowWhatDrawingThemOneByOneShows) {
  const FramesCase &c = GetParam();
  void *const plain = draw.context;
  for (const bool offset : {false, true}) {
    cairo_surface_set_device_offset(surface, offset ? 3 : 0, offset ? 2 : 0);
    draw.context = offset ? cairo_create(surface) : plain;
    const auto inPassOf = [&](auto action) {
      inPass([&](DrawHandle *d) {
        prepare(d);
        action(d);
      });
    };
    paintPicture();
    const auto before = bytes();
    inPassOf([&](DrawHandle *d) {
      for (const WinRect &frame : c.frames) TV_DrawBoxXY(d, frame.left, frame.top, frame.right, frame.bottom);
    });
    const auto oneByOne = bytes();
    EXPECT_NE(oneByOne, before) << "the frames show";
    paintPicture();
    const auto together = [&](DrawHandle *d) {
      TV_DrawBoxFramesXY(d, c.frames.data(), static_cast<int32_t>(c.frames.size()));
    };
    inPassOf(together);
    EXPECT_EQ(bytes(), oneByOne) << (offset ? "one fill" : "straight");
    if (c.mode == DRAWMODE_INVERT && c.lineStyle == 0xFFFF) {
      inPassOf(together);
      EXPECT_EQ(bytes(), before) << "drawn again, they are gone";
    }
    if (offset) cairo_destroy(cr());
  }
  draw.context = plain;
  cairo_surface_set_device_offset(surface, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, FramesTest,
    testing::Values(
        FramesCase{"HandlesApart", DRAWMODE_INVERT, 0xFFFF, {{10, 10, 14, 14}, {100, 30, 106, 36}, {58, 58, 62, 62}}},
        FramesCase{"HandlesOverlapping",
                   DRAWMODE_INVERT,
                   0xFFFF,
                   {{20, 20, 24, 24}, {22, 22, 26, 26}, {24, 20, 28, 24}, {140, 30, 144, 34}, {142, 30, 146, 34}}},
        FramesCase{
            "OneFrameTwiceAndAThird", DRAWMODE_INVERT, 0xFFFF, {{30, 30, 34, 34}, {30, 30, 34, 34}, {31, 31, 35, 35}}},
        FramesCase{"ThinWideAndReversedBoxes",
                   DRAWMODE_INVERT,
                   0xFFFF,
                   {{5, 80, 5, 90}, {10, 80, 20, 80}, {30, 80, 31, 81}, {50, 90, 40, 80}, {70, 80, 72, 82}}},
        FramesCase{"PartlyOutsideTheArea", DRAWMODE_INVERT, 0xFFFF, {{-3, -3, 1, 1}, {397, 397, 402, 402}}},
        FramesCase{"Dashed", DRAWMODE_INVERT, 0xF0F0, {{10, 10, 50, 50}, {30, 30, 70, 70}}},
        FramesCase{
            "NormalModeOverlapping", DRAWMODE_NORMAL, 0xFFFF, {{10, 10, 50, 50}, {30, 30, 70, 70}, {35, 35, 40, 40}}}),
    caseName);

// Solid lines of the invert mode are complemented straight in a plain
// image; on one with a device offset cairo strokes them. Both show the
// same pixels, bar a pixel whose centre lies within a hair of a stroke's
// edge, where cairo's fixed point may decide the other way; through a clip
// of two rectangles, across the image's edge, and in any direction.
TEST_F(GfxTest, StraightLinesOfTheInvertModeShowWhatCairoStrokes) {
  struct Line {
    int16_t x1, y1, x2, y2;
  };
  std::vector<Line> lines = {{10, 10, 190, 77},  {-20, 5, 60, 395},    {390, 30, 420, 33},   {5, 300, 5, 350},
                             {20, 390, 90, 390}, {200, 200, 201, 260}, {300, 100, 299, 101}, {0, 0, 399, 399}};
  uint32_t seed = 81;
  const auto next = [&seed](int32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>(static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range)) - range / 2);
  };
  while (lines.size() < 400) {
    const auto x = static_cast<int16_t>(next(400) + 200), y = static_cast<int16_t>(next(400) + 200);
    lines.push_back({x, y, static_cast<int16_t>(x + next(160)), static_cast<int16_t>(y + next(160))});
  }
  // The pixels the lines complemented, in the image's own pixels: the
  // offset one's lie 3 across and 2 down from the plain one's.
  const auto complemented = [&](bool offset) {
    cairo_surface_set_device_offset(surface, offset ? 3 : 0, offset ? 2 : 0);
    void *const plain = draw.context;
    if (offset) draw.context = cairo_create(surface);
    inPass([](DrawHandle *d) {
      TV_SetForePen(d, 0xFFFFFF);
      TV_DrawFilledBoxXY(d, -8, -8, kSize + 8, kSize + 8);
    });
    const auto before = bytes();
    TV_DrawOrClip(&draw, 0, 0, 250, 399);
    TV_DrawOrClip(&draw, 251, 40, 399, 300);
    inPass([&](DrawHandle *d) {
      TV_SetDrawMode(d, DRAWMODE_INVERT);
      for (const Line &l : lines) TV_DrawLine(d, l.x1, l.y1, l.x2, l.y2);
    });
    TV_DrawClearClip(&draw);
    const auto after = bytes();
    if (offset) {
      cairo_destroy(cr());
      draw.context = plain;
    }
    cairo_surface_set_device_offset(surface, 0, 0);
    std::vector<bool> changed(static_cast<size_t>(kSize) * kSize);
    for (size_t i = 0; i < changed.size(); ++i) changed[i] = after[4 * i] != before[4 * i];
    return changed;
  };
  const std::vector<bool> straight = complemented(false), stroked = complemented(true);
  // How far inside a line's stroke a pixel centre lies (negative outside).
  const auto inside = [](const Line &l, int x, int y) {
    const double ax = l.x2 - l.x1, ay = l.y2 - l.y1, length = std::hypot(ax, ay);
    const double dx = x - l.x1, dy = y - l.y1;
    const double across = (dx * ay - dy * ax) / length, along = (dx * ax + dy * ay) / length;
    return std::min({0.5 - std::abs(across), along + 0.5, length + 0.5 - along});
  };
  size_t shown = 0, differing = 0;
  for (int y = 0; y + 2 < kSize; ++y)
    for (int x = 0; x + 3 < kSize; ++x) {
      const bool mine = straight[static_cast<size_t>(y) * kSize + x];
      const bool cairos = stroked[static_cast<size_t>(y + 2) * kSize + x + 3];
      shown += cairos;
      if (mine == cairos) continue;
      ++differing;
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const Line &l) { return std::abs(inside(l, x, y)) < 1.0 / 32; }))
          << "pixel " << x << ", " << y << " lies clear of every stroke's edge";
    }
  EXPECT_GT(shown, 10000u) << "the lines show";
  EXPECT_LT(differing * 50, shown) << "all but a few pixels agree";
}

// The line segments of a figure complemented straight in a plain image
// touch exactly the pixels the stroke's band takes, decided pixel by pixel
// below: every pixel whose centre lies within half a pixel of the line and
// no further than half a pixel past either end, each segment on its own (a
// pixel two segments take is complemented twice), inside the clip. The
// same through TV_DrawLine a segment at a time; a dashed line goes through
// cairo, segment by segment, as MoveTo and LineTo draw it.
struct SegmentsCase {
  const char *name;
  std::vector<DrawSegment> segments;
  uint16_t lineStyle = 0xFFFF;
};

class SegmentsTest : public GfxTest, public testing::WithParamInterface<SegmentsCase> {
 public:
  // The clip: two rectangles, inclusive, whose edges the cases cross.
  static constexpr std::array<int16_t, 8> kClip = {20, 20, 199, 379, 200, 60, 379, 339};

  static bool inClip(int x, int y) {
    return (x >= kClip[0] && x <= kClip[2] && y >= kClip[1] && y <= kClip[3]) ||
           (x >= kClip[4] && x <= kClip[6] && y >= kClip[5] && y <= kClip[7]);
  }

  // Whether the centre of pixel (x, y) lies in the segment's stroke,
  // decided in whole numbers: |cross| <= length / 2 and -length / 2 <= dot
  // <= length^2 + length / 2, each squared.
  static bool inStroke(const DrawSegment &s, int64_t x, int64_t y) {
    using Wide = __int128;
    const int64_t ax = s.x2 - s.x1, ay = s.y2 - s.y1, length2 = ax * ax + ay * ay;
    if (length2 == 0) return false;
    const int64_t dx = x - s.x1, dy = y - s.y1;
    const auto withinHalf = [length2](int64_t value) { return Wide{4} * value * value <= length2; };
    const int64_t cross = dx * ay - dy * ax, dot = dx * ax + dy * ay;
    return withinHalf(cross) && (dot >= 0 || withinHalf(dot)) && (dot <= length2 || withinHalf(dot - length2));
  }

  // The pixels the segments should complement, an odd number of times.
  static std::vector<bool> expected(const std::vector<DrawSegment> &segments) {
    std::vector<bool> odd(static_cast<size_t>(kSize) * kSize);
    for (const DrawSegment &s : segments)
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          if (inClip(x, y) && inStroke(s, x, y)) odd[static_cast<size_t>(y) * kSize + x] = !odd[y * kSize + x];
    return odd;
  }

  // A picture of several colours, so that a complement shows anywhere.
  void paintPicture() {
    inPass([](DrawHandle *d) {
      TV_SetForePen(d, 0xFFFFFF);
      TV_DrawFilledBoxXY(d, 0, 0, kSize, kSize);
      TV_SetForePen(d, 0x336699);
      TV_DrawFilledBoxXY(d, 0, 0, 120, 120);
      TV_SetForePen(d, 0xCC2200);
      TV_DrawFilledEllipse(d, 300, 300, 60, 40);
    });
  }

  // The bytes after drawing on the picture through the clip.
  std::vector<unsigned char> drawn(const std::function<void(DrawHandle *)> &action) {
    paintPicture();
    TV_DrawOrClip(&draw, kClip[0], kClip[1], kClip[2], kClip[3]);
    TV_DrawOrClip(&draw, kClip[4], kClip[5], kClip[6], kClip[7]);
    inPass([&](DrawHandle *d) {
      TV_SetDrawMode(d, DRAWMODE_INVERT);
      TV_SetLineStyle(d, GetParam().lineStyle);
      action(d);
    });
    TV_DrawClearClip(&draw);
    return bytes();
  }
};

TEST_P(SegmentsTest, ComplementTheirStrokesPixelsExactly) {
  const SegmentsCase &c = GetParam();
  const auto count = static_cast<int32_t>(c.segments.size());
  paintPicture();
  const auto before = bytes();
  const auto together = drawn([&](DrawHandle *d) { TV_DrawLineSegments(d, c.segments.data(), count); });
  EXPECT_EQ(std::make_tuple(draw.penx, draw.peny), std::make_tuple(c.segments.back().x2, c.segments.back().y2));
  const auto oneByOne = drawn([&](DrawHandle *d) {
    for (const DrawSegment &s : c.segments) {
      TV_DrawMoveTo(d, s.x1, s.y1);
      TV_DrawLineTo(d, s.x2, s.y2);
    }
  });
  EXPECT_EQ(together, oneByOne) << "the segments show what MoveTo and LineTo show";
  if (c.lineStyle != 0xFFFF) return;
  EXPECT_EQ(drawn([&](DrawHandle *d) {
              for (const DrawSegment &s : c.segments)
                if (s.x1 != s.x2 || s.y1 != s.y2) TV_DrawLine(d, s.x1, s.y1, s.x2, s.y2);
            }),
            together)
      << "one line at a time";
  const std::vector<bool> odd = expected(c.segments);
  size_t wrong = 0, shown = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const size_t at = static_cast<size_t>(y) * kSize + x;
      const bool changed = std::memcmp(&together[4 * at], &before[4 * at], 3) != 0;
      shown += changed;
      if (changed != odd[at] && wrong++ < 8)
        ADD_FAILURE() << "pixel " << x << ", " << y << (odd[at] ? " left as it was" : " complemented");
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(shown, static_cast<size_t>(std::ranges::count(odd, true)));
  // Drawn again, the picture comes back.
  EXPECT_EQ(drawn([&](DrawHandle *d) {
              TV_DrawLineSegments(d, c.segments.data(), count);
              TV_DrawLineSegments(d, c.segments.data(), count);
            }),
            before);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, SegmentsTest,
    testing::Values(
        SegmentsCase{"Shallow", {{30, 40, 190, 77}, {190, 90, 30, 130}, {40, 150, 41, 151}}},
        SegmentsCase{"Steep", {{50, 30, 63, 370}, {80, 370, 70, 30}, {100, 100, 99, 110}}},
        SegmentsCase{"HorizontalAndVertical", {{30, 200, 180, 200}, {180, 210, 30, 210}, {150, 30, 150, 370}}},
        SegmentsCase{"Diagonals", {{30, 30, 150, 150}, {150, 30, 30, 150}, {160, 160, 161, 161}}},
        SegmentsCase{"OnePixelAndLengthZero", {{60, 60, 61, 60}, {70, 70, 70, 70}, {80, 80, 80, 81}, {90, 90, 90, 90}}},
        // A polyline: each joint taken by both of its segments.
        SegmentsCase{"JoinedOutline", {{40, 40, 120, 52}, {120, 52, 101, 130}, {101, 130, 40, 40}, {40, 40, 40, 40}}},
        SegmentsCase{"CutAtTheClipsLeftAndTop", {{0, 25, 100, 30}, {25, 0, 31, 100}, {-40, -10, 60, 80}}},
        SegmentsCase{"CutAtTheClipsRightAndBottom", {{300, 330, 399, 350}, {150, 300, 160, 399}, {350, 100, 420, 90}}},
        SegmentsCase{"AcrossTheClipsInnerEdges", {{150, 50, 250, 70}, {190, 340, 240, 360}, {199, 30, 200, 390}}},
        SegmentsCase{"PastTheSurface", {{-500, 200, 900, 210}, {210, -300, 190, 700}, {-32768, -32768, 32767, 32767}}},
        SegmentsCase{"OutsideTheClip", {{0, 0, 15, 5}, {385, 390, 399, 399}, {205, 30, 370, 50}}},
        SegmentsCase{"Dashed", {{30, 40, 190, 77}, {50, 30, 63, 370}, {40, 40, 40, 40}}, 0xF0F0}),
    caseName);

TEST_F(GfxTest, HugeCoordinatesDrawInsideTheArea) {
  inPass([](DrawHandle *d) {
    TV_DrawFilledBoxXY(d, -32768, -32768, 32767, 32767);
    TV_DrawEllipse(d, 0, 0, 65535, 65535);
    TV_DrawLine(d, -32768, 100, 32767, 100);
  });
  EXPECT_EQ(pixel(0, 0), kBlack);
  EXPECT_EQ(pixel(kSize - 1, kSize - 1), kBlack);
}

// ---------------------------------------------------------------------------
// Fonts and text.

TEST_F(GfxTest, TextEndsItsLineSizePlusThreeBelowAndIsBlack) {
  void *face = font(kPinnedFace, 20);
  inPass([&](DrawHandle *d) {
    EXPECT_EQ(TV_SetFont(d, face), nullptr) << "the previous font: none";
    TV_SetForePen(d, 0xFF0000);
    TV_DrawText(d, 10, 10, "Hg", -1);
  });
  // DejaVu Sans at 20 pixels: the line box is 23 pixels, the baseline 5 above its bottom.
  EXPECT_GT(darkIn(10, 14, 40, 27), 20) << "the letters";
  EXPECT_EQ(darkIn(0, 34, kSize - 1, kSize - 1), 0) << "nothing below the line's bottom at 33";
  EXPECT_EQ(darkIn(0, 0, kSize - 1, 9), 0);
  for (int y = 10; y < 34; ++y)
    for (int x = 10; x < 40; ++x) {
      const uint32_t p = pixel(x, y);
      ASSERT_EQ(p & 0x00FFFFFF, 0u) << "black whatever the pen: " << x << "," << y;
    }
}

TEST_F(GfxTest, TextNeedsAFontAPassAndText) {
  inPass([](DrawHandle *d) { TV_DrawText(d, 10, 10, "no font", -1); });
  void *face = font(kPinnedFace, 12);
  draw.font = face;
  TV_DrawText(&draw, 10, 10, "no pass", -1);
  inPass([](DrawHandle *d) { TV_DrawText(d, 10, 10, nullptr, -1); });
  EXPECT_EQ(darkIn(0, 0, kSize - 1, kSize - 1), 0);
  void *zero = font(kPinnedFace, 0);
  draw.font = zero;
  inPass([](DrawHandle *d) { TV_DrawText(d, 10, 10, "size 0", -1); });
  EXPECT_EQ(darkIn(0, 0, kSize - 1, kSize - 1), 0);
}

TEST_F(GfxTest, TextIsMeasuredInWholePixelsOutsideAPassToo) {
  EXPECT_EQ(TV_CalcTextLength(&draw, "HHHH", -1), 0) << "no font";
  draw.font = font(kPinnedFace, 20);
  const int32_t one = TV_CalcTextLength(&draw, "H", -1);
  const int32_t four = TV_CalcTextLength(&draw, "HHHH", -1);
  EXPECT_GE(one, 14);
  EXPECT_LE(one, 16);
  EXPECT_NEAR(four, 4 * (one + 0.5), 2);
  EXPECT_EQ(TV_CalcTextLength(&draw, "HHHHxyz", 4), four) << "the first bytes only";
  EXPECT_EQ(TV_CalcTextLength(&draw, "HH\0HH", 5), TV_CalcTextLength(&draw, "HH", -1)) << "up to the zero";
  EXPECT_EQ(TV_CalcTextLength(nullptr, "H", -1), 0);
  EXPECT_EQ(TV_CalcTextLength(&draw, nullptr, -1), 0);
}

TEST_F(GfxTest, BrokenTextAndUnknownFacesStillDraw) {
  draw.font = font("No Such Face At All", 16);
  EXPECT_GT(TV_CalcTextLength(&draw, "Text", -1), 0) << "the interface face stands in";
  inPass([](DrawHandle *d) { TV_DrawText(d, 10, 10, "A\xff\xfe-\xe2\x82", -1); });
  EXPECT_GT(darkIn(10, 10, 100, 35), 0);
  draw.font = font(kPinnedFace, 1 << 30);
  inPass([](DrawHandle *d) { TV_DrawText(d, 10, 10, "huge", -1); });
  EXPECT_EQ(TV_CalcTextLength(&draw, "huge", -1), 0) << "a size beyond any screen measures nothing";
}

TEST_F(GfxTest, SetFontAnswersThePreviousFont) {
  void *first = font(kPinnedFace, 10), *second = font(kPinnedFace, 12);
  inPass([&](DrawHandle *d) {
    TV_SetFont(d, first);
    EXPECT_EQ(TV_SetFont(d, second), first);
    EXPECT_EQ(TV_SetFont(d, nullptr), nullptr);
    EXPECT_EQ(d->font, second);
  });
  EXPECT_EQ(TV_SetFont(nullptr, first), nullptr);
  TV_CloseFont(nullptr);
}

// ---------------------------------------------------------------------------
// Templates, display bitmaps and RGB blocks.

TEST_F(GfxTest, TemplatesKeepOneBitAPixelAndStayInside) {
  DrawTemplate *mask = TV_CreateTemplate(app, 4, 3);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->bytesperrow, 4);
  TV_WriteTemplatePixel(mask, 1, 1, 0x100);  // the low byte is 0
  TV_WriteTemplatePixel(mask, 2, 1, 0x37);
  EXPECT_EQ(TV_ReadTemplatePixel(mask, 1, 1), 0);
  EXPECT_EQ(TV_ReadTemplatePixel(mask, 2, 1), 1);
  for (auto [x, y] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}}) {
    TV_WriteTemplatePixel(mask, x, y, 1);
    EXPECT_EQ(TV_ReadTemplatePixel(mask, x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(TV_ReadTemplateRowPacked(mask, 0, 0, 4, nullptr), 0);
  inPass([&](DrawHandle *d) {
    TV_DrawTemplate(d, mask, 10, 10);
    TV_DrawTemplateRect(d, mask, 30, 10, -1, 1, 100, 100);  // cut to the template
  });
  EXPECT_EQ(pixel(12, 11), kBlack);
  EXPECT_EQ(pixel(11, 11), kWhite);
  EXPECT_EQ(pixel(13, 12), kWhite);
  EXPECT_EQ(pixel(14, 10), kUntouched);
  EXPECT_EQ(pixel(30, 10), kUntouched) << "the missing source column leaves its place empty";
  EXPECT_EQ(pixel(33, 10), kBlack) << "source (2, 1) lands at 30 + 1 + 2";
  EXPECT_EQ(pixel(31, 12), kUntouched) << "two source rows from row 1";
  TV_FreeTemplate(mask);
  TV_FreeTemplate(nullptr);
}

TEST_F(GfxTest, BitmapRowsAreCutToTheBitmap) {
  DisplayBitmap *bitmap = TV_CreateDisplayBitmap(app, 4, 2);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->app, nullptr);
  const uint32_t row[6] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666};
  TV_WriteDisplayBitmapRow(bitmap, -1, 1, 6, row);
  uint32_t read[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(TV_ReadDisplayBitmapRow(bitmap, -2, 1, 6, read), 4) << "the pixels that lie inside";
  EXPECT_EQ(std::vector<uint32_t>(read, read + 6),
            (std::vector<uint32_t>{7, 7, 0x222222, 0x333333, 0x444444, 0x555555}));
  TV_WriteDisplayBitmapRow(bitmap, 0, 2, 4, row);
  EXPECT_EQ(TV_ReadDisplayBitmapRow(bitmap, 0, 2, 4, read), 0) << "below the last row";
  EXPECT_EQ(TV_ReadDisplayBitmapRow(bitmap, 0, 0, -5, read), 0);
  TV_FreeDisplayBitmap(bitmap);
}

TEST_F(GfxTest, BitmapAttributes) {
  DisplayBitmap *bitmap = TV_CreateDisplayBitmap(app, 5, 7);
  TV_SetDisplayBitmapAttr(bitmap, DBMATTR_UserValue, 42, DBMATTR_Width, 99, TAG_END);
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, DBMATTR_UserValue), 42u);
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, DBMATTR_Width), 5u) << "the size is not set";
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, DBMATTR_Height), 7u);
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, DBMATTR_BytesPerPixel), 3u);
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, DBMATTR_BitsPerPixel), 24u);
  EXPECT_EQ(TV_GetDisplayBitmapAttr(bitmap, TAG_USER + 6), 0u);
  EXPECT_EQ(bitmap->bytesperrow, 15);
  TV_FreeDisplayBitmap(bitmap);
  EXPECT_NE(bitmap = TV_CreateDisplayBitmap(app, 21845, 1), nullptr);
  TV_FreeDisplayBitmap(bitmap);
  EXPECT_EQ(TV_CreateDisplayBitmap(app, 21846, 1), nullptr) << "its row's bytes must fit 16 bits";
}

TEST_F(GfxTest, BitmapsAndRGBBlocksDrawOpaque) {
  DisplayBitmap *bitmap = TV_CreateDisplayBitmap(app, 3, 3);
  TV_WriteDisplayBitmapPixel(bitmap, 0, 0, 0x102030);
  TV_WriteDisplayBitmapPixel(bitmap, 2, 2, 0xA0B0C0);
  const uint8_t block[2 * 8] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  inPass([&](DrawHandle *d) {
    TV_DrawDisplayBitmap(d, bitmap, 10, 10);
    TV_DrawDisplayBitmapRect(d, bitmap, 20, 10, 2, 2, 5, 5);
    TV_DrawRGB(d, 30, 10, 2, 2, 8, block);
    TV_DrawRGB(d, 40, 10, 3, 2, 8, block);  // rows shorter than the width
  });
  EXPECT_EQ(pixel(10, 10), 0xFF102030u);
  EXPECT_EQ(pixel(11, 11), kBlack);
  EXPECT_EQ(pixel(20, 10), 0xFFA0B0C0u);
  EXPECT_EQ(pixel(21, 10), kUntouched);
  EXPECT_EQ(pixel(30, 10), 0xFF010203u);
  EXPECT_EQ(pixel(31, 11), 0xFF0A0B0Cu);
  EXPECT_EQ(pixel(40, 10), kUntouched) << "refused";
  TV_FreeDisplayBitmap(bitmap);
}

// A block drawn through a clip of two rectangles shows in both and nowhere
// else, alike when it is written straight into the window's surface and
// when it goes through a picture (inside a group, as complement drawing
// and translucent layers do).
TEST_F(GfxTest, AnRGBBlockShowsInEachClipRectangleAlike) {
  constexpr int kWide = 40, kHigh = 30;
  std::vector<uint8_t> block(kWide * kHigh * 3);
  for (int y = 0; y < kHigh; ++y)
    for (int x = 0; x < kWide; ++x) {
      uint8_t *p = &block[static_cast<size_t>(y * kWide + x) * 3];
      p[0] = static_cast<uint8_t>(x * 5);
      p[1] = static_cast<uint8_t>(y * 7);
      p[2] = 0x33;
    }
  const auto inClip = [](int x, int y) {
    return (x >= 10 && x <= 19 && y >= 10 && y <= 19) || (x >= 30 && x <= 44 && y >= 25 && y <= 34);
  };
  for (const bool grouped : {false, true}) {
    paintThroughTwoRectangles({10, 10, 19, 19, 30, 25, 44, 34}, grouped,
                              [&](DrawHandle *d) { TV_DrawRGB(d, 5, 8, kWide, kHigh, kWide * 3, block.data()); });
    size_t wrong = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) {
        const int bx = x - 5, by = y - 8;
        const bool shown = inClip(x, y) && bx >= 0 && by >= 0 && bx < kWide && by < kHigh;
        const uint32_t expected =
            shown ? 0xFF000000u | uint32_t(bx * 5) << 16 | uint32_t(by * 7 & 0xFF) << 8 | 0x33u : kUntouched;
        wrong += pixel(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0u) << (grouped ? "through a picture" : "written into the surface");
  }
}

TEST_F(GfxTest, AnImageOnlyCopiesWhatTheClipShows) {
  // A 20,000 pixels wide bitmap drawn into a 4 x 4 clip.
  DisplayBitmap *bitmap = TV_CreateDisplayBitmap(app, 20000, 10);
  ASSERT_NE(bitmap, nullptr);
  TV_WriteDisplayBitmapPixel(bitmap, 15002, 5, 0x00FF00);
  TV_DrawOrClip(&draw, 1, 1, 4, 4);
  inPass([&](DrawHandle *d) { TV_DrawDisplayBitmap(d, bitmap, -15000, -4); });
  EXPECT_EQ(pixel(1, 1), kBlack);
  EXPECT_EQ(pixel(2, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(0, 0), kUntouched);
  TV_FreeDisplayBitmap(bitmap);
}

TEST_F(GfxTest, IconsDrawInTheirOwnSizeAndDimmed) {
  plainIcon(7, 3, 2, 0xC86428FF);
  inPass([](DrawHandle *d) {
    TV_DrawIcon(d, 7, 10, 10);
    TV_DrawIconDisabled(d, 7, 20, 10);
    TV_DrawIconAsTemplate(d, 7, 30, 10);
    TV_DrawIcon(d, 99, 40, 10);
  });
  EXPECT_EQ(pixel(10, 10), 0xFFC86428u);
  EXPECT_EQ(pixel(12, 11), 0xFFC86428u);
  EXPECT_EQ(pixel(13, 11), kUntouched);
  EXPECT_EQ(pixel(20, 10), 0xFFE4B294u) << "200, 100, 40 dimmed";
  EXPECT_EQ(pixel(30, 10), 0xFFC86428u);
  EXPECT_EQ(pixel(40, 10), kUntouched);
}

TEST_F(GfxTest, PensFromComponents) {
  EXPECT_EQ(TV_AllocPenRGB(app, 0x1FF, 0x80, 0x7), 0xFF8007u);
  TV_FreePen(app, 0);
  TV_UpdateWindow();
}

// ---------------------------------------------------------------------------
// Rulers, at 72 dots per inch.

class RulerTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    app->defaultfont = font(kPinnedFace, 10);
  }
  void TearDown() override {
    app->defaultfont = nullptr;
    GfxTest::TearDown();
  }

  void ruler(int16_t x, int16_t y, uint16_t length, uint16_t kind, uint16_t unit, uint16_t zoom, uint16_t flags,
             COORD offset) {
    inPass([=](DrawHandle *d) { TV_DrawRuler(d, x, y, length, kind, unit, zoom, flags, offset); });
  }

  // How many pixels of a horizontal ruler's tick at x, counted up from row 13.
  int tickAt(int x, int top = 0) const {
    int length = 0;
    while (length < 13 && pixel(x, top + 13 - length) == kBlack) ++length;
    return length;
  }

  bool numberAt(int x, int top = 0) const { return darkIn(x + 2, top + 1, x + 8, top + 13) > 0; }
};

TEST_F(RulerTest, InchesTickEveryEighthAndNumberEveryInch) {
  ruler(0, 0, 300, RULER_HORIZONTAL, TV_UNIT_INCHES, 1000, 0, 0);
  for (int inch = 1; inch <= 4; ++inch) {
    EXPECT_EQ(tickAt(72 * inch), 13) << inch;
    EXPECT_TRUE(numberAt(72 * inch)) << inch;
  }
  EXPECT_TRUE(numberAt(0));
  EXPECT_EQ(tickAt(36), 8) << "half inches";
  EXPECT_EQ(tickAt(18), 6) << "quarters";
  EXPECT_EQ(tickAt(54), 6);
  EXPECT_EQ(tickAt(9), 4) << "eighths";
  EXPECT_EQ(tickAt(261), 4);
  EXPECT_EQ(tickAt(4), 0) << "no sixteenths at 72 pixels an inch";
  EXPECT_EQ(pixel(0, 0), kBlack) << "the frame";
  EXPECT_EQ(pixel(299, 15), kBlack);
  EXPECT_EQ(pixel(150, 14), kWhite) << "the strip";
  EXPECT_EQ(pixel(300, 15), kUntouched);
  EXPECT_EQ(cairo_get_antialias(cr()), CAIRO_ANTIALIAS_DEFAULT) << "switched on again";
}

TEST_F(RulerTest, PointsAtTwoHundredPercentNumberEveryOtherInch) {
  ruler(0, 0, 300, RULER_HORIZONTAL, TV_UNIT_POINTS, 200, 0, 0);
  // 14.4 pixels an inch: 0, 144 and 288 points at 0, 28 and 57.
  for (int x : {28, 57}) {
    EXPECT_EQ(tickAt(x), 13) << x;
    EXPECT_TRUE(numberAt(x)) << x;
  }
  EXPECT_TRUE(numberAt(0));
  EXPECT_EQ(tickAt(14), 0) << "72 points: no number, no tick";
  EXPECT_FALSE(numberAt(14));
  EXPECT_EQ(tickAt(7), 0) << "no subdivision";
}

TEST_F(RulerTest, PointsAtFullSizeTickEveryTwelvePoints) {
  ruler(0, 0, 200, RULER_HORIZONTAL, TV_UNIT_POINTS, 1000, 0, 0);
  EXPECT_EQ(tickAt(72), 13);
  for (int x : {12, 24, 36, 48, 60, 84}) EXPECT_EQ(tickAt(x), 8) << x;
  EXPECT_EQ(tickAt(4), 0);
  EXPECT_EQ(tickAt(30), 0);
}

TEST_F(RulerTest, ANegativeOffsetPutsZeroInsideAndNumbersBeforeTheStart) {
  ruler(100, 0, 200, RULER_HORIZONTAL, TV_UNIT_INCHES, 1000, 0, -914400);
  EXPECT_EQ(tickAt(136), 13) << "0 half an inch in";
  EXPECT_TRUE(numberAt(136));
  EXPECT_EQ(tickAt(208), 13);
  EXPECT_GT(darkIn(66, 1, 98, 13), 0) << "-1 left of the strip";
  EXPECT_EQ(tickAt(64), 0) << "but no tick there";
}

// Ticks written straight into the window's surface are the pixels cairo
// fills for them: a ruler through a clip of two rectangles, drawn plainly
// and inside a group (where cairo fills the ticks), at two scales.
// The strips and their frames too: rulers running through the clip, and
// rulers whose whole strips, both ends and every side of the frame, lie
// inside it.
TEST_F(RulerTest, TicksWrittenIntoTheSurfaceAreTheTicksCairoFills) {
  struct Rulers {
    int16_t x, y;
    uint16_t length;
    int16_t downX, downY;
    uint16_t downLength;
  };
  for (const Rulers r : {Rulers{0, 0, 120, 0, 16, 80}, Rulers{5, 0, 30, 60, 4, 30}}) {
    for (const uint16_t zoom : {1000, 4000}) {
      std::vector<unsigned char> pictures[2];
      for (const bool grouped : {false, true}) {
        paintThroughTwoRectangles({3, 0, 40, 15, 57, 2, 90, 40}, grouped, [&](DrawHandle *d) {
          TV_DrawRuler(d, r.x, r.y, r.length, RULER_HORIZONTAL, TV_UNIT_INCHES, zoom, 0, 12345);
          TV_DrawRuler(d, r.downX, r.downY, r.downLength, RULER_VERTICAL, TV_UNIT_INCHES, zoom, 0, 0);
        });
        pictures[grouped] = bytes();
      }
      EXPECT_EQ(pictures[0], pictures[1]) << zoom << ", rulers from " << r.x << " and " << r.downX;
      EXPECT_EQ(pixel(50, 5), kUntouched) << "nothing outside the clip";
    }
  }
}

// Through a clip of two bands far apart, a ruler shows in each band what
// it shows drawn whole there, its ticks, and nothing elsewhere: at offsets
// that put the bands anywhere along it, and with a number (at 36 pixels,
// 50 % and no offset) whose text begins left of the first band. The bands
// lie farther apart than two numbers' reach and a major step at each of
// these scales, so that the walk takes them as two stretches, each begun
// at its own step: the second band is not reached by walking on from the
// first. At 10 % and some 1,100 inches from zero the numbers ("-1100")
// are longer than the steps between them: the second band shows the ends
// of numbers that begin more than a step before it.
TEST_F(RulerTest, ARulerThroughTwoFarBandsShowsThereWhatItShowsWhole) {
  struct Case {
    uint16_t zoom;
    COORD offset;
  };
  for (const Case c :
       {Case{500, 0}, Case{600, 914400 * 7 + 12345}, Case{800, -914400 * 20 - 777}, Case{100, -1828800 * 1100 - 777}}) {
    const auto draw = [&](DrawHandle *d) {
      TV_DrawRuler(d, 0, 0, 400, RULER_HORIZONTAL, TV_UNIT_INCHES, c.zoom, 0, c.offset);
    };
    paintThroughTwoRectangles({0, 0, 399, 399, 0, 0, 399, 399}, false, draw);
    std::vector<uint32_t> whole;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 16; ++y) whole.push_back(pixel(x, y));
    paintThroughTwoRectangles({38, 0, 49, 15, 388, 0, 399, 15}, false, draw);
    int differing = 0;
    for (int x = 0; x < 400; ++x) {
      const bool banded = (x >= 38 && x <= 49) || x >= 388;
      for (int y = 0; y < 16; ++y)
        differing += pixel(x, y) != (banded ? whole[static_cast<size_t>(x * 16 + y)] : kUntouched);
    }
    EXPECT_EQ(differing, 0) << c.zoom << ", " << c.offset;
    // Ticks stand at most 11 pixels apart at these scales: each band has some.
    EXPECT_GT(darkIn(38, 1, 49, 13), 0) << c.zoom << ", " << c.offset;
    EXPECT_GT(darkIn(388, 1, 399, 13), 0) << c.zoom << ", " << c.offset;
    if (c.offset == 0) {
      EXPECT_GT(darkIn(38, 1, 44, 13), 0) << "the number at 36 reaches into the first band";
    }
  }
}

// An RGB row of any length, as the copy takes it a few pixels at a time
// and the rest one by one, keeps every pixel's colour.
TEST_F(GfxTest, AnRGBRowOfAnyLengthKeepsEveryPixel) {
  for (int width = 1; width <= 40; ++width) {
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(17 * i + width);
    inPass([&](DrawHandle *d) { TV_DrawRGB(d, 2, 3, static_cast<uint16_t>(width), 1, width * 3, row.data()); });
    for (int x = 0; x < width; ++x) {
      const uint8_t *p = &row[static_cast<size_t>(x) * 3];
      EXPECT_EQ(pixel(2 + x, 3), 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
          << width << " pixels, pixel " << x;
    }
  }
}

// Points at 200 %: numbers at 0 and 28, and nothing else between them. The
// number at 28 reads as the text "-144" drawn on white.
TEST_F(RulerTest, NegatedNumbersReadAsTheTextOfTheirValue) {
  ruler(0, 0, 200, RULER_HORIZONTAL, TV_UNIT_POINTS, 200, RULERFLAG_NEGATE, 0);
  const auto ruled = bytes();
  inPass([this](DrawHandle *d) {
    TV_SetForePen(d, 0xFFFFFF);
    TV_DrawFilledBoxXY(d, 30, 1, 56, 13);
    d->font = app->defaultfont;
    TV_DrawText(d, 30, 0, "-144", -1);
  });
  EXPECT_GT(darkIn(30, 1, 56, 13), 10);
  EXPECT_EQ(bytes(), ruled);
}

TEST_F(RulerTest, VerticalRulersWriteOneDigitEveryNinePixels) {
  ruler(0, 0, 300, RULER_VERTICAL, TV_UNIT_INCHES, 1000, RULERFLAG_NEGATE, 0);
  for (int x = 1; x <= 13; ++x) EXPECT_EQ(pixel(x, 72), kBlack) << "the long tick at 1 inch, " << x;
  EXPECT_EQ(pixel(14, 72), kWhite);
  EXPECT_EQ(pixel(6, 36), kBlack) << "the half inch, 8 pixels from the edge";
  EXPECT_EQ(pixel(5, 36), kWhite);
  EXPECT_GT(darkIn(2, 72, 13, 80), 0) << "the minus";
  EXPECT_GT(darkIn(2, 81, 13, 94), 0) << "the 1 below it";
}

TEST_F(RulerTest, TheCornerIsASmallBox) {
  ruler(20, 20, 0, RULER_CORNER, 0, 0, 0, 0);
  EXPECT_EQ(pixel(20, 20), kBlack);
  EXPECT_EQ(pixel(35, 35), kBlack);
  EXPECT_EQ(pixel(21, 21), kWhite);
  EXPECT_EQ(pixel(34, 34), kWhite);
  EXPECT_EQ(pixel(36, 20), kUntouched);
}

TEST_F(RulerTest, WhatCannotBeScaledDrawsOnlyTheStripAndNoRowNothing) {
  ruler(0, 0, 300, RULER_HORIZONTAL, TV_UNIT_INCHES, 0, 0, 0);
  EXPECT_EQ(pixel(0, 0), kBlack);
  EXPECT_EQ(tickAt(72), 0) << "zoom 0";
  app->resolutionx = 0;
  ruler(0, 50, 300, RULER_HORIZONTAL, TV_UNIT_INCHES, 1000, 0, 0);
  EXPECT_EQ(pixel(0, 50), kBlack);
  EXPECT_EQ(tickAt(72, 50), 0) << "no resolution";
  const auto before = bytes();
  ruler(0, 100, 300, RULER_HORIZONTAL, 0, 1000, 0, 0);
  ruler(0, 100, 300, 7, 99, 1000, 0, 0);
  EXPECT_EQ(bytes(), before) << "a unit without a row";
}

TEST_F(RulerTest, ExtremeScalesEnd) {
  ruler(0, 0, 65535, RULER_HORIZONTAL, TV_UNIT_POINTS, 1, 0, INT32_MIN);
  ruler(0, 20, 65535, RULER_VERTICAL, TV_UNIT_FEET, 65535, RULERFLAG_NEGATE, INT32_MAX);
  EXPECT_EQ(pixel(0, 0), kBlack);
}

}  // namespace
