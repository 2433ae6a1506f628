// Pens, separations and tone tables: colours separated for the plate,
// inverted for negatives and turned into the pen bytes of the tile raster's
// kind; pens of bitmap pixels; the plate test; the pattern raster; the
// UCR, GCR and gamma tables an output keeps.
#include <cstring>
#include <string>

#include "raster_fixture.h"

namespace {

// Inks and tint count in ten-thousandths, so the default tint of 10000 leaves the inks at full
// strength. Every field not set here starts at zero: no spot flag, no overprint, no blend and no
// name, and a test switches on just what it needs.
TVD_ColorAttr colour(uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t tint = 10000) {
  TVD_ColorAttr a{};
  a.c = c;
  a.m = m;
  a.y = y;
  a.k = k;
  a.tint = tint;
  return a;
}

// A colour-style name of plain ASCII: each character is its own VNUM.
void name(TVD_ColorAttr &a, const char *text) {
  // The whole field is cleared first, because a test may name the same colour twice and bytes of
  // the earlier name must not stay behind. The length leaves out the terminator, and the text has
  // to fit the field, as nothing here checks it.
  std::memset(a.name, 0, sizeof a.name);
  a.namelength = static_cast<int32_t>(std::strlen(text));
  std::memcpy(a.name, text, std::strlen(text));
}

// A pen cut down to the bytes its raster kind uses, so that expectations can be written as short
// lists and bytes beyond the channels cannot upset a comparison.
struct Pen {
  std::vector<uint8_t> values, opacities;
  bool operator==(const Pen &) const = default;
};

// Lets a failed expectation print the pen. The loops read each byte into an int, since a uint8_t
// sent to a stream comes out as a character and not as a number.
std::ostream &operator<<(std::ostream &out, const Pen &p) {
  out << "values";
  for (int v : p.values) out << ' ' << v;
  out << " opacities";
  for (int o : p.opacities) out << ' ' << o;
  return out;
}

class PenTest : public RasterTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as the lines after it work on the fixture's app and
    // output.
    RasterTest::SetUp();
    // Colour-style names are Unicode, plate names native text.
    InitCharacterSets(app);
    output->colormode = TVD_COLORMODE_COLOR;
    tile(TVD_RASTER_RGB, 0, 4, 4);
  }
  // The pen of a colour on a tile raster of the given kind, its used bytes.
  Pen penFor(TVD_ColorAttr c, uint16_t kind) {
    // The new tile raster stays in place after the call, and used() depends on that: it takes the
    // channel count from the tile, not from the pen.
    tile(kind, 0, 4, 4);
    zz_pen pen{};
    EXPECT_EQ(get_pen_from_coloredit(output, &c, &pen), 1);
    EXPECT_EQ(pen.kind, kind);
    return used(pen);
  }
  // Needs a tile raster, and one of the kind the pen was made for; with another kind the count of
  // bytes copied would be wrong.
  Pen used(const zz_pen &pen) {
    const int n = output->tileraster->channels;
    return {{pen.value, pen.value + n}, {pen.opacity, pen.opacity + n}};
  }
  // The four inks in the order they are handed out, widened to long so that they compare with
  // plain number lists. The colour comes in by value, so the caller's copy can be separated again
  // under other settings.
  std::vector<long> separated(TVD_ColorAttr c) {
    uint16_t i[4];
    separate_coloredit(&c, output, &i[0], &i[1], &i[2], &i[3]);
    return {i[0], i[1], i[2], i[3]};
  }
};

// One row of the table below: the output's settings, the colour, the kind of tile raster and the
// pen bytes that should come out.
struct PenCase {
  const char *what;
  int16_t colormode, separation;
  uint16_t negative;
  TVD_ColorAttr colour;
  uint16_t kind;
  Pen expected;
};

TEST_F(PenTest, ColoursBecomePensOfTheTileRastersKind) {
  const TVD_ColorAttr cyan = colour(10000, 0, 0, 0), white = colour(0, 0, 0, 0), black = colour(0, 0, 0, 10000);
  // Grey bytes run the other way from ink. Cyan counts 3,000 of 10,000 as grey, so 255 - 76.5
  // rounds to 179; 6,000 on the magenta plate gives 255 - 153 = 102. On the negative plate 3,000
  // turns into 7,000, which is 178.5 of 255 and rounds to 179.
  const PenCase cases[] = {
      {"cyan on RGB", 1, 0, 0, cyan, TVD_RASTER_RGB, {{0, 255, 255}, {255, 255, 255}}},
      {"cyan on CMYK", 1, 0, 0, cyan, TVD_RASTER_CMYK, {{255, 0, 0, 0}, {255, 255, 255, 255}}},
      {"cyan on grey", 1, 0, 0, cyan, TVD_RASTER_GREY, {{179}, {255}}},
      {"cyan on BGR", 1, 0, 0, cyan, TVD_RASTER_BGR, {{255, 255, 0}, {255, 255, 255}}},
      {"cyan in grey composite", 0, 0, 0, cyan, TVD_RASTER_GREY, {{179}, {255}}},
      {"magenta plate", 3, 1, 0, colour(0, 6000, 0, 0), TVD_RASTER_GREY, {{102}, {255}}},
      {"negative white", 1, 0, 1, white, TVD_RASTER_CMYK, {{51, 51, 51, 255}, {255, 255, 255, 255}}},
      {"negative black", 1, 0, 1, black, TVD_RASTER_CMYK, {{0, 0, 0, 0}, {255, 255, 255, 255}}},
      {"negative plate", 5, 1, 1, colour(0, 0, 0, 3000), TVD_RASTER_CMYK, {{0, 0, 0, 179}, {255, 255, 255, 255}}},
  };
  for (const PenCase &c : cases) {
    SCOPED_TRACE(c.what);
    // All three settings are written on each pass, since the output is shared by the cases and
    // would otherwise carry one case's negative or plate into the next.
    output->colormode = c.colormode;
    output->separation = c.separation;
    output->negative = c.negative;
    EXPECT_EQ(penFor(c.colour, c.kind), c.expected);
  }
}

TEST_F(PenTest, SeparationPicksThePlatesInk) {
  // On a single plate the ink comes out in the last of the four values. A spot colour leaves a
  // process plate empty with separation mode 1, while the spots-on-process mode prints its 7,000
  // there.
  TVD_ColorAttr spot = colour(7000, 0, 0, 0);
  spot.spot = 1;
  output->colormode = TVD_COLORMODE_CYAN;
  output->separation = 1;
  EXPECT_EQ(separated(spot), (std::vector<long>{0, 0, 0, 0}));
  output->separation = TVD_SEPARATION_SPOTSONPROCESS;
  EXPECT_EQ(separated(spot), (std::vector<long>{0, 0, 0, 7000}));
  // The spots-on-process mode stays set from here to the end of the test; a colour without the
  // spot flag still gives the magenta plate just its own 6,000.
  output->colormode = TVD_COLORMODE_MAGENTA;
  EXPECT_EQ(separated(colour(1, 6000, 3, 4)), (std::vector<long>{0, 0, 0, 6000}));
  output->colormode = TVD_COLORMODE_GREY;
  EXPECT_EQ(separated(colour(10000, 0, 0, 0)), (std::vector<long>{0, 0, 0, 3000}));
  output->colormode = TVD_COLORMODE_COLOR;
  EXPECT_EQ(separated(colour(3, 5000, 10000, 1, 5000)), (std::vector<long>{2, 2500, 5000, 1}));  // halves round up
}

// The plate's ink is the colour's tint, 8,000, and not one of its process inks. Names match
// without regard to case, "pms 300" against "PMS 300", and a spot colour of another name leaves
// the plate empty.
TEST_F(PenTest, TheSpotPlateTakesTheColourOfItsName) {
  std::strcpy(output->platename, "PMS 300");
  output->colormode = TVD_COLORMODE_SPOT;
  output->separation = 1;
  TVD_ColorAttr c = colour(10000, 2000, 0, 0, 8000);
  name(c, "pms 300");
  EXPECT_EQ(separated(c)[3], 0);  // a process colour, by name only with separation mode 3
  output->separation = TVD_SEPARATION_BYNAME;
  EXPECT_EQ(separated(c)[3], 8000);
  output->separation = 1;
  c.spot = 1;
  EXPECT_EQ(separated(c), (std::vector<long>{0, 0, 0, 8000}));
  name(c, "PMS 301");
  EXPECT_EQ(separated(c)[3], 0);
}

TEST_F(PenTest, BlendedColoursCarryTheirOpacity) {
  TVD_ColorAttr c = colour(0, 0, 0, 10000);
  c.blendtype = 2;
  // Half of 10,000 is 127.5 of 255 and rounds to 128 in the pen. The blend shows only in the
  // opacities; the values remain those of solid black.
  c.blendamount = 5000;
  uint16_t ink[4], opacity = 0;
  get_uems_from_coloredit(output, &c, &ink[0], &ink[1], &ink[2], &ink[3], &opacity);
  EXPECT_EQ(opacity, 5000);
  EXPECT_EQ(penFor(c, TVD_RASTER_RGB), (Pen{{0, 0, 0}, {128, 128, 128}}));
}

TEST_F(PenTest, WithoutATileRasterNoPenIsMade) {
  zz_raster_free(output->tileraster);
  // Freeing alone would leave the output pointing at a dead raster. The null pointer is also what
  // tells the pen code that there is no tile.
  output->tileraster = nullptr;
  // Filled with known bytes, so that a call that fails but still writes to the pen would show in
  // the comparison with the copy.
  zz_pen pen = penOf(TVD_RASTER_RGB, {1, 2, 3});
  const zz_pen before = pen;
  EXPECT_EQ(get_pen_from_uems_cmyk(output, 10000, 0, 0, 0, 10000, &pen), 0);
  EXPECT_EQ(std::memcmp(&pen, &before, sizeof pen), 0);
}

TEST_F(PenTest, CurrentPenAndPatternComeFromTheFill) {
  TVD_FillAttr fill{};
  fill.colors[0] = colour(0, 10000, 0, 0);
  // Half the bits are set, so this is a real pattern and a pattern raster must appear; a pattern
  // of all ones would leave none, as the pattern tests below show.
  std::memset(fill.pattern, 0x0F, sizeof fill.pattern);
  EXPECT_EQ(set_pen_from_coloredit(output, &fill.colors[0], &fill), 1);
  EXPECT_EQ(used(output->pen), (Pen{{255, 0, 255}, {255, 255, 255}}));
  ASSERT_NE(output->patternraster, nullptr);
  const zz_pen grey = penOf(TVD_RASTER_RGB, {9, 9, 9});
  set_pen(output, &grey);
  EXPECT_EQ(used(output->pen), (Pen{{9, 9, 9}, {255, 255, 255}}));
}

// ------------------------------------------------------------ pixel pens

TEST_F(PenTest, BitmapPixelsBecomePens) {
  // A CMYK tile lets all four channels of each result be seen at once.
  tile(TVD_RASTER_CMYK, 0, 1, 1);
  zz_pen pen{};
  // Captures the pen by reference, so each use reads what the latest call wrote.
  auto cmyk = [&] { return std::vector<long>(pen.value, pen.value + 4); };
  EXPECT_EQ(get_pen_from_n_bit_gray(output, 1, 1, &pen), 1);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 0}));
  get_pen_from_n_bit_gray(output, 0, 1, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 255}));
  get_pen_from_n_bit_gray(output, 3, 1, &pen);  // past the depth: as its largest value
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 0}));
  // In full: 128 x 10,000 / 255 rounds to 5,020, the 4,980 left over is K, and 4,980 x 255 /
  // 10,000 rounds to 127.
  get_pen_from_8bit_gray(output, 128, &pen);  // K = 10,000 - 5,020
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 127}));
  get_pen_from_8bit_cmyk(output, 255, 0, 128, 0, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{255, 0, 128, 0}));
  // At a depth of 4 bits the largest value is 15, so 15 is full ink and gives 255.
  get_pen_from_n_bit_cmyk(output, 15, 0, 0, 0, 4, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{255, 0, 0, 0}));
  get_pen_from_8bit_rgb(output, 255, 0, 0, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 255, 255, 0}));
  get_pen_from_n_bit_rgb(output, 1, 1, 1, 1, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 0}));
  get_pen_from_8bit_rgb(output, 0, 0, 0, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 255}));
  const zz_pen before = pen;
  EXPECT_EQ(get_pen_from_n_bit_gray(output, 1, 0, &pen), 0);  // a depth of 0 scales nothing
  EXPECT_EQ(std::memcmp(&pen, &before, sizeof pen), 0);
  // On a single plate a pixel's ink moves to the last channel, as it does for colour styles, and
  // the other three are emptied.
  output->colormode = TVD_COLORMODE_CYAN;
  get_pen_from_8bit_cmyk(output, 255, 0, 0, 0, &pen);
  EXPECT_EQ(cmyk(), (std::vector<long>{0, 0, 0, 255}));
}

TEST(Pens, PixelInksSeparateForEachColourMode) {
  // Mode 0 weighs the inks into one grey: 0.30 x 1,000 + 0.59 x 2,000 + 0.11 x 3,000 + 4,000 =
  // 5,810. Modes 2 to 5 move one ink to the last place, 6 gives nothing, and 1 as well as the
  // values outside the range, 7 and -1, leave the inks alone.
  const std::pair<int16_t, std::vector<long>> cases[] = {
      {0, {0, 0, 0, 5810}}, {1, {1000, 2000, 3000, 4000}}, {2, {0, 0, 0, 1000}},
      {3, {0, 0, 0, 2000}}, {4, {0, 0, 0, 3000}},          {5, {0, 0, 0, 4000}},
      {6, {0, 0, 0, 0}},    {7, {1000, 2000, 3000, 4000}}, {-1, {1000, 2000, 3000, 4000}},
  };
  for (const auto &[mode, expected] : cases) {
    // Set afresh for each mode, because the call writes its results back over its inputs.
    uint16_t c = 1000, m = 2000, y = 3000, k = 4000;
    separate_color(&c, mode, &m, &y, &k);
    EXPECT_EQ((std::vector<long>{c, m, y, k}), expected) << "colour mode " << mode;
  }
}

TEST(Pens, PensCompareInTheBytesTheirKindUses) {
  const zz_pen cmyk = penOf(TVD_RASTER_CMYK, {1, 2, 3, 4});
  zz_pen other = cmyk;
  EXPECT_TRUE(compare_pens(&cmyk, &other));
  other.opacity[3] = 254;
  EXPECT_FALSE(compare_pens(&cmyk, &other));
  const zz_pen rgb = penOf(TVD_RASTER_RGB, {1, 2, 3, 4});
  other = rgb;
  // The fourth byte lies beyond the three an RGB pen uses, so neither its value nor its opacity
  // may count.
  other.value[3] = 99;
  other.opacity[3] = 0;
  EXPECT_TRUE(compare_pens(&rgb, &other));
  other = rgb;
  // The same bytes mean another colour in another kind, so the kind has to match as well.
  other.kind = TVD_RASTER_BGR;
  EXPECT_FALSE(compare_pens(&rgb, &other));
  const zz_pen grey = penOf(TVD_RASTER_GREY, {5, 6});
  other = grey;
  other.value[1] = 7;
  EXPECT_TRUE(compare_pens(&grey, &other));
  // An index pen equals nothing, not even itself, so a caller must not take a false answer as
  // proof that two pens differ.
  const zz_pen index = penOf(TVD_RASTER_INDEX, {5});
  EXPECT_FALSE(compare_pens(&index, &index));
  EXPECT_FALSE(compare_pens(&index, nullptr));
}

// --------------------------------------------------------------- plates

struct PlateCase {
  const char *what;
  int16_t separation;
  uint16_t knockoutSetting;
  uint8_t trapmode;
  uint16_t style;
  TVD_ColorAttr first, second;
  uint8_t firstOverprints, secondOverprints;
  int32_t expected;
};

TEST_F(PenTest, FillsPrintOnAPlateWhenTheyKnockOutOrLeaveInk) {
  const TVD_ColorAttr magenta = colour(0, 10000, 0, 0), cyan = colour(10000, 0, 0, 0);
  // The plate is cyan, so magenta leaves no ink on it. Trap mode 1 prints such a fill all the same
  // and 2 does not. Mode 0 prints it unless the colour overprints or the output's knockout setting
  // is on.
  const PlateCase cases[] = {
      {"no separations", 0, 0, 2, 1, magenta, cyan, 0, 0, 1},
      {"knocking out without ink", 1, 0, 1, 1, magenta, cyan, 0, 0, 1},
      {"default trapping knocks out", 1, 0, 0, 1, magenta, cyan, 0, 0, 1},
      {"overprinting without ink", 1, 0, 2, 1, magenta, cyan, 0, 0, 0},
      {"overprinting with ink", 1, 0, 2, 1, cyan, magenta, 0, 0, 1},
      {"the colour overprints", 1, 0, 0, 1, magenta, cyan, 1, 0, 0},
      {"the knockout setting", 1, 1, 0, 1, magenta, cyan, 0, 0, 0},
      {"a gradient's second colour overprints and has ink", 1, 0, 0, 2, magenta, cyan, 0, 1, 1},
      {"a solid fill's second colour does not count", 1, 0, 0, 1, magenta, cyan, 0, 1, 1},
  };
  output->colormode = TVD_COLORMODE_CYAN;
  for (const PlateCase &c : cases) {
    SCOPED_TRACE(c.what);
    output->separation = c.separation;
    output->knockout = c.knockoutSetting;
    TVD_FillAttr fill{};
    fill.trapmode = c.trapmode;
    fill.style = c.style;
    fill.colors[0] = c.first;
    fill.colors[1] = c.second;
    // The overprint flags go in after the colours, since copying a whole colour would overwrite
    // them.
    fill.colors[0].overprint = c.firstOverprints;
    fill.colors[1].overprint = c.secondOverprints;
    EXPECT_EQ(is_filledit_printable(output, &fill), c.expected);
  }
}

TEST_F(PenTest, PrintableColoursPrintFullyOnThePlate) {
  const std::pair<int16_t, std::vector<long>> cases[] = {
      {0, {0, 0, 0, 10000}}, {1, {0, 0, 0, 10000}}, {2, {10000, 0, 0, 0}}, {3, {0, 10000, 0, 0}},
      {4, {0, 0, 10000, 0}}, {5, {0, 0, 0, 10000}}, {6, {0, 0, 0, 0}},     {7, {0, 0, 0, 0}},
  };
  // Set before the loop because a colour made printable on the spot plate takes the plate's name.
  std::strcpy(output->platename, "Gold");
  for (const auto &[mode, inks] : cases) {
    SCOPED_TRACE(testing::Message() << "colour mode " << mode);
    output->colormode = mode;
    // Odd inks and a low tint, so that any value the call fails to replace would show.
    TVD_ColorAttr c = colour(1, 2, 3, 4, 500);
    make_coloredit_printable(output, &c);
    EXPECT_EQ((std::vector<long>{c.c, c.m, c.y, c.k}), inks);
    EXPECT_EQ(c.tint, 10000);
    EXPECT_EQ(c.spot, mode == TVD_COLORMODE_SPOT);
  }
  output->colormode = TVD_COLORMODE_SPOT;
  TVD_ColorAttr c = colour(0, 0, 0, 0);
  make_coloredit_printable(output, &c);
  // The name is read by its counted length. Separating the same colour afterwards shows that it
  // really prints on the plate it was made for.
  EXPECT_EQ(std::string(c.name, size_t(c.namelength)), "Gold");
  output->separation = 1;
  EXPECT_EQ(separated(c)[3], 10000);
}

// ------------------------------------------------------------ pattern raster

class PatternTest : public PenTest {
 protected:
  void SetUp() override {
    PenTest::SetUp();
    tile(TVD_RASTER_RGB, 0, 8, 4);
    // With a tile scale of 1,000,000 at 72 dpi a pattern cell is one pixel wide: resolution x
    // scale / 1,000,000 / 72. The tests below change one factor at a time from here.
    output->tilescalex = output->tilescaley = 1000000;
    output->xresolution = output->yresolution = 72;
  }
  // One row as text, '#' for a byte of 0xFF and '.' for anything else. Rows are found by rowbytes,
  // which need not equal the width, and the pattern raster must exist.
  std::string row(int y) {
    std::string out;
    for (int x = 0; x < output->patternraster->width; ++x)
      out += output->patternraster->data[y * output->patternraster->rowbytes + x] == 0xFF ? '#' : '.';
    return out;
  }
};

TEST_F(PatternTest, CellsStartHalfACellIn) {
  const uint8_t pattern[8] = {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00};
  EXPECT_EQ(set_patternbrush(output, pattern), 1);
  ASSERT_NE(output->patternraster, nullptr);
  EXPECT_EQ(output->patternraster->width, 8);
  // 0xAA is 10101010 from the high bit. The first cell covers pixels 0 and 1 and the next ones a
  // pixel each; downwards it is the same, so rows 0 and 1 both show pattern[0], row 2 shows
  // pattern[1] and row 3 pattern[2].
  EXPECT_EQ(row(0), "##.#.#.#");
  EXPECT_EQ(row(1), "##.#.#.#");
  EXPECT_EQ(row(2), "........");
  EXPECT_EQ(row(3), "##.#.#.#");
}

TEST_F(PatternTest, CellsScaleWithTheTileScaleAndResolution) {
  const uint8_t pattern[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  output->xresolution = 144;  // cells two pixels wide
  set_patternbrush(output, pattern);
  // Two-pixel cells from the same bits: three pixels for the first cell, then two, two, and one
  // before the raster ends.
  EXPECT_EQ(row(0), "###..##.");
  output->tilescalex = 1;  // cells of less than 1/72 pixel still move on
  set_patternbrush(output, pattern);
  EXPECT_EQ(row(0).size(), 8u);
}

// 2,400 dpi at a tile scale of 2,000,000: the product passes 32 bits.
TEST_F(PatternTest, LargeScalesAtHighResolutionsKeepTheirCellSize) {
  const uint8_t pattern[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  tile(TVD_RASTER_RGB, 0, 40, 1);
  output->xresolution = 2400;
  output->tilescalex = 2000000;
  set_patternbrush(output, pattern);
  EXPECT_EQ(row(0), std::string(35, '#') + std::string(5, '.'));  // cells of 4,800 / 72 pixels, half a cell in
}

TEST_F(PatternTest, TheRasterIsKeptDroppedOrRemade) {
  const uint8_t pattern[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  set_patternbrush(output, pattern);
  // Kept to show that the same pattern on the same tile reuses the raster and does not build a
  // second one.
  zz_raster *first = output->patternraster;
  set_patternbrush(output, pattern);
  EXPECT_EQ(output->patternraster, first);
  set_patternbrush(output, solid);
  EXPECT_EQ(output->patternraster, nullptr);
  // The pattern raster takes its width from the tile, so it has to be made anew for a tile of
  // another size.
  tile(TVD_RASTER_RGB, 0, 3, 3);
  set_patternbrush(output, pattern);
  ASSERT_NE(output->patternraster, nullptr);
  EXPECT_EQ(output->patternraster->width, 3);
  EXPECT_EQ(output->patternraster->kind, TVD_RASTER_GREY);
  // Without a tile the call must also drop the pattern raster it made before, not just answer 0.
  zz_raster_free(output->tileraster);
  output->tileraster = nullptr;
  EXPECT_EQ(set_patternbrush(output, pattern), 0);
  EXPECT_EQ(output->patternraster, nullptr);
}

// -------------------------------------------------------------- tone tables

TEST_F(RasterTest, OutputsOpenWithTheirToneTables) {
  EXPECT_EQ(output->gammatables[0][128], 128);
  EXPECT_EQ(output->gammatables[3][255], 255);
  EXPECT_EQ(output->ucrtable[100], 80);  // (100 x 8,000 + 5,000) / 10,000
  EXPECT_EQ(output->ucrtable[255], 204);
  EXPECT_EQ(output->gcrtable[255], 255);
  // Gamma is in hundredths, so 200 squares the tone: 255 x (128 / 255)^2 = 64.25, stored as 64,
  // while 255 stays 255. The tables follow a changed setting only once they are rebuilt, and the
  // other inks' tables keep their values.
  output->gamma[1] = 200;
  buildgammatables(output);
  EXPECT_EQ(output->gammatables[1][128], 64);
  EXPECT_EQ(output->gammatables[1][255], 255);
  EXPECT_EQ(output->gammatables[0][128], 128);
  output->ucr = 0;
  builducrtable(output);
  EXPECT_EQ(output->ucrtable[255], 0);
  EXPECT_EQ(TVD_ClearPens(output) + TVD_AllocatePens(output) + TVD_AddFillPens(output) + TVD_AddStrokePens(output), 4);
}

// Every slot and the saved clips hold index rasters, which own a pen table
// beside their pixels: closing frees all of it (the leak checker watches).
TEST_F(RasterTest, ClosingAnOutputFreesItsRasters) {
  // Goes through the slots as pointers to members, so one loop fills each raster the output holds
  // by name.
  for (zz_raster *TVD_Output::*slot :
       {&TVD_Output::tileraster, &TVD_Output::clipraster, &TVD_Output::patternraster, &TVD_Output::gradientraster})
    ASSERT_NE(make(slot, TVD_RASTER_INDEX, 0, 4, 4), nullptr);
  void *saved = zz_raster_new(app, TVD_RASTER_INDEX, 0, 4, 4);
  // From here the saved raster belongs to the output's stack; the test does not free it itself, as
  // closing does.
  ASSERT_TRUE(TV_PushStack(output->rasterstack, &saved));
  TVD_CloseOutput(output);
  // The output is gone once closed, so the fixture's pointer is cleared to keep anything later
  // from using it.
  output = nullptr;
}

}  // namespace
