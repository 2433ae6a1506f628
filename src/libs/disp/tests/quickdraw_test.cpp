// Quick drawing on screen outputs: the line style a stroke's dash becomes,
// and outlines and fills drawn straight into the window of the host without
// a display, read back from its picture; other outputs draw nothing.
#include "furniture_fixture.h"

namespace quickdraw_test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;

// Style 3 dash data: phase 0, then the lengths given in points.
TVD_StrokeAttr dashes(std::initializer_list<double> points) {
  TVD_StrokeAttr stroke{};
  stroke.style = TVD_STROKE_DASHES;
  int32_t at = TV_MakeVNUM(stroke.dash, 0);
  at += TV_MakeVNUM(stroke.dash + at, uint32_t(points.size()));
  for (double p : points) at += TV_MakeVNUM(stroke.dash + at, uint32_t(p * kScreenPoint));
  stroke.dashlength = at;
  return stroke;
}

uint16_t patternOf(const TVD_StrokeAttr &stroke) {
  uint16_t pattern = 0;
  get_dash_as_pattern(0, &stroke, &pattern);
  return pattern;
}

TEST(QuickDrawPattern, DashListsBecomeLineStyles) {
  struct Case {
    const char *name;
    TVD_StrokeAttr stroke;
    uint16_t pattern;
  };
  TVD_StrokeAttr cut = dashes({1, 2});
  cut.dashlength = 1;  // the phase alone
  TVD_StrokeAttr lengthsCut = dashes({1, 2});
  lengthsCut.dashlength = 3;  // phase, count and the first length
  TVD_StrokeAttr overlong = dashes({4, 4});
  overlong.dashlength = 100000;
  TVD_StrokeAttr bits{};
  bits.style = TVD_STROKE_BITS;
  bits.dash[0] = 16;
  bits.dash[1] = 0x12;
  bits.dash[2] = 0x34;
  bits.dashlength = 3;
  TVD_StrokeAttr bitsCut = bits;
  bitsCut.dashlength = 2;
  TVD_StrokeAttr solid = dashes({1, 2});
  solid.style = TVD_STROKE_SOLID;
  const Case cases[] = {
      {"one point on, two off", dashes({1, 2}), 0x9249},
      {"a single length of three points", dashes({3}), 0xE38E},
      {"four and four points", dashes({4, 4}), 0xF0F0},
      {"a length below one point is one bit", dashes({0.5, 1}), 0xAAAA},
      {"eight lengths use the first six", dashes({2, 1, 1, 1, 1, 1, 9, 9}), 0xD5AB},
      {"lengths are held at 32,767 points", dashes({40000, 1}), 0xFFFF},
      {"a count of 0 is solid", dashes({}), 0xFFFF},
      {"data that ends before the count", cut, 0xFFFF},
      {"lengths cut short count as far as read", lengthsCut, 0xAAAA},
      {"a length beyond the dash field", overlong, 0xF0F0},
      {"a bit pattern after its count", bits, 0x1234},
      {"a bit pattern cut short", bitsCut, 0xFFFF},
      {"a solid stroke", solid, 0xFFFF},
  };
  for (const Case &c : cases) EXPECT_EQ(patternOf(c.stroke), c.pattern) << c.name;
  uint16_t pattern = 7;
  get_dash_as_pattern(0, nullptr, &pattern);
  EXPECT_EQ(pattern, 0xFFFF);
  get_dash_as_pattern(0, &bits, nullptr);
}

class QuickDrawTest : public ScreenWindowTest {
 protected:
  // The box of pixels (x0, y0) to (x1, y1) as a path, in points.
  void box(TVD_Output *o, int x0, int y0, int x1, int y1) {
    TVD_Moveto(o, px(x0), px(y0));
    TVD_Lineto(o, px(x1), px(y0));
    TVD_Lineto(o, px(x1), px(y1));
    TVD_Lineto(o, px(x0), px(y1));
    TVD_Closepath(o);
  }

  // Pixels of the box's inclusive edges that hold `colour`, and those
  // just outside and just inside it that do.
  struct Edges {
    int on = 0, outside = 0, inside = 0, corners = 0;
  };
  Edges edgesOf(int x0, int y0, int x1, int y1, uint32_t colour) const {
    Edges e;
    for (int x = x0; x <= x1; ++x)
      for (int y : {y0, y1}) {
        const bool corner = x == x0 || x == x1;
        (corner ? e.corners : e.on) += pixel(x, y) == colour;
        e.outside += pixel(x, y == y0 ? y - 1 : y + 1) == colour;
        if (!corner) e.inside += pixel(x, y == y0 ? y + 1 : y - 1) == colour;
      }
    for (int y = y0 + 1; y < y1; ++y)
      for (int x : {x0, x1}) {
        e.on += pixel(x, y) == colour;
        e.outside += pixel(x == x0 ? x - 1 : x + 1, y) == colour;
        if (y > y0 + 1 && y < y1 - 1) e.inside += pixel(x == x0 ? x + 1 : x - 1, y) == colour;
      }
    return e;
  }
};

// The walk moves the pen once a subpath and draws each segment once: in the
// inverting mode each corner, drawn by two lines, comes back white, and no
// line joins the two boxes.
TEST_F(QuickDrawTest, AStrokeDrawsEachSubpathFromOneMove) {
  inDrawCycle([&](WindowHandle *w) {
    TV_SetForePen(&w->draw, 0xFF0000);
    TVD_Newpath(screen);
    box(screen, 10, 10, 50, 40);
    box(screen, 70, 10, 110, 40);
    EXPECT_EQ(TVD_SimpleStroke(screen), 1);
  });
  for (int x0 : {10, 70}) {
    const Edges e = edgesOf(x0, 10, x0 + 40, 40, kRed);
    EXPECT_EQ(e.on + e.corners, 2 * (40 + 30)) << "every pixel of the outline, box at " << x0;
    EXPECT_EQ(e.outside + e.inside, 0);
  }
  for (int x = 51; x < 70; ++x) EXPECT_EQ(pixel(x, 10), kWhitePixel) << "between the boxes at " << x;

  inDrawCycle([&](WindowHandle *w) {
    TV_SetDrawMode(&w->draw, DRAWMODE_INVERT);
    TVD_Newpath(screen);
    box(screen, 10, 60, 50, 90);
    EXPECT_EQ(TVD_SimpleStroke(screen), 1);
  });
  const Edges e = edgesOf(10, 60, 50, 90, kWhitePixel);
  EXPECT_EQ(e.corners, 4) << "each corner drawn twice";
  EXPECT_EQ(e.on, 0) << "the rest drawn once";
}

// The stroke goes to the window in one call, which shows what the segment
// walk shows drawn segment by segment: lines, flattened curves, subpaths,
// segments of length 0 and coordinates past the window's edge, in the
// inverting mode and in a pen; drawn twice inverted, it is gone.
TEST_F(QuickDrawTest, AStrokeShowsWhatItsSegmentWalkShows) {
  const auto path = [&] {
    TVD_Newpath(screen);
    TVD_Moveto(screen, px(15), px(12));
    TVD_Lineto(screen, px(140), px(37));
    TVD_Curveto(screen, px(200), px(10), px(40), px(150), px(90), px(95));
    TVD_Lineto(screen, px(90), px(95));
    TVD_Closepath(screen);
    TVD_Moveto(screen, px(-300), px(60));
    TVD_Lineto(screen, px(5000), px(70));
    TVD_Moveto(screen, px(60), px(20));
    TVD_Lineto(screen, px(61), px(140));
  };
  for (const bool inverted : {true, false}) {
    const auto drawn = [&](const std::function<void()> &stroke) {
      inDrawCycle([&](WindowHandle *w) {
        TV_SetForePen(&w->draw, 0xFFFFFF);
        TV_DrawFilledBoxXY(&w->draw, 0, 0, int16_t(width()), int16_t(height()));
        TV_SetForePen(&w->draw, 0xFF0000);
        if (inverted) TV_SetDrawMode(&w->draw, DRAWMODE_INVERT);
        path();
        stroke();
      });
      return picture();
    };
    const std::vector<uint32_t> walked = drawn([&] {
      TVD_QuickStroke walk{screen, 0, 0, 1};
      zz_path_process(screen->devicepath, ppf_strokepath, &walk, 0);
    });
    const std::vector<uint32_t> stroked = drawn([&] { EXPECT_EQ(TVD_SimpleStroke(screen), 1); });
    EXPECT_TRUE(stroked == walked) << (inverted ? "inverted" : "in a pen");
    EXPECT_GT(std::ranges::count_if(stroked, [](uint32_t p) { return p != kWhitePixel; }), 300) << "the stroke shows";
    if (!inverted) continue;
    const std::vector<uint32_t> twice = drawn([&] {
      EXPECT_EQ(TVD_SimpleStroke(screen), 1);
      path();
      EXPECT_EQ(TVD_SimpleStroke(screen), 1);
    });
    EXPECT_EQ(std::ranges::count(twice, kWhitePixel), static_cast<ptrdiff_t>(twice.size())) << "drawn twice, gone";
  }
}

// The first stroke's dash reaches the window as its line style.
TEST_F(QuickDrawTest, AStrokeTakesTheDashOfTheFirstStroke) {
  screen->gstate.textpaint.strokes[0] = dashes({4, 4});
  inDrawCycle([&](WindowHandle *w) {
    TV_SetForePen(&w->draw, 0xFF0000);
    TVD_Newpath(screen);
    TVD_Moveto(screen, px(10), px(100));
    TVD_Lineto(screen, px(73), px(100));
    EXPECT_EQ(TVD_SimpleStroke(screen), 1);
  });
  int drawn = 0;
  for (int x = 10; x <= 73; ++x) {
    drawn += pixel(x, 100) == kRed;
    if (x + 8 <= 73) {
      EXPECT_EQ(pixel(x, 100), pixel(x + 8, 100)) << "a period of eight pixels at " << x;
    }
  }
  EXPECT_GT(drawn, 16);
  EXPECT_LT(drawn, 48);
}

TEST_F(QuickDrawTest, AFillCoversThePathInTheWindowsPen) {
  inDrawCycle([&](WindowHandle *w) {
    ASSERT_EQ(TVD_BeginStripOutput(screen), 1);
    TV_SetForePen(&w->draw, 0xFF0000);
    TVD_Newpath(screen);
    TVD_Moveto(screen, px(20), px(20));
    TVD_Lineto(screen, px(120), px(20));
    TVD_Lineto(screen, px(20), px(120));
    TVD_Closepath(screen);
    EXPECT_EQ(TVD_SimpleFill(screen), 1);
  });
  EXPECT_EQ(pixel(30, 30), kRed);
  EXPECT_EQ(pixel(60, 55), kRed);
  EXPECT_EQ(pixel(100, 100), kWhitePixel) << "beyond the diagonal";
  EXPECT_EQ(pixel(10, 10), kWhitePixel);
}

// Turned a quarter the box is one box again, both corners included; at
// 45 degrees the diamond is filled row by row.
TEST_F(QuickDrawTest, ABoxFillFollowsTheTurnOfTheOutput) {
  const CBBox area{px(100), px(50), px(160), px(90)};
  inDrawCycle([&](WindowHandle *w) {
    TV_SetForePen(&w->draw, 0xFF0000);
    ASSERT_EQ(TVD_RotateAbout(screen, 90000, 90000, px(130), px(70)), 1);
    EXPECT_EQ(TVD_SimpleFillCBBox(screen, &area), 1);
    EXPECT_EQ(TVD_SimpleFillCBBox(screen, nullptr), 1);
  });
  int32_t a[2], b[2];
  TVD_ApplyTM2D(screen, a, area.left, area.top);
  TVD_ApplyTM2D(screen, b, area.right, area.bottom);
  const int x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]), y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
  EXPECT_EQ(x1 - x0, 40) << "the box stood up";
  EXPECT_EQ(y1 - y0, 60);
  const Edges e = edgesOf(x0, y0, x1, y1, kRed);
  EXPECT_EQ(e.on + e.corners, 2 * (40 + 60)) << "the whole box, both corners included";
  EXPECT_EQ(e.outside, 0);
  EXPECT_EQ(pixel((x0 + x1) / 2, (y0 + y1) / 2), kRed);

  TVD_CloseOutput(screen);
  screen = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, OUTATTR_Target, &window->draw, TAG_END);
  const CBBox square{px(200), px(150), px(260), px(210)};
  inDrawCycle([&](WindowHandle *w) {
    TV_SetForePen(&w->draw, 0xFF0000);
    ASSERT_EQ(TVD_RotateAbout(screen, 45000, 45000, px(230), px(180)), 1);
    EXPECT_EQ(TVD_SimpleFillCBBox(screen, &square), 1);
  });
  EXPECT_EQ(pixel(230, 180), kRed) << "the middle";
  EXPECT_EQ(pixel(230, 145), kRed) << "the top corner of the diamond, 42 pixels up";
  EXPECT_EQ(pixel(203, 153), kWhitePixel) << "outside the diamond, inside the square it came from";
  EXPECT_EQ(pixel(257, 207), kWhitePixel);
}

// Only a screen's draw context takes quick drawing: another kind handed the
// same draw context, or a screen without one, draws nothing and succeeds.
TEST_F(QuickDrawTest, OtherOutputsAndScreensWithoutADrawContextDrawNothing) {
  answerPostScript();
  std::vector<TVD_Output *> others = {
      TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END),
      TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, TAG_END),
      TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), TAG_END),
      TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END),
      TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END),
  };
  const std::vector<uint32_t> before = picture();
  inDrawCycle([&](WindowHandle *w) {
    TV_SetForePen(&w->draw, 0xFF0000);
    for (TVD_Output *o : others) {
      ASSERT_NE(o, nullptr);
      if (o->kind != TVD_OUTPUT_SCREEN) o->drawcontext = &w->draw;
      TVD_Newpath(o);
      TVD_Moveto(o, px(10), px(10));
      TVD_Lineto(o, px(100), px(10));
      TVD_Lineto(o, px(100), px(100));
      TVD_Closepath(o);
      const CBBox area{px(10), px(10), px(100), px(100)};
      EXPECT_EQ(TVD_SimpleStroke(o), 1) << o->kind;
      EXPECT_EQ(TVD_SimpleFill(o), 1) << o->kind;
      EXPECT_EQ(TVD_SimpleFillCBBox(o, &area), 1) << o->kind;
      o->drawcontext = nullptr;
    }
  });
  EXPECT_TRUE(picture() == before) << "the window changed";
  for (TVD_Output *o : others) TVD_CloseOutput(o);
  EXPECT_EQ(TVD_SimpleStroke(nullptr), 0);
  EXPECT_EQ(TVD_SimpleFill(nullptr), 0);
  EXPECT_EQ(TVD_SimpleFillCBBox(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace quickdraw_test
