// Font metric queries: widths with their substitutes and small caps,
// kerning and overhangs, hanging punctuation, ligatures of pairs and runs,
// swashes, track amounts, the editors' lists, character sets and glyph
// names, each answered for an output's current font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <span>
#include <string>

#include "glyph_fixture.h"

namespace {

using namespace fonttest;

class MetricsTest : public GlyphTest {
 protected:
  // A measuring output whose font is the first face of `file`.
  TVD_Output *measuring(const fs::path &file) {
    TVD_FontEntry *entry = entryOf(file);
    EXPECT_NE(entry, nullptr) << file;
    if (!entry) return nullptr;
    TVD_Output *output = special();
    font(output, entry->name);
    return output;
  }

  // The font data of `file`'s face, made before any output uses it, so that
  // a test can add to it.
  fontdata *tablesOf(const fs::path &file) {
    TVD_FontEntry *entry = entryOf(file);
    if (!entry) return nullptr;
    entry->fontdata = createfontdata(display, entry);
    return entry->fontdata;
  }

  void smallCaps(TVD_Output *output, uint16_t widthpercent, uint16_t sizepercent, uint8_t casemode) {
    text(output, [&](TVD_GraphicsState &state) {
      state.styleflags |= TVD_STYLE_SMALLCAPS;
      state.smallcapstype = 1;
      state.smallcapsvalue1 = widthpercent;
      state.smallcapsvalue2 = sizepercent;
      state.smallcapsvalue3 = casemode;
    });
  }
};

// ------------------------------------------------------------ widths

TEST_F(MetricsTest, AMissingCharacterTakesItsSubstituteThenCode255Then4000) {
  REQUIRE_FOLDER(kDejaVu);
  struct Case {
    fs::path file;
    uint32_t code, used;
    std::optional<uint16_t> width;  // of the code used, when the case does not fix it
  };
  const fs::path sans = kDejaVu / "DejaVuSans.ttf", foo = kFixtures / "FooBold.ttf";
  const Case cases[] = {
      {sans, 'A', 'A', 6840},
      {foo, 0x00E9, 'e', std::nullopt},   // e without its accent
      {foo, '1', 255, 4000},              // no digit, and no code 255
      {foo, 0x00A0, 255, 4000},           // no space to stand in
      {sans, 0xE000, 255, std::nullopt},  // nothing like it: code 255
      {kFixtures / "FixtureSans.ttc", 0x00A0, ' ', std::nullopt},
      {kFixtures / "FixtureSans.ttc", 0x2003, 0x2003, 10000},  // the spaces of typesetting are the face's
      {kFixtures / "FixtureLigatures.ttf", 0xF7FF, 0xFB01, std::nullopt},
  };
  for (const Case &c : cases) {
    TVD_Output *output = measuring(c.file);
    ASSERT_TRUE(currentfont(output)) << c.file;
    uint32_t used = 0;
    const uint16_t width = getcharwidth(output->glyphdata, c.code, &used);
    EXPECT_EQ(used, c.used) << std::hex << c.code;
    EXPECT_EQ(width, c.width.value_or(TVD_GetCharWidth(output, c.used))) << std::hex << c.code;
    EXPECT_EQ(TVD_GetCharWidth(output, c.code), width) << std::hex << c.code;
    TVD_CloseOutput(output);
    fontpath_remove_all(display);
  }
}

TEST_F(MetricsTest, TheSpacesOfTypesettingMeasureAsTheFontDataGivesThem) {
  REQUIRE_FOLDER(kOpenType);
  TVD_Output *output = measuring(kOpenType / "NimbusSans-Regular.otf");
  EXPECT_EQ(TVD_GetCharWidth(output, 0x2003), 10000);
  EXPECT_EQ(TVD_GetCharWidth(output, 0x2009), 2000);
}

TEST_F(MetricsTest, SmallCapitalsMeasureAsTheirCapitalScaled) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_Output *output = measuring(kDejaVu / "DejaVuSans.ttf");
  struct Case {
    uint16_t widthpercent, sizepercent;
    uint8_t casemode;
    uint32_t code;
    uint16_t width;
  };
  const Case cases[] = {
      {7000, 7000, 1, 'a', 4788},                            // 6,840 x 7,000 / 10,000
      {10000, 7000, 1, 'a', 6839},                           // F = 9,999.5, cut to 9,999
      {7000, 7000, 1, 'A', 6840},                            // not lower case: its own width
      {7000, 7000, 2, 'A', 4788},  {7000, 7000, 2, 'a', 0},  // 'a' itself, filled in below
      {7000, 7000, 0, '1', 0},                               // every character: the digit scaled
      {7000, 7000, 7, 'a', 0},                               // no such mode: nothing is a small capital
  };
  uint16_t own[128];
  ASSERT_TRUE(currentfont(output));
  for (uint32_t code = 0; code < 128; ++code) own[code] = TVD_GetCharWidth(output, code);
  for (const Case &c : cases) {
    smallCaps(output, c.widthpercent, c.sizepercent, c.casemode);
    uint16_t width = c.width;
    if (!width) width = c.casemode == 0 ? static_cast<uint16_t>(own[c.code] * 7000 / 10000) : own[c.code];
    EXPECT_EQ(TVD_GetCharWidth(output, c.code), width) << c.casemode << " " << char(c.code);
  }
  // Small caps of no size measure nothing rather than divide by it.
  smallCaps(output, 7000, 7000, 1);
  text(output, [](TVD_GraphicsState &state) { state.typesize = 0; });
  EXPECT_EQ(TVD_GetCharWidth(output, 'a'), 0);
}

TEST_F(MetricsTest, OneByteCodesOfASymbolFaceMeasureAsTheirCharacters) {
  REQUIRE_FOLDER(kOpenType);
  TVD_Output *output = measuring(kOpenType / "StandardSymbolsPS.otf");
  ASSERT_TRUE(currentfont(output));
  EXPECT_NE(TVD_GetCharWidth(output, 0x03B1), 0);
  EXPECT_EQ(TVD_GetCharWidth(output, 'a'), TVD_GetCharWidth(output, 0x03B1));
}

// ------------------------------------------------------------ kerning

TEST_F(MetricsTest, KernAmountsAndOverhangsComeFromTheFontsPairs) {
  REQUIRE_FOLDER(kLiberation);
  TVD_Output *output = measuring(kLiberation / "LiberationSans-Regular.ttf");
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'V'), -742);
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'A'), 0);
  EXPECT_EQ(TVD_GetLeftOverhang(output, 'A'), 0);
  const int16_t lower = TVD_GetKernAmount(output, 'a', 'v');
  // Kerning maps no case, small caps or not.
  smallCaps(output, 7000, 7000, 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 'a', 'v'), lower);
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'V'), -742);
  const TVD_KernPair *pairs = nullptr;
  int32_t count = 0;
  ASSERT_EQ(getkernpairlist(output, &pairs, &count), 1);
  EXPECT_EQ(count, 908);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs, output->glyphdata->kernpairs);
  // Every pair of the table is found, and a neighbour of each that is not there is not.
  for (const TVD_KernPair &pair : std::span(pairs, size_t(count))) {
    EXPECT_EQ(TVD_GetKernAmount(output, pair.left, pair.right), pair.amount) << pair.left << " " << pair.right;
    const bool next = std::any_of(pairs, pairs + count, [&](const TVD_KernPair &other) {
      return other.left == pair.left && other.right == pair.right + 1;
    });
    if (!next) {
      EXPECT_EQ(TVD_GetKernAmount(output, pair.left, pair.right + 1), 0);
    }
  }
}

TEST_F(MetricsTest, PairsOfEveryLeftCodeAreFoundAndOverhangsHaveTheMarginCode) {
  fontdata *tables = tablesOf(kFixtures / "FixtureSans.ttc");
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->kerncount, 0);
  // Added in their order, as the readers' pairs are once sorted.
  addkernpair(app, tables, 0, 'A', -120, 1);
  addkernpair(app, tables, 'A', 0, -80, 1);
  addkernpair(app, tables, 'A', 'B', -10, 1);
  addkernpair(app, tables, 0xFF, 'A', -20, 1);
  addkernpair(app, tables, 0x100, 'A', -30, 1);
  addkernpair(app, tables, 0x2003, 'A', -50, 1);
  addkernpair(app, tables, TVD_GINDEXCODE | 1, 'A', -70, 1);
  TVD_Output *output = special();
  font(output, "Fixture Sans");
  EXPECT_EQ(TVD_GetLeftOverhang(output, 'A'), -120);
  EXPECT_EQ(TVD_GetRightOverhang(output, 'A'), -80);
  EXPECT_EQ(TVD_GetLeftOverhang(output, 'B'), 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'B'), -10);
  EXPECT_EQ(TVD_GetKernAmount(output, 0xFF, 'A'), -20);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x100, 'A'), -30);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x2003, 'A'), -50);
  EXPECT_EQ(TVD_GetKernAmount(output, TVD_GINDEXCODE | 1, 'A'), -70);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x2003, 'B'), 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x2002, 'A'), 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 'B', 'A'), 0);
}

// A symbol face's pairs are of the characters its one-byte codes stand
// for: asked by the codes, they are found through the overlay, and a pair
// of codes whose characters are not kerned is not.
TEST_F(MetricsTest, PairsOfASymbolFaceAreFoundByItsOneByteCodes) {
  REQUIRE_FOLDER(kOpenType);
  // Made before any output uses the face, as tablesOf makes them, so that
  // the pair can be added.
  TVD_FontEntry *entry = entryOf(kOpenType / "StandardSymbolsPS.otf");
  ASSERT_NE(entry, nullptr);
  entry->fontdata = createfontdata(display, entry);
  fontdata *tables = entry->fontdata;
  ASSERT_NE(tables, nullptr);
  ASSERT_NE(tables->overlay, nullptr);
  const uint32_t alpha = tables->overlay['a'], beta = tables->overlay['b'];
  ASSERT_GE(alpha, 256u);
  ASSERT_GE(beta, 256u);
  addkernpair(app, tables, alpha, beta, -40, 1);
  TVD_Output *output = special();
  font(output, entry->name);
  ASSERT_TRUE(currentfont(output));
  ASSERT_EQ(output->glyphdata->fontdata, tables);
  EXPECT_EQ(TVD_GetKernAmount(output, alpha, beta), -40);
  EXPECT_EQ(TVD_GetKernAmount(output, 'a', 'b'), -40);
  EXPECT_EQ(TVD_GetKernAmount(output, 'b', 'a'), 0);
}

// Pairs and ligatures added to a built face, in any order, go to their
// places in its tables: the searches and the quick look-ups find them, also
// those added after the face was first used.
TEST_F(MetricsTest, EntriesAddedToABuiltFaceInAnyOrderAreFound) {
  fontdata *tables = tablesOf(kFixtures / "FixtureSans.ttc");
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->kerncount, 0);
  const TVD_KernPair first[] = {{'Y', 'o', -60, 0}, {0x2003, 'A', -50, 0}, {'A', 'V', -80, 0}, {0x100, 'A', -30, 0}};
  const TVD_KernPair later[] = {{'A', 'B', -10, 0}, {TVD_GINDEXCODE | 1, 'A', -70, 0}, {' ', 'A', -5, 0}};
  for (const TVD_KernPair &pair : first) addkernpair(app, tables, pair.left, pair.right, pair.amount, 1);
  addligature2(app, tables, 's', 't', 0xFB06);
  addligature3(app, tables, 'f', 'f', 'i', 0xFB03);
  addligature2(app, tables, 'f', 'f', 0xFB00);
  TVD_Output *output = special();
  font(output, "Fixture Sans");
  const auto expectFound = [&](std::span<const TVD_KernPair> pairs) {
    for (const TVD_KernPair &pair : pairs)
      EXPECT_EQ(TVD_GetKernAmount(output, pair.left, pair.right), pair.amount) << pair.left << " " << pair.right;
    EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'W'), 0);
    uint32_t result = 0;
    const uint32_t ff[] = {'f', 'f'}, ffi[] = {'f', 'f', 'i'};
    EXPECT_EQ(TVD_GetLigatureArray(output, 2, ff, &result), 1) << "f f i goes on";
    EXPECT_EQ(result, 0xFB00u);
    EXPECT_EQ(TVD_GetLigatureArray(output, 3, ffi, &result), 0);
    EXPECT_EQ(result, 0xFB03u);
    EXPECT_EQ(TVD_GetLigature(output, 's', 't'), 0xFB06u);
  };
  expectFound(first);

  closecurrentfont(output);  // the face is no longer read in place
  for (const TVD_KernPair &pair : later) addkernpair(app, tables, pair.left, pair.right, pair.amount, 1);
  addligature2(app, tables, 'a', 'e', 0xE6);
  expectFound(first);
  expectFound(later);
  EXPECT_EQ(TVD_GetLigature(output, 'a', 'e'), 0xE6u);
  const TVD_KernPair *pairs = nullptr;
  int32_t count = 0;
  ASSERT_EQ(getkernpairlist(output, &pairs, &count), 1);
  EXPECT_TRUE(std::is_sorted(pairs, pairs + count, [](const TVD_KernPair &a, const TVD_KernPair &b) {
    return qsortfunc_sortkernpair(&a, &b) < 0;
  }));
  const TVD_Ligature *ligatures = nullptr;
  ASSERT_EQ(getligaturelist(output, &ligatures, &count), 1);
  EXPECT_TRUE(std::is_sorted(ligatures, ligatures + count, [](const TVD_Ligature &a, const TVD_Ligature &b) {
    return qsortfunc_sortligature(&a, &b) < 0;
  }));
}

// A face in use is read in place: its tables do not move under it, and
// what does not fit in their room is left out.
TEST_F(MetricsTest, AFaceInUseKeepsItsTablesWhereTheyAre) {
  fontdata *tables = tablesOf(kFixtures / "FixtureSans.ttc");
  ASSERT_NE(tables, nullptr);
  addkernpair(app, tables, 'A', 'V', -80, 1);
  TVD_Output *output = special();
  font(output, "Fixture Sans");
  ASSERT_EQ(TVD_GetKernAmount(output, 'A', 'V'), -80);
  const TVD_KernPair *before = output->glyphdata->kernpairs;
  for (uint32_t code = 0x400; code < 0x500; ++code) addkernpair(app, tables, code, 'A', -1, 1);
  EXPECT_EQ(tables->kernpairs->data, static_cast<const void *>(before));
  EXPECT_LT(tables->kerncount, 0x101);
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'V'), -80);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x400, 'A'), -1);
}

TEST(HangingPunctuation, MarksHangIntoTheirMargins) {
  struct Case {
    uint32_t code;
    int32_t left, right;
  };
  const Case cases[] = {{0x00AB, 1, 1}, {0x00BB, 1, 1}, {0x2013, 1, 1}, {0x2014, 1, 1}, {0x2018, 1, 1},
                        {0x201F, 1, 1}, {0x2039, 1, 1}, {0x203A, 1, 1}, {'!', 0, 1},    {'\'', 0, 1},
                        {',', 0, 1},    {'-', 0, 1},    {'.', 0, 1},    {'?', 0, 1},    {'"', 0, 0},
                        {0x2017, 0, 0}, {0x2020, 0, 0}, {'A', 0, 0},    {0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(TVD_IsLeftHangPunctuation(nullptr, c.code), c.left) << std::hex << c.code;
    EXPECT_EQ(TVD_IsRightHangPunctuation(nullptr, c.code), c.right) << std::hex << c.code;
  }
}

// ------------------------------------------------------------ ligatures

TEST_F(MetricsTest, ARunAnswersItsLigatureAndWhetherALongerOneStartsWithIt) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_Output *output = measuring(kDejaVu / "DejaVuSans.ttf");
  struct Case {
    std::vector<uint32_t> codes;
    uint32_t result;
    int32_t longer;
  };
  const Case cases[] = {
      {{'f'}, 0, 1},
      {{'f', 'f'}, 0xFB00, 1},
      {{'f', 'f', 'i'}, 0xFB03, 0},
      {{0xFB00, 'i'}, 0xFB03, 0},  // derived: f f formed first
      {{'f', 'i'}, 0xFB01, 0},
      {{'x', 'y'}, 0, 0},
      {{'f', 'f', 'i', 'f', 'f'}, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t result = 7;
    EXPECT_EQ(TVD_GetLigatureArray(output, static_cast<int32_t>(c.codes.size()), c.codes.data(), &result), c.longer)
        << c.codes.size();
    EXPECT_EQ(result, c.result) << c.codes.size();
  }
  EXPECT_EQ(TVD_GetLigature(output, 'f', 'i'), 0xFB01u);
  EXPECT_EQ(TVD_GetLigature(output, 'f', 'f'), 0xFB00u);
  EXPECT_EQ(TVD_GetLigature(output, 'i', 'f'), 0u);
  // Seven codes are more than a composer asks for: nothing past the key is read.
  const uint32_t seven[7] = {'f', 'f', 'f', 'f', 'f', 'f', 'f'};
  uint32_t result = 7;
  EXPECT_EQ(TVD_GetLigatureArray(output, 7, seven, &result), 0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(TVD_GetLigatureArray(output, 1, nullptr, &result), 0);
  // Small capitals look up their capitals: DejaVu Sans joins no F and I.
  smallCaps(output, 7000, 7000, 1);
  EXPECT_EQ(TVD_GetLigature(output, 'f', 'i'), 0u);
  const TVD_Ligature *ligatures = nullptr;
  int32_t count = 0;
  ASSERT_EQ(getligaturelist(output, &ligatures, &count), 1);
  EXPECT_EQ(count, 28);
  EXPECT_EQ(ligatures, output->glyphdata->ligatures);
}

TEST_F(MetricsTest, SwashesAreFoundByTheirThreeCodes) {
  fontdata *tables = tablesOf(kFixtures / "FixtureSans.ttc");
  ASSERT_NE(tables, nullptr);
  TVD_Output *output = special();
  font(output, "Fixture Sans");
  EXPECT_EQ(TVD_GetSwash(output, 'a', 'b', 'c'), 0u);
  addswash(app, tables, 'a', 'b', 'c', 0x100);
  EXPECT_EQ(TVD_GetSwash(output, 'a', 'b', 'c'), 0x100u);
  EXPECT_EQ(TVD_GetSwash(output, 'a', 'b', 'd'), 0u);
}

// A face's tables may grow while no output uses it; a font used again
// answers for the tables as they are then, whatever it answered before.
TEST_F(MetricsTest, PairsAndLigaturesAddedBetweenUsesAreFound) {
  fontdata *tables = tablesOf(kFixtures / "FixtureSans.ttc");
  ASSERT_NE(tables, nullptr);
  addkernpair(app, tables, 'A', 'V', -300, 1);
  addligature2(app, tables, 'f', 'i', 0xFB01);
  TVD_Output *output = special();
  font(output, "Fixture Sans");
  const uint32_t qu[] = {'q', 'u'}, fi[] = {'f', 'i'};
  uint32_t result = 7;
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'V'), -300);
  EXPECT_EQ(TVD_GetKernAmount(output, 'T', 'o'), 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 0x100, 'A'), 0);
  EXPECT_EQ(TVD_GetLigatureArray(output, 1, qu, &result), 0);
  EXPECT_EQ(TVD_GetLigatureArray(output, 1, fi, &result), 1);
  EXPECT_EQ(TVD_GetLigatureArray(output, 2, fi, &result), 0);
  EXPECT_EQ(result, 0xFB01u);
  closecurrentfont(output);
  addkernpair(app, tables, 'T', 'o', -120, 1);
  addkernpair(app, tables, 'A', 'V', -200, 1);
  addkernpair(app, tables, 0x100, 'A', -30, 1);
  addligature2(app, tables, 'q', 'u', 0xE000);
  font(output, "Fixture Sans");
  struct Pair {
    uint32_t left, right;
    int16_t amount;
  };
  for (const Pair &p : {Pair{'A', 'V', -200}, Pair{'T', 'o', -120}, Pair{0x100, 'A', -30}, Pair{'T', 'a', 0}})
    EXPECT_EQ(TVD_GetKernAmount(output, p.left, p.right), p.amount) << p.left << " " << p.right;
  EXPECT_EQ(TVD_GetLigatureArray(output, 1, qu, &result), 1);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(TVD_GetLigatureArray(output, 2, qu, &result), 0);
  EXPECT_EQ(result, 0xE000u);
  EXPECT_EQ(TVD_GetLigatureArray(output, 2, fi, &result), 0);
  EXPECT_EQ(result, 0xFB01u);
}

// ------------------------------------------------------------ tracks

TEST_F(MetricsTest, TrackOneSpacesEveryCharacterToTheWidest) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_Output *output = measuring(kDejaVu / "DejaVuSans.ttf");
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 1, 'A'), 3047);  // 9,887 - 6,840
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 1, 'W'), 0);
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 1, 0x2014), 0);  // wider than 'W'
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 7, 'A'), 0);
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 0x10A, 'A'), 450);  // the low 8 bits select
  const TVD_TrackPoint *table = nullptr;
  int32_t count = 0;
  ASSERT_EQ(gettracktable(output, 4, &table, &count), 1);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(table[4].amount, -2250);
  EXPECT_EQ(gettracktable(output, 5, &table, &count), 0);
}

// ------------------------------------------------------------ character sets

TEST_F(MetricsTest, TheCharacterSetListsOneByteCodesFirstAndGlyphIndexCodesLast) {
  REQUIRE_FOLDER(kDejaVu);
  fontdata *tables = tablesOf(kDejaVu / "DejaVuSans.ttf");
  ASSERT_NE(tables, nullptr);
  tables->widthtable[9] = 0;
  auto face = static_cast<FT_Face>(getftface(display, findfontentry(display, "DejaVu Sans", nullptr)));
  ASSERT_EQ(addgindexcharwidth(tables, face, 5), 1);
  TVD_Output *output = special();
  font(output, "DejaVu Sans");
  MHandle handle = TV_MHAlloc(app, 0, 0);
  const int32_t count = TVD_GetCharSet(output, handle);
  ASSERT_EQ(count, 254 + tables->widthcount);
  ASSERT_EQ(handle->size, size_t(count) * 4);
  const auto *codes = static_cast<const uint32_t *>(handle->data);
  EXPECT_EQ(codes[0], 1u);
  EXPECT_EQ(codes[7], 8u);
  EXPECT_EQ(codes[8], 10u);  // a width of exactly 0 leaves its code out
  EXPECT_EQ(codes[253], 255u);
  EXPECT_GT(codes[254], 255u);
  EXPECT_TRUE(std::is_sorted(codes + 254, codes + count));
  EXPECT_EQ(codes[count - 1], TVD_GINDEXCODE | 5);
  TV_MHFree(handle);
  EXPECT_EQ(TVD_GetCharSet(output, nullptr), 0);
}

// ------------------------------------------------------------ glyph names

TEST(GlyphNames, NamesWithoutTheFacesAreMadeFromTheCode) {
  struct Case {
    uint32_t glyph, code;
    const char *name;
  };
  const Case cases[] = {{0, 'A', ".notdef"},
                        {3, 'A', "uni0041"},
                        {3, 0x00E9, "uni00E9"},
                        {9, 0x1F600, "u1F600"},
                        {0x2A, TVD_GINDEXCODE | 0x2A, "glyphIndex2A"},
                        {3, 0x2010, "hypen"},
                        {3, 0x2011, "non-breaking hypen"},
                        {3, 0x00A0, "non-breaking space"}};
  for (const Case &c : cases) {
    char name[64];
    EXPECT_EQ(getglyphguiname(nullptr, c.glyph, c.code, name, sizeof name), int32_t(std::strlen(c.name)));
    EXPECT_STREQ(name, c.name);
  }
  // The PostScript name knows no display names.
  char name[64];
  getglyphpsname(nullptr, 3, 0x2010, name, sizeof name);
  EXPECT_STREQ(name, "uni2010");
  // Buffers of every size, nothing written past them.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(getglyphpsname(nullptr, 3, 'A', small, 0), 0);
  EXPECT_EQ(small[0], 'x');
  EXPECT_EQ(getglyphpsname(nullptr, 3, 'A', small, 1), 0);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[1], 'x');
  EXPECT_EQ(getglyphpsname(nullptr, 3, 'A', small, 4), 3);
  EXPECT_STREQ(small, "uni");
}

TEST_F(MetricsTest, GlyphNameItemsAreFilledFromTheFace) {
  REQUIRE_FOLDER(kDejaVu);
  struct Case {
    fs::path file;
    uint32_t code;
    const char *name;
  };
  const Case cases[] = {{kDejaVu / "DejaVuSans.ttf", 'A', "A"},
                        {kDejaVu / "DejaVuSans.ttf", 0x00E9, "eacute"},
                        {kDejaVu / "DejaVuSans.ttf", 0x2010, "hypen"},
                        {kFixtures / "FooBold.ttf", 'A', "uni0041"},
                        {kFixtures / "FooBold.ttf", 'a', "uni0061"},
                        {kFixtures / "FooBold.ttf", 0x00E9, ".notdef"}};  // no glyph: glyph 0
  for (const Case &c : cases) {
    TVD_Output *output = measuring(c.file);
    char name[64] = {}, masked[64] = {}, untouched[64] = {};
    uint32_t length = 0, other = 99;
    const auto word = [](auto *pointer) { return reinterpret_cast<uintptr_t>(pointer); };
    const GetTagItem items[] = {
        {UNIATTR_Name, {TVD_UNIATTR_NAME, sizeof name, word(&length), word(name)}},
        {UNIATTR_Name, {TVD_UNIATTR_NAME | 0x7F00, sizeof masked, 0, word(masked)}},  // bits outside the mask
        {UNIATTR_Name, {0x0002, sizeof untouched, word(&other), word(untouched)}},
        {UNIATTR_Name, {TVD_UNIATTR_NAME, 64, word(&other), 0}},  // no buffer
        {TAG_END, {}}};
    EXPECT_EQ(TVD_GetUnicodeAttrEx(output, c.code, items), 1);
    EXPECT_STREQ(name, c.name) << std::hex << c.code;
    EXPECT_STREQ(masked, c.name);
    EXPECT_EQ(length, std::strlen(c.name));
    EXPECT_EQ(untouched[0], 0);
    EXPECT_EQ(other, 99u);
    TVD_CloseOutput(output);
    fontpath_remove_all(display);
  }
}

// ------------------------------------------------------------ no font

TEST_F(MetricsTest, WithoutAFontEveryQueryAnswersNothing) {
  TVD_Output *output = special();  // the catalogue is empty
  const uint32_t codes[] = {'f', 'f'};
  uint32_t result = 7;
  const TVD_KernPair *pairs = nullptr;
  int32_t count = 0;
  char name[8] = "x";
  const GetTagItem items[] = {{UNIATTR_Name, {TVD_UNIATTR_NAME, sizeof name, 0, reinterpret_cast<uintptr_t>(name)}},
                              {TAG_END, {}}};
  MHandle handle = TV_MHAlloc(app, 8, 0);
  EXPECT_EQ(TVD_GetCharWidth(output, 'A'), 0);
  EXPECT_EQ(TVD_GetKernAmount(output, 'A', 'V'), 0);
  EXPECT_EQ(TVD_GetLeftOverhang(output, 'A'), 0);
  EXPECT_EQ(TVD_GetLigature(output, 'f', 'i'), 0u);
  EXPECT_EQ(TVD_GetLigatureArray(output, 2, codes, &result), 0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(TVD_GetSwash(output, 'a', 'b', 'c'), 0u);
  EXPECT_EQ(TVD_GetTrackAmount(output, 0, 10, 'A'), 0);
  EXPECT_EQ(getkernpairlist(output, &pairs, &count), 0);
  EXPECT_EQ(TVD_GetCharSet(output, handle), 0);
  EXPECT_EQ(handle->size, 8u);
  EXPECT_EQ(TVD_GetUnicodeAttrEx(output, 'A', items), 1);
  EXPECT_STREQ(name, "x");
  EXPECT_EQ(TVD_GetCharWidth(nullptr, 'A'), 0);
  EXPECT_EQ(getcharwidth(nullptr, 'A', nullptr), 0);
  TV_MHFree(handle);
}

}  // namespace
