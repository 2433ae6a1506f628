// Glyph data: requests built from the text state, faces resolved with the
// styles they lack, sharing between outputs, track amounts, the font
// engine's matrix and sizes, the glyph cache and its budget, and glyph data
// that outlive a catalogue change.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>

#include "glyph_fixture.h"

namespace {

using namespace fonttest;

// A point is 25400 COORD units, so twelve points are 304800, the size font() sets when none is
// given and the size the request cases below start from.
constexpr int32_t kPoint = 25400;  // COORD
constexpr int32_t k12Points = 12 * kPoint;

// Copied into an array so that one EXPECT_EQ compares and prints all four values. The order is
// that of FT_Matrix, xx, xy, yx, yy, in 16.16 fixed point, where 65536 is one.
std::array<int32_t, 4> matrixOf(const glyphdata &data) {
  return {data.matrix[0], data.matrix[1], data.matrix[2], data.matrix[3]};
}

// The catalogue starts with one upright DejaVu face, so a style or a font name asked for beyond it
// has to be synthesised or fall back, unless a test adds a folder.
class GlyphDataTest : public GlyphTest {
 protected:
  void SetUp() override {
    GlyphTest::SetUp();
    // The skip returns from SetUp before the catalogue is filled, and the test body does not run;
    // TearDown still does, so the base class must be set up first.
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing: install scripts/packages.txt";
    catalogue("dejavu", {kDejaVu / "DejaVuSans.ttf"});
  }
};

// ------------------------------------------------------------ requests

TEST_F(GlyphDataTest, RequestsTakeScriptAndSmallCapsSizesFromTheTextState) {
  struct Case {
    const char *name;
    uint32_t flags;
    // The first two values are hundredths of a per cent, 10000 being the whole.
    uint16_t values[3];  // per cents of width and size, small caps' case mode
    int32_t size, smallcapssize;
    uint16_t width, smallcapswidth;
    uint32_t style;
  };
  // Size is the second value's share of 304800: 5830 gives 177698.4, cut to 177698. Width is the
  // first value relative to the second, since the size already narrows the glyph: 6000 x 10000 /
  // 5000 = 12000, and 10000 x 10000 / 7000 = 14285.7, cut to 14285. A second value of 0 would
  // divide by zero, so size and width then stay as they are.
  const Case cases[] = {
      {"superscript of equal per cents", TVD_STYLE_SUPERSCRIPT, {5830, 5830, 0}, 177698, 177698, 10000, 10000, 0},
      {"subscript narrowed", TVD_STYLE_SUBSCRIPT, {6000, 5000, 0}, 152400, 152400, 12000, 12000, 0},
      {"superscript of size 0 keeps both", TVD_STYLE_SUPERSCRIPT, {6000, 0, 0}, k12Points, k12Points, 10000, 10000, 0},
      {"small caps", TVD_STYLE_SMALLCAPS, {7000, 7000, 1}, k12Points, 213360, 10000, 10000, TVD_STYLE_SMALLCAPS},
      {"small caps widened",
       TVD_STYLE_SMALLCAPS,
       {10000, 7000, 1},
       k12Points,
       213360,
       10000,
       14285,
       TVD_STYLE_SMALLCAPS},
      {"small caps of size 0 keep both",
       TVD_STYLE_SMALLCAPS,
       {7000, 0, 1},
       k12Points,
       k12Points,
       10000,
       10000,
       TVD_STYLE_SMALLCAPS},
  };
  TVD_Output *output = special();
  for (const Case &c : cases) {
    // A fresh copy for each case keeps the flags and values of one from reaching the next, and
    // leaves the output's own state alone.
    TVD_GraphicsState state = output->gstate;
    state.styleflags = c.flags;
    // All three features get the same pair, so only the style flags can decide which of them
    // counts.
    state.supervalue1 = state.subvalue1 = state.smallcapsvalue1 = c.values[0];
    state.supervalue2 = state.subvalue2 = state.smallcapsvalue2 = c.values[1];
    state.smallcapsvalue3 = static_cast<uint8_t>(c.values[2]);
    // Set in every case, also where small caps are off, to show below that the request then
    // carries 0 and not this 3.
    state.smallcapstype = 3;
    glyphedit request;
    ASSERT_EQ(buildglyphedit(output, &request, &state, 1), 1) << c.name;
    EXPECT_STREQ(request.fontname, "DejaVu Sans") << c.name;
    EXPECT_EQ(request.size, c.size) << c.name;
    EXPECT_EQ(request.width, c.width) << c.name;
    EXPECT_EQ(request.smallcapssize, c.smallcapssize) << c.name;
    EXPECT_EQ(request.smallcapswidth, c.smallcapswidth) << c.name;
    EXPECT_EQ(request.style, c.style) << c.name;
    // Superscript and subscript are used up in size and width and leave no style bit behind; of
    // these cases only small caps keep theirs.
    const bool smallcaps = c.style != 0;
    EXPECT_EQ(request.smallcapskind, smallcaps ? 3 : 0) << c.name;
    EXPECT_EQ(request.smallcapscase, smallcaps ? c.values[2] : 0) << c.name;
  }
}

TEST_F(GlyphDataTest, ItalicEitherAsksForAFaceOrSlantsTheFirstAngle) {
  TVD_Output *output = special();
  TVD_GraphicsState state = output->gstate;
  // Angles are in thousandths of a degree, so these are 30 and 45 degrees, and the italic angle
  // below is 12.
  state.typeangle = 30000;
  state.slantangle = 45000;
  state.styleflags = TVD_STYLE_ITALIC;
  state.italicangle = 12000;
  glyphedit request;
  // Type 2 asks for an italic face. As none is found, the bit stays in the request's style for a
  // later synthetic slant, and the angles are not touched.
  state.italictype = 2;
  buildglyphedit(output, &request, &state, 1);
  EXPECT_EQ(request.style, TVD_STYLE_ITALIC);  // DejaVu Sans alone has no italic face
  EXPECT_EQ(request.angle1, 30000);
  // Type 1 slants at once: 30000 - 12000 = 18000 on the first axis, the second keeps 45000, and
  // the italic bit is cleared so that the slant is not applied twice.
  state.italictype = 1;
  buildglyphedit(output, &request, &state, 1);
  EXPECT_EQ(request.style, 0u);
  EXPECT_EQ(request.angle1, 18000);
  EXPECT_EQ(request.angle2, 45000);
}

TEST_F(GlyphDataTest, AFontTheCatalogueLacksFallsToTheDefaultUnlessLeftUnresolved) {
  TVD_Output *output = special();
  TVD_GraphicsState state = output->gstate;
  TV_strcpy(state.fontname, "No Such Font");
  state.styleflags = TVD_STYLE_BOLD;
  glyphedit request;
  // With a last argument of 0 the name and style pass through without a look at the catalogue;
  // with 1 the name is resolved, and a missing font is no failure as long as some face exists.
  EXPECT_EQ(buildglyphedit(output, &request, &state, 0), 1);
  EXPECT_STREQ(request.fontname, "No Such Font");
  EXPECT_EQ(request.style, TVD_STYLE_BOLD);
  EXPECT_EQ(buildglyphedit(output, &request, &state, 1), 1);
  EXPECT_STREQ(request.fontname, "DejaVu Sans");
  // The default font name names no face any more: the first face stands in.
  TV_strcpy(display->defaultfont, "Gone");
  EXPECT_EQ(buildglyphedit(output, &request, &state, 1), 1);
  EXPECT_STREQ(request.fontname, "DejaVu Sans");
}

TEST_F(GlyphDataTest, BoldItalicOfAFamilyWithoutItGivesTheBoldFaceSlanted) {
  REQUIRE_FOLDER(kLiberation);
  catalogue("liberation", {kLiberation / "LiberationSans-Regular.ttf", kLiberation / "LiberationSans-Bold.ttf",
                           kLiberation / "LiberationSans-Italic.ttf"});
  TVD_Output *output = special();
  font(output, "Liberation Sans");
  ASSERT_TRUE(currentfont(output));
  // The upright face needs no synthesis, so the matrix is the identity; this is the base the
  // slanted one below is compared with.
  EXPECT_EQ(matrixOf(*output->glyphdata), (std::array<int32_t, 4>{65536, 0, 0, 65536}));
  // text() also lets the current font go. The next currentfont() therefore has to build from the
  // changed state instead of keeping the upright face.
  text(output, [](TVD_GraphicsState &state) {
    state.styleflags = TVD_STYLE_BOLD | TVD_STYLE_ITALIC;
    state.italictype = 2;
  });
  glyphedit request;
  buildglyphedit(output, &request, &output->gstate, 1);
  EXPECT_STREQ(request.fontname, "Liberation Sans Bold");
  // The bold face meets the bold bit, which is dropped; only the italic bit is left to be
  // synthesised.
  EXPECT_EQ(request.style, TVD_STYLE_ITALIC);
  ASSERT_TRUE(currentfont(output));
  const glyphdata &data = *output->glyphdata;
  EXPECT_STREQ(data.entry->name, "Liberation Sans Bold");
  EXPECT_EQ(data.synthetic, uint32_t{TVD_FONTSTYLE_ITALIC});
  // Turned a further 10 degrees on the first axis: xy = 65536 sin 10, yy = 65536 cos 10.
  EXPECT_EQ(matrixOf(data), (std::array<int32_t, 4>{65536, 11380, 0, 64540}));
}

TEST_F(GlyphDataTest, AnEmptyCatalogueGivesAZeroRequestAndNoGlyphData) {
  fontpath_remove_all(display);
  TVD_Output *output = special();
  glyphedit request;
  // A value other than zero, so that the 0 expected afterwards proves the request is cleared even
  // when building it fails.
  request.size = 1;
  EXPECT_EQ(buildglyphedit(output, &request, &output->gstate, 1), 0);
  EXPECT_EQ(request.size, 0);
  EXPECT_EQ(request.fontname[0], 0);
  EXPECT_EQ(currentfont(output), 0);
  EXPECT_EQ(output->glyphdata, nullptr);
}

// ------------------------------------------------------------ sharing

TEST_F(GlyphDataTest, OutputsOfOneResolutionAndTransformShareAGlyphData) {
  TVD_Output *first = special(), *second = special();
  ASSERT_TRUE(currentfont(first));
  ASSERT_TRUE(currentfont(second));
  glyphdata *shared = first->glyphdata;
  EXPECT_EQ(second->glyphdata, shared);
  EXPECT_EQ(shared->usecount, 2);
  EXPECT_NE(shared->widths, nullptr);  // the tables stay locked while it is used
  // One node for two outputs: the display keeps the list, and the use count tells how many outputs
  // hold the node.
  EXPECT_EQ(TV_CountNodes(display->glyphdata), 1);

  // 110 % at 72 dpi: in 16.16 both transforms would read 3.
  TV_ScaleTM2D(second->transform, 11, 10, 11, 10);
  // At 72 dpi a COORD unit is 1/25400 pixel, which is 2.58 in 16.16, and 2.84 at 110 %; both round
  // to 3. Telling the two apart needs a finer comparison than that.
  closecurrentfont(second);
  ASSERT_TRUE(currentfont(second));
  EXPECT_NE(second->glyphdata, shared);
  // Closing the second output's font gave back its own use only; the first output still holds the
  // shared data.
  EXPECT_EQ(shared->usecount, 1);

  // Outputs that would render the face otherwise do not share it: a
  // special output measures at a quarter of a bitmap's 300 dpi.
  TVD_Output *measuring = special(300), *raster = bitmap(300);
  ASSERT_TRUE(currentfont(measuring));
  ASSERT_TRUE(currentfont(raster));
  EXPECT_NE(measuring->glyphdata, raster->glyphdata);
  // The four are the shared one, the one at 110 %, the measuring one and the bitmap's.
  EXPECT_EQ(TV_CountNodes(display->glyphdata), 4);

  // Unused, a glyph data keeps its place for the next output but not its tables.
  closecurrentfont(first);
  EXPECT_EQ(shared->usecount, 0);
  EXPECT_EQ(shared->widths, nullptr);
  ASSERT_TRUE(currentfont(first));
  EXPECT_EQ(first->glyphdata, shared);
}

TEST_F(GlyphDataTest, CurrentFontCountsTheFaceUseOnceForEachNewGlyphData) {
  TVD_Output *output = special();
  // Planted stamps: outside a tile the face takes over whatever the output holds, so these very
  // numbers must turn up in the entry.
  output->tiletime = 1234;
  output->tiledate = 5678;
  const uint32_t counter = output->fontcounter;
  ASSERT_TRUE(currentfont(output));
  // The font is already current, so this second call must add neither a face use nor a count on
  // the output.
  ASSERT_TRUE(currentfont(output));
  // The entry belongs to the catalogue, not to the glyph data, so the reference stays good while
  // the font is closed and selected again.
  const TVD_FontEntry &entry = *output->glyphdata->entry;
  EXPECT_EQ(entry.usecount, 1u);
  EXPECT_EQ(entry.lastusetime, 1234u);
  EXPECT_EQ(entry.lastusedate, 5678u);
  EXPECT_EQ(output->fontcounter, counter + 1);
  // Answers 1 when there was a font to let go and 0 when there was none, so closing twice does no
  // harm.
  EXPECT_EQ(closecurrentfont(output), 1);
  EXPECT_EQ(closecurrentfont(output), 0);
  ASSERT_TRUE(currentfont(output));
  EXPECT_EQ(entry.usecount, 2u);
  EXPECT_EQ(output->fontcounter, counter + 2);
  // A tile notes when it first used a face.
  TVD_BeginTileOutput(output, TAG_END);
  ASSERT_TRUE(currentfont(output));
  // The test cannot know the date, so it only checks that the planted one was replaced and that
  // the face got the same stamp.
  EXPECT_NE(output->tiledate, 5678u);
  EXPECT_EQ(entry.lastusedate, output->tiledate);
  EXPECT_EQ(entry.lastusetime, output->tiletime);
  TVD_EndTileOutput(output);
}

TEST_F(GlyphDataTest, ATileReadsTheClockOnlyWhenItFirstUsesAFace) {
  TVD_Output *output = special();
  output->tiletime = 1234;
  output->tiledate = 5678;
  // A tile that selects no face leaves the stamps as they were.
  TVD_BeginTileOutput(output, TAG_END);
  EXPECT_EQ(output->tiletime, 1234u);
  EXPECT_EQ(output->tiledate, 5678u);
  TVD_EndTileOutput(output);
  TVD_BeginTileOutput(output, TAG_END);
  ASSERT_TRUE(currentfont(output));
  EXPECT_NE(output->tiledate, 5678u);
  const TVD_FontEntry &entry = *output->glyphdata->entry;
  EXPECT_EQ(entry.lastusedate, output->tiledate);
  EXPECT_EQ(entry.lastusetime, output->tiletime);
  // Later faces of the same tile take the same stamp without reading again.
  output->tiletime = 1234;
  // Closing forces a new selection within the same tile. A second reading of the clock would
  // overwrite the 1234 planted above.
  closecurrentfont(output);
  ASSERT_TRUE(currentfont(output));
  EXPECT_EQ(entry.lastusetime, 1234u);
  TVD_EndTileOutput(output);
}

TEST_F(GlyphDataTest, AnOutputWithoutResolutionOrScaleGetsNoGlyphData) {
  TVD_Output *output = bitmap(72);
  TVD_SetOutputAttr(output, OUTATTR_XResolution, 0, TAG_END);
  EXPECT_EQ(currentfont(output), 0);
  // With the resolution back the same output gets its font, so the refusal before leaves no
  // lasting mark.
  TVD_SetOutputAttr(output, OUTATTR_XResolution, 72, TAG_END);
  ASSERT_EQ(currentfont(output), 1);
  closecurrentfont(output);
  // Factors of 0/1 make the scale zero, which would leave nothing to render; a width query then
  // answers 0 instead of failing.
  TV_ScaleTM2D(output->transform, 0, 1, 0, 1);
  EXPECT_EQ(currentfont(output), 0);
  EXPECT_EQ(TVD_GetCharWidth(output, 'A'), 0);
}

// ------------------------------------------------------------ tracks

TEST_F(GlyphDataTest, TrackAmountsAreInterpolatedAtTheSize) {
  struct Case {
    int32_t size;
    int16_t amounts[TVD_TRACKS];
  };
  // The amounts at 6 points lie midway between those at 0 and 12, as (750 + 450) / 2 = 600. From
  // just under 650 points up to 700 they stay the same, so large sizes do not run on down the
  // slope.
  const Case cases[] = {
      {0, {750, 500, 300, 100, -150}},
      {6 * kPoint, {600, 350, 150, -50, -300}},
      {12 * kPoint, {450, 200, 0, -200, -450}},
      {18 * kPoint, {350, 100, -100, -300, -550}},  // -200 x 0.5 + 0.5 floored: 450 - 100
      {650 * kPoint - 1, {-1350, -1600, -1800, -2000, -2250}},
      {700 * kPoint, {-1350, -1600, -1800, -2000, -2250}},
  };
  TVD_Output *output = special();
  for (const Case &c : cases) {
    font(output, "DejaVu Sans", c.size);
    ASSERT_TRUE(currentfont(output));
    for (size_t track = 0; track < TVD_TRACKS; ++track) {
      EXPECT_EQ(output->glyphdata->tracks[track], c.amounts[track]) << c.size << " track " << track;
      // The public query names tracks by number, 10 for index 0, 15 for index 1 and so on in steps
      // of 5, and must agree with the table.
      EXPECT_EQ(TVD_GetTrackAmount(output, 0, 10 + 5 * static_cast<int32_t>(track), 'A'), c.amounts[track]);
    }
  }
}

// ------------------------------------------------------------ the font engine

TEST_F(GlyphDataTest, TheEngineSizesAndResolutionsDependOnTheKindOfOutput) {
  struct Case {
    const char *name;
    int32_t kind, dpi, points;
    uint32_t resolution, xsize;
  };
  // A special output's resolution is halved until it is below 128: 300, 150, 75. Sizes are in 1/64
  // point, as FreeType takes them, so 12 points give 12 x 64 = 768 at any resolution.
  const Case cases[] = {
      {"special output, resolution halved below 128", TVD_OUTPUT_SPECIAL, 300, 12, 75, 768},
      {"special output at the library's resolution", TVD_OUTPUT_SPECIAL, 0, 12, 111, 768},
      {"bitmap at its resolution", TVD_OUTPUT_BITMAP, 300, 12, 300, 768},
      // 1,000 points x 10,000 overflow 32 bits on the way.
      {"bitmap of a large size", TVD_OUTPUT_BITMAP, 2400, 1000, 2400, 64000},
  };
  for (const Case &c : cases) {
    TVD_Output *output = c.kind == TVD_OUTPUT_SPECIAL ? special(c.dpi) : bitmap(c.dpi);
    font(output, "DejaVu Sans", c.points * kPoint);
    ASSERT_TRUE(currentfont(output)) << c.name;
    const glyphdata &data = *output->glyphdata;
    EXPECT_EQ(data.enginexresolution, c.resolution) << c.name;
    EXPECT_EQ(data.engineyresolution, c.resolution) << c.name;
    EXPECT_EQ(data.xsize, c.xsize) << c.name;
    EXPECT_EQ(data.ysize, c.xsize) << c.name;
    EXPECT_EQ(matrixOf(data), (std::array<int32_t, 4>{65536, 0, 0, 65536})) << c.name;
    // The glyph data may be looked at only while the output holds it, so closing comes after the
    // last check.
    TVD_CloseOutput(output);
  }
}

TEST_F(GlyphDataTest, ARasterMatrixIsBroughtToOneWithItsScaleInTheSizes) {
  TVD_Output *output = bitmap(300);
  // The factor of 2 has to leave the matrix and enter the sizes: 12 x 64 x 2 = 1536 in height, and
  // half of that, 768, in width because of the type width of 5000.
  TV_ScaleTM2D(output->transform, 2, 1, 2, 1);
  text(output, [](TVD_GraphicsState &state) {
    state.typewidth = 5000;
    state.typeangle = state.slantangle = 90000;
  });
  ASSERT_TRUE(currentfont(output));
  const glyphdata &data = *output->glyphdata;
  // A quarter turn: xx = a, xy = -c, yx = -b, yy = d of (0, -2, 2, 0).
  EXPECT_EQ(matrixOf(data), (std::array<int32_t, 4>{0, -65536, 65536, 0}));
  EXPECT_EQ(data.ysize, 1536u);  // 12 points at twice the size
  EXPECT_EQ(data.xsize, 768u);   // at half the width
}

// Takes the PDF output's calls, keeps nothing and answers 1 to each.
int16_t pdfWriter(TVD_Output *, void *, uint32_t, const TagItem *) { return 1; }

TEST_F(GlyphDataTest, VectorOutputsGetNoMatrixAndNoSizes) {
  TVD_Output *pdf = TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfWriter, TAG_END);
  ASSERT_NE(pdf, nullptr);
  ASSERT_TRUE(currentfont(pdf));
  const glyphdata &data = *pdf->glyphdata;
  EXPECT_EQ(matrixOf(data), (std::array<int32_t, 4>{}));
  EXPECT_EQ(data.xsize, 0u);
  EXPECT_EQ(data.enginexresolution, 0u);
  // Widths do not depend on the engine's sizes: a measuring output gives the same 6840 in the
  // catalogue test at the end.
  EXPECT_EQ(TVD_GetCharWidth(pdf, 'A'), 6840);
  // A measuring output of the same resolution and transform renders.
  TVD_Output *measuring = special(0);
  ASSERT_TRUE(currentfont(measuring));
  EXPECT_NE(measuring->glyphdata, pdf->glyphdata);
  EXPECT_EQ(measuring->glyphdata->xsize, 768u);
}

// ------------------------------------------------------------ the glyph cache

// Renders a character as text output does, from the glyph data's engine
// values, and answers its rows.
int32_t renderedRows(TVD_Display *display, const glyphdata &data, uint32_t code) {
  auto face = static_cast<FT_Face>(getftface(display, data.entry));
  if (!face) return -1;
  FT_Matrix matrix{data.matrix[0], data.matrix[1], data.matrix[2], data.matrix[3]};
  // The transform stays set on the face until it is replaced, and the face comes from the display.
  // It is therefore reset below before the error is looked at, so that both ways out leave the
  // face plain.
  FT_Set_Transform(face, &matrix, nullptr);
  FT_Set_Char_Size(face, data.xsize, data.ysize, data.enginexresolution, data.engineyresolution);
  const FT_Error error = FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
  FT_Set_Transform(face, nullptr, nullptr);
  return error ? -1 : static_cast<int32_t>(face->glyph->bitmap.rows);
}

TEST_F(GlyphDataTest, AGlyphTallerThanTheLargestCachedIsNeverCached) {
  TVD_Output *output = bitmap(300);
  font(output, "DejaVu Sans", 40 * kPoint);
  ASSERT_TRUE(currentfont(output));
  glyphdata *data = output->glyphdata;
  const int32_t rows = renderedRows(display, *data, 'H');
  // 40 points at 300 dpi are 40 x 300 / 72 = 167 pixels to the em, and a capital H takes a little
  // under three quarters of that.
  EXPECT_NEAR(rows, 120, 5);
  EXPECT_EQ(addftglyph(display, data, 'H', 100, static_cast<uint16_t>(rows)), nullptr);
  EXPECT_EQ(findftglyph(display, data, 'H'), nullptr);
  // A refused glyph must not be charged to the cache.
  EXPECT_EQ(display->glyphcachebytes, 0u);
  ftglyph *glyph = addftglyph(display, data, 'H', 100, 100);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->code, uint32_t{'H'});
  EXPECT_EQ(glyph->rows, 100);
  // Writes the last byte of the coverage, index 9999, which would lie outside the allocation if it
  // were sized for fewer rows.
  TVD_FTGLYPH_COVERAGE(glyph)[100 * 100 - 1] = 0xFF;  // room for every row
  EXPECT_EQ(display->glyphcachebytes, 12u + 100 * 100);
  EXPECT_EQ(findftglyph(display, data, 'H'), glyph);
}

TEST_F(GlyphDataTest, TheCacheGivesUpTheOldestGlyphsOfTheOldestGlyphData) {
  // Each glyph of 10 by 10 costs 12 bytes besides its 100 of coverage, so the budget is 336 bytes,
  // three such glyphs.
  display->glyphcachebudget = 3 * (12 + 100);
  TVD_Output *output = special();
  ASSERT_TRUE(currentfont(output));
  glyphdata *old = output->glyphdata;
  ASSERT_NE(addftglyph(display, old, 'a', 10, 10), nullptr);
  ASSERT_NE(addftglyph(display, old, 'b', 10, 10), nullptr);
  // Changing the size lets the old glyph data go. Unused from here on, it may be removed once it
  // has no glyphs left.
  font(output, "DejaVu Sans", 24 * kPoint);
  ASSERT_TRUE(currentfont(output));
  glyphdata *young = output->glyphdata;
  ASSERT_NE(old, young);
  // 'a' is used again, so 'b' is the oldest glyph of the oldest glyph data.
  EXPECT_NE(findftglyph(display, old, 'a'), nullptr);
  // The third glyph brings the total to 336, exactly the budget, and that already costs one: 'b'
  // goes and 224 bytes remain.
  ASSERT_NE(addftglyph(display, young, 'c', 10, 10), nullptr);
  EXPECT_EQ(findftglyph(display, old, 'b'), nullptr);
  EXPECT_NE(findftglyph(display, old, 'a'), nullptr);
  EXPECT_EQ(display->glyphcachebytes, 2u * 112);
  // Its last glyph gone, the unused glyph data goes with it.
  ASSERT_NE(addftglyph(display, young, 'd', 10, 10), nullptr);
  EXPECT_EQ(TV_CountNodes(display->glyphdata), 1);
  // The old pointer must not be followed any more, so the check is made on the list alone.
  EXPECT_EQ(TV_FirstNode(display->glyphdata), young);
  EXPECT_EQ(display->glyphcachebytes, 2u * 112);
}

TEST_F(GlyphDataTest, ABudgetThatCannotBeMetEndsTheWalk) {
  display->glyphcachebudget = 0;
  TVD_Output *output = special();
  ASSERT_TRUE(currentfont(output));
  glyphdata *data = output->glyphdata;
  // Even a budget of 0 keeps the glyph just added, 12 + 4 x 4 = 28 bytes, because the caller still
  // has to use it.
  ftglyph *first = addftglyph(display, data, 'a', 4, 4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(display->glyphcachebytes, 28u);
  // The second glyph pushes out the first, so the pointer held in first is dead from here on.
  ASSERT_NE(addftglyph(display, data, 'b', 4, 4), nullptr);
  EXPECT_EQ(findftglyph(display, data, 'a'), nullptr);
  EXPECT_NE(findftglyph(display, data, 'b'), nullptr);
  EXPECT_EQ(display->glyphcachebytes, 28u);
  // The glyph data is in use by the output, so it stays although its older glyph was given up.
  EXPECT_EQ(output->glyphdata, data);
}

// ------------------------------------------------------------ catalogue changes

TEST_F(GlyphDataTest, GlyphDataGoWithTheirFaceWhenTheCatalogueChanges) {
  TVD_Output *output = special();
  ASSERT_TRUE(currentfont(output));
  ASSERT_NE(addftglyph(display, output->glyphdata, 'a', 10, 10), nullptr);
  // Kept aside unused, with a glyph, for a later output.
  closecurrentfont(output);
  // Another resolution gives a second glyph data, so the change below meets one that is unused and
  // one that is in use.
  TVD_Output *other = special(300);
  ASSERT_TRUE(currentfont(other));
  ASSERT_EQ(TV_CountNodes(display->glyphdata), 2);

  // A full rescan makes every face anew.
  fontpath_update(display, static_cast<TVD_FontPath *>(TV_FirstNode(display->fontpaths)), TVD_RESCAN_ALL);
  fontentry_update(display);
  // The output's pointer is cleared together with the data, so it cannot be left pointing at a
  // face that is gone.
  EXPECT_EQ(other->glyphdata, nullptr);
  EXPECT_EQ(TV_CountNodes(display->glyphdata), 0);
  EXPECT_EQ(display->glyphcachebytes, 0u);
  // The query selects the font again by itself, and the entry checked next is the newly made one.
  EXPECT_EQ(TVD_GetCharWidth(other, 'A'), 6840);
  EXPECT_EQ(other->glyphdata->entry, findfontentry(display, "DejaVu Sans", nullptr));

  // A second copy of the face drops the first as a duplicate, in use or not.
  catalogue("again", {kDejaVu / "DejaVuSans.ttf"});
  EXPECT_EQ(TVD_GetCharWidth(other, 'A'), 6840);
  // One node, not two: the data of the dropped copy went with it, and the query made one for the
  // copy that stayed.
  EXPECT_EQ(TV_CountNodes(display->glyphdata), 1);
}

}  // namespace
