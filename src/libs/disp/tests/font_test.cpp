// The font catalogue: the faces of font folders with their names and
// classes, look-ups with style variants, repair, duplicates, the default
// font and the faces kept open.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include "font_fixture.h"

namespace {

using namespace fonttest;

// ------------------------------------------------------------ start

TEST_F(FontTest, TheCatalogueStartsWithItsDefaults) {
  EXPECT_EQ(display->fontsready, 1);
  EXPECT_NE(display->fontengine, nullptr);
  EXPECT_EQ(display->glyphcachebudget, 204800u);
  EXPECT_EQ(display->glyphcacherows, 100u);
  // AtTheLimitTheLeastRecentlyUsedFaceCloses asserts this limit again and opens eleven faces
  // against it, so a new default has to be followed there.
  EXPECT_EQ(display->openfacelimit, 10u);
  EXPECT_EQ(display->usesystemfonts, 1);
  ASSERT_NE(display->fontfolder, nullptr);
  // Compared as paths rather than strings, so a doubled separator makes no difference. HOME must
  // be set for the test run, as a path cannot be built from a null pointer.
  EXPECT_EQ(fs::path(display->fontfolder), fs::path(getenv("HOME")));
  EXPECT_STREQ(display->defaultfont, "Helvetica");  // no face catalogued
  // The sample is an array of 32-bit codes ended by a zero; it is gathered into a u32string so
  // that it can be compared with a U"" literal in one check.
  std::u32string sample;
  for (const uint32_t *code = display->sampletext; *code; ++code) sample += static_cast<char32_t>(*code);
  EXPECT_EQ(sample, U"123.AaBbCcDdEeFf");
}

// Without its list there is no catalogue to add the system's folders to;
// with system fonts off there is nothing to add.
TEST_F(FontTest, SystemFoldersNeedTheCatalogue) {
  const char *words[] = {"DEBUG", "SHOWFONTS"};
  TV_SetAppArgCV(app, 2, words);
  // The list is held here and put back before the second call. Left null, it would send that call
  // down the failure path again, and the display would reach TearDown without its catalogue.
  List *fonts = display->fonts;
  display->fonts = nullptr;
  // The check sits inside the captured stretch: if it fails, googletest prints its message to the
  // same stdout, so the comparison of the text fails along with it.
  EXPECT_EQ(debugOutput([&] { EXPECT_EQ(initfontslocal(display), 0); }), "display init font table alloc fail\n");
  display->fonts = fonts;
  display->usesystemfonts = 0;
  EXPECT_EQ(debugOutput([&] { EXPECT_EQ(initfontslocal(display), 1); }), "");
  // Still no folder after both calls: the failing one adds nothing before it gives up, and the one
  // with system fonts off succeeds without adding.
  EXPECT_EQ(TV_CountNodes(display->fontpaths), 0);
}

// The cache files live in the preferences folder: an application without
// one has no catalogue, and the display does not start.
TEST(FontStart, NoPreferencesFolderNoCatalogue) {
  // With resources of its own the start gets past the resource file, so that the fonts are the
  // step that stops it. Without that file the text would be the "rsrc load fail" one that
  // display_test.cpp looks for.
  PrivateResources resources({});
  ASSERT_TRUE(resources.made());
  apphandle app = createapprecord();  // no name, so no preferences folder
  const char *words[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
  TV_SetAppArgCV(app, 2, words);
  TVD_Display *display = nullptr;
  const std::string said = debugOutput([&] { display = TVD_DisplayInitA(app, nullptr); });
  EXPECT_EQ(display, nullptr);
  EXPECT_EQ(said, "display init fonts fail\n");
  // The failed start answered NULL, so there is no display to end and the application record is
  // what remains to be freed.
  freeapprecord(app);
}

// A default font name longer than the text state keeps is cut there.
TEST_F(FontTest, ALongDefaultNameIsCutForTheTextState) {
  const std::string name(100, 'N');
  // The face has to be catalogued, and fontentry_update run, before its name is made the default:
  // with an empty catalogue setdefaultfont puts Helvetica in place of whatever is asked for.
  handMade("N", name.c_str(), 80);
  fontentry_update(display);
  setdefaultfont(display, name.c_str());
  EXPECT_EQ(display->defaultfont, name);
  char copy[TVD_DEFAULTFONT_SIZE];
  TVD_GetDisplayAttr(display, DISPATTR_DefaultFont, copy, TAG_END);
  EXPECT_EQ(copy, name);
  TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(output, nullptr);
  // Of the 100 letters the output's text state keeps the first 65, while the display's own default
  // and the copy given to the caller above hold all 100.
  EXPECT_EQ(std::string(output->gstate.fontname), name.substr(0, 65));
  TVD_CloseOutput(output);
}

// ------------------------------------------------------------ faces of files

TEST_F(FontTest, TheDejaVuFolderGivesEachFaceItsNamesAndClasses) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  // The count depends on both DejaVu packages, core and extra. REQUIRE_FOLDER tests just for the
  // folder, so with one package installed the test runs and fails here instead of being skipped.
  EXPECT_EQ(TV_CountNodes(display->fonts), 22);

  const TVD_FontEntry *sans = byFile(kDejaVu / "DejaVuSans.ttf");
  ASSERT_NE(sans, nullptr);
  EXPECT_STREQ(sans->name, "DejaVu Sans");
  EXPECT_STREQ(sans->family, "DejaVu Sans");
  EXPECT_STREQ(sans->style, "Book");
  // In ps_weights the word "Book" stands for 75. The 80 found here shows that the weight of this
  // face does not come from its style word, whereas URWGothic-Book in the next test does get 75.
  EXPECT_EQ(sans->weight, 80);
  EXPECT_EQ(sans->width, 100);
  EXPECT_EQ(sans->slant, 0);
  EXPECT_EQ(sans->type, TVD_FONTTYPE_SFNT);
  // The expected stamp is read from the installed file, so the check does not depend on the
  // package's version. The order in the stamp is size, date, time.
  FileInfo info{};
  ASSERT_TRUE(OS_GetFileInfo((kDejaVu / "DejaVuSans.ttf").c_str(), &info));
  EXPECT_EQ(sans->stamp[0], info.size);
  EXPECT_EQ(sans->stamp[1], info.date);
  EXPECT_EQ(sans->stamp[2], info.time);

  const TVD_FontEntry *condensedBold = byFile(kDejaVu / "DejaVuSansCondensed-Bold.ttf");
  ASSERT_NE(condensedBold, nullptr);
  // ps_widths has 75 for "condensed"; the 87 here is therefore not taken from that word, just as
  // the 80 of the Book face is not.
  EXPECT_EQ(condensedBold->width, 87);
  EXPECT_EQ(condensedBold->weight, 200);
  EXPECT_EQ(byFile(kDejaVu / "DejaVuSans-Oblique.ttf")->slant, 110);  // from the style word
}

TEST_F(FontTest, TypeOneFacesTakeTheirNamesFromTheFontInformation) {
  REQUIRE_FOLDER(kType1);
  REQUIRE_FOLDER(kOpenType);
  addFolder(kType1);
  // The OpenType face is copied out alone, so that one file of that folder joins the catalogue.
  // Its name, "NimbusSans-Regular", differs from the "Nimbus Sans" of the Type 1 face, so the two
  // do not meet as duplicates.
  addFolder(folderOf("otf", {kOpenType / "NimbusSans-Regular.otf"}));

  const TVD_FontEntry *nimbus = byFile(kType1 / "NimbusSans-Regular.t1");
  ASSERT_NE(nimbus, nullptr);
  EXPECT_STREQ(nimbus->name, "Nimbus Sans");  // the style "Regular" adds nothing
  EXPECT_STREQ(nimbus->style, "Regular");
  EXPECT_EQ(nimbus->type, TVD_FONTTYPE_POSTSCRIPT);
  // The metrics file is the .afm with the font file's own stem in the same folder;
  // AMetricsFileIsAttachedToTheFace shows what it is used for.
  EXPECT_EQ(std::string(nimbus->metricsfile), (kType1 / "NimbusSans-Regular.afm").string());
  EXPECT_EQ(byFile(kType1 / "URWGothic-Book.t1")->weight, 75);  // the weight name "Book"
  const TVD_FontEntry *z003 = byFile(kType1 / "Z003-MediumItalic.t1");
  EXPECT_EQ(z003->weight, 100);
  EXPECT_EQ(z003->slant, 100);  // a negative italic angle

  const TVD_FontEntry *otf = byFile(scratch / "otf" / "NimbusSans-Regular.otf");
  ASSERT_NE(otf, nullptr);
  EXPECT_STREQ(otf->name, "NimbusSans-Regular");
}

TEST_F(FontTest, ACollectionGivesOneEntryPerFaceWithOneStamp) {
  addFolder(folderOf("ttc", {kFixtures / "FixtureSans.ttc"}));
  const fs::path file = scratch / "ttc" / "FixtureSans.ttc";
  // Both entries carry the same fontfile and differ in faceindex, so a look-up by file needs the
  // index as well.
  const TVD_FontEntry *regular = byFile(file, 0), *bold = byFile(file, 1);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_STREQ(regular->name, "Fixture Sans");
  EXPECT_STREQ(bold->name, "Fixture Sans Bold");
  EXPECT_EQ(regular->weight, 80);
  EXPECT_EQ(bold->weight, 200);
  // Copied into vectors because comparing the two stamp arrays directly would compare their
  // addresses, not the three numbers.
  EXPECT_EQ(std::vector<uint32_t>(regular->stamp, regular->stamp + 3),
            std::vector<uint32_t>(bold->stamp, bold->stamp + 3));
  // The link is a plain pointer to the other entry, set by the fontentry_update in addFolder.
  // Whoever removes an entry must therefore clear the links to it, which
  // ADestroyedEntryLeavesNothingBehind checks.
  EXPECT_EQ(regular->bold, bold);
}

TEST_F(FontTest, UniversAndHelveticaTakeTheirClassesFromTheStyleFirst) {
  addFolder(folderOf("univers", {kFixtures / "LinotypeUnivers-Thin.ttf"}));
  const TVD_FontEntry *thin = byFile(scratch / "univers" / "LinotypeUnivers-Thin.ttf");
  ASSERT_NE(thin, nullptr);
  EXPECT_STREQ(thin->style, "Thin");
  EXPECT_EQ(thin->weight, 49);  // "Thin" before the OS/2 weight class 400
}

// What FreeType cannot read makes no entry, and nothing reads past a file.
TEST_F(FontTest, FilesThatAreNoFontsMakeNoEntries) {
  REQUIRE_FOLDER(kDejaVu);
  const fs::path folder = scratch / "bad";
  fs::create_directories(folder);
  const std::string sans = readFile(kDejaVu / "DejaVuSans.ttf");
  // An SFNT file opens with a 12-byte header followed by 16 bytes for each table. The first 2000
  // bytes thus keep the whole directory but point to tables beyond the end, while the 12 bytes of
  // the next file promise a directory that is not there.
  writeFile(folder / "cut.ttf", sans.substr(0, 2000));
  writeFile(folder / "header.ttf", sans.substr(0, 12));
  writeFile(folder / "empty.ttf", "");
  writeFile(folder / "readme.txt", "not a font\n");
  std::string noise(5000, 0);
  // A fixed sequence, so each run tests the same bytes: 0, 138, 25 and so on, repeating after 251
  // because 251 is prime.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
  writeFile(folder / "noise.otf", noise);
  addFolder(folder);
  EXPECT_EQ(TV_CountNodes(display->fonts), 0);
  // All five files count, readme.txt included: a file is remembered as holding no face whatever
  // its extension.
  EXPECT_EQ(TV_CountNodes(display->fontnofaces), 5);  // remembered, so that the next scan need not open them
}

// ------------------------------------------------------------ look-ups

TEST_F(FontTest, StyleVariantsComeFromTheFamilysLinks) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  // The style is a set of bits: 1 bold, 2 slanted, 4 small caps. findfontentry reads it as the
  // wish and writes back the bits that the variant links did not supply. For 7 = 1 + 2 + 4 on
  // DejaVu Sans, the bold oblique link covers 3 and 4 comes back. A face without a further
  // variant, such as DejaVu Sans Bold Oblique asked for 3, comes back itself with all 3.
  const struct {
    const char *name;
    uint16_t style;
    const char *found;
    uint16_t lacking;
  } cases[] = {
      {"DejaVu Sans", 0, "DejaVu Sans", 0},
      {"dejavu sans", 0, "DejaVu Sans", 0},
      {"DejaVu Sans", 1, "DejaVu Sans Bold", 0},
      {"DejaVu Sans", 2, "DejaVu Sans Oblique", 0},
      {"DejaVu Sans", 3, "DejaVu Sans Bold Oblique", 0},
      {"DejaVu Sans", 4, "DejaVu Sans", 4},  // no small caps: synthesised
      {"DejaVu Sans", 7, "DejaVu Sans Bold Oblique", 4},
      {"DejaVu Sans ExtraLight", 3, "DejaVu Sans Oblique", 0},  // the lightest heavier slanted face
      {"DejaVu Sans Bold Oblique", 3, "DejaVu Sans Bold Oblique", 3},
      {"DejaVu Sans Mono Bold", 2, "DejaVu Sans Mono Bold Oblique", 0},
      {"DejaVuMathTeXGyre-Regular", 3, "DejaVuMathTeXGyre-Regular", 3},
  };
  for (const auto &c : cases) {
    // A copy, because the call overwrites the style while the table stays constant.
    uint16_t style = c.style;
    const TVD_FontEntry *entry = findfontentry(display, c.name, &style);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_STREQ(entry->name, c.found) << c.name << " style " << c.style;
    EXPECT_EQ(style, c.lacking) << c.name << " style " << c.style;
  }
  // A full name finds only that face, never a family.
  EXPECT_EQ(findfontentry(display, "DejaVu", nullptr), nullptr);
  // "Book" is this face's style but no part of its catalogued name, so the longer name finds
  // nothing.
  EXPECT_EQ(findfontentry(display, "DejaVu Sans Book", nullptr), nullptr);
  EXPECT_EQ(findfontentry(display, nullptr, nullptr), nullptr);
}

TEST_F(FontTest, TheLastFoundEntryAnswersFirst) {
  handMade("Foo", "Foo", 80);
  fontentry_update(display);
  TVD_FontEntry *foo = findfontentry(display, "foo", nullptr);
  // lastfound points into the catalogue and owns nothing, so it must be cleared when its entry is
  // destroyed. The second look-up, in another case, has to agree with it.
  EXPECT_EQ(display->lastfound, foo);
  EXPECT_EQ(findfontentry(display, "FOO", nullptr), foo);
}

// A family with a bold face and no slanted one gives bold for bold italic
// and leaves the italic to synthesis; without variants, all of it.
TEST_F(FontTest, AMissingVariantIsLeftToSynthesis) {
  handMade("Bar", "Bar", 80);
  handMade("Bar", "Bar Bold", 200);
  handMade("Baz", "Baz", 80);
  // Entries made by hand have no links to their variants until fontentry_update has sorted and
  // joined the families; the look-ups below rely on it.
  fontentry_update(display);
  uint16_t style = 3;
  EXPECT_STREQ(findfontentry(display, "Bar", &style)->name, "Bar Bold");
  // Of the wish 3 = 1 + 2 the bold link covers 1, and 2 is left for the caller to synthesise.
  EXPECT_EQ(style, 2);
  style = 3;
  EXPECT_STREQ(findfontentry(display, "Baz", &style)->name, "Baz");
  EXPECT_EQ(style, 3);
}

// ------------------------------------------------------------ repair

TEST_F(FontTest, FacesOfOneNameAreNamedByWeightAndSlant) {
  handMade("Foo", "Foo", 80);
  handMade("Foo", "Foo", 200);
  // Spelt in lower case on purpose: the clash of names is found without regard to case, and the
  // face still comes out as "Foo Regular Italic".
  handMade("Foo", "foo", 80, 100);
  handMade("Other", "Other", 75);
  fontentry_update(display);
  // The order follows the family, then weight and slant: 80 upright, 80 slanted, 200. "Other"
  // clashes with nothing and keeps its name, whatever its weight.
  EXPECT_EQ(namesOf(display->fonts),
            (std::vector<std::string>{"Foo Regular", "Foo Regular Italic", "Foo Bold", "Other"}));
  EXPECT_STREQ(findfontentry(display, "Foo Bold", nullptr)->style, "Bold");
  EXPECT_STREQ(findfontentry(display, "Foo Regular Italic", nullptr)->style, "Regular Italic");
  // fontentry_update leaves this mark cleared once it has dealt with the changes;
  // fontentry_destroy sets it again.
  EXPECT_EQ(display->fontschanged, 0);
}

TEST_F(FontTest, WeightWordsOfRenamedFaces) {
  const struct {
    int32_t weight, slant;
    const char *name;
  } cases[] = {{0, 0, "Q Thin"},        {40, 0, "Q ExtraLight"}, {50, 110, "Q Light Oblique"},
               {75, 0, "Q Normal"},     {100, 0, "Q Medium"},    {180, 0, "Q Demi"},
               {205, 0, "Q ExtraBold"}, {209, 0, "Q Normal"},    {210, 100, "Q Black Italic"}};
  for (const auto &c : cases) {
    handMade("Q", "Q", c.weight, c.slant);
    // A face is renamed just when another shares its name, so each row needs this second one. Its
    // weight of 200 appears in no row: it turns into "Q Bold" and cannot take the name being
    // looked for.
    handMade("Q", "Q", 200);
    fontentry_update(display);
    EXPECT_NE(findfontentry(display, c.name, nullptr), nullptr) << c.name;
    fontpath_remove_all(display);
    // Empties the catalogue for the next row, where a leftover "Q Bold" would meet another of the
    // same name. Each entry is taken off the list before it is destroyed.
    while (void *node = TV_RemoveNodeHead(display->fonts))
      fontentry_destroy(display, static_cast<TVD_FontEntry *>(node));
  }
}

TEST_F(FontTest, OfDuplicatesTheFaceOfTheLaterFolderStays) {
  TVD_FontPath *first = fontpath_add(display, "/fonts/one", TVD_FONTPATH_SYSTEM);
  TVD_FontPath *second = fontpath_add(display, "/fonts/two", TVD_FONTPATH_USER);
  // The entry of the second folder is made first, so the order of creation is the reverse of the
  // order of folders. That the right one stays shows that the folders decide.
  TVD_FontEntry *later = handMade("Dup", "Dup", 80);
  later->fontpath = second;
  TV_strcpy(later->fontfile, "/fonts/two/Dup.ttf");
  TVD_FontEntry *earlier = handMade("Dup", "DUP", 80);
  earlier->fontpath = first;
  TV_strcpy(earlier->fontfile, "/fonts/one/Dup.ttf");
  const std::string said = debugOutput([&] { fontentry_update(display); });
  // The name and file1 belong to the entry that goes, file2 to the one that stays; the spelling
  // "DUP" tells them apart.
  EXPECT_EQ(said, "Duplicate font:DUP file1:/fonts/one/Dup.ttf file2:/fonts/two/Dup.ttf\n");
  EXPECT_EQ(entriesOf(display->fonts), std::vector<TVD_FontEntry *>{later});
  EXPECT_EQ(entriesOf(display->fontduplicates), std::vector<TVD_FontEntry *>{earlier});  // kept for the cache
}

TEST_F(FontTest, OneFolderUnderTwoPathsKeepsTheLaterPathsFaces) {
  const fs::path folder = folderOf("ttc", {kFixtures / "FixtureSans.ttc"});
  // The link makes the same collection appear under a second path. The paths differ as text, so
  // both are read, and the faces meet as duplicates by name.
  fs::create_directory_symlink(folder, scratch / "link");
  addFolder(folder);
  std::string said = debugOutput([&] { addFolder(scratch / "link"); });
  // One report for each of the collection's two faces.
  EXPECT_EQ(countOf(said, "Duplicate font:"), 2u) << said;
  ASSERT_EQ(TV_CountNodes(display->fonts), 2);
  for (TVD_FontEntry *entry : entriesOf(display->fonts))
    EXPECT_STREQ(entry->fontpath->folder, (scratch / "link").c_str());
}

// An entry that goes leaves no link, look-up or open face behind.
TEST_F(FontTest, ADestroyedEntryLeavesNothingBehind) {
  const fs::path folder = folderOf("ttc", {kFixtures / "FixtureSans.ttc"});
  addFolder(folder);
  TVD_FontEntry *regular = byFile(folder / "FixtureSans.ttc", 0);
  TVD_FontEntry *bold = byFile(folder / "FixtureSans.ttc", 1);
  ASSERT_EQ(regular->bold, bold);
  // The face is opened and then looked up so that, together with the regular face's link, there
  // are three references to the entry: in the family, in the open faces and in lastfound. Each is
  // checked after the destruction.
  ASSERT_NE(getftface(display, bold), nullptr);
  ASSERT_EQ(findfontentry(display, "Fixture Sans Bold", nullptr), bold);
  // The entry leaves the list before it is destroyed, since destroying it frees the node that the
  // list still runs through.
  TV_RemoveNode(bold);
  fontentry_destroy(display, bold);
  // Cleared by the destruction itself: no fontentry_update has run since.
  EXPECT_EQ(regular->bold, nullptr);
  EXPECT_EQ(display->lastfound, nullptr);
  EXPECT_EQ(display->openfacecount, 0);
  EXPECT_EQ(findfontentry(display, "Fixture Sans Bold", nullptr), nullptr);
  EXPECT_EQ(display->fontschanged, 1);
}

TEST_F(FontTest, TheCatalogueOrder) {
  TVD_FontPath *one = fontpath_add(display, "/a", TVD_FONTPATH_USER);
  TVD_FontPath *two = fontpath_add(display, "/b", TVD_FONTPATH_USER);
  // The two entries stay outside the catalogue. Each step below makes the key just tested equal on
  // both sides, so that the comparison reaches the next one: family, width, weight, slant, and at
  // last the folder's place among the font paths.
  TVD_FontEntry a{}, b{};
  auto order = [&] { return sortfunc_fontentryfamily(&a, &b); };
  TV_strcpy(a.family, "alpha");
  TV_strcpy(b.family, "Beta");
  EXPECT_LT(order(), 0);  // families without case
  TV_strcpy(b.family, "ALPHA");
  a.width = 87;
  b.width = 100;
  EXPECT_LT(order(), 0);
  b.width = 87;
  a.weight = 200;
  b.weight = 80;
  EXPECT_GT(order(), 0);
  b.weight = 200;
  a.slant = 110;
  b.slant = 100;
  EXPECT_GT(order(), 0);
  b.slant = 110;
  // Names that differ in case alone compare as equal, which leaves the folder to decide.
  TV_strcpy(a.name, "x");
  TV_strcpy(b.name, "X");
  a.fontpath = two;
  b.fontpath = one;
  EXPECT_GT(order(), 0);  // the later folder sorts last
  b.fontpath = nullptr;   // no folder counts as the first
  EXPECT_GT(order(), 0);
  // Sorting by name looks at nothing else: the folders still differ here, yet "x" and "X" give 0.
  EXPECT_EQ(sortfunc_fontentryname(&a, &b), 0);
}

// ------------------------------------------------------------ default font

TEST_F(FontTest, TheDefaultFontFallsBackToHelveticaThenTheFirstFace) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  setdefaultfont(display, "dejavu serif");
  EXPECT_STREQ(display->defaultfont, "dejavu serif");  // the text as given
  setdefaultfont(display, "No Such Font");
  // With no Helvetica catalogued, the first entry in catalogue order is taken. A null name, next,
  // is treated like an unknown one.
  EXPECT_STREQ(display->defaultfont, "DejaVuMathTeXGyre-Regular");
  setdefaultfont(display, nullptr);
  EXPECT_STREQ(display->defaultfont, "DejaVuMathTeXGyre-Regular");
  // This family sorts after the DejaVu ones, so the result below comes from the preference for
  // Helvetica and not from its being first.
  handMade("Helvetica", "Helvetica", 80);
  fontentry_update(display);
  setdefaultfont(display, "No Such Font");
  EXPECT_STREQ(display->defaultfont, "Helvetica");
}

// ------------------------------------------------------------ open faces

TEST_F(FontTest, AtTheLimitTheLeastRecentlyUsedFaceCloses) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  ASSERT_EQ(display->openfacelimit, 10u);
  const std::vector<TVD_FontEntry *> entries = entriesOf(display->fonts);
  // Fills all ten places, which leaves entries[0] as the least recently used until the next line
  // asks for it again.
  for (size_t i = 0; i < 10; ++i) ASSERT_NE(getftface(display, entries[i]), nullptr);
  void *first = getftface(display, entries[0]);  // used again: now the most recent
  EXPECT_EQ(display->openfacecount, 10);
  ASSERT_NE(getftface(display, entries[10]), nullptr);
  EXPECT_EQ(display->openfacecount, 10);
  // Each open face's node carries the address of its entry as user data. entries[1] became the
  // oldest once entries[0] was used again, so it made room for the eleventh. A face pointer is
  // therefore good just until its place is taken.
  EXPECT_EQ(TV_FindNodeUserData(display->openfaces, reinterpret_cast<uintptr_t>(entries[1]), nullptr), nullptr);
  EXPECT_EQ(getftface(display, entries[0]), first);
  // The face last asked for stands at the head of the list; the one to close is taken from the
  // other end.
  EXPECT_EQ(TV_GetNodeAttr(TV_FirstNode(display->openfaces), NODEATTR_UserData),
            reinterpret_cast<uintptr_t>(entries[0]));
}

TEST_F(FontTest, ALimitOfNoFacesKeepsOne) {
  const fs::path folder = folderOf("ttc", {kFixtures / "FixtureSans.ttc"});
  addFolder(folder);
  // The second face has to close the first, so the count ends at one instead of zero or two.
  display->openfacelimit = 0;
  EXPECT_NE(getftface(display, byFile(folder / "FixtureSans.ttc", 0)), nullptr);
  EXPECT_NE(getftface(display, byFile(folder / "FixtureSans.ttc", 1)), nullptr);
  EXPECT_EQ(display->openfacecount, 1);
}

// A face that does not open answers NULL until its place is taken.
TEST_F(FontTest, AFaceThatDoesNotOpenStaysEmpty) {
  TVD_FontEntry *missing = handMade("Gone", "Gone", 80);
  TV_strcpy(missing->fontfile, (scratch / "gone.ttf").c_str());
  EXPECT_EQ(getftface(display, missing), nullptr);
  // The failure takes up a place among the open faces, as an opened face would.
  EXPECT_EQ(display->openfacecount, 1);
  // A readable font now lies at the path, so the NULL below shows that the failure is remembered
  // and the file not tried again.
  fs::copy_file(kFixtures / "LinotypeUnivers-Thin.ttf", scratch / "gone.ttf");
  EXPECT_EQ(getftface(display, missing), nullptr);
}

TEST_F(FontTest, AMetricsFileIsAttachedToTheFace) {
  REQUIRE_FOLDER(kType1);
  // The .afm is left out at first, so that the same font can be opened without its metrics and
  // then with them.
  const fs::path folder = folderOf("t1", {kType1 / "NimbusSans-Regular.t1"});
  addFolder(folder);
  auto bare = static_cast<FT_Face>(getftface(display, byFile(folder / "NimbusSans-Regular.t1")));
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(FT_HAS_KERNING(bare));
  fs::copy_file(kType1 / "NimbusSans-Regular.afm", folder / "NimbusSans-Regular.afm");
  // The folder is scanned in full again, which finds the metrics file and makes the face open
  // anew. The entry is looked up afresh afterwards, and the earlier face pointer is not used any
  // more.
  addFolder(folder);
  auto attached = static_cast<FT_Face>(getftface(display, byFile(folder / "NimbusSans-Regular.t1")));
  ASSERT_NE(attached, nullptr);
  EXPECT_TRUE(FT_HAS_KERNING(attached));  // the AFM's pairs
}

// ------------------------------------------------------------ words and texts

TEST(FontWords, StyleWordsGiveWeightWidthAndSlant) {
  // -1 means that the text holds no word of that table, which keeps it apart from real values such
  // as the weight 0. The three tables are searched independently: "Bold Italic" gives a weight and
  // a slant but no width.
  const struct {
    const char *text;
    int32_t weight, width, slant;
  } cases[] = {
      {"Bold Italic", 200, -1, 100},
      {"Semibold Condensed", 180, 75, -1},  // condensed before cond
      {"Extra Ultra", 205, -1, -1},         // ultra as a whole word
      {"Ultra", -1, -1, -1},                // never at the very start
      {"UltraBold", 205, -1, -1},
      {"Ultra-Black", 210, -1, -1},  // neither ultrablack nor a whole ultra at the start
      {"Book Oblique", 75, -1, 110},
      {"Demi Cond", 180, 75, -1},
      {"Heavy Extended", 209, 125, -1},
      {"Kursiv", -1, -1, 100},
      {"", -1, -1, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(stringcontainsconst(nullptr, c.text, ps_weights), c.weight) << c.text;
    EXPECT_EQ(stringcontainsconst(nullptr, c.text, ps_widths), c.width) << c.text;
    EXPECT_EQ(stringcontainsconst(nullptr, c.text, ps_slants), c.slant) << c.text;
  }
  EXPECT_EQ(stringcontainsconst(nullptr, nullptr, ps_weights), -1);
}

TEST(FontWords, BreaksAndTrimming) {
  EXPECT_EQ(iswordbreak('a'), 0);
  EXPECT_EQ(iswordbreak('Z'), 0);
  // Anything but an ASCII letter counts as a break, digits, the accented letter 0xE9, the end of
  // the text and a negative value included.
  for (int32_t ch : {int32_t{' '}, int32_t{'-'}, int32_t{'0'}, 0xE9, 0, -1}) EXPECT_EQ(iswordbreak(ch), 1) << ch;
  // A writable array, because cleanname trims in place. Of the 16 characters the two blanks at
  // either end go, and the 12 that it returns include the blank in the middle.
  char text[] = "  Fixture Sans  ";
  EXPECT_EQ(cleanname(text), 12);
  EXPECT_STREQ(text, "Fixture Sans");
  char blank[] = "   ";
  EXPECT_EQ(cleanname(blank), 0);
  EXPECT_STREQ(blank, "");
}

// Name records read in their platform's character set into whole UTF-8
// characters.
TEST_F(FontTest, NameRecordsBecomeUtf8) {
  auto record = [](FT_UShort platform, FT_UShort encoding, FT_UShort language, const std::string &bytes) {
    FT_SfntName name{};
    name.platform_id = platform;
    name.encoding_id = encoding;
    name.language_id = language;
    // The record points into the caller's bytes without copying them, so that string must outlive
    // the record. The cast is needed because FreeType's field is not const.
    name.string = reinterpret_cast<FT_Byte *>(const_cast<char *>(bytes.data()));
    name.string_len = static_cast<FT_UInt>(bytes.size());
    return name;
  };
  const struct {
    FT_UShort platform, encoding, language;
    // A std::string with its length given, since the big-endian 16-bit texts contain zero bytes at
    // which a plain literal would end.
    std::string bytes;
    // EF BF BD is U+FFFD, the replacement character. It stands in a literal apart from the "A"
    // after it, which the hex escape would otherwise swallow as a further digit. The surrogate
    // pair D83D DE00 works out as 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, the bytes F0 9F 98 80.
    const char *text;
  } cases[] = {
      {3, 1, 0x409, std::string("\0C\0a\0f\0\xE9", 8), "Caf\xC3\xA9"},
      {3, 1, 0x809, std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80"},  // a surrogate pair, British English
      {3, 1, 0x409, std::string("\xD8\x3D\0A", 4),
       "\xEF\xBF\xBD"
       "A"},                                                    // a lone surrogate
      {3, 1, 0x409, std::string("\0A\0", 3), "A\xEF\xBF\xBD"},  // an odd last byte
      {1, 0, 0, "Caf\x8E", "Caf\xC3\xA9"},                      // Macintosh Roman
      {2, 2, 0, "Caf\xE9", "Caf\xC3\xA9"},                      // ISO 8859-1
      {3, 1, 0x407, std::string("\0X", 2), "unchanged"},        // German
      {1, 0, 2, "X", "unchanged"},
      {3, 10, 0x409, std::string("\0\0\0X", 4), "unchanged"},
  };
  for (const auto &c : cases) {
    char out[TVD_FONTTEXT_SIZE] = "unchanged";
    const FT_SfntName name = record(c.platform, c.encoding, c.language, c.bytes);
    // The buffer is returned even where the record is passed over, so the result does not tell
    // whether anything was written. A caller has to give the buffer its contents beforehand, as
    // "unchanged" does here.
    EXPECT_EQ(fromsfntstring(display, out, sizeof out, &name), out);
    EXPECT_STREQ(out, c.text) << c.platform << "/" << c.encoding << "/" << c.language;
  }
  // 63 characters of two bytes: the 64th does not fit with the zero.
  std::string long16;
  // 70 characters would need 140 bytes in UTF-8, more than the buffer holds. A cut in the middle
  // of a character would give an odd length.
  for (int i = 0; i < 70; ++i) long16 += std::string("\0\xE9", 2);
  const FT_SfntName name = record(3, 1, 0x409, long16);
  char out[TVD_FONTTEXT_SIZE];
  fromsfntstring(display, out, sizeof out, &name);
  EXPECT_EQ(std::strlen(out), 126u);
}

}  // namespace
