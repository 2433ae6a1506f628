// Colour libraries read from their files and folders, the display names of
// colours, and the colour lists of fills and objects.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "colorlib_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

// A copy of one ColorLibrary in value types, so whole names and component lists can be compared at
// once. read() fills the fields by position, so their order here must match the order of its
// initialiser.
struct Library {
  std::string id, name;
  uint16_t separation = 0, colortype = 0, range = 0, count = 0;
  std::vector<std::pair<std::string, std::vector<uint16_t>>> colors;
};

class ColorLibraries : public OwnColorLibraries {
 protected:
  // Reads a file of these bytes; the libraries it added.
  std::vector<Library> load(const std::string &bytes) {
    // The path is the same on each call, so a second load in a test overwrites the file of the
    // first.
    const std::string file = path("library.clr");
    // The stream is a temporary that closes at the end of this statement. The bytes are therefore
    // written out before loadcolorlibrary opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
    // Libraries from earlier loads stay in gd->colorlibraries, and new ones are taken to be added
    // at its end. With two listed before, the nodes at positions 0 and 1 are skipped and those
    // from position 2 on are returned.
    const int32_t before = TV_CountNodes(gd->colorlibraries);
    // The result is 1 even for a file that holds no library, so a refused file shows as an empty
    // vector and not as a failure here.
    EXPECT_EQ(loadcolorlibrary(vlmApp, file.c_str()), 1);
    std::vector<Library> out;
    int32_t position = 0;
    for (void *node = TV_FirstNode(gd->colorlibraries); node; node = TV_NextNode(node))
      if (position++ >= before) out.push_back(read(*static_cast<ColorLibrary *>(node)));
    return out;
  }

  static Library read(const ColorLibrary &library) {
    Library out{library.id, library.name, library.separation, library.colortype, library.range, library.colorcount, {}};
    for (void *node = TV_FirstNode(library.colors); node; node = TV_NextNode(node)) {
      const auto *color = static_cast<LibraryColor *>(node);
      // Four components are copied whatever the colour type, so an RGB colour carries a fourth
      // value of 0.
      out.colors.push_back({color->name, {color->components, color->components + 4}});
    }
    return out;
  }

  // A library of these header lines and colour lines.
  static std::string file(const std::string &header, const std::vector<std::string> &lines,
                          const std::string &end = "\n") {
    // The end parameter closes the signature, COLORCOUNT, BEGIN and colour lines, while the header
    // goes in as given and keeps the line ends the caller wrote.
    std::string text = "TALV-ENORA PUBLISHING COLOR LIBRARY" + end + header;
    // The count is taken from the lines and so agrees with them. Tests of a missing BEGIN or a
    // count that is too high write their text by hand.
    text += "COLORCOUNT " + std::to_string(lines.size()) + end + "BEGIN" + end;
    for (const std::string &line : lines) text += line + end;
    return text;
  }
};

using Components = std::vector<uint16_t>;

TEST_F(ColorLibraries, ColourLinesAreReadAgainstTheRange) {
  struct Case {
    std::string header, line, name;
    Components components;
  };
  // Components are stored on a scale of 10000, so with a range of 100 the value 80 becomes 80 *
  // 10000 / 100 = 8000.
  const std::string cmyk100 = "COLORRANGE 100\n";
  // With a range of 255, 128 gives 1280000 / 255 = 5019.6, stored as 5019. A range of 0 leaves the
  // numbers unscaled, and results past 10000 are capped. A comma right after the closing quote
  // makes an empty first value that counts as 0, which moves the others along and drops the 10. A
  // quote that never closes takes the rest of the line as the name, and a name of 60 letters is
  // cut to 47.
  const Case cases[] = {
      {cmyk100, "\"Deep Red\" 0,100,80,10", "Deep Red", {0, 10000, 8000, 1000}},
      {cmyk100, "\"Deep Red\",0,100,80,10", "Deep Red", {0, 0, 10000, 8000}},
      {cmyk100, "Sky,60,0,0,0", "Sky", {6000, 0, 0, 0}},
      {"COLORTYPE rgb\nCOLORRANGE 255\n", "Orange,255,128,0", "Orange", {10000, 5019, 0, 0}},
      {"COLORRANGE 0\n", "Zero,5000,10000,0,0", "Zero", {5000, 10000, 0, 0}},
      {cmyk100, "Over,250,65535,99999,1", "Over", {10000, 10000, 10000, 100}},
      {cmyk100, "\"Unended, quoted", "Unended, quoted", {0, 0, 0, 0}},
      {cmyk100, std::string(60, 'N') + ",1,2,3,4", std::string(47, 'N'), {100, 200, 300, 400}},
  };
  for (const Case &c : cases) {
    const std::vector<Library> read = load(file(c.header, {c.line}));
    // These two checks must stop the test, since the lines below index the first library and its
    // first colour.
    ASSERT_EQ(read.size(), 1u) << c.line;
    ASSERT_EQ(read[0].colors.size(), 1u) << c.line;
    EXPECT_EQ(read[0].colors[0].first, c.name) << c.line;
    EXPECT_EQ(read[0].colors[0].second, c.components) << c.line;
  }
}

TEST_F(ColorLibraries, KeywordsSetTheLibraryAndTheirDefaultsStand) {
  // Spaces before a value are skipped and quotes around it dropped. NAMEPREFIX is not mistaken for
  // NAME, and the lower-case name line leaves the library's name alone, although the value of
  // COLORTYPE is accepted as RGB here and as rgb above.
  const std::vector<Library> read = load(file(
      "NAME \"Swatch Book\"\nLIBID   SB1\nNAMEPREFIX x\nCOLORSEP process\nCOLORTYPE RGB\nname Ignored\n", {"A,1,2,3"}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "Swatch Book");
  EXPECT_EQ(read[0].id, "SB1");
  EXPECT_EQ(read[0].separation, COLORLIB_PROCESS);
  EXPECT_EQ(read[0].colortype, FSMODEL_RGB);
  // No COLORRANGE line was given, so the range is the full scale and components would be stored as
  // written.
  EXPECT_EQ(read[0].range, 10000);

  // Three colours are announced but no BEGIN opens them. The library still counts, with its
  // separation and colour type at their defaults and no colours.
  const std::vector<Library> plain = load("TALV-ENORA PUBLISHING COLOR LIBRARY\nLIBID P\nCOLORCOUNT 3\n");
  ASSERT_EQ(plain.size(), 1u) << "a library without BEGIN is listed";
  EXPECT_EQ(plain[0].separation, COLORLIB_SPOT);
  EXPECT_EQ(plain[0].colortype, FSMODEL_CMYK);
  EXPECT_TRUE(plain[0].colors.empty());
}

TEST_F(ColorLibraries, LineEndsOfEverySystemReadEveryColour) {
  // A pair of carriage return and line feed has to count as one line end. Read as two, it would
  // put an empty colour after One, and the third colour would no longer be Three.
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    // The empty string is one of the three lines counted by COLORCOUNT. Skipping it would leave
    // the library one colour short.
    const std::vector<Library> read = load(file("COLORRANGE 100\n", {"One,1,0,0,0", "", "Three,3,0,0,0"}, end));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].colors.size(), 3u) << "an empty line is a colour";
    EXPECT_EQ(read[0].colors[0].first, "One");
    EXPECT_EQ(read[0].colors[1].first, "");
    EXPECT_EQ(read[0].colors[2].first, "Three");
    EXPECT_EQ(read[0].colors[2].second, (Components{300, 0, 0, 0}));
  }
  // The last line has no line end and the count asks for one colour more than there is. Without
  // COLORRANGE the components 1 to 4 are kept as they stand.
  const std::vector<Library> unended = load("TALV-ENORA PUBLISHING COLOR LIBRARY\nCOLORCOUNT 2\nBEGIN\nLast,1,2,3,4");
  ASSERT_EQ(unended.size(), 1u);
  ASSERT_EQ(unended[0].colors.size(), 1u) << "the file ends before the count";
  EXPECT_EQ(unended[0].colors[0].second, (Components{1, 2, 3, 4}));
}

TEST_F(ColorLibraries, FilesThatAreNoLibraryArePassedOver) {
  // This signature differs from the accepted one in the case of its letters alone, so the
  // comparison is exact.
  EXPECT_TRUE(load("talv-enora publishing color library\nBEGIN\n").empty());
  EXPECT_TRUE(load("TALV-ENORA PUBLISHING").empty());
  EXPECT_TRUE(load("").empty());
  // The text starts with a good signature of 35 characters, and the megabyte of line ends after it
  // carries the file past the limit.
  EXPECT_TRUE(load("TALV-ENORA PUBLISHING COLOR LIBRARY" + std::string(1024 * 1024, '\n')).empty())
      << "a file over 1 MiB";
  // A file or folder that does not exist is no error to the caller: both calls return 1 and add
  // nothing.
  EXPECT_EQ(loadcolorlibrary(vlmApp, path("missing.clr").c_str()), 1);
  EXPECT_EQ(loadcolorlibraryfolder(vlmApp, path("no folder").c_str()), 1);
  EXPECT_EQ(TV_CountNodes(gd->colorlibraries), 0);
}

TEST_F(ColorLibraries, TheApplicationsLibrariesComeBeforeTheUsers) {
  // The returned path is the caller's to release, which is done below once the file name has been
  // built from it.
  char *folder = createspecialpath(vlmApp, FOLDER_USERCOLORS);
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(TV_CreateFolder(vlmApp, FOLDER_USERCOLORS));
  // The user's library takes the id of the program's own and defines the same colour with other
  // values. Its 1 of 100 would be stored as 100, so the components tell which library answered.
  std::ofstream(std::string(folder) + "/mine.clr")
      << file("LIBID vlmbasic\nCOLORRANGE 100\n", {"\"Deep Red\" 1,1,1,1"});
  TV_FreePath(folder);
  // The user's folder is read by VLM_InitColors, so the list is torn down and built again after
  // the file is in place.
  VLM_ExitColors();
  ASSERT_EQ(VLM_InitColors(), 1);
  ASSERT_GE(TV_CountNodes(gd->colorlibraries), 2);
  const auto *last = static_cast<ColorLibrary *>(TV_LastNode(gd->colorlibraries));
  EXPECT_STREQ(last->id, "vlmbasic") << "the user's folder is read last";
  const ColorLibrary *library = nullptr;
  // Neither the id nor the colour name is written as in the library, so both are matched without
  // regard to case. The search gives the first match in list order, which is how the program's
  // colour wins over the user's.
  const LibraryColor *red = talvenor::vlm::libraryColor("VLMBASIC", "deep red", &library);
  ASSERT_NE(red, nullptr) << "the program's own library";
  EXPECT_NE(library, last);
  EXPECT_EQ(Components(red->components, red->components + 4), (Components{0, 10000, 8000, 1000}));
  // The library pointer still holds the match of the call above, so the check that follows shows
  // that a miss clears it.
  EXPECT_EQ(talvenor::vlm::libraryColor("VLMBASIC", "No such colour", &library), nullptr);
  EXPECT_EQ(library, nullptr);
}

// ------------------------------------------------------------ colour names

ColorEdit colorOf(uint16_t model, std::initializer_list<int32_t> values) {
  // The record starts zeroed and the values fill it from the first component on, so a short list
  // leaves the rest 0. The list must not be longer than the components array.
  ColorEdit color{};
  color.model = model;
  int i = 0;
  for (int32_t value : values) color.values.components[i++] = value;
  return color;
}

class ColorLists : public ObjectTest {};

TEST_F(ColorLists, UnnamedColoursAreNamedByTheirValues) {
  ColorEdit library = colorOf(FSMODEL_LIBRARY, {});
  std::snprintf(library.values.library.id, FS_LIBRARYID, "VB");
  std::snprintf(library.values.library.name, FS_LIBRARYNAME, "Deep Red");
  ColorEdit named = colorOf(FSMODEL_CMYK, {1, 2, 3, 4});
  // With this flag set the name is used as it stands, and the values 1 to 4 do not appear in it.
  named.flags = FSCOLOR_NAMED;
  talvenor::vlm::setName(named.name, "Brand");
  struct Case {
    ColorEdit color;
    std::string name;
  };
  // Percentages are hundredths of a percent with trailing zeros dropped: 1250 gives 12.5% and 7
  // gives 0.07%. Hues are thousandths of a degree and may be negative, so 120500 gives 120.5°.
  // Gray counts as ink, with 0 white and 10000 black, and a model that is not known leaves the
  // bare word Custom.
  const Case cases[] = {
      {colorOf(FSMODEL_CMYK, {0, 0, 10000, 0}), "Custom C:0% M:0% Y:100% K:0%"},
      {colorOf(FSMODEL_GRAY, {0}), "Custom White"},
      {colorOf(FSMODEL_GRAY, {10000}), "Custom Black"},
      {colorOf(FSMODEL_GRAY, {5000}), "Custom Gray:50%"},
      {colorOf(FSMODEL_GRAY, {1250}), "Custom Gray:12.5%"},
      {colorOf(FSMODEL_RGB, {10000, 5019, 7}), "Custom R:100% G:50.19% B:0.07%"},
      {colorOf(FSMODEL_HSV, {120500, 10, 9990}), "Custom H:120.5° S:0.1% V:99.9%"},
      {colorOf(FSMODEL_HLS, {-90000, 0, 100}), "Custom H:-90° L:0% S:1%"},
      {colorOf(FSMODEL_BLACK, {}), "Custom Black"},
      {colorOf(99, {}), "Custom"},
      {library, "Custom Library:VB Deep Red"},
      {named, "Brand"},
  };
  for (const Case &c : cases) EXPECT_EQ(generatecolorname(&c.color), c.name);
}

TEST_F(ColorLists, AColourIsListedOnceUnderItsNameAndAGradientEndFirst) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  FillEdit fill{};
  VLM_DefaultFillEdit(&fill);
  fill.style = 3;
  fill.colors[0] = colorOf(FSMODEL_CMYK, {0, 0, 10000, 0});
  fill.colors[0].flags = FSCOLOR_NAMED;
  talvenor::vlm::setName(fill.colors[0].name, "A");
  // The second colour has the values and flags of the first and differs in name alone, so two
  // entries in the list show that the name decides what counts as the same colour.
  fill.colors[1] = fill.colors[0];
  talvenor::vlm::setName(fill.colors[1].name, "B");
  ASSERT_EQ(buildcolorlist_fill(list, &fill), 1);
  // With style 1 the first colour is looked at, now called b. It matches the listed B without
  // regard to case, and the entry keeps its first spelling.
  fill.style = 1;
  talvenor::vlm::setName(fill.colors[0].name, "b");
  ASSERT_EQ(buildcolorlist_fill(list, &fill), 1) << "a second B, in other letters";
  // A style that is not known is refused with 0, and the names below show that the list stays as
  // it was.
  fill.style = 7;
  EXPECT_EQ(buildcolorlist_fill(list, &fill), 0);
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    names.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
  // The node pointer can be read as a ColorEdit, so the list holds the colour's values along with
  // its name.
  const auto *first = static_cast<ColorEdit *>(TV_FirstNode(list));
  EXPECT_EQ(first->values.components[2], 10000) << "the node carries the colour";
  TV_FreeList(list);
}

TEST_F(ColorLists, AnObjectAddsTheColoursItPaintsWith) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  Object *object = VLM_NewObject(page1, sizeof(Object), 1, nullptr);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(VLM_SetDefaultFSD(object), 1);
  const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(list)}, {TAG_END, 0}};
  // The object still has its default paint data. What keeps the list empty is the cleared flags,
  // and the call returns 1 because finding nothing to add is a success.
  object->flags &= ~(OBFLAG_FILLED | OBFLAG_STROKED);
  EXPECT_EQ(VLM_BuildColorListFS(object, tags, OBFLAG_FILLED | OBFLAG_STROKED), 1);
  EXPECT_EQ(TV_CountNodes(list), 0) << "neither filled nor stroked";
  object->flags |= OBFLAG_FILLED | OBFLAG_STROKED;
  EXPECT_EQ(VLM_BuildColorListFS(object, tags, OBFLAG_FILLED | OBFLAG_STROKED), 1);
  ColorEdit black{};
  VLM_DefaultBlackColor(&black);
  ASSERT_EQ(TV_CountNodes(list), 1) << "fill and stroke share the default colour";
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(TV_FirstNode(list), NODEATTR_Name)),
               generatecolorname(&black));
  // Without tags there is no OBJTAG_Data entry to take the list from.
  EXPECT_EQ(VLM_BuildColorListFS(object, nullptr, OBFLAG_FILLED), 0) << "no list to add to";
  TV_FreeList(list);
}

// ------------------------------------------------------- colours of text

std::vector<std::string> namesOf(List *list) {
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    names.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return names;
}

ColorEdit namedColor(const char *name) {
  // Colours made here share the same black values, so tests that use them tell colours apart by
  // name.
  ColorEdit color = colorOf(FSMODEL_CMYK, {0, 0, 0, 10000});
  color.flags = FSCOLOR_NAMED;
  talvenor::vlm::setName(color.name, name);
  return color;
}

// Paint filled, or stroked, with one named colour.
void paintWith(FillStrokeEdit &paint, const char *name, bool stroked = false) {
  // One switch is set and the other cleared, and the name goes to the fill itself or to the fill
  // of the first stroke. Other parts of the paint keep their values.
  paint.filled = stroked ? 0 : 1;
  paint.stroked = stroked ? 1 : 0;
  FillEdit &fill = stroked ? paint.strokes[0].fill : paint.fill;
  fill.style = 1;
  fill.colors[0] = namedColor(name);
}

TEST_F(ColorLists, TextAttributesAddTheEffectsRulesAndOrnamentsThatPaint) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  auto a = std::make_unique<TextAttributes>();
  VLM_DefaultTextAttributes(a.get());
  paintWith(a->textPaint, "Text");
  paintWith(a->underlinePaint, "Under");
  paintWith(a->outlinePaint, "Outline", true);
  // This paint is ready to use, but the shadow bit is not among the style bits set below, so its
  // name must not turn up.
  paintWith(a->shadowPaint, "Shadow");
  paintWith(a->ruleAbovePaint, "Rule");
  paintWith(a->dropCapPaint, "Drop");
  paintWith(a->bulletPaint, "Bullet");
  a->styleBits = TEXTSTYLE_UNDERLINE | TEXTSTYLE_OUTLINE;
  a->ruleAboveMode = 1;
  a->ruleAboveStyle = 2;
  a->dropCapChars = 1;
  a->dropCapPaint.contentflags = FSEDIT_FILLED;
  a->bulletChar = 0x2022;
  // The drop cap above says through its content flags that its paint names a fill, and the bullet
  // does not. That alone keeps Bullet out, though its paint has a colour and its character is set.
  a->bulletPaint.contentflags = 0;
  EXPECT_EQ(buildcolorlist_text(list, a.get()), 1);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Under", "Outline", "Rule", "Drop"}))
      << "the outline's paint in place of the text's; a bullet whose paint named no fill adds nothing";

  TV_ClearList(list);
  a->ruleAboveStyle = 1;
  a->styleBits = TEXTSTYLE_SHADOW;
  // The list ends up empty, so the shadow's fill is reached before any other paint has added its
  // colour.
  a->shadowPaint.fill.style = 7;
  EXPECT_EQ(buildcolorlist_text(list, a.get()), 0) << "a fill of no known style";
  EXPECT_TRUE(namesOf(list).empty()) << "nothing after it is added";
  EXPECT_EQ(buildcolorlist_text(list, nullptr), 0);
  TV_FreeList(list);
}

// A text fill naming a colour tag.
TextData textFill(const std::string &colour) {
  // The name is preceded by one byte holding its length, and the finished reference below gets
  // such a byte too, so both must stay under 256 bytes.
  const TextData name = TextData{static_cast<uint8_t>(colour.size())} + chars(colour);
  const TextData reference = command(STYLETAG_COLOR, 0, name);
  return command(FSD_FILL, 0, command(FSD_COLOR, 0, TextData{1, static_cast<uint8_t>(reference.size())} + reference));
}

TEST_F(ColorLists, TextAddsTheColoursInForceWhereItsContentShows) {
  // The fills refer to colour tags by name, so the tags are made in the document before the text
  // is read.
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  ASSERT_EQ(run("NewStyleTag Blue COLOR"), 1);
  // This item stands between c and d and changes the style but not the colour, so d is still Red
  // and adds no entry.
  const TextData kBoldOn = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
  const TextData items =
      chars("a") + textFill("Red") + chars("bc") + kBoldOn + chars("d") + textFill("Blue") + chars("e");
  // The stream is a header followed by the items, and the header begins with the length of the
  // items as a 32-bit number.
  MHandle text = TV_MHAlloc(vlmApp, TEXTSTREAM_HEADER + items.size(), 0);
  ASSERT_NE(text, nullptr);
  const auto length = static_cast<int32_t>(items.size());
  std::memcpy(text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
  auto defaults = std::make_unique<TextAttributes>();
  VLM_DefaultTextAttributes(defaults.get());
  // The letter a comes before any fill and shows in the default text colour, so that colour's
  // generated name is expected first.
  const std::string plain = generatecolorname(&defaults->textPaint.fill.colors[0]);
  // Found by construction: the bytes of the colour names hold letters too.
  const auto c = static_cast<uint32_t>((chars("a") + textFill("Red") + chars("b")).size());
  // The letter e is the last byte of the items, so this offset is the start of e and also the
  // exclusive end of the range ending at d.
  const auto e = static_cast<uint32_t>(items.size() - 1);

  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(VLM_BuildColorListText(list, &document->le, text, 0, UINT32_MAX), 1);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{plain, "Red", "Blue"}));
  TV_ClearList(list);
  // The attributes before the range are in force in it; what follows it
  // adds nothing.
  EXPECT_EQ(VLM_BuildColorListText(list, &document->le, text, c, e), 1);
  // The Blue fill lies inside the range, but the first letter it colours is e, which the range
  // leaves out. A colour that is set and never shown is not listed.
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Red"}));
  TV_ClearList(list);
  EXPECT_EQ(VLM_BuildColorListText(list, &document->le, text, e, e), 1);
  EXPECT_TRUE(namesOf(list).empty()) << "an empty range";
  EXPECT_EQ(VLM_BuildColorListText(nullptr, &document->le, text, 0, UINT32_MAX), 0) << "no list to add to";
  TV_FreeList(list);
  TV_MHFree(text);
}

}  // namespace
