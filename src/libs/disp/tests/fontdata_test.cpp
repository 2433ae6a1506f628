// Font data: the widths, kern pairs, ligatures, code tables, overlays and
// track tables built for catalogue faces of the Debian font packages and
// the generated fixtures.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "TalvenorOS_testing.h"
#include "fontdata_fixture.h"

namespace {

using namespace fonttest;

// Or-ed onto a glyph's index, this makes a code that names the glyph itself, for glyphs that no
// character reaches. getcharindex takes it off again: kGlyph | 36 gives 36.
constexpr uint32_t kGlyph = TVD_GINDEXCODE;

// A width taken straight from FreeType, in the unit the font data uses, so that a test can check a
// stored width against the face and not against another table. The result is empty when FreeType
// reports an error.
std::optional<int16_t> advanceWidth(FT_Face face, uint32_t glyph, uint32_t unitsperem) {
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE makes the advance a count of font units. Without it the value would depend on
  // the size the face happens to be set to. FreeType returns zero for success, so any other value
  // leads to the empty result.
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, &advance)) return {};
  // The product comes before the division, since an advance shorter than the em divided first
  // would give 0. The fraction is cut off, not rounded: 2,025 units of 2,048 are 9,887.7 and give
  // 9887.
  return static_cast<int16_t>(advance * 10000 / unitsperem);
}

// ------------------------------------------------------------ widths

TEST_F(FontDataTest, WidthsAreFontUnitsInTenThousandthsOfTheEm) {
  REQUIRE_FOLDER(kDejaVu);
  const FontData data = dataOf(entryOf(kDejaVu / "DejaVuSans.ttf"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->outlinekind, TVD_OUTLINE_SFNT);
  EXPECT_EQ(widthOf(*data, 'A'), 6840);     // 1,401 x 10,000 / 2,048 = 6,840.8
  EXPECT_EQ(widthOf(*data, 0x0250), 6000);  // 1,229 units: 6,000.98
  EXPECT_EQ(data->widest, 9887);            // 'W', 2,025 units
  EXPECT_EQ(widthOf(*data, 'W'), 9887);
  EXPECT_EQ(widthOf(*data, 0x0001), std::nullopt);
  // Codes above 255 are entries in the order of their codes.
  const std::vector<TVD_CharWidth> widths = widthsOf(*data);
  EXPECT_GT(widths.size(), 5000u);
  // widthOf finds these codes by halving, so one entry out of order could hide others. The
  // comparison accepts equal neighbours, so it proves the order and not that each code occurs
  // once.
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end(),
                             [](const TVD_CharWidth &a, const TVD_CharWidth &b) { return a.code < b.code; }));
  // Smaller codes have their slot in widthtable, and widthOf looks for them there alone. An entry
  // for one of them in this list would not be found.
  EXPECT_GE(widths.front().code, 256u);
  EXPECT_TRUE(charwidthexists(data.get(), 0x0250));
  EXPECT_TRUE(charwidthexists(data.get(), 'A'));
  // A one-byte code the face has no character for has no width either.
  EXPECT_FALSE(charwidthexists(data.get(), 0x0001));
  // Three ways to have no width: an empty slot for 1, a code past the entries of the face for the
  // last Unicode code point, and code 0.
  EXPECT_FALSE(charwidthexists(data.get(), 0x10FFFF));
  EXPECT_FALSE(charwidthexists(data.get(), 0));
}

// The widths added are fixed parts of the em: 10,000 for the em space U+2003 is the whole em, and
// 2,000 for the thin space U+2009 is a fifth of it.
TEST_F(FontDataTest, TheSpacesOfTypesettingAreAddedWhereTheFaceHasNone) {
  REQUIRE_FOLDER(kOpenType);
  const FontData data = dataOf(entryOf(kOpenType / "NimbusSans-Regular.otf"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(widthOf(*data, 0x2003), 10000);
  EXPECT_EQ(widthOf(*data, 0x2009), 2000);
  // The face's own en space is not given a second width.
  const std::vector<TVD_CharWidth> widths = widthsOf(*data);
  // The entries are counted because a search by halving stops at whichever twin it meets and would
  // not show that there are two.
  EXPECT_EQ(std::count_if(widths.begin(), widths.end(), [](const TVD_CharWidth &w) { return w.code == 0x2002; }), 1);
}

TEST_F(FontDataTest, TheTrackTablesAreCopiesOfTheFiveTracks) {
  REQUIRE_FOLDER(kDejaVu);
  const FontData data = dataOf(entryOf(kDejaVu / "DejaVuSans.ttf"));
  ASSERT_NE(data, nullptr);
  const int32_t loosest[] = {750, 450, 250, -250, -1350}, tightest[] = {-150, -450, -650, -1150, -2250};
  // At 25,400 to the point, which makes twelve points 304,800, these sizes are 0, 12, 24, 132 and
  // 650 points. The amounts above belong to them in the same order and fall as the size grows.
  const COORD sizes[] = {0, 304800, 609600, 3352800, 16510000};
  for (size_t track = 0; track < TVD_TRACKS; ++track) {
    ASSERT_EQ(data->trackcounts[track], 5);
    ASSERT_NE(data->tracks[track], nullptr);
    // Equal points at another address show a copy, so a change to one face's tracks leaves the
    // common table as it is.
    EXPECT_NE(data->tracks[track], tracktable[track]);
    for (size_t point = 0; point < 5; ++point) EXPECT_EQ(data->tracks[track][point].size, sizes[point]);
  }
  // Amounts are compared for the first and the last track only; the tracks between them are
  // checked for their count and sizes.
  for (size_t point = 0; point < 5; ++point) {
    EXPECT_EQ(data->tracks[0][point].amount, loosest[point]);
    EXPECT_EQ(data->tracks[4][point].amount, tightest[point]);
  }
}

// ------------------------------------------------------------ kerning

TEST_F(FontDataTest, KernPairsComeFromGposFormatOnePairsOnly) {
  struct Case {
    fs::path file;
    size_t pairs;
    // The amount for A before V, or empty where the face must have no such pair.
    std::optional<int16_t> av;
  };
  const Case cases[] = {
      {kLiberation / "LiberationSans-Regular.ttf", 908, -742},
      // Its pairs are class pairs, and its 'kern' table is not read beside 'GPOS'.
      {kDejaVu / "DejaVuSans.ttf", 0, std::nullopt},
      {kOpenType / "NimbusSans-Regular.otf", 3838, -710},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // GTEST_SKIP returns from the test function, so the first missing file ends the whole test and
    // the cases after it do not run.
    if (!fs::exists(c.file)) GTEST_SKIP() << c.file << " is missing: install scripts/packages.txt";
    const FontData data = dataOf(entryOf(c.file));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->kerncount, c.pairs);
    EXPECT_EQ(kernOf(*data, 'A', 'V'), c.av);
    const std::vector<TVD_KernPair> pairs = pairsOf(*data);
    // This is the comparison kernOf searches with. Pairs sorted by any other rule could be present
    // and still not be found.
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const TVD_KernPair &a, const TVD_KernPair &b) {
      return qsortfunc_sortkernpair(&a, &b) < 0;
    }));
  }
}

TEST_F(FontDataTest, AType1FaceTakesItsPairsAndLigaturesFromItsAfmFile) {
  REQUIRE_FOLDER(kType1);
  TVD_FontEntry *entry = entryOf(kType1 / "NimbusSans-Regular.t1", {kType1 / "NimbusSans-Regular.afm"});
  ASSERT_NE(entry, nullptr);
  // The catalogue has to have joined the AFM file to the face by now. Without its name in the
  // entry the counts below would fail for a reason that has nothing to do with reading pairs.
  ASSERT_NE(entry->metricsfile[0], 0);
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->outlinekind, TVD_OUTLINE_OTHER);
  // 3,838 KPX lines; names outside the glyph name table are passed over.
  EXPECT_EQ(data->kerncount, 2613);
  EXPECT_EQ(kernOf(*data, 'A', 'V'), -710);
  // No "L" lines: the standard ligatures, and the ways to ffi and ffl
  // through fi, fl and ff.
  const std::vector<Lig> expected = {{{'!', '!'}, 0x203C},      {{'f', 'f'}, 0xFB00},    {{'f', 'f', 'i'}, 0xFB03},
                                     {{'f', 'f', 'l'}, 0xFB04}, {{'f', 'i'}, 0xFB01},    {{'f', 'l'}, 0xFB02},
                                     {{'f', 0xFB01}, 0xFB03},   {{'f', 0xFB02}, 0xFB04}, {{0xFB00, 'i'}, 0xFB03},
                                     {{0xFB00, 'l'}, 0xFB04}};
  // The whole list is compared, so its order counts too. Components compare as numbers: f with
  // 0xFB01 comes after f with l, and the entries that begin with 0xFB00 come last.
  EXPECT_EQ(ligsOf(*data), expected);
}

TEST_F(FontDataTest, LigaturesOfTheAfmFileJoinTheWaysThroughShorterOnesInOrder) {
  REQUIRE_FOLDER(kType1);
  // An "L" line makes f f the fl ligature: ffi and ffl then also form from
  // it and the following letter.
  const fs::path folder = folderOf("afml", {kType1 / "NimbusSans-Regular.t1"});
  std::string afm = readFile(kType1 / "NimbusSans-Regular.afm");
  const size_t f = afm.find("N f ;");
  ASSERT_NE(f, std::string::npos);
  // The search text is five characters long, so f + 5 is the place right behind its semicolon, and
  // the new field joins the metrics line of the letter f.
  afm.insert(f + 5, " L f fl ;");
  // The changed file is written before addFolder reads the folder. entryOf would not do here, as
  // it copies the AFM file unchanged and reads the folder at once.
  writeFile(folder / "NimbusSans-Regular.afm", afm);
  addFolder(folder);
  const FontData data = dataOf(byFile(folder / "NimbusSans-Regular.t1"));
  ASSERT_NE(data, nullptr);
  // The derived entries follow what f f makes in this face. With 0xFB02 as its result, f f i
  // leaves 0xFB02 followed by i, which must still end as 0xFB03.
  EXPECT_TRUE(hasLig(*data, {{'f', 'f'}, 0xFB02}));
  EXPECT_TRUE(hasLig(*data, {{0xFB02, 'i'}, 0xFB03}));
  EXPECT_TRUE(hasLig(*data, {{0xFB02, 'l'}, 0xFB04}));
  const std::vector<TVD_Ligature> ligatures = ligaturesOf(*data);
  EXPECT_TRUE(std::is_sorted(ligatures.begin(), ligatures.end(), [](const TVD_Ligature &a, const TVD_Ligature &b) {
    return qsortfunc_sortligature(&a, &b) < 0;
  }));
}

// ------------------------------------------------------------ ligatures

TEST_F(FontDataTest, GsubLigaturesAndTheWaysThroughShorterOnes) {
  REQUIRE_FOLDER(kDejaVu);
  const FontData data = dataOf(entryOf(kDejaVu / "DejaVuSans.ttf"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ligaturecount, 28);  // 24 of the table, 4 derived
  // ffi can be reached from ff and i or from f and fi, and ffl likewise from ff and l or f and fl.
  // That makes the four derived entries, needed where two of the letters have already become one
  // character.
  for (const Lig &derived :
       {Lig{{0xFB00, 'i'}, 0xFB03}, Lig{{'f', 0xFB01}, 0xFB03}, Lig{{0xFB00, 'l'}, 0xFB04}, Lig{{'f', 0xFB02}, 0xFB04}})
    EXPECT_TRUE(hasLig(*data, derived)) << testing::PrintToString(derived);
  const std::vector<TVD_Ligature> ligatures = ligaturesOf(*data);
  EXPECT_TRUE(std::is_sorted(ligatures.begin(), ligatures.end(), [](const TVD_Ligature &a, const TVD_Ligature &b) {
    return qsortfunc_sortligature(&a, &b) < 0;
  }));
}

TEST_F(FontDataTest, LongerLigaturesFormThroughEveryShorterOneInside) {
  const FontData data = dataOf(entryOf(kFixtures / "FixtureLongLigatures.ttf"));
  ASSERT_NE(data, nullptr);
  // The table's own: f f i l A, f f i E, f i l a, f f B, f i C, i l D. Then
  // each run inside a longer one replaced by its ligature, the ligatures so
  // made walked in turn: B i l gives B D.
  const std::vector<Lig> expected = {
      {{'B', 'D'}, 'A'},           {{'B', 'i'}, 'E'}, {{'B', 'i', 'l'}, 'A'}, {{'C', 'l'}, 'a'},
      {{'E', 'l'}, 'A'},           {{'f', 'C'}, 'E'}, {{'f', 'C', 'l'}, 'A'}, {{'f', 'D'}, 'a'},
      {{'f', 'a'}, 'A'},           {{'f', 'f'}, 'B'}, {{'f', 'f', 'D'}, 'A'}, {{'f', 'f', 'i'}, 'E'},
      {{'f', 'f', 'i', 'l'}, 'A'}, {{'f', 'i'}, 'C'}, {{'f', 'i', 'l'}, 'a'}, {{'i', 'l'}, 'D'}};
  // Six entries are the table's and ten are derived. From f f i l come B i l, E l, f a, f C l and
  // f f D; from f f i come B i and f C; from f i l come C l and f D. B D appears only when the
  // derived B i l is itself walked. Other second steps, such as B i l to E l, meet entries already
  // there and must not add them twice.
  EXPECT_EQ(ligsOf(*data), expected);
}

TEST_F(FontDataTest, ADiscretionaryLigatureIsKeptLikeAnyOther) {
  REQUIRE_FOLDER(kOpenType);
  const FontData data = dataOf(entryOf(kOpenType / "NimbusSans-Regular.otf"));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(hasLig(*data, {{'0', '/', '0'}, '%'}));
}

TEST_F(FontDataTest, FacesWithoutLigatureTablesGetTheStandardLigaturesTheyHaveCharactersFor) {
  {
    const FontData data = dataOf(entryOf(kFixtures / "FixtureLigatures.ttf"));
    ASSERT_NE(data, nullptr);
    // A standard ligature is taken when the face has the character it results in. This fixture has
    // no ff, ffi or ffl, so two entries remain and no shorter way can be derived.
    EXPECT_EQ(ligsOf(*data), (std::vector<Lig>{{{'f', 'i'}, 0xFB01}, {{'f', 'l'}, 0xFB02}}));
    // Of the letters, digits and punctuation only f, i, l and space have widths.
    EXPECT_EQ(data->widest,
              std::max({*widthOf(*data, 'f'), *widthOf(*data, 'i'), *widthOf(*data, 'l'), *widthOf(*data, ' ')}));
  }
  const FontData data = dataOf(entryOf(kFixtures / "FixtureDoubleF.ttf"));
  ASSERT_NE(data, nullptr);
  // With 0xFB00 in the face f f is added. It still has no ffi or ffl, so no entry of three letters
  // appears, nor a way through 0xFB00.
  EXPECT_EQ(ligsOf(*data), (std::vector<Lig>{{{'f', 'f'}, 0xFB00}, {{'f', 'i'}, 0xFB01}, {{'f', 'l'}, 0xFB02}}));
}

// ------------------------------------------------------------ codes

TEST_F(FontDataTest, TheSymbolFaceFindsItsGreekByTheOneByteCodes) {
  REQUIRE_FOLDER(kType1);
  const FontData data = dataOf(entryOf(kType1 / "StandardSymbolsPS.t1", {kType1 / "StandardSymbolsPS.afm"}));
  ASSERT_NE(data, nullptr);
  // Fatal when it fails, because the next line indexes the overlay.
  ASSERT_EQ(data->overlay, cmapoverlay_symbols);
  EXPECT_EQ(data->overlay['a'], 0x03B1);
  // dataOf keeps only the font data, so the entry is looked up again under the path entryOf copied
  // it to, a folder named by the file's stem.
  auto face = static_cast<FT_Face>(getftface(display, byFile(scratch / "StandardSymbolsPS" / "StandardSymbolsPS.t1")));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(widthOf(*data, 0x03B1), advanceWidth(face, FT_Get_Char_Index(face, 0x03B1), face->units_per_EM));
  // The width is stored under 0x03B1. The query for a must pass through the overlay to reach it.
  EXPECT_TRUE(charwidthexists(data.get(), 'a'));
}

TEST_F(FontDataTest, OverlaysGoByTheNamesOfTheSymbolFaces) {
  struct Case {
    const char *name;
    const uint16_t *overlay;
  };
  // Each case uses the same font file under another name, so the name alone can make the
  // difference. The second one is in small letters, which shows that case does not matter.
  for (const Case &c : {Case{"Symbol", cmapoverlay_symbols}, Case{"standard symbols ps", cmapoverlay_symbols},
                        Case{"Zapf Dingbats", cmapoverlay_dingbats}, Case{"D050000L", cmapoverlay_dingbats},
                        Case{"Fixture Sans", nullptr}}) {
    const fs::path folder = folderOf(c.name, {kFixtures / "FixtureLigatures.ttf"});
    addFolder(folder);
    TVD_FontEntry *entry = byFile(folder / "FixtureLigatures.ttf");
    ASSERT_NE(entry, nullptr);
    // The name is replaced after the catalogue has read the folder and before the font data is
    // built, since createfontdata chooses the overlay from the entry.
    TV_strcpy(entry->name, c.name);
    const FontData data = dataOf(entry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->overlay, c.overlay) << c.name;
    // The comma expression takes the entry out of its list first and then passes it on to be
    // destroyed, so the list keeps no pointer to it.
    fontentry_destroy(display, (TV_RemoveNode(entry), entry));
  }
  // Of the encodings' codes, 190 and 202 have code points.
  EXPECT_EQ(std::count_if(cmapoverlay_symbols, cmapoverlay_symbols + 256, [](uint16_t v) { return v != 0; }), 190);
  EXPECT_EQ(std::count_if(cmapoverlay_dingbats, cmapoverlay_dingbats + 256, [](uint16_t v) { return v != 0; }), 202);
  EXPECT_EQ(cmapoverlay_dingbats[0x21], 0x2701);
}

TEST_F(FontDataTest, AShiftJisFaceReachesItsGlyphsByCodePoints) {
  TVD_FontEntry *entry = entryOf(kFixtures / "FixtureShiftJIS.ttf");
  ASSERT_NE(entry, nullptr);
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  auto face = static_cast<FT_Face>(getftface(display, entry));
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->charmap, nullptr);
  // The face offers FreeType no Unicode map, so the glyph queries below take Shift-JIS codes,
  // while the font data has to answer in code points.
  EXPECT_EQ(face->charmap->encoding, FT_ENCODING_SJIS);
  const FT_UInt a = FT_Get_Char_Index(face, 0x41), b = FT_Get_Char_Index(face, 0x8260),
                c = FT_Get_Char_Index(face, 0xF040);
  ASSERT_TRUE(a && b && c);
  // 0x41 is A, 0x8260 the fullwidth A; 0xF040 is a code no conversion has.
  ASSERT_EQ(data->codetablecount, 2u);
  // The table pairs a glyph with its code point, not with its Shift-JIS code: the glyph at 0x8260
  // is listed under 0xFF21.
  EXPECT_EQ(data->codetable[0].glyph, a);
  EXPECT_EQ(data->codetable[0].code, 0x41u);
  EXPECT_EQ(data->codetable[1].glyph, b);
  EXPECT_EQ(data->codetable[1].code, 0xFF21u);
  EXPECT_TRUE(widthOf(*data, 'A'));
  EXPECT_TRUE(widthOf(*data, 0xFF21));
  // A glyph whose code has no conversion keeps its width under its flagged index. The raw
  // Shift-JIS code must find nothing, as it would pass for a code point.
  EXPECT_TRUE(widthOf(*data, kGlyph | c));
  EXPECT_FALSE(widthOf(*data, 0xF040));
  EXPECT_EQ(getcharindex(data.get(), 0xFF21), b);
  EXPECT_EQ(getcharindex(data.get(), kGlyph | c), c);
  // Where a code table exists, a code it does not list gives glyph 0. Without a table the code
  // comes back unchanged, as the D050000L test shows.
  EXPECT_EQ(getcharindex(data.get(), 0x4E00), 0u);
  EXPECT_EQ(getindexchar(data.get(), b), 0xFF21u);
  // The way back has the same fallback: a glyph without a code point answers with its flagged
  // index, so turning it into a code and back loses nothing.
  EXPECT_EQ(getindexchar(data.get(), c), kGlyph | c);
  EXPECT_EQ(getgindexunicode(data.get(), face, a), 0x41u);
  EXPECT_EQ(getgindexunicode(data.get(), face, c), kGlyph | c);
}

TEST_F(FontDataTest, AFaceWithoutCharacterMapHasOnlyTheSpacesOfTypesetting) {
  TVD_FontEntry *entry = entryOf(kFixtures / "FixtureNoMap.ttf");
  ASSERT_NE(entry, nullptr);
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(std::all_of(std::begin(data->widthtable), std::end(data->widthtable),
                          [](int16_t width) { return width == TVD_NOWIDTH; }));
  EXPECT_EQ(widthsOf(*data).size(), 3u);
  // The three spaces have entries, yet widest stays 0. The spaces added by the builder do not
  // count towards it.
  EXPECT_EQ(data->widest, 0);
  EXPECT_EQ(data->codetable, nullptr);
  // Both counts are unsigned, so a sum of 0 means that each is 0.
  EXPECT_EQ(data->ligaturecount + data->kerncount, 0);
  EXPECT_EQ(getgindexunicode(data.get(), getftface(display, entry), 1), kGlyph | 1);
}

TEST(FontCodes, TheShiftJisTableRunsByCodeToItsEnd) {
  EXPECT_EQ(customcmap_shiftjis[0][0], 0x20);
  // The table has one row more than TVD_SHIFTJIS_PAIRS, a pair of zeros that marks its end for
  // code that walks it without a count.
  EXPECT_EQ(customcmap_shiftjis[TVD_SHIFTJIS_PAIRS][0], 0);
  EXPECT_EQ(customcmap_shiftjis[TVD_SHIFTJIS_PAIRS][1], 0);
  // Strictly rising codes mean that no code occurs twice and that the table can be searched by
  // halving. ASSERT stops at the first break instead of reporting every row after it.
  for (size_t i = 1; i < TVD_SHIFTJIS_PAIRS; ++i) ASSERT_LT(customcmap_shiftjis[i - 1][0], customcmap_shiftjis[i][0]);
}

TEST_F(FontDataTest, TheFirstCodeOfTheMapNamesAGlyph) {
  REQUIRE_FOLDER(kOpenType);
  TVD_FontEntry *entry = entryOf(kOpenType / "D050000L.otf");
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->overlay, cmapoverlay_dingbats);
  auto face = static_cast<FT_Face>(getftface(display, entry));
  const FT_UInt space = FT_Get_Char_Index(face, ' ');
  // U+00A0 draws with the space's glyph too; the map gives the space first.
  ASSERT_EQ(FT_Get_Char_Index(face, 0xA0), space);
  EXPECT_EQ(getgindexunicode(data.get(), face, space), uint32_t{' '});
  EXPECT_EQ(getgindexunicode(data.get(), face, 0), kGlyph);  // .notdef: no character
  // An index past the face's glyphs is no error either: it comes back flagged like a glyph without
  // a character.
  EXPECT_EQ(getgindexunicode(data.get(), face, 0x7FFFFF), kGlyph | 0x7FFFFF);
  EXPECT_EQ(getcharindex(data.get(), 'A'), uint32_t{'A'});  // no code table: the code itself
  EXPECT_EQ(getcharindex(data.get(), kGlyph | 36), 36u);
}

// ------------------------------------------------------------ failures

TEST_F(FontDataTest, AFaceThatDoesNotOpenGetsNoFontDataUntilItOpens) {
  TVD_FontEntry *entry = handMade("Gone", "Gone", 80);
  TV_strcpy(entry->fontfile, (scratch / "gone.ttf").c_str());
  EXPECT_EQ(createfontdata(display, entry), nullptr);
  // The failure leaves nothing behind in the entry, so a later call starts afresh.
  EXPECT_EQ(entry->fontdata, nullptr);
  fs::copy_file(kFixtures / "FixtureLigatures.ttf", scratch / "gone.ttf");
  // The empty face is closed when another takes its place.
  display->openfacelimit = 1;
  // With a limit of one open face, opening this one pushes out the empty face kept for the missing
  // file. The next request then tries the file again and finds it.
  TVD_FontEntry *other = entryOf(kFixtures / "FixtureDoubleF.ttf");
  ASSERT_NE(getftface(display, other), nullptr);
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ligsOf(*data).size(), 2u);
  EXPECT_EQ(createfontdata(nullptr, entry), nullptr);
  EXPECT_EQ(createfontdata(display, nullptr), nullptr);
}

TEST_F(FontDataTest, MemoryThatRunsOutLeavesItemsOutAndNothingBroken) {
  if (!fs::exists(kLiberation)) GTEST_SKIP() << kLiberation << " is missing: install scripts/packages.txt";
  TVD_FontEntry *entry = entryOf(kLiberation / "LiberationSans-Regular.ttf");
  // The face is opened while memory is plentiful, so that the failures below fall on building the
  // tables and not on opening the file.
  ASSERT_NE(getftface(display, entry), nullptr);
  const FontData whole = dataOf(entry);
  ASSERT_NE(whole, nullptr);
  // The steps are small at first, to fail at each of the earliest allocations, and then widen to
  // reach later stages without trying every count.
  for (int32_t allowed : {0, 1, 2, 3, 5, 8, 13, 21, 34}) {
    OS_TestFailAllocationsAfter(allowed);
    fontdata *data = createfontdata(display, entry);
    // Failing is switched off before the result is looked at, so that the checks and
    // fontdata_destroy run with memory again.
    OS_TestFailAllocationsAfter(-1);
    // No font data at all is an accepted outcome. What does come back may be shorter than the
    // whole, but not longer, and must still be fit to destroy.
    if (!data) continue;
    EXPECT_LE(data->widthcount, whole->widthcount);
    EXPECT_LE(data->kerncount, whole->kerncount);
    EXPECT_LE(data->ligaturecount, whole->ligaturecount);
    fontdata_destroy(data);
  }
}

// ------------------------------------------------------------ adding

TEST_F(FontDataTest, KernPairsAddUpReplaceAndWrapToSixteenBits) {
  const FontData data = emptyFontData(app);
  ASSERT_NE(data, nullptr);
  // The last argument chooses between adding to a pair that exists, 0, and replacing its amount,
  // 1. So -300 and -200 make -500, and the later 100 stands alone.
  EXPECT_EQ(addkernpair(app, data.get(), 'A', 'V', -300, 0), 1);
  EXPECT_EQ(addkernpair(app, data.get(), 'A', 'V', -200, 0), 1);
  EXPECT_EQ(pairsOf(*data).back().amount, -500);
  addkernpair(app, data.get(), 'A', 'V', 100, 1);
  EXPECT_EQ(pairsOf(*data).back().amount, 100);
  addkernpair(app, data.get(), 'T', 'o', 40000, 1);
  EXPECT_EQ(pairsOf(*data).back().amount, 40000 - 65536);
  addkernpair(app, data.get(), 'A', 'V', 32767, 0);
  // Sums are cut to sixteen bits as well: 100 + 32,767 is 32,867, which is stored as -32,669.
  EXPECT_EQ(pairsOf(*data).front().amount, 100 + 32767 - 65536);
  EXPECT_EQ(data->kerncount, 2);
  // A sort moves the pairs; a pair added after it still finds its own.
  std::vector<TVD_KernPair> many;
  // The left codes fall from 1,000 to 1, so the pairs arrive in the reverse of their sorted order
  // and the sort has to move them.
  for (uint32_t i = 0; i < 1000; ++i) addkernpair(app, data.get(), 1000 - i, i, 1, 0);
  auto *pairs = static_cast<TVD_KernPair *>(TV_MHLock(data->kernpairs));
  std::qsort(pairs, data->kerncount, sizeof(TVD_KernPair), qsortfunc_sortkernpair);
  TV_MHUnlock(data->kernpairs);
  // The second round must meet all thousand pairs again. Each amount goes from 1 to 2, while the
  // count stays at 1,002, the two earlier pairs included.
  for (uint32_t i = 0; i < 1000; ++i) addkernpair(app, data.get(), 1000 - i, i, 1, 0);
  EXPECT_EQ(data->kerncount, 1002);
  EXPECT_EQ(kernOf(*data, 500, 500), 2);
}

TEST_F(FontDataTest, LigaturesAreHeldOnceAndOnlyOfTwoToFiveCharacters) {
  const FontData data = emptyFontData(app);
  ASSERT_NE(data, nullptr);
  addligature2(app, data.get(), 'f', 'i', 0xFB01);
  addligature2(app, data.get(), 'f', 'i', 0xFB01);
  addligature2(app, data.get(), 'f', 'i', 0xE000);  // another result is another ligature
  addligature5(app, data.get(), 'a', 'b', 'c', 'd', 'e', 0xE001);
  // The count is the second field. Six is one more than the component array holds, and one
  // character alone forms no ligature, so both records must be turned away.
  TVD_Ligature six{0xE002, 6, 0, {'a', 'b', 'c', 'd', 'e'}}, one{0xE003, 1, 0, {'a'}};
  addligature(app, data.get(), &six);
  addligature(app, data.get(), &one);
  // The entries stand in the order they were added; adding does not sort them. The same letters
  // with another result make a second entry.
  EXPECT_EQ(ligsOf(*data),
            (std::vector<Lig>{{{'f', 'i'}, 0xFB01}, {{'f', 'i'}, 0xE000}, {{'a', 'b', 'c', 'd', 'e'}, 0xE001}}));
  // A sort moves the ligatures; one added after it still finds its twin.
  auto *ligatures = static_cast<TVD_Ligature *>(TV_MHLock(data->ligatures));
  std::qsort(ligatures, data->ligaturecount, sizeof(TVD_Ligature), qsortfunc_sortligature);
  TV_MHUnlock(data->ligatures);
  addligature2(app, data.get(), 'f', 'i', 0xE000);
  addligature5(app, data.get(), 'a', 'b', 'c', 'd', 'e', 0xE001);
  EXPECT_EQ(data->ligaturecount, 3);
  EXPECT_EQ(addswash(app, data.get(), 'a', 'b', 'c', 'd'), 1);
  EXPECT_EQ(data->swashcount, 1);
}

TEST_F(FontDataTest, WidthsOfGlyphsGoInTheirPlaceOnce) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_FontEntry *entry = entryOf(kDejaVu / "DejaVuSans.ttf");
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  void *face = getftface(display, entry);
  const uint16_t before = data->widthcount;
  EXPECT_EQ(addgindexcharwidth(data.get(), face, 3), 1);  // the space's glyph
  // A bare index and a flagged one name the same glyph, so the second call finds the first one's
  // entry and adds nothing.
  EXPECT_EQ(addgindexcharwidth(data.get(), face, kGlyph | 3), 1);
  EXPECT_EQ(data->widthcount, before + 1);
  EXPECT_EQ(widthOf(*data, kGlyph | 3), widthOf(*data, ' '));
  EXPECT_EQ(addgindexcharwidth(data.get(), face, 0x7FFFFF), 1);  // no such glyph: nothing
  EXPECT_EQ(data->widthcount, before + 1);
  // A code that already has a width gets the new one in its place.
  EXPECT_EQ(addcharwidth(data.get(), 0x41, 1234), 1);
  EXPECT_EQ(widthOf(*data, 'A'), 1234);
  EXPECT_EQ(addcharwidth(data.get(), 0xE000, 70000), 1);
  // The new entry is read from the back of the list, where addcharwidth leaves it. Its width
  // wraps: 70,000 becomes 4,464.
  EXPECT_EQ(widthsOf(*data).back().width, 70000 - 65536);
}

// ------------------------------------------------------------ orders

TEST(FontDataOrders, CodesCompareAsUnsignedNumbers) {
  const TVD_CharWidth low{0x41, 0, 0}, high{kGlyph | 1, 0, 0};
  EXPECT_LT(qsortfunc_sortwidthentry(&low, &high), 0);
  EXPECT_GT(qsortfunc_sortwidthentry(&high, &low), 0);
  const uint32_t key = kGlyph | 1;
  // This comparison takes a bare code first and an entry second, as bsearch passes them. The two
  // arguments cannot change places as they can in the sort comparisons.
  EXPECT_EQ(bsearchfunc_getcharwidth(&key, &high), 0);
  EXPECT_GT(bsearchfunc_getcharwidth(&key, &low), 0);
  // The left code decides first and the right one only between equal left codes: b comes before c
  // although V is greater than A.
  const TVD_KernPair a{'A', kGlyph, 0, 0}, b{'A', 'V', 0, 0}, c{'B', 'A', 0, 0};
  EXPECT_GT(qsortfunc_sortkernpair(&a, &b), 0);
  EXPECT_LT(qsortfunc_sortkernpair(&b, &c), 0);
  const TVD_Swash s{0, 0, 'a', 'b', 'c', 0}, t{0, 0, 'a', 'b', kGlyph, 0};
  EXPECT_LT(qsortfunc_sortswash(&s, &t), 0);
}

TEST(FontDataOrders, LigaturesRunByComponentsThenShorterFirst) {
  const TVD_Ligature ff{0xFB00, 2, 0, {'f', 'f'}}, ffi{0xFB03, 3, 0, {'f', 'f', 'i'}}, fi{0xFB01, 2, 0, {'f', 'i'}},
      fglyph{1, 2, 0, {'f', kGlyph}};
  // This is the exact reverse of the expected order. ff comes before ffi because it is the
  // beginning of it, and ffi before fi because f is less than i in second place.
  std::vector<TVD_Ligature> all{fglyph, fi, ffi, ff};
  std::sort(all.begin(), all.end(),
            [](const TVD_Ligature &x, const TVD_Ligature &y) { return qsortfunc_sortligature(&x, &y) < 0; });
  std::vector<uint32_t> results;
  for (const TVD_Ligature &entry : all) results.push_back(entry.result);
  EXPECT_EQ(results, (std::vector<uint32_t>{0xFB00, 0xFB03, 0xFB01, 1}));
}

}  // namespace
