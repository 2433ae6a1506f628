// Direct raster drawing: runs, quadrilaterals and ellipses written into
// rasters, and boxes, pixels, glyphs, icons and templates composited into
// the tile raster through the clip raster.
#include <algorithm>
#include <array>
#include <string>

#include "raster_fixture.h"

namespace rasterdraw_test {
namespace {

// The pixels of a one-byte raster as rows of '#' (the pen's value) and '.'.
std::vector<std::string> picture(const zz_raster *r, uint8_t inked = 9) {
  // Rows start rowbytes apart, which may be more than the width, so each pixel is found by y *
  // rowbytes + x. A byte other than the wanted value shows as '.', so a wrong colour counts as not
  // drawn.
  std::vector<std::string> rows;
  for (int y = 0; y < r->height; ++y) {
    std::string row;
    for (int x = 0; x < r->width; ++x) row += r->data[y * r->rowbytes + x] == inked ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

int inked(const zz_raster *r) {
  int n = 0;
  for (const std::string &row : picture(r)) n += static_cast<int>(std::ranges::count(row, '#'));
  return n;
}

// Each test draws into its own 10 by 10 grey raster, so valid coordinates run from 0 to 9. The
// pen's value 9 is the one picture() and inked() look for by default; changing one means changing
// the other.
class QuickTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    raster = zz_raster_new(app, TVD_RASTER_GREY, 0, 10, 10);
    ASSERT_NE(raster, nullptr);
  }
  void TearDown() override {
    zz_raster_free(raster);
    RasterTest::TearDown();
  }
  zz_raster *raster = nullptr;
  const zz_pen pen = penOf(TVD_RASTER_GREY, {9});
};

// Both corners belong to the run: (0, 0)-(9, 9) is 100 pixels, not 81.
struct FillCase {
  int32_t x0, y0, x1, y1;
  int pixels;
};

TEST_F(QuickTest, RunsAreClippedToTheRaster) {
  // (-5, -5)-(2, 2) keeps columns and rows 0 to 2, 9 pixels; (8, 8)-(20, 20) keeps 8 and 9, 4
  // pixels. Ends the wrong way round, such as x from 5 to 3, draw nothing and are not swapped,
  // unlike in zz_raster_fillbox.
  const FillCase cases[] = {{-5, -5, 2, 2, 9}, {5, 5, 3, 7, 0},   {8, 8, 20, 20, 4}, {10, 0, 12, 3, 0},
                            {0, 10, 3, 12, 0}, {-3, 0, -1, 9, 0}, {0, 0, 9, 9, 100}};
  for (const FillCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", " << c.y1 << ")");
    fillBytes(raster, 0);
    zz_quick_fill(raster, c.x0, c.y0, c.x1, c.y1, &pen);
    EXPECT_EQ(inked(raster), c.pixels);
  }
  fillBytes(raster, 0);
  zz_quick_fill(raster, -5, -5, 2, 2, &pen);
  // Row 2 is the last one inside and row 3 the first one beyond, which pins the far corner as
  // inclusive where a count alone would not show the place.
  EXPECT_EQ(picture(raster)[2], "###.......");
  EXPECT_EQ(picture(raster)[3], "..........");
}

TEST_F(QuickTest, RunsWriteThePenAsItStands) {
  zz_raster *rgb = zz_raster_new(app, TVD_RASTER_RGB, 1, 2, 1);
  // The opacity lands in the leading alpha byte and the colours stay 1, 2, 3. Compositing would
  // have scaled them by the opacity, as the glyph test below shows.
  const zz_pen half = penOf(TVD_RASTER_RGB, {1, 2, 3}, 128);
  zz_quick_fill(rgb, 0, 0, 1, 0, &half);
  EXPECT_EQ(pixelOf(rgb, 1, 0), (std::vector<uint8_t>{128, 1, 2, 3}));
  zz_raster_free(rgb);
}

// Corners are four x, y pairs in walking order. firstCorner is what the first pair holds after the
// call, since the function rearranges the caller's array.
struct BoxCase {
  const char *what;
  int32_t corners[8];
  std::vector<std::string> expected;
  int32_t firstCorner[2];
};

// The quadrilateral's edges are walked from its top corner down both sides;
// its runs come out right to left when the corners go the other way round.
TEST_F(QuickTest, QuadrilateralsFillTheirRowsFromTheTopCorner) {
  // Row 0 has just the pixel of the top corner, although the level top edge reaches x 4; the full
  // width from 0 to 4 starts at row 1 and includes the bottom row 4.
  const std::vector<std::string> square = {"#.........", "#####.....", "#####.....", "#####.....", "#####.....",
                                           "..........", "..........", "..........", "..........", ".........."};
  // Going the other way round, rows 1 to 4 give runs from 4 to 0, which draw nothing. Row 0
  // survives because both its ends are at x 0.
  const std::vector<std::string> corner = {"#.........", "..........", "..........", "..........", "..........",
                                           "..........", "..........", "..........", "..........", ".........."};
  const BoxCase cases[] = {
      {"clockwise", {0, 0, 4, 0, 4, 4, 0, 4}, square, {0, 0}},
      {"counter-clockwise", {0, 0, 0, 4, 4, 4, 4, 0}, corner, {0, 0}},
      {"top corner third", {4, 4, 0, 4, 0, 0, 4, 0}, square, {0, 0}},
  };
  for (const BoxCase &c : cases) {
    SCOPED_TRACE(c.what);
    fillBytes(raster, 0);
    // The case table is const and the call writes to its corners, so it gets a copy. In the third
    // case the copy starts with (4, 4) and must end up starting with (0, 0).
    int32_t corners[8];
    std::copy(std::begin(c.corners), std::end(c.corners), corners);
    zz_raster_quickbox(output, raster, corners, &pen);
    EXPECT_EQ(picture(raster), c.expected);
    EXPECT_EQ(corners[0], c.firstCorner[0]);
    EXPECT_EQ(corners[1], c.firstCorner[1]);
  }
}

// Corners in an order the walk does not expect, a level edge above the
// bottom, and corners far beyond the raster all end, within the raster.
TEST_F(QuickTest, QuadrilateralsOfAnyShapeEnd) {
  // The edges from (8, 0) to (0, 8) and from (8, 8) to (0, 0) cross. This shape, the next and the
  // steep one have no expected picture: the test is that the calls return.
  int32_t bowTie[8] = {0, 0, 8, 0, 0, 8, 8, 8};
  zz_raster_quickbox(output, raster, bowTie, &pen);
  int32_t levelAboveBottom[8] = {0, 0, 9, 9, 5, 3, 0, 3};
  zz_raster_quickbox(output, raster, levelAboveBottom, &pen);
  // The corners lie 4,000,000,000 apart, more than a signed 32-bit difference can hold. The box
  // covers the whole raster, so all 100 pixels must be inked; a wrapped difference would spoil
  // that.
  int32_t huge[8] = {-2000000000, -2000000000, 2000000000,  -2000000000,
                     2000000000,  2000000000,  -2000000000, 2000000000};
  fillBytes(raster, 0);
  zz_raster_quickbox(output, raster, huge, &pen);
  EXPECT_EQ(inked(raster), 100);
  // The sides move one pixel across while falling 4,000,000,000 rows, of which the raster shows
  // ten.
  int32_t steep[8] = {5, -2000000000, 6, 2000000000, 5, 2000000000, 4, 2000000000};
  zz_raster_quickbox(output, raster, steep, &pen);
}

TEST_F(QuickTest, EllipsesFillRowsOfRoundedHalfWidths) {
  // A zero radius in either direction draws nothing, not even a line through the centre.
  zz_raster_quickellipse(output, raster, 5, 5, 3, 0, &pen);
  zz_raster_quickellipse(output, raster, 5, 5, 0, 3, &pen);
  EXPECT_EQ(inked(raster), 0);
  // The half width at distance d from the centre row is sqrt(9 - d * d), rounded: 3 at d 0, 2.83
  // to 3 at d 1, 2.24 to 2 at d 2, and 0 at d 3, which still leaves the centre pixel.
  zz_raster_quickellipse(output, raster, 5, 5, 3, 3, &pen);
  EXPECT_EQ(picture(raster),
            (std::vector<std::string>{"..........", "..........", ".....#....", "...#####..", "..#######.",
                                      "..#######.", "..#######.", "...#####..", ".....#....", ".........."}));
}

// A radius of 50,000 pixels squares past 32 bits.
TEST_F(QuickTest, LargeEllipsesSquareTheirRadiiIn64Bits) {
  // The square, 2,500,000,000, is past the signed limit of 2,147,483,647. The top lies at 50005 -
  // 50000, row 5, with half width 0; one row down it is sqrt(99999), about 316, so row 6 is
  // covered from side to side.
  zz_raster_quickellipse(output, raster, 5, 50005, 50000, 50000, &pen);
  EXPECT_EQ(picture(raster)[4], "..........");
  EXPECT_EQ(picture(raster)[5], ".....#....");
  EXPECT_EQ(picture(raster)[6], "##########");
}

// ================================================== compositing into the tile

class TileDrawTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    fillBytes(tile(TVD_RASTER_GREY, 0, 6, 6), 0);
  }
  std::vector<std::string> tilePicture(uint8_t inked) { return picture(output->tileraster, inked); }
  // Copies the pixels without the bytes that may pad each row, so that two tiles can be compared
  // by what they show.
  std::vector<uint8_t> tileBytes() {
    const zz_raster *t = output->tileraster;
    std::vector<uint8_t> bytes;
    for (int y = 0; y < t->height; ++y)
      bytes.insert(bytes.end(), t->data + y * t->rowbytes, t->data + y * t->rowbytes + t->width * t->bytesperpixel);
    return bytes;
  }
};

TEST_F(TileDrawTest, BoxesOrderTheirCornersAndAreClipped) {
  const zz_pen pen = penOf(TVD_RASTER_GREY, {9});
  // The corners are put in order first, giving x 4 to 7 and y -3 to 1; clipping then leaves
  // columns 4 and 5 of rows 0 and 1. The second box lies wholly outside and adds nothing.
  zz_raster_fillbox(output, 7, 1, 4, -3, &pen);
  zz_raster_fillbox(output, 10, 10, 20, 20, &pen);
  EXPECT_EQ(tilePicture(9), (std::vector<std::string>{"....##", "....##", "......", "......", "......", "......"}));
}

TEST_F(TileDrawTest, StrokedBoxesDrawTheirFourSides) {
  const zz_pen pen = penOf(TVD_RASTER_GREY, {9});
  zz_raster_strokebox(output, 0, 0, 3, 3, &pen);
  EXPECT_EQ(tilePicture(9), (std::vector<std::string>{"####..", "#..#..", "#..#..", "####..", "......", "......"}));
  fillBytes(output->tileraster, 0);
  // The level runs lie between the sides, from x0 + 1 to x1 - 1. Here that is 3 to 1, which
  // ordering turns into 1 to 3, so they stick out a pixel on both sides.
  zz_raster_strokebox(output, 2, 1, 2, 3, &pen);  // the top and bottom runs swap their ends
  EXPECT_EQ(tilePicture(9), (std::vector<std::string>{"......", ".###..", "..#...", ".###..", "......", "......"}));
}

// A half-opaque pen shows where a pixel is composited twice.
TEST_F(TileDrawTest, ATwoPixelWideStrokedBoxCompositesItsCornersTwice) {
  // An opacity of 127 weighs as 128 of 256, so the first pass over 0 gives (128 x 200) >> 8 = 100.
  // With x from 0 to 1 the level runs go from 1 to 0 and cover the corners again.
  const zz_pen half = penOf(TVD_RASTER_GREY, {200}, 127);
  zz_raster_strokebox(output, 0, 0, 1, 2, &half);
  const zz_raster *t = output->tileraster;
  EXPECT_EQ(t->data[0], 150);            // 100, then 100 + ((128 x 100) >> 8)
  EXPECT_EQ(t->data[t->rowbytes], 100);  // the sides once
  zz_raster_strokebox(output, 3, 0, 5, 2, &half);
  EXPECT_EQ(t->data[3], 100);  // three wide: no pixel twice
}

struct PenCase {
  const char *what;
  uint8_t opacity;
  int clip;  // -1: no clip raster
  uint8_t ground, expected;
};

TEST_F(TileDrawTest, PensCompositeThroughTheClipRaster) {
  // Clip level and opacity work alike: an opaque pen through clip 127 gives the same 100 over 0 as
  // a pen of opacity 127 without a clip.
  const PenCase cases[] = {
      {"opaque", 255, -1, 50, 200},    {"transparent", 0, -1, 50, 50},  {"half", 127, -1, 0, 100},
      {"clipped out", 255, 0, 50, 50}, {"clip all", 255, 255, 50, 200}, {"half clip", 255, 127, 0, 100},
  };
  for (const PenCase &c : cases) {
    SCOPED_TRACE(c.what);
    fillBytes(output->tileraster, c.ground);
    zz_raster_free(output->clipraster);
    // The pointer must not outlive the freed raster, and null is what makes a case with clip -1
    // draw unclipped.
    output->clipraster = nullptr;
    if (c.clip >= 0) fillBytes(make(&TVD_Output::clipraster, TVD_RASTER_GREY, 0, 6, 6), uint8_t(c.clip));
    const zz_pen pen = penOf(TVD_RASTER_GREY, {200}, c.opacity);
    // A plotted pixel and a box of one pixel must agree in every case, while (3, 3) between them
    // keeps the ground.
    zz_raster_plotpixel(output, 2, 2, &pen);
    zz_raster_fillbox(output, 4, 4, 4, 4, &pen);
    EXPECT_EQ(pixelOf(output->tileraster, 2, 2)[0], c.expected);
    EXPECT_EQ(pixelOf(output->tileraster, 4, 4)[0], c.expected);
    EXPECT_EQ(pixelOf(output->tileraster, 3, 3)[0], c.ground);
  }
}

TEST_F(TileDrawTest, PixelsOutsideTheTileAreNotDrawn) {
  const zz_pen pen = penOf(TVD_RASTER_GREY, {9});
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {6, 0}, {0, 6}}) zz_raster_plotpixel(output, x, y, &pen);
  EXPECT_EQ(std::ranges::count(tileBytes(), 9), 0);
  zz_raster_free(output->tileraster);
  // Without a tile raster both calls must simply return; nothing is left to inspect afterwards.
  output->tileraster = nullptr;
  zz_raster_plotpixel(output, 0, 0, &pen);
  zz_raster_fillbox(output, 0, 0, 5, 5, &pen);
}

TEST_F(TileDrawTest, GlyphsLayThePenThroughTheirCoverage) {
  fillBytes(tile(TVD_RASTER_RGB, 1, 6, 2), 0);
  output->pen = penOf(TVD_RASTER_RGB, {10, 20, 30});
  // The 0xEE bytes would show up as coverage if rows were stepped by the glyph's width of 3
  // instead of the 6 given.
  const uint8_t glyph[] = {0,   255, 127, 0, 0xEE, 0xEE,  // rows of 6 bytes, 3 of them the glyph's
                           255, 255, 255, 0, 0xEE, 0xEE};
  // At x -1 the glyph's first column falls off the tile, so tile column 0 takes coverage 255 and
  // column 1 takes 127. Column 2 is past the glyph.
  zz_raster_glyphfill(output, -1, 0, 3, 2, 6, glyph);
  EXPECT_EQ(pixelOf(output->tileraster, 0, 0), (std::vector<uint8_t>{255, 10, 20, 30}));
  EXPECT_EQ(pixelOf(output->tileraster, 1, 0), (std::vector<uint8_t>{127, 5, 10, 15}));  // (128 x 10) >> 8 ...
  EXPECT_EQ(pixelOf(output->tileraster, 2, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixelOf(output->tileraster, 1, 1), (std::vector<uint8_t>{255, 10, 20, 30}));
  // Drawn at x 0, the glyph's third column would put coverage 127 on pixel (2, 0), so its staying
  // clear proves the refusal.
  zz_raster_glyphfill(output, 0, 0, 3, 2, 2, glyph);  // rows shorter than the glyph are refused
  EXPECT_EQ(pixelOf(output->tileraster, 2, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Without a clip a glyph takes a quicker way into the tile; it must come
// out as it does through a clip that lets everything through, on every
// tile layout, with opaque and translucent pens, over long bare runs and
// past the tile's edges.
TEST_F(TileDrawTest, GlyphsWithoutAClipDrawAsThroughAnOpenClip) {
  constexpr int kWidth = 24, kHeight = 3;
  std::vector<uint8_t> glyph(size_t(kWidth) * kHeight);
  // Mixes full coverage, partial values such as 5 x 37 = 185, and stretches of zero between them.
  for (size_t i = 0; i < glyph.size(); ++i) glyph[i] = i % 11 == 3 ? 255 : i % 13 == 5 ? uint8_t(i * 37) : 0;
  const struct {
    uint16_t kind;
    int16_t alpha;
    std::initializer_list<uint8_t> values;
  } tiles[] = {{TVD_RASTER_GREY, 0, {90}},
               {TVD_RASTER_RGB, 0, {10, 20, 30}},
               {TVD_RASTER_RGB, 1, {10, 20, 30}},
               {TVD_RASTER_CMYK, 0, {1, 2, 3, 4}}};
  for (const auto &t : tiles)
    for (const uint8_t opacity : {uint8_t(255), uint8_t(100)})
      for (const int32_t x : {0, -5, 7}) {
        std::vector<uint8_t> drawn[2];
        for (const bool clipped : {false, true}) {
          // Both draws start from a new tile filled with 200, so any difference comes from the
          // clip. The glyph is 24 wide on a tile of 20: x 0 and 7 cut it at the right, -5 at the
          // left.
          fillBytes(tile(t.kind, t.alpha, 20, 4), 200);
          zz_raster_free(output->clipraster);
          output->clipraster = nullptr;
          if (clipped) fillBytes(make(&TVD_Output::clipraster, TVD_RASTER_GREY, 0, 20, 4), 255);
          output->pen = penOf(t.kind, t.values, opacity);
          zz_raster_glyphfill(output, x, 1, kWidth, kHeight, kWidth, glyph.data());
          drawn[clipped] = tileBytes();
        }
        EXPECT_EQ(drawn[0], drawn[1]) << "kind " << t.kind << " alpha " << t.alpha << " opacity " << int(opacity)
                                      << " x " << x;
        // Two draws that both did nothing would compare equal, so some byte must have changed from
        // 200.
        EXPECT_NE(std::ranges::count(drawn[0], 200), std::ssize(drawn[0])) << "the glyph shows";
      }
}

// Four bytes an icon pixel: three colour bytes in the tile's order and alpha.
std::vector<uint8_t> icon(int width, std::vector<std::array<uint8_t, 4>> pixels) {
  std::vector<uint8_t> bytes;
  for (auto &p : pixels) bytes.insert(bytes.end(), p.begin(), p.end());
  // Makes the row exactly width pixels long; any pixels not given become zero bytes, alpha
  // included.
  bytes.resize(size_t(width) * 4);
  return bytes;
}

TEST_F(TileDrawTest, IconsShowTheirColumnsFromWhereTheyEnterTheTile) {
  fillBytes(tile(TVD_RASTER_RGB, 0, 3, 1), 0);
  const std::vector<uint8_t> image = icon(4, {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 4, 5, 255}, {6, 7, 8, 255}});
  // Starting at -2, tile column 0 shows icon column 2 and column 1 shows column 3; column 2 is
  // past the icon and keeps its ground.
  zz_raster_iconfill(output, -2, 0, 4, 1, 16, image.data());
  EXPECT_EQ(pixelOf(output->tileraster, 0, 0), (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_EQ(pixelOf(output->tileraster, 1, 0), (std::vector<uint8_t>{6, 7, 8}));
  EXPECT_EQ(pixelOf(output->tileraster, 2, 0), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(TileDrawTest, IconsBlendByTheirAlpha) {
  fillBytes(tile(TVD_RASTER_RGB, 0, 3, 1), 255);
  const std::vector<uint8_t> image = icon(3, {{0, 100, 200, 128}, {9, 9, 9, 0}, {1, 2, 3, 255}});
  zz_raster_iconfill(output, 0, 0, 3, 1, 12, image.data());
  // Alpha 128 weighs as 129 of 256, and the shift rounds negative steps down: for 0 over 255,
  // -32895 >> 8 is -129, giving 126.
  const auto over = [](int s) { return uint8_t(255 + ((129 * (s - 255)) >> 8)); };
  EXPECT_EQ(pixelOf(output->tileraster, 0, 0), (std::vector<uint8_t>{over(0), over(100), over(200)}));
  EXPECT_EQ(pixelOf(output->tileraster, 1, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(pixelOf(output->tileraster, 2, 0), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(TileDrawTest, TemplatesPaintTheirColourInTheTilesOrder) {
  // The image's own colour bytes are black, so a result of 0x11, 0x22, 0x33 can come just from the
  // colour argument, with the image supplying alpha.
  const std::vector<uint8_t> image = icon(1, {{0, 0, 0, 255}});
  for (auto [kind, expected] : {std::pair{uint16_t(TVD_RASTER_RGB), std::vector<uint8_t>{0x11, 0x22, 0x33}},
                                {uint16_t(TVD_RASTER_BGR), std::vector<uint8_t>{0x33, 0x22, 0x11}}}) {
    fillBytes(tile(kind, 0, 1, 1), 0);
    zz_raster_templatefill(output, 0, 0, 1, 1, 4, image.data(), 0x112233);
    EXPECT_EQ(pixelOf(output->tileraster, 0, 0), expected);
  }
  // Grey and CMYK tiles take no colour images.
  for (uint16_t kind : {uint16_t(TVD_RASTER_GREY), uint16_t(TVD_RASTER_CMYK)}) {
    fillBytes(tile(kind, 0, 1, 1), 0);
    zz_raster_templatefill(output, 0, 0, 1, 1, 4, image.data(), 0x112233);
    zz_raster_iconfill(output, 0, 0, 1, 1, 4, image.data());
    EXPECT_EQ(pixelOf(output->tileraster, 0, 0), std::vector<uint8_t>(output->tileraster->channels, 0));
  }
}

}  // namespace
}  // namespace rasterdraw_test
