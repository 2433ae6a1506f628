// Screen decorations on a screen output's tile, read back from the picture
// of the window of the host without a display: page borders with their
// pasteboard and shadows, the grid, guides and icons; selection handles
// drawn twice and gone again; EPS data placed on vector outputs only; and
// the setters of fill and stroke colours and of a dotted stroke.
#include "furniture_fixture.h"
#include "furniture_scene.h"
#include "screen_scene.h"

namespace {

using scene::kBorder, scene::kPage, scene::kPasteboard, scene::kShadow;
// Colours are written 0xRRGGBB with the top byte clear, the form the drawing calls take; shown()
// turns them into the form the window's picture holds.
constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kPaper = 0xFFFFFF;

// Pixels read back from the window have their top byte set to 0xFF, so an expected colour needs it
// too before the two are compared: kRed, 0x00FF0000, becomes 0xFFFF0000.
uint32_t shown(uint32_t colour) { return 0xFF000000u | colour; }

// Corners are given in window pixels and converted to the library's coordinates by px, so a test's
// boxes can be read directly against the pixel positions it probes.
CBBox pageBox(int x0, int y0, int x1, int y1) { return {px(x0), px(y0), px(x1), px(y1)}; }

// Probes are written as brace lists, so the order of these fields is part of every table below.
// The colour goes in without its top byte, since expectProbes passes it through shown().
struct Probe {
  int x, y;
  uint32_t colour;
  const char *what;
};

// A test draws through onTile or showScene, each of which is one whole draw cycle, and reads the
// window's pixels after that cycle has ended.
class DecorationTest : public ScreenWindowTest {
 protected:
  // The tile made white, `draw` on it, then the tile shown in the window.
  void onTile(std::function<void(TVD_Output *)> draw) {
    inDrawCycle([&](WindowHandle *) {
      beginWhiteTile(screen);
      draw(screen);
      // The strip ends before the tile that holds it, the reverse of the order in which showScene
      // begins them.
      EXPECT_EQ(TVD_EndStripOutput(screen, nullptr), 1);
      EXPECT_EQ(TVD_EndTileOutput(screen), 1);
    });
  }

  // The screen scene shown in the window, as the handles' tests begin.
  void showScene() {
    // A failed ASSERT_EQ returns from this lambda alone: the painting is skipped, but the calling
    // test still runs on.
    inDrawCycle([&](WindowHandle *) {
      ASSERT_EQ(TVD_BeginTileOutput(screen, TAG_END), 1);
      ASSERT_EQ(TVD_BeginStripOutput(screen), 1);
      paintScreenScene(screen);
      TVD_EndStripOutput(screen, nullptr);
      TVD_EndTileOutput(screen);
    });
  }

  // EXPECT_EQ carries on after a wrong pixel, so one run reports the whole table and shows how far
  // an edge or band has moved.
  void expectProbes(std::initializer_list<Probe> probes) {
    for (const Probe &p : probes) EXPECT_EQ(pixel(p.x, p.y), shown(p.colour)) << p.what << " at " << p.x << ", " << p.y;
  }

  // Taking the boxes by value lets a test pass a brace list and keeps the array alive for the
  // length of the call. For a single page, side 0 puts the shadow below, -1 to the left and below,
  // 1 to the right and below.
  int32_t borders(std::vector<CBBox> boxes, int16_t side) {
    return TVD_DrawPageBorders(screen, int16_t(boxes.size()), boxes.data(), kPage, kBorder, side, kShadow, kPasteboard);
  }
};

// ---------------------------------------------------------------- page borders

TEST_F(DecorationTest, PageBordersNeedATileRasterAndFloodItWithoutPages) {
  const CBBox page = pageBox(10, 10, 50, 50);
  EXPECT_EQ(TVD_DrawPageBorders(screen, 1, &page, kPage, kBorder, 0, kShadow, kPasteboard), 0) << "no tile yet";
  // A special output has no tile raster to paint on, so the call reports 0, as it does for the
  // screen before its tile begins and for a null output.
  TVD_Output *special = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  EXPECT_EQ(TVD_DrawPageBorders(special, 1, &page, kPage, kBorder, 0, kShadow, kPasteboard), 0);
  TVD_CloseOutput(special);
  EXPECT_EQ(TVD_DrawPageBorders(nullptr, 1, &page, kPage, kBorder, 0, kShadow, kPasteboard), 0);

  // Having no pages can be said in two ways, and both are tried: a count of 1 with a null array,
  // and a count of 0 with a valid one. Either succeeds and fills the window with the page colour,
  // not the pasteboard.
  for (int16_t count : {int16_t(1), int16_t(0)}) {
    onTile([&](TVD_Output *o) {
      EXPECT_EQ(TVD_DrawPageBorders(o, count, count ? nullptr : &page, kPage, kBorder, 0, kShadow, kPasteboard), 1);
    });
    expectProbes({{0, 0, kPage, "corner"}, {200, 150, kPage, "middle"}, {width() - 1, height() - 1, kPage, "corner"}});
  }
}

// A page at the window's left edge keeps its frame there: no pasteboard
// goes over its first column.
TEST_F(DecorationTest, APageAtTheLeftEdgeGetsNoLeftPasteboard) {
  // The page covers columns 0 to 100 and rows 20 to 200, and its frame lies on those very pixels.
  // With side 0 the shadow is inset by two pixels at both ends, so it runs from column 2 to column
  // 98 below the page.
  onTile([&](TVD_Output *) { EXPECT_EQ(borders({pageBox(0, 20, 100, 200)}, 0), 1); });
  expectProbes({{0, 100, kBorder, "the page's left edge"},
                {1, 100, kPage, "inside"},
                {50, 100, kPage, "inside"},
                {100, 100, kBorder, "the right edge"},
                {101, 100, kPasteboard, "right of the page"},
                {50, 19, kPasteboard, "above"},
                {50, 20, kBorder, "the top edge"},
                {1, 202, kPasteboard, "left of the shadow"},
                {2, 202, kShadow, "the shadow below"},
                {98, 203, kShadow, "the shadow's far end"},
                {99, 202, kPasteboard, "right of the shadow"},
                {50, 204, kPasteboard, "under the shadow"}});
}

// Two pages with side 0 are treated as a spread: the shadow shows left, right and below, where a
// single page with side 0 has it below alone.
TEST_F(DecorationTest, TwoFacingPagesCastShadowsOnThreeSidesAndShowTheirEdge) {
  // Both boxes name column 150, so the pages share that edge and a single border line shows there,
  // with page colour at 149 and 151.
  onTile([&](TVD_Output *) { EXPECT_EQ(borders({pageBox(50, 40, 150, 200), pageBox(150, 40, 250, 200)}, 0), 1); });
  expectProbes({{48, 100, kShadow, "the left band"},
                {46, 100, kPasteboard, "beyond the left band"},
                {48, 42, kPasteboard, "above the left band"},
                {48, 203, kShadow, "the left band's foot"},
                {100, 202, kShadow, "the bottom band"},
                {250, 203, kShadow, "the bottom band at the far edge"},
                {252, 100, kShadow, "the right band"},
                {254, 100, kPasteboard, "beyond the right band"},
                {150, 100, kBorder, "the edge between the pages"},
                {149, 100, kPage, "the left page"},
                {151, 100, kPage, "the right page"},
                {50, 100, kBorder, "the outer frame"},
                {250, 100, kBorder, "the outer frame"}});
}

TEST_F(DecorationTest, AShadowFallsAwayFromItsSide) {
  struct Case {
    // The list only refers to its array of probes. That array lives as long as the cases do
    // because they are brace-initialised in place; a Case returned from a helper function would be
    // left pointing at a dead array.
    int16_t side;
    std::initializer_list<Probe> probes;
  };
  // The page spans columns 50 to 150, with its middle at 100. Sides -1 and 1 mirror each other
  // about that middle: the bottom band runs from 50 to 147 for -1 and from 53 to 150 for 1. Side 0
  // is symmetrical, from 52 to 148.
  const Case cases[] = {
      {0,
       {{51, 202, kPasteboard, "before the bottom band"},
        {52, 202, kShadow, "the bottom band"},
        {148, 202, kShadow, "the bottom band's end"},
        {149, 202, kPasteboard, "after the bottom band"},
        {48, 100, kPasteboard, "no left band"},
        {152, 100, kPasteboard, "no right band"}}},
      {-1,
       {{48, 100, kShadow, "the left band"},
        {50, 202, kShadow, "the bottom band"},
        {147, 202, kShadow, "the bottom band's end"},
        {148, 202, kPasteboard, "after the bottom band"},
        {152, 100, kPasteboard, "no right band"}}},
      {1,
       {{152, 100, kShadow, "the right band"},
        {52, 202, kPasteboard, "before the bottom band"},
        {53, 202, kShadow, "the bottom band"},
        {150, 202, kShadow, "the bottom band's end"},
        {48, 100, kPasteboard, "no left band"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    // Each case starts from a fresh white tile, so a band left by the side before cannot satisfy
    // these probes.
    onTile([&](TVD_Output *) { EXPECT_EQ(borders({pageBox(50, 40, 150, 200)}, c.side), 1); });
    expectProbes(c.probes);
  }
}

// A page scrolled off the window to the left or above leaves the whole
// window to the pasteboard.
TEST_F(DecorationTest, APageOutsideTheWindowLeavesItToThePasteboard) {
  // The first two boxes miss the window along one axis only: the first still shares rows 20 to 200
  // with it, the second columns 20 to 200. The third lies beyond the far corner. A page out of
  // sight is not the same as no page, which would fill the window with the page colour.
  for (const CBBox &page : {pageBox(-300, 20, -100, 200), pageBox(20, -300, 200, -100), pageBox(500, 400, 600, 500)}) {
    onTile([&](TVD_Output *) { EXPECT_EQ(borders({page}, 0), 1); });
    expectProbes({{0, 0, kPasteboard, "corner"},
                  {200, 150, kPasteboard, "middle"},
                  {width() - 1, height() - 1, kPasteboard, "corner"}});
  }
}

// ------------------------------------------------------------------- the grid

TEST_F(DecorationTest, TheGridPlotsCrossesAndSkipsPointsLeftOrRightOfTheWindow) {
  onTile([&](TVD_Output *o) {
    // The grid starts at -1 and steps by 20, so its points fall at -1, 19, 39, 59, 79 and 99 both
    // ways; the next, 119, is past the end at 100. The last argument is the arm length, here two
    // pixels to each side of a point.
    EXPECT_EQ(TVD_DrawPageGrid(o, px(-1), px(-1), px(20), px(20), px(100), px(100), kBlue, 2), 1);
  });
  int cross = 0;
  // Arms of two pixels cover 17 to 21 across and down, which makes 5 + 5 pixels less the shared
  // centre, 9 in all. The scan reaches one pixel further on every side, so an arm that is too long
  // spoils the count.
  for (int y = 16; y <= 22; ++y)
    for (int x = 16; x <= 22; ++x) cross += pixel(x, y) == shown(kBlue);
  EXPECT_EQ(cross, 9) << "the cross at (19, 19)";
  expectProbes({{17, 19, kBlue, "the left arm"},
                {19, 21, kBlue, "the lower arm"},
                {20, 20, kPaper, "between the arms"},
                {99, 99, kBlue, "the last point before the far corner"},
                {119, 19, kPaper, "no point at the far corner's column"},
                {0, 19, kPaper, "the point left of the window is skipped, arms and all"},
                {1, 19, kPaper, "the point left of the window is skipped, arms and all"},
                {19, 0, kBlue, "the lower arm of a point above the window"},
                {19, 1, kBlue, "the lower arm of a point above the window"},
                {19, 2, kPaper, "below that arm"}});
}

// Rows of points below the window are passed over unless their arms reach
// into it; a slanted mapping still places each point where it maps.
TEST_F(DecorationTest, TheGridKeepsArmsOfRowsBelowAndFollowsASlantedMapping) {
  // The rows are placed from the window's height because the case depends on its last line. The
  // rows fall at h - 19 and h + 1; the second is outside, but its upper arm of two pixels reaches
  // h - 1. A column step of 40 with the end at 21 leaves a single column at 20.
  const int h = height();
  onTile([&](TVD_Output *o) {
    EXPECT_EQ(TVD_DrawPageGrid(o, px(20), px(h - 19), px(40), px(20), px(21), px(h + 100), kBlue, 2), 1);
  });
  expectProbes({{20, h - 19, kBlue, "the last row inside"},
                {20, h - 1, kBlue, "the upper arm of the row just below"},
                {20, h - 2, kPaper, "above that arm"},
                {21, h - 1, kPaper, "beside that arm"}});
  onTile([&](TVD_Output *o) {
    double straight[6] = {};
    TV_GetTM2DF(o->transform, straight);
    // The third element adds a share of y to x. Set to half the y scale, it moves the point (40,
    // 20) to column 50 and (40, 60) to column 70, while their rows stay as they were.
    double slanted[6] = {straight[0], straight[1], straight[3] / 2, straight[3], straight[4], straight[5]};
    TV_SetTM2DF(o->transform, slanted);
    // An arm length of 0 plots the bare point, so the probes test where the point itself lands.
    EXPECT_EQ(TVD_DrawPageGrid(o, px(40), px(20), px(100), px(40), px(41), px(61), kBlue, 0), 1);
    // The mapping belongs to the output and outlasts the callback, so it is put back before the
    // tile is ended and shown.
    TV_SetTM2DF(o->transform, straight);
  });
  expectProbes({{50, 20, kBlue, "the first row, half its y to the right"},
                {70, 60, kBlue, "the second row, half its y to the right"},
                {40, 60, kPaper, "where an unslanted mapping would put it"}});
}

TEST_F(DecorationTest, AGridStepOfNothingDrawsNothing) {
  // An untouched white tile gives the picture that the calls below must reproduce.
  onTile([&](TVD_Output *) {});
  const std::vector<uint32_t> before = picture();
  // Zero and negative steps are tried on each axis in turn. A loop that added such a step would
  // never reach its end, so the call has to turn them down first; it still reports 1.
  for (const auto &[dx, dy] : {std::pair{0, 20}, {20, 0}, {-20, 20}, {20, -20}}) {
    onTile([&](TVD_Output *o) {
      EXPECT_EQ(TVD_DrawPageGrid(o, 0, 0, px(dx), px(dy), px(100), px(100), kBlue, 2), 1);
      EXPECT_EQ(TVD_DrawPageGrid(o, px(100), 0, px(20), px(20), px(50), px(100), kBlue, 2), 1) << "x0 past x1";
    });
    EXPECT_TRUE(picture() == before) << dx << ", " << dy;
  }
}

// ------------------------------------------------------------------ guides

TEST_F(DecorationTest, GuidesRunBetweenTheirEndPixels) {
  const COORD rows[] = {px(50), px(80)}, columns[] = {px(30)};
  onTile([&](TVD_Output *o) {
    // The guides start at pixel 0 and run to the given end, but neither end pixel is painted: an
    // end of 200 colours columns 1 to 199.
    EXPECT_EQ(TVD_DrawPageHGuides(o, rows, 2, px(200), kBlue), 1);
    EXPECT_EQ(TVD_DrawPageVGuides(o, columns, 1, px(150), kRed), 1);
    // These two calls must paint nothing. Their end of 300 lies past the blue guides' 200, so had
    // the count of 0 been ignored, the probe at (250, 50) would find green.
    EXPECT_EQ(TVD_DrawPageHGuides(o, rows, 0, px(300), kGreen), 1);
    EXPECT_EQ(TVD_DrawPageVGuides(o, nullptr, 3, px(300), kGreen), 1);
    // An end of 0 equals the start, which leaves no pixel between them. The row at 250 is used by
    // no other guide, so any mark there comes from this call.
    const COORD empty[] = {px(250)};
    EXPECT_EQ(TVD_DrawPageHGuides(o, empty, 1, 0, kGreen), 1) << "a guide that ends before it starts";
  });
  expectProbes({{0, 50, kPaper, "the start of a row"},
                {1, 50, kBlue, "after the start"},
                {199, 80, kBlue, "before the end"},
                {200, 80, kPaper, "the end"},
                {30, 0, kPaper, "the start of a column"},
                {30, 1, kRed, "after the start"},
                {30, 149, kRed, "before the end"},
                {30, 150, kPaper, "the end"},
                {250, 50, kPaper, "no guides of count 0"},
                {0, 250, kPaper, "no empty guide"},
                {1, 250, kPaper, "no empty guide"}});
}

// -------------------------------------------------------------------- icons

// The scene's icon in the application's resources: an L of green pixels
// in 4 by 3.
class IconTest : public DecorationTest {
 protected:
  static constexpr uint16_t kIcon = scene::kIcon;
  // The base class comes first, since it makes the display and the application used here. The icon
  // is added to the display's resource file, and the application is then pointed at that file so
  // that a lookup in its resources finds it.
  void SetUp() override {
    DecorationTest::SetUp();
    ASSERT_TRUE(scene::addIcon(display->rsrc));
    saved = app->rsrc;
    app->rsrc = display->rsrc;
  }
  // The application gets its own resource file back before the base class takes the application
  // and display down, so it does not go into that with the display's file in its place.
  void TearDown() override {
    app->rsrc = saved;
    DecorationTest::TearDown();
  }
  decltype(app->rsrc) saved = nullptr;
};

TEST_F(IconTest, AnIconPaintsItsShapeInAColourOrItsOwnColours) {
  onTile([&](TVD_Output *o) {
    // The hot spot (1, 1) lands on (100, 100), so the icon's top-left pixel falls on (99, 99) and
    // the 4 by 3 shape ends at (102, 101).
    EXPECT_EQ(TVD_DrawIcon(o, kIcon, 0x00FF0000, 1, 1, px(100), px(100)), 1);
    // With the hot spot at (0, 0) the icon begins at (200, 100) itself and its foot ends at (203,
    // 102).
    EXPECT_EQ(TVD_DrawIcon(o, kIcon, TVD_ICON_OWNCOLORS, 0, 0, px(200), px(100)), 1);
    EXPECT_EQ(TVD_DrawIcon(o, kIcon + 1, 0x00FF0000, 0, 0, px(300), px(100)), 1) << "no such icon";
  });
  expectProbes({{99, 99, kRed, "the hot spot's top-left corner"},
                {99, 101, kRed, "the L's corner"},
                {102, 101, kRed, "the L's foot"},
                {100, 99, kPaper, "transparent"},
                {102, 100, kPaper, "transparent"},
                {200, 100, kGreen, "own colours"},
                {203, 102, kGreen, "own colours"},
                {201, 100, kPaper, "transparent"}});
  // The scan covers where a 4 by 3 icon at (300, 100) would lie, with a margin around it, since a
  // missing icon reports 1 and its absence can only be seen in the pixels.
  for (int y = 98; y < 104; ++y)
    for (int x = 298; x < 306; ++x) EXPECT_EQ(pixel(x, y), kWhitePixel) << "the missing icon at " << x << ", " << y;

  TVD_Output *bitmapOutput = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), TAG_END);
  ASSERT_EQ(TVD_BeginTileOutput(bitmapOutput, TAG_END), 1);
  ASSERT_EQ(TVD_BeginStripOutput(bitmapOutput), 1);
  // The copy holds the raster's first 50 rows as they were before the draw; an icon at (10, 10)
  // would fall within them. The target bitmap must be at least that tall.
  const std::vector<uint8_t> blank(bitmapOutput->tileraster->data,
                                   bitmapOutput->tileraster->data + bitmapOutput->tileraster->rowbytes * 50);
  EXPECT_EQ(TVD_DrawIcon(bitmapOutput, kIcon, 0x00FF0000, 0, 0, px(10), px(10)), 1);
  EXPECT_TRUE(std::equal(blank.begin(), blank.end(), bitmapOutput->tileraster->data)) << "a bitmap output";
  TVD_CloseOutput(bitmapOutput);
  // A null output is the case that reports 0; a missing icon and an output that shows no icons
  // both report 1.
  EXPECT_EQ(TVD_DrawIcon(nullptr, kIcon, 0, 0, 0, 0, 0), 0);
}

// ------------------------------------------------------------------ handles

// Handles of every kind side by side on the screen scene: drawn once each
// shows, drawn again each is gone; a kind past the last draws nothing; the
// draw mode is what it was.
TEST_F(DecorationTest, HandlesDrawnTwiceLeaveTheWindowAsItWas) {
  showScene();
  const std::vector<uint32_t> scene = picture();
  const auto handles = [&](WindowHandle *w) {
    // The kinds stand 20 pixels apart, from column 15 for kind 0 to 215 for kind 10, so the 9 by 9
    // squares checked below do not overlap.
    for (uint16_t kind = 0; kind <= 10; ++kind) {
      EXPECT_EQ(TVD_DrawHandle(screen, kind, px(15 + 20 * kind), px(50)), 1);
      // TV_SetDrawMode returns the mode it replaces, so this both sets the normal mode and shows
      // that drawing the handle had put it back.
      EXPECT_EQ(TV_SetDrawMode(&w->draw, DRAWMODE_NORMAL), DRAWMODE_NORMAL) << "kind " << kind;
    }
    const CBBox box = pageBox(160, 120, 260, 200);
    EXPECT_EQ(TVD_DrawCBBoxHandles(screen, TVD_HANDLE_FILLEDSQUARE, &box), 1);
  };
  // This cycle begins no tile: the handles go directly over the scene already in the window.
  inDrawCycle(handles);
  const std::vector<uint32_t> once = picture();
  // Counts the pixels that differ from the bare scene in a 9 by 9 square around a point, taking
  // the pictures as rows of width() pixels.
  const auto changedNear = [&](int cx, int cy) {
    int changed = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) changed += once[size_t(y * width() + x)] != scene[size_t(y * width() + x)];
    return changed;
  };
  for (int kind = 0; kind <= 9; ++kind) EXPECT_GT(changedNear(15 + 20 * kind, 50), 0) << "kind " << kind;
  EXPECT_EQ(changedNear(215, 50), 0) << "kind 10";
  // A box has eight handles, at its corners and the middles of its sides: (160 + 260) / 2 = 210
  // across and (120 + 200) / 2 = 160 down. A filled square is 5 by 5, hence 25 changed pixels for
  // each.
  for (auto [x, y] :
       {std::pair{160, 120}, {210, 120}, {260, 120}, {260, 160}, {260, 200}, {210, 200}, {160, 200}, {160, 160}})
    EXPECT_EQ(changedNear(x, y), 25) << "the box's handle at " << x << ", " << y;

  inDrawCycle(handles);
  EXPECT_TRUE(picture() == scene) << "the handles drawn again are gone";
}

// Handles drawn in a group, overlapping ones included, show what drawing
// them one by one shows, and drawn again in a group they are gone; groups
// nest, and only the outermost end draws.
TEST_F(DecorationTest, HandlesInAGroupShowWhatTheyShowOneByOne) {
  showScene();
  const std::vector<uint32_t> scene = picture();
  const auto handles = [&] {
    // The box is 4 pixels wide and high, so its handles are centred just 2 pixels apart. As a
    // handle drawn twice disappears, pixels covered more than once must come out of a group
    // exactly as they do when drawn singly.
    const CBBox box = pageBox(160, 120, 164, 124);  // handles that overlap
    EXPECT_EQ(TVD_DrawCBBoxHandles(screen, TVD_HANDLE_SQUARE, &box), 1);
    EXPECT_EQ(TVD_DrawHandle(screen, TVD_HANDLE_BIGSQUARE, px(163), px(122)), 1);
    EXPECT_EQ(TVD_DrawHandle(screen, TVD_HANDLE_CROSS, px(161), px(121)), 1);
    // Two handles of different kinds share this centre, another overlap, away from the box. The
    // one at (300, 60) stands alone.
    EXPECT_EQ(TVD_DrawHandle(screen, TVD_HANDLE_FILLEDSQUARE, px(40), px(40)), 1);
    EXPECT_EQ(TVD_DrawHandle(screen, TVD_HANDLE_SQUARE, px(40), px(40)), 1);
    EXPECT_EQ(TVD_DrawHandle(screen, TVD_HANDLE_SQUARE, px(300), px(60)), 1);
  };
  inDrawCycle([&](WindowHandle *) { handles(); });
  const std::vector<uint32_t> oneByOne = picture();
  // Without this check the comparisons below would also hold if nothing were drawn at all.
  ASSERT_FALSE(oneByOne == scene);

  // The scene is painted afresh so that the grouped handles start from the same pixels as the
  // single ones did.
  showScene();
  const auto grouped = [&](WindowHandle *w) {
    EXPECT_EQ(TVD_BeginHandleGroup(screen), 1);
    EXPECT_EQ(TVD_BeginHandleGroup(screen), 1);
    handles();
    EXPECT_EQ(TVD_EndHandleGroup(screen), 1);
    // The output's handlegroup is set while a group is open. The inner end must leave it in place,
    // and the outermost end draws the gathered handles and clears it.
    EXPECT_NE(screen->handlegroup, nullptr) << "the outer group still gathers";
    EXPECT_EQ(TVD_EndHandleGroup(screen), 1);
    EXPECT_EQ(screen->handlegroup, nullptr);
    EXPECT_EQ(TV_SetDrawMode(&w->draw, DRAWMODE_NORMAL), DRAWMODE_NORMAL);
  };
  inDrawCycle(grouped);
  EXPECT_TRUE(picture() == oneByOne);
  inDrawCycle(grouped);
  EXPECT_TRUE(picture() == scene) << "the handles drawn again are gone";

  EXPECT_EQ(TVD_EndHandleGroup(screen), 1) << "an end without a begin does nothing";
  EXPECT_EQ(TVD_BeginHandleGroup(nullptr), 0);
  EXPECT_EQ(TVD_EndHandleGroup(nullptr), 0);
  // An output closed inside its group lets the gathered handles go.
  TVD_Output *other = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(TVD_BeginHandleGroup(other), 1);
  EXPECT_EQ(TVD_DrawHandle(other, TVD_HANDLE_SQUARE, px(50), px(50)), 1);
  // The group is still open and holds one handle at this point; closing has to work without an end
  // call before it.
  TVD_CloseOutput(other);
}

TEST_F(DecorationTest, HandlesNeedAScreenWithAWindow) {
  // This output is given a window but is not a screen output, while the next has no window at all,
  // so the two conditions are tested apart.
  TVD_Output *bitmapOutput =
      TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), OUTATTR_Window, window, TAG_END);
  ASSERT_NE(bitmapOutput, nullptr);
  TVD_Output *windowless = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END);
  const std::vector<uint32_t> before = picture();
  const CBBox box = pageBox(10, 10, 100, 100);
  inDrawCycle([&](WindowHandle *) {
    // An output that cannot show handles, like a null box on the screen below, counts as success
    // and changes nothing; only the null output gives 0.
    for (TVD_Output *o : {bitmapOutput, windowless}) {
      EXPECT_EQ(TVD_DrawHandle(o, TVD_HANDLE_FILLEDBIGSQUARE, px(50), px(50)), 1);
      EXPECT_EQ(TVD_DrawCBBoxHandles(o, TVD_HANDLE_FILLEDBIGSQUARE, &box), 1);
    }
    EXPECT_EQ(TVD_DrawCBBoxHandles(screen, TVD_HANDLE_FILLEDBIGSQUARE, nullptr), 1);
  });
  EXPECT_TRUE(picture() == before);
  EXPECT_EQ(TVD_DrawHandle(nullptr, 0, 0, 0), 0);
  EXPECT_EQ(TVD_DrawCBBoxHandles(nullptr, 0, &box), 0);
  TVD_CloseOutput(bitmapOutput);
  TVD_CloseOutput(windowless);
}

// ---------------------------------------------------------------------- EPS

TEST_F(DecorationTest, EPSDataGoesToVectorOutputsOnly) {
  const char eps[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n";
  const CBBox box{0, 0, 100, 50};
  // The terminating zero of the array is not part of the data, so it is left out of the length.
  const auto length = uint32_t(sizeof eps - 1);

  answerPostScript();
  const std::filesystem::path log = logJob(postscript, "eps.log");
  TVD_Output *printer = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(TVD_Rotate(printer, 30000, 30000), 1);
  // Drops what opening the printer and rotating have logged, so that the check below sees the EPS
  // calls alone.
  takeLog(log);
  int32_t device[2];
  // The expected position is worked out with the printer's own mapping, rotation included, rather
  // than written down as fixed numbers.
  TVD_ApplyTM2D(printer, device, 914400, 457200);
  // This form takes its scale in thousandths of the unit that TVD_OutputEPSL uses, so 500 by 250
  // here is logged both as (500000,250000) and as (500,250).
  EXPECT_EQ(TVD_OutputEPS(printer, 914400, 457200, 500, 250, &box, 12345, eps, length), 1);
  // Missing data is not an error, but no command goes out: the log checked below holds just the
  // one from the call before.
  EXPECT_EQ(TVD_OutputEPSL(printer, 0, 0, 1500000, 1500000, &box, 0, nullptr, length), 1) << "no data";
  const std::string expected = "SendEps 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1 0x80000198=\"" +
                               std::string("%!PS-Adobe-3.0 EPSF-3.0\\n%%BoundingBox: 0 0 100 50\\n") +
                               "\" 0x80000199=" + std::to_string(length) +
                               " 0x80000088=(0,0,100,50) 0x800000C8=(500000,250000) 0x8000005A=(500,250) 0x8000005B=(" +
                               std::to_string(device[0]) + "," + std::to_string(device[1]) +
                               ") 0x8000005C=(30000,30000)";
  EXPECT_EQ(takeLog(log), std::vector<std::string>{expected});
  // With the driver made to refuse the command, its refusal must come back as the call's result.
  postscript->refuse = TVD_CMD_SENDEPS;
  EXPECT_EQ(TVD_OutputEPSL(printer, 0, 0, 1000000, 1000000, &box, 0, eps, length), 0) << "the driver refused";
  TVD_CloseOutput(printer);

  std::vector<std::string> pdfLog;
  TVD_Output *pdf =
      TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, logPDF, OUTATTR_PDFUserData, &pdfLog, TAG_END);
  ASSERT_NE(pdf, nullptr);
  pdf->enabled = 0;  // a gathering pass hears of EPS data too
  // A length of 4 sends the first four bytes, so the log shows %!PS alone. The scale 2000000 by
  // 1000000 appears beside its thousandth, 2000 by 1000.
  EXPECT_EQ(TVD_OutputEPSL(pdf, 0, 0, 2000000, 1000000, &box, 0, eps, 4), 1);
  EXPECT_EQ(pdfLog, std::vector<std::string>{"SendEps pdf IGNORE IGNORE 0x80000198=\"%!PS\" 0x80000199=4 "
                                             "0x80000088=(0,0,100,50) 0x800000C8=(2000000,1000000) "
                                             "0x8000005A=(2000,1000) 0x8000005B=(0,0) 0x8000005C=(0,0)"});
  TVD_CloseOutput(pdf);

  // Raster outputs draw their preview themselves.
  onTile([&](TVD_Output *o) { EXPECT_EQ(TVD_OutputEPS(o, px(10), px(10), 1000, 1000, &box, 0, eps, length), 1); });
  // The call reported success, yet the pixel at the very position given for the data is still
  // white.
  EXPECT_EQ(pixel(10, 10), kWhitePixel);
  EXPECT_EQ(TVD_OutputEPSL(nullptr, 0, 0, 0, 0, &box, 0, eps, length), 0);
}

// ----------------------------------------------------------- fill and stroke

TEST_F(DecorationTest, FillAndStrokeSettersWriteProcessColoursAndADottedStroke) {
  // The setters work on the output's text paint, so this reference sees each change as it is made.
  TVD_Paint &paint = screen->gstate.textpaint;
  // A value other than the full 10000 is set first, so that a setter which reset the tint would be
  // noticed.
  paint.fill.colors[0].tint = 4000;
  setoutputfillcolorCMYK(screen, 100, 200, 300, 400);
  const TVD_ColorAttr &fill = paint.fill.colors[0];
  EXPECT_EQ(fill.model, TVD_MODEL_CMYK);
  // The colour is stored twice, as the model's own values and in the c, m, y and k fields; both
  // must be written, or readers of the two would disagree.
  EXPECT_EQ(std::vector<int32_t>(fill.model_values.values, fill.model_values.values + 4),
            (std::vector<int32_t>{100, 200, 300, 400}));
  EXPECT_EQ(std::vector<uint16_t>({fill.c, fill.m, fill.y, fill.k}), (std::vector<uint16_t>{100, 200, 300, 400}));
  EXPECT_EQ(fill.definitiontint, 10000);
  EXPECT_EQ(fill.tint, 4000) << "the tint stays";

  // A copy, not a reference: it keeps the third stroke as it was before the setters run, for the
  // comparison at the end.
  const TVD_StrokeAttr third = paint.strokes[2];
  setoutputstrokecolorCMYK(screen, 1, 0, 10000, 0, 0);
  EXPECT_EQ(paint.strokes[1].fill.colors[0].m, 10000);
  EXPECT_EQ(paint.strokes[1].fill.colors[0].model, TVD_MODEL_CMYK);
  // The first stroke keeps its magenta of 0, which shows that the index picks a single stroke.
  EXPECT_EQ(paint.strokes[0].fill.colors[0].m, 0);
  setoutputstrokedash(screen, 0);
  EXPECT_EQ(paint.strokes[0].style, TVD_STROKE_DASHES);
  const uint8_t dots[] = {0, 2, 0x81, 0xC6, 0x38, 0x81, 0xC6, 0x38};  // 0, 2, 25,400, 25,400
  // The range ends at dashlength, so a wrong length fails the comparison as surely as a wrong
  // byte.
  EXPECT_EQ(std::vector<uint8_t>(paint.strokes[0].dash, paint.strokes[0].dash + paint.strokes[0].dashlength),
            std::vector<uint8_t>(std::begin(dots), std::end(dots)));
  uint16_t pattern = 0;
  get_dash_as_pattern(0, &paint.strokes[0], &pattern);
  // 0xAAAA has every other bit set: one on, one off, along the whole pattern.
  EXPECT_EQ(pattern, 0xAAAA) << "one-point dots";
  setoutputstrokedash(screen, 2);
  setoutputstrokecolorCMYK(screen, 2, 1, 1, 1, 1);
  EXPECT_EQ(std::memcmp(&paint.strokes[2], &third, sizeof third), 0) << "only strokes 0 and 1";
  // These setters return nothing, so coming back from a null output is all that can be checked.
  setoutputfillcolorCMYK(nullptr, 0, 0, 0, 0);
  setoutputstrokedash(nullptr, 0);
}

}  // namespace
