// The text shaper: the Unicode property functions and their set for
// HarfBuzz, shapes collected from characters and command strings, shaped
// with DejaVu Sans against HarfBuzz's own FreeType functions, drawn as text
// lines on a PDF callback, and the bad input of each step.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

#include "TalvenorDisp_testing.h"
#include "glyph_fixture.h"

namespace {

using namespace fonttest;

// A 10 point font is therefore 254000 units high, the size from which the drawing tests derive
// their positions.
constexpr int32_t kPoint = 25400;  // COORD
// The attribute under this tag is compared with the sum of the glyphs' xadvance, so it counts in
// shaping units and not in page units.
constexpr uint32_t kTotalAdvance = 0x80000002;
// Answers 10000, the length of one em at the shaping size. Dividing an advance by it and
// multiplying by the font size gives page units.
constexpr uint32_t kAdvanceUnit = 0x80000003;

// Packs four letters with the first in the top byte, as HarfBuzz writes its script tags: "Latn"
// becomes 0x4C61746E. The parameter type admits just arrays of four characters and the closing
// zero, and the casts through uint8_t keep a negative char from spreading its sign into the higher
// bytes.
constexpr uint32_t tag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint8_t(name[3]);
}

// ------------------------------------------------------------ properties

using Property = uint32_t (*)(hb_unicode_funcs_t *, uint32_t, void *);

// get_bidi takes two arguments, so this wrapper gives it the signature of Property and lets it
// stand in the same table as the other lookups.
uint32_t bidi(hb_unicode_funcs_t *, uint32_t code, void *) { return get_bidi(nullptr, code); }

TEST(UnicodeProperties, EachTableAnswersTheValueOfTheRangeACodeFallsIn) {
  struct Case {
    const char *what;
    Property lookup;
    uint32_t code, value;
  };
  // The rows sit on the edges where a range search can slip: the first code of a range, the code
  // just before it, code 0, and codes above 0x10FFFF, which must fall to a default. For mirroring
  // that default is the code itself, for the script it is Zzzz.
  const Case cases[] = {
      {"script where a range begins", hb_icu2_get_script, 0x41, tag("Latn")},
      {"script just before it", hb_icu2_get_script, 0x40, tag("Zyyy")},
      {"Hebrew", hb_icu2_get_script, 0x5E9, tag("Hebr")},
      {"Arabic", hb_icu2_get_script, 0x627, tag("Arab")},
      {"a combining mark inherits", hb_icu2_get_script, 0x301, tag("Zinh")},
      {"unassigned", hb_icu2_get_script, 0x378, tag("Zzzz")},
      {"the last code point", hb_icu2_get_script, 0x10FFFF, tag("Zzzz")},
      {"past the last code point", hb_icu2_get_script, 0x110000, tag("Zzzz")},
      {"the largest code", hb_icu2_get_script, 0xFFFFFFFF, tag("Zzzz")},
      {"code 0", hb_icu2_get_script, 0, tag("Zyyy")},
      {"upper-case letter", hb_icu2_get_general_category, 0x41, HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER},
      {"lower-case letter", hb_icu2_get_general_category, 0x61, HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER},
      {"space", hb_icu2_get_general_category, 0x20, HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR},
      {"surrogate", hb_icu2_get_general_category, 0xD800, HB_UNICODE_GENERAL_CATEGORY_SURROGATE},
      {"private use", hb_icu2_get_general_category, 0xE000, HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE},
      {"non-spacing mark", hb_icu2_get_general_category, 0x301, HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK},
      {"unassigned category", hb_icu2_get_general_category, 0x378, HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED},
      {"category past the last code point", hb_icu2_get_general_category, 0x110000,
       HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED},
      {"acute above", hb_icu2_get_combining_class, 0x301, 230},
      {"grave below", hb_icu2_get_combining_class, 0x316, 220},
      {"Hebrew qamats", hb_icu2_get_combining_class, 0x5B8, 18},
      {"a letter", hb_icu2_get_combining_class, 0x41, 0},
      {"ideograph", hb_icu2_get_eastasian_width, 0x4E00, 2},
      {"full-width A", hb_icu2_get_eastasian_width, 0xFF21, 2},
      {"Latin A", hb_icu2_get_eastasian_width, 0x41, 1},
      {"half-width katakana", hb_icu2_get_eastasian_width, 0xFF76, 1},
      {"strong left to right", bidi, 0x41, 1},
      {"Hebrew letter", bidi, 0x5D0, 2},
      {"Arabic letter counts as right to left", bidi, 0x627, 2},
      {"unassigned in the Hebrew block", bidi, 0x5FF, 2},
      {"digit", bidi, 0x31, 0},
      {"space is neutral", bidi, 0x20, 0},
      {"opening parenthesis", hb_icu2_get_mirroring, 0x28, 0x29},
      {"closing parenthesis", hb_icu2_get_mirroring, 0x29, 0x28},
      {"full-width parenthesis", hb_icu2_get_mirroring, 0xFF08, 0xFF09},
      {"no mirror", hb_icu2_get_mirroring, 0x41, 0x41},
      {"no mirror past the last code point", hb_icu2_get_mirroring, 0x110000, 0x110000},
  };
  for (const Case &c : cases) EXPECT_EQ(c.lookup(nullptr, c.code, nullptr), c.value) << c.what;
}

// A global, because countDestroy ignores its user data pointer. The test that uses it sets it back
// to 0 first, so a repeated run in one process starts clean.
int destroyed = 0;
void countDestroy(void *) { ++destroyed; }

TEST(UnicodeProperties, TheSetForHarfBuzzAnswersFromTheTablesAndComposesThroughHarfBuzz) {
  destroyed = 0;
  hb_unicode_funcs_t *funcs = hb_icu2_get_unicode_funcs(nullptr, countDestroy);
  ASSERT_NE(funcs, nullptr);
  EXPECT_EQ(hb_unicode_script(funcs, 0x41), HB_SCRIPT_LATIN);
  EXPECT_EQ(hb_unicode_general_category(funcs, 0x5D0), HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER);
  EXPECT_EQ(hb_unicode_combining_class(funcs, 0x301), HB_UNICODE_COMBINING_CLASS_ABOVE);
  EXPECT_EQ(hb_unicode_mirroring(funcs, 0x5B), 0x5Du);
  hb_codepoint_t composed = 0, first = 0, second = 0;
  // The tables of this program hold no compositions in this test's view; 'a' with U+0301 must
  // become U+00E1, and U+00E9 must split back into 'e' and U+0301.
  EXPECT_TRUE(hb_unicode_compose(funcs, 'a', 0x301, &composed));
  EXPECT_EQ(composed, 0xE1u);
  EXPECT_TRUE(hb_unicode_decompose(funcs, 0xE9, &first, &second));
  EXPECT_EQ(first, hb_codepoint_t{'e'});
  EXPECT_EQ(second, 0x301u);
  // The destroy callback must wait for the last reference. The caller holds that one, so a single
  // hb_unicode_funcs_destroy brings the count from 0 to 1.
  EXPECT_EQ(destroyed, 0);
  hb_unicode_funcs_destroy(funcs);
  EXPECT_EQ(destroyed, 1);
}

// ------------------------------------------------------------ shapes

struct Glyph {
  // A character where the face has one for the glyph, otherwise a glyph index marked with
  // TVD_GINDEXCODE. The offsets and advances are in shaping units, 10000 to the em.
  uint32_t code;
  int32_t xoffset, yoffset, xadvance, yadvance;
  // Compares all five fields, so two whole runs can be checked with one EXPECT_EQ on their
  // vectors, and a difference in length fails too.
  bool operator==(const Glyph &) const = default;
};

// GoogleTest finds this by argument lookup and uses it for failed comparisons. The code is printed
// in hex and the stream goes back to decimal for the rest: code 0x5D0 with an advance of 5000
// reads {5d0 0,0 5000,0}.
void PrintTo(const Glyph &g, std::ostream *out) {
  *out << std::hex << "{" << g.code << std::dec << " " << g.xoffset << "," << g.yoffset << " " << g.xadvance << ","
       << g.yadvance << "}";
}

// Copies the glyphs out, so the result outlives the shape. Calls such as
// glyphsOf(shaped(word).get()) depend on this, because the temporary shape is freed at the end of
// the statement.
std::vector<Glyph> glyphsOf(const TVD_TextShape *shape) {
  std::vector<Glyph> glyphs;
  for (uint32_t i = 0; i < shape->glyphcount; ++i) {
    const TVD_TextShapeGlyph &g = shape->glyphs[i];
    glyphs.push_back({g.code, g.xoffset, g.yoffset, g.xadvance, g.yadvance});
  }
  return glyphs;
}

// Drops the positions, for tests that care about which glyphs came out and in what order.
std::vector<uint32_t> codesOf(const TVD_TextShape *shape) {
  std::vector<uint32_t> codes;
  for (const Glyph &g : glyphsOf(shape)) codes.push_back(g.code);
  return codes;
}

// Lets a unique_ptr free the shape through the library when a test ends, also when an ASSERT
// leaves it early.
struct FreeShape {
  void operator()(TVD_TextShape *shape) const { TVD_FreeTextShape(shape); }
};
using Shape = std::unique_ptr<TVD_TextShape, FreeShape>;

// One text line as a PDF callback receives it: where it starts, its
// baseline and its characters with their kerning gaps.
struct Line {
  int32_t x, y, endx;
  std::vector<uint8_t> string;
};

// The log pointer is the fixture's lines vector, passed as OUTATTR_PDFUserData. Commands other
// than text are answered with 1 and not recorded.
int16_t recordLine(TVD_Output *, void *log, uint32_t command, const TagItem *tags) {
  if (command != TVD_CMD_FILLTEXT) return 1;
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == DRVTAG_TextLine) {
      // The tag's data is the address of the text command. Its bytes are copied into the Line, so
      // the record does not depend on that memory after the callback returns.
      const auto &text = *reinterpret_cast<const TVD_TextCommand *>(item->ti_Data);
      static_cast<std::vector<Line> *>(log)->push_back(
          {text.x, text.y, text.endx, {text.string, text.string + text.length}});
    }
  return 1;
}

// Holds one output set to DejaVu Sans and, for tests that ask for it, a second FreeType and
// HarfBuzz setup on the same font file, whose results serve as the expected values.
class TextShapeTest : public GlyphTest {
 protected:
  void SetUp() override {
    GlyphTest::SetUp();
    // A skip here leaves output and the peer handles null. TearDown still runs after it, which is
    // one reason for its null checks.
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing: install scripts/packages.txt";
    catalogue("dejavu", {kDejaVu / "DejaVuSans.ttf"});
    output = special();
    font(output, "DejaVu Sans");
  }
  void TearDown() override {
    // Released from the top down: the HarfBuzz font uses the face, and the face belongs to the
    // library. The handles stay null in tests that never called peer().
    if (peerFont) hb_font_destroy(peerFont);
    if (peerFace) FT_Done_Face(peerFace);
    if (engine) FT_Done_FreeType(engine);
    GlyphTest::TearDown();
  }

  // No debug output, as a started program without DEBUG has it: long runs
  // would write lines by the hundred thousand.
  void quiet() {
    TV_DeleteAppArg(app, "DEBUG");
    app->debugready = 1;
  }

  // Returns a shape that has its characters but is not built. On one display a later shape empties
  // an earlier unbuilt one as it collects, so build the first before collecting the next unless
  // that is what the test is about.
  Shape collect(const std::vector<uint32_t> &codes) {
    Shape shape(TVD_CreateTextShape(display));
    EXPECT_NE(shape, nullptr);
    for (uint32_t code : codes) EXPECT_EQ(TVD_AddTextShapeChar(shape.get(), code), 1);
    return shape;
  }

  // Collects and builds in one step. The build uses the fixture's output, so the result follows
  // whichever font that output has at the time of the call.
  Shape shaped(const std::vector<uint32_t> &codes) {
    Shape shape = collect(codes);
    EXPECT_EQ(TVD_BuildTextShape(output, shape.get()), 1);
    return shape;
  }

  // HarfBuzz's own FreeType functions on the same file at the shaping size
  // (720/64 point at 1,000 dpi, one em 10,000 units), glyphs loaded with
  // the default flags.
  FT_Face peer() {
    // Made on first use and kept for the rest of the test. Code that reads peerFont directly has
    // to call peer() first.
    if (!peerFace) {
      FT_Init_FreeType(&engine);
      EXPECT_EQ(FT_New_Face(engine, (kDejaVu / "DejaVuSans.ttf").c_str(), 0, &peerFace), 0);
      // Sizes are in 1/64 point and a point is 1/72 inch, so the em is 720 * 1000 / 72 = 10000 in
      // FreeType's 1/64 pixel units. Advances read from this face can then be compared with shaped
      // ones without scaling.
      FT_Set_Char_Size(peerFace, 720, 720, 1000, 1000);
      // The font takes its own reference to the face, so TearDown has to drop both.
      peerFont = hb_ft_font_create_referenced(peerFace);
      // HarfBuzz's FreeType functions load without hinting unless told otherwise. Hinting can
      // change advances, so both sides must load with the same flags.
      hb_ft_font_set_load_flags(peerFont, FT_LOAD_DEFAULT);
      hb_font_set_scale(peerFont, 10000, 10000);
    }
    return peerFace;
  }

  // Gives the width of the single glyph for a character, with no shaping or kerning. It equals a
  // shaped advance just where the run leaves that glyph's width alone.
  int32_t advanceOf(uint32_t character) {
    FT_Face face = peer();
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT), 0);
    return static_cast<int32_t>(face->glyph->advance.x);
  }

  // The peer's glyphs for a run, as characters of the face.
  std::vector<Glyph> peerGlyphs(const std::vector<uint32_t> &codes) {
    peer();
    hb_buffer_t *buffer = hb_buffer_create();
    // The 0 and -1 take the whole run, from its first code to its end.
    hb_buffer_add_utf32(buffer, codes.data(), static_cast<int>(codes.size()), 0, -1);
    // Lets HarfBuzz find script and direction from the text, so the expected glyphs do not rest on
    // the script and direction detection being tested.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(peerFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    std::vector<Glyph> glyphs;
    // HarfBuzz answers glyph indices, while a TVD_TextShape holds characters. The indices go
    // through getgindexunicode with the output's own font data, so both sides name a glyph in the
    // same way.
    fontdata *data = output->glyphdata->fontdata;
    void *face = getftface(display, output->glyphdata->entry);
    for (unsigned i = 0; i < count; ++i)
      glyphs.push_back({getgindexunicode(data, face, infos[i].codepoint), positions[i].x_offset, positions[i].y_offset,
                        positions[i].x_advance, positions[i].y_advance});
    hb_buffer_destroy(buffer);
    return glyphs;
  }

  // Opens an output whose text lines land in the fixture's lines vector through recordLine, with
  // the font at 10 points, or 254000 units.
  TVD_Output *pdf() {
    TVD_Output *o =
        TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordLine, OUTATTR_PDFUserData, &lines, TAG_END);
    EXPECT_NE(o, nullptr);
    if (o) font(o, "DejaVu Sans", 10 * kPoint);
    return o;
  }

  TVD_Output *output = nullptr;
  FT_Library engine = nullptr;
  FT_Face peerFace = nullptr;
  hb_font_t *peerFont = nullptr;
  // GoogleTest builds a new fixture object for each test, so this starts empty.
  std::vector<Line> lines;
};

TEST_F(TextShapeTest, HebrewIsRightToLeftAndComesBackInVisualOrderAtTheFacesAdvances) {
  const Shape shape = shaped({0x5E9, 0x5DC, 0x5D5, 0x5DD});  // shalom
  EXPECT_EQ(shape->script, tag("Hebr"));
  // 1 stands for right to left here, while the bidi lookup answers 2 for the same letters. The two
  // scales must not be mixed.
  EXPECT_EQ(shape->direction, 1u);
  // Visual order runs from the left, so the letter typed first, U+05E9, comes last.
  EXPECT_EQ(codesOf(shape.get()), (std::vector<uint32_t>{0x5DD, 0x5D5, 0x5DC, 0x5E9}));
  int32_t sum = 0;
  for (const Glyph &g : glyphsOf(shape.get())) {
    EXPECT_EQ(g.xadvance, advanceOf(g.code)) << std::hex << g.code;
    sum += g.xadvance;
  }
  EXPECT_EQ(TVD_GetTextShapeAttrTag(shape.get(), kTotalAdvance), static_cast<uintptr_t>(sum));
  EXPECT_EQ(TVD_GetTextShapeAttrTag(shape.get(), kAdvanceUnit), 10000u);
  EXPECT_EQ(TVD_GetTextShapeAttrTag(shape.get(), 0x80000001), 0u);
  EXPECT_EQ(TVD_GetTextShapeAttrTag(nullptr, kAdvanceUnit), 0u);
  EXPECT_EQ(shape->buffer, nullptr);  // the buffer went back
}

TEST_F(TextShapeTest, RunsComeOutAsHarfBuzzShapesThemWithItsOwnFreeTypeFunctions) {
  struct Case {
    const char *what;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"Latin with kerning", {'A', 'V', 'A', 'T', 'a', 'r', ' ', 'W', 'a', 'v', 'e', 'f', 'i'}},
      {"Hebrew with points", {0x5E9, 0x5C1, 0x5B8, 0x5DC, 0x5D5, 0x5B9, 0x5DD}},
      {"Arabic joining forms", {0x645, 0x631, 0x62D, 0x628, 0x627, 0x20, 0x628, 0x643}},
      {"a mark over a letter", {'a', 0x301, 'e', 0x323}},
  };
  for (const Case &c : cases) {
    const Shape shape = shaped(c.codes);
    // Offsets and advances are compared along with the codes, so kerning and mark placement have
    // to agree exactly, not just the choice of glyphs.
    EXPECT_EQ(glyphsOf(shape.get()), peerGlyphs(c.codes)) << c.what;
  }
}

TEST_F(TextShapeTest, LamAlefJoinsIntoOneGlyph) {
  const Shape shape = shaped({0x644, 0x627});
  EXPECT_EQ(shape->script, tag("Arab"));
  EXPECT_EQ(shape->direction, 1u);
  // The two letters become one ligature glyph, reported as the single character U+FEFB, so
  // glyphcount may be smaller than the number of characters added.
  EXPECT_EQ(codesOf(shape.get()), std::vector<uint32_t>{0xFEFB});
}

TEST_F(TextShapeTest, DigitsAndSpacesKeepScriptAndDirectionUnknownAndStillShape) {
  const Shape shape = shaped({0x31, 0x20, 0x32});
  // Digits and spaces have no script of their own and a neutral direction, so nothing in the run
  // settles either value: the script stays Zzzz and the direction stays 255.
  EXPECT_EQ(shape->script, tag("Zzzz"));
  EXPECT_EQ(shape->direction, 255u);
  EXPECT_EQ(codesOf(shape.get()), (std::vector<uint32_t>{0x31, 0x20, 0x32}));
  EXPECT_EQ(shape->glyphs[0].xadvance, advanceOf(0x31));
}

TEST_F(TextShapeTest, AFaceLeftTransformedShapesAsAnUntransformedOne) {
  const std::vector<uint32_t> word{'W', 'o', 'r', 'd'};
  const std::vector<Glyph> plain = glyphsOf(shaped(word).get());
  auto face = static_cast<FT_Face>(getftface(display, output->glyphdata->entry));
  ASSERT_NE(face, nullptr);
  // FT_Matrix is in 16.16 fixed point, so 2 << 16 is a factor of 2. FreeType keeps the transform
  // on the face and applies it to later loads, advances included, so a shaper that did not clear
  // it would return doubled widths.
  FT_Matrix doubled{2 << 16, 0, 0, 2 << 16};
  FT_Set_Transform(face, &doubled, nullptr);
  EXPECT_EQ(glyphsOf(shaped(word).get()), plain);
  // So does a face drawn at 200 % on a raster output since.
  TVD_Output *raster = bitmap(144);
  font(raster, "DejaVu Sans");
  TVD_BeginTextLine(raster);
  for (uint32_t c : word) TVD_OutputChar(raster, 0, 100000, c, 50000);
  TVD_EndTextLine(raster);
  EXPECT_EQ(glyphsOf(shaped(word).get()), plain);
}

TEST_F(TextShapeTest, ASecondShapeEmptiesTheFirstWhileItCollects) {
  const Shape first = collect({'a', 'b', 'c'});
  const Shape second = collect({'d', 'e'});
  // Collecting into the second shape has taken the first one's three characters away, and its
  // count shows that at once.
  EXPECT_EQ(first->count, 0);
  EXPECT_EQ(TVD_AddTextShapeChar(first.get(), 'x'), 1);  // taken by nothing
  // Building an empty shape succeeds and gives no glyphs. The answer 1 therefore does not promise
  // that there is something to draw.
  EXPECT_EQ(TVD_BuildTextShape(output, first.get()), 1);
  EXPECT_EQ(first->glyphcount, 0);
  EXPECT_EQ(TVD_BuildTextShape(output, second.get()), 1);
  EXPECT_EQ(codesOf(second.get()), (std::vector<uint32_t>{'d', 'e'}));
  // A built shape takes no more characters and builds no other run.
  EXPECT_EQ(TVD_AddTextShapeChar(second.get(), 'f'), 1);
  // The call above answers 1 as well, so a caller sees from the count, and not from the return
  // value, whether a character was taken.
  EXPECT_EQ(second->count, 2);
  EXPECT_EQ(TVD_BuildTextShape(output, second.get()), 1);
  EXPECT_EQ(codesOf(second.get()), (std::vector<uint32_t>{'d', 'e'}));
}

TEST_F(TextShapeTest, WithoutACurrentFontBuildingAndDrawingAnswer0AndChangeNothing) {
  Shape shape = collect({'a', 'b'});
  // Emptying the catalogue and closing the current font together leave the output with no face to
  // shape with.
  fontpath_remove_all(display);
  closecurrentfont(output);
  EXPECT_EQ(TVD_BuildTextShape(output, shape.get()), 0);
  // A failed build keeps the two characters and the buffer and produces no glyphs.
  EXPECT_EQ(shape->count, 2);
  EXPECT_NE(shape->buffer, nullptr);
  EXPECT_EQ(shape->glyphcount, 0);
  EXPECT_EQ(TVD_DrawTextShape(output, shape.get(), 0, 0), 0);
  EXPECT_EQ(TVD_BuildTextShape(nullptr, shape.get()), 0);
  EXPECT_EQ(TVD_BuildTextShape(output, nullptr), 0);
  EXPECT_EQ(TVD_DrawTextShape(output, nullptr, 0, 0), 0);
  EXPECT_EQ(TVD_AddTextShapeChar(nullptr, 'a'), 0);
  EXPECT_EQ(TVD_CreateTextShape(nullptr), nullptr);
  TVD_FreeTextShape(nullptr);
}

TEST_F(TextShapeTest, CodesNoFaceOrUnicodeKnowsShapeIntoGlyphsWithoutACrash) {
  // Mixes codes outside Unicode, a lone surrogate, a character the face lacks and glyph index 36
  // marked with TVD_GINDEXCODE, with an ordinary letter last to show that the run goes on after
  // them.
  const Shape shape = shaped({0, 0x110000, 0xD800, 0xFFFFFFFF, 0x4E00, TVD_GINDEXCODE | 36, 'a'});
  // Seven codes give seven glyphs, which lets the checks below use the position of a code as the
  // position of its glyph.
  ASSERT_EQ(shape->glyphcount, 7);
  const std::vector<uint32_t> codes = codesOf(shape.get());
  // The ideograph is not in the face: glyph 0, which no character gives.
  EXPECT_EQ(codes[4], TVD_GINDEXCODE);
  EXPECT_EQ(codes[5], getgindexunicode(output->glyphdata->fontdata, getftface(display, output->glyphdata->entry), 36));
  EXPECT_EQ(codes[6], uint32_t{'a'});
  // U+4E00 comes before 'a', so the run takes the ideograph's script and not Latn.
  EXPECT_EQ(shape->script, tag("Hani"));
}

TEST_F(TextShapeTest, FacesAreReachedThroughTheirOverlayAndTheirCodeTable) {
  REQUIRE_FOLDER(kType1);
  catalogue("symbol", {kType1 / "StandardSymbolsPS.t1", kType1 / "StandardSymbolsPS.afm"});
  catalogue("sjis", {kFixtures / "FixtureShiftJIS.ttf"});
  struct Case {
    const char *what;
    fs::path file;
    std::vector<uint32_t> codes, glyphs;
  };
  // The symbol face takes the one-byte codes 'a' and 'b' and must report the Greek letters U+03B1
  // and U+03B2. The Shift-JIS face is addressed by Unicode, so its codes must come back unchanged.
  const Case cases[] = {
      {"one-byte codes of a symbol face", scratch / "symbol" / "StandardSymbolsPS.t1", {'a', 'b'}, {0x3B1, 0x3B2}},
      {"a Shift-JIS face's code points", scratch / "sjis" / "FixtureShiftJIS.ttf", {0xFF21, 'A'}, {0xFF21, 'A'}},
  };
  for (const Case &c : cases) {
    TVD_FontEntry *entry = byFile(c.file);
    ASSERT_NE(entry, nullptr) << c.what;
    font(output, entry->name);
    const Shape shape = shaped(c.codes);
    EXPECT_EQ(codesOf(shape.get()), c.glyphs) << c.what;
    auto face = static_cast<FT_Face>(getftface(display, entry));
    ASSERT_NE(face, nullptr);
    const fontdata *data = output->glyphdata->fontdata;
    // A face with a code table finds its glyphs through getcharindex, the others through
    // FreeType's character map. The check has to follow the same split to measure the right glyph.
    const uint32_t glyph = data->codetable ? getcharindex(data, c.glyphs[0]) : FT_Get_Char_Index(face, c.glyphs[0]);
    // This is the program's own face and not the peer, so it is set to the shaping size before its
    // advance is read.
    FT_Set_Char_Size(face, 720, 720, 1000, 1000);
    ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT), 0) << c.what;
    EXPECT_EQ(shape->glyphs[0].xadvance, face->glyph->advance.x) << c.what;
  }
}

TEST_F(TextShapeTest, ARunStopsTakingCharactersAt65535) {
  quiet();
  const Shape shape = collect({});
  for (int i = 0; i < 70000; ++i) TVD_AddTextShapeChar(shape.get(), 'l');
  // The calls after the 65535th leave the count where it is; it does not wrap round to a small
  // number.
  EXPECT_EQ(shape->count, 65535);
  ASSERT_EQ(TVD_BuildTextShape(output, shape.get()), 1);
  EXPECT_EQ(shape->glyphcount, 65535);
  EXPECT_EQ(shape->glyphs[65534].code, uint32_t{'l'});
  // The product is computed in 32-bit signed arithmetic, which holds for advances up to 32768. The
  // letter 'l' is far narrower than that at an em of 10000.
  EXPECT_EQ(TVD_GetTextShapeAttrTag(shape.get(), kTotalAdvance), static_cast<uintptr_t>(65535 * advanceOf('l')));
}

// TV_MakeVNUM returns the number of bytes it wrote, which sets the end of the range copied into
// the vector.
std::vector<uint8_t> vnum(uint32_t n) {
  uint8_t bytes[VNUM_MAXBYTES];
  return {bytes, bytes + TV_MakeVNUM(bytes, n)};
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(TextShapeTest, CommandStringsGiveTheirCharactersAndPassOverCommands) {
  // A command: 0, code, value, payload length, payload (zeros in it are no characters).
  const std::vector<uint8_t> command = join({{0}, vnum(25), vnum(0), vnum(3), {0, 'z', 0}});
  struct Case {
    const char *what;
    std::vector<uint8_t> string;
    std::vector<uint32_t> codes;
  };
  const std::vector<uint8_t> hebrew = vnum(0x5D0);
  // After 'a', the cut rows end in the middle of a number, a payload or a header. What was
  // complete before the cut is kept and the rest gives no character: the payload that claims 9
  // bytes holds just 'q', which must not turn up as text.
  const Case cases[] = {
      {"characters around a command", join({vnum('a'), command, vnum(0x5D0), vnum(0x1F600)}), {'a', 0x5D0, 0x1F600}},
      {"cut inside a number", join({vnum('a'), {hebrew[0]}}), {'a'}},
      {"cut inside a command's payload", join({vnum('a'), {0}, vnum(25), vnum(0), vnum(9), {'q'}}), {'a'}},
      {"cut inside a command's header", join({vnum('b'), {0}, vnum(25)}), {'b'}},
      {"empty", {}, {}},
  };
  for (const Case &c : cases) {
    Shape shape(TVD_CreateTextShape(display));
    // A string that is cut short still answers 1, so the return value does not tell a caller that
    // the end was incomplete.
    EXPECT_EQ(TVD_AddTextShapeCStr(shape.get(), c.string.data(), static_cast<int32_t>(c.string.size())), 1) << c.what;
    EXPECT_EQ(shape->count, c.codes.size()) << c.what;
    ASSERT_EQ(TVD_BuildTextShape(output, shape.get()), 1);
    EXPECT_EQ(codesOf(shape.get()), c.codes) << c.what;
  }
  Shape shape(TVD_CreateTextShape(display));
  // A null string counts as empty even with a length of 5, while a null shape is refused with 0.
  EXPECT_EQ(TVD_AddTextShapeCStr(shape.get(), nullptr, 5), 1);
  EXPECT_EQ(TVD_AddTextShapeCStr(nullptr, command.data(), 1), 0);
  EXPECT_EQ(shape->count, 0);
}

TEST_F(TextShapeTest, TheGlyphCodesGoIntoACommandStringOneNumberEach) {
  // Four codes give three numbers, because U+0644 and U+0627 join into one glyph.
  const Shape shape = shaped({0x644, 0x627, 'x', 0x10FFFF});
  CommandStringBuilder *builder = TV_BeginCommandString();
  EXPECT_EQ(TVD_GetTextShapeCSTRH(nullptr, shape.get(), builder), 1);
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder, &length);
  std::vector<uint32_t> numbers;
  const uint8_t *cursor = string;
  auto remaining = static_cast<int32_t>(length);
  // The reader moves the cursor and lowers the remaining length itself, and the loop stops when it
  // no longer returns a positive result.
  for (uint32_t n = 0; TV_GetVNumL(&cursor, &remaining, &n) > 0;) numbers.push_back(n);
  TV_MFree(string);
  EXPECT_EQ(numbers, codesOf(shape.get()));
  EXPECT_EQ(numbers.size(), 3u);

  CommandStringBuilder *other = TV_BeginCommandString();
  const Shape unbuilt = collect({'a'});
  // A shape that has not been built has no glyph codes to give, so it is refused, as are a null
  // shape and a null builder.
  EXPECT_EQ(TVD_GetTextShapeCSTRH(nullptr, unbuilt.get(), other), 0);
  EXPECT_EQ(TVD_GetTextShapeCSTRH(nullptr, nullptr, other), 0);
  EXPECT_EQ(TVD_GetTextShapeCSTRH(nullptr, shape.get(), nullptr), 0);
  // This builder was never ended, so it is aborted to release it.
  TV_AbortCommandString(other);
}

// ------------------------------------------------------------ drawing

TEST_F(TextShapeTest, AGlyphOf5000AdvancesA10PointLineBy127000) {
  TVD_Output *o = pdf();
  Shape shape = collect({});
  TVD_TextShapeGlyph glyphs[2] = {{'a', 0, 0, 5000, 0}, {'b', 0, 0, 5000, 0}};
  // The array is allocated through the library, because the shape owns it from here on and hands
  // it to TVD_FreeTextShape with the rest.
  shape->glyphs = static_cast<TVD_TextShapeGlyph *>(TV_MAlloc(app, sizeof glyphs));
  std::memcpy(shape->glyphs, glyphs, sizeof glyphs);
  shape->glyphcount = 2;
  EXPECT_EQ(TVD_DrawTextShape(o, shape.get(), 1000, 500000), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 1000);
  EXPECT_EQ(lines[0].y, 500000);
  // Each glyph moves 5000 / 10000 of 254000, which is 127000, so the line ends at 1000 + 254000 =
  // 255000.
  EXPECT_EQ(lines[0].endx, 1000 + 2 * 127000);
}

TEST_F(TextShapeTest, AMarkIsDrawnAtItsSignedOffsetsFromTheLetter) {
  TVD_Output *o = pdf();
  const Shape shape = shaped({'x', 0x323});  // dot below: placed back under the letter
  ASSERT_EQ(shape->glyphcount, 2);
  const TVD_TextShapeGlyph &letter = shape->glyphs[0], &mark = shape->glyphs[1];
  // The pen already stands behind the letter when the mark is placed, so the mark needs a negative
  // offset to get back under it. Read as unsigned, it would land far to the right.
  ASSERT_LT(mark.xoffset, 0);
  // The positions below are multiplied in 64 bits, since an advance of one em times this size is
  // 10000 * 254000 = 2540000000, more than an int32_t holds.
  constexpr int32_t kSize = 10 * kPoint, kX = 100000, kY = 500000;
  EXPECT_EQ(TVD_DrawTextShape(o, shape.get(), kX, kY), 1);
  // HarfBuzz's y grows upward, the page's downward.
  const int32_t markx = kX + int64_t{letter.xadvance} * kSize / 10000 + int64_t{mark.xoffset} * kSize / 10000;
  const int32_t marky = kY - int64_t{mark.yoffset} * kSize / 10000;
  // A recorded line has one baseline, so a mark with a vertical offset needs a line of its own.
  // Without one it stays in the letter's line.
  ASSERT_EQ(lines.size(), mark.yoffset ? 2u : 1u);
  const Line &last = lines.back();
  if (mark.yoffset) {
    EXPECT_EQ(last.x, markx);
    EXPECT_EQ(last.y, marky);
  } else {
    // On a shared line the mark's start is not recorded, so it is worked back from the line's end
    // by taking off the mark's own advance.
    EXPECT_EQ(last.endx - (mark.xadvance * int64_t{kSize} / 10000), markx);
  }
}

// ------------------------------------------------------------ debug lines

TEST_F(TextShapeTest, LookupsWriteTheirDebugLinesOnlyWhenDebugOutputGoesSomewhere) {
  // Right to left, so that HarfBuzz asks for the mirror.
  const std::string lines = debugOutput([&] { shaped({0x28, 0x5D0}); });
  // The code appears in decimal and then in hex, and the answer in decimal: 41 is the closing
  // parenthesis, 0x29.
  EXPECT_NE(lines.find("get_mirroring 40 (28) ->41\n"), std::string::npos) << lines;
  // 1517910393 is 0x5A797979, the tag Zyyy read as a number.
  EXPECT_NE(lines.find("get_script 40 (28) ->1517910393\n"), std::string::npos);
  EXPECT_NE(lines.find("get_bidi 40 (28) ->0\n"), std::string::npos);
  EXPECT_NE(lines.find("calling hb_ft_face_create_cached"), std::string::npos);
  EXPECT_NE(lines.find("  outputchar "), std::string::npos);
  quiet();
  EXPECT_EQ(debugOutput([&] { shaped({0x28, 0x41}); }), "");
}

TEST_F(TextShapeTest, TheCallbacksAnswerAsHarfBuzzsOwnFreeTypeFunctionsAtTheShapingSize) {
  currentfont(output);
  hb_font_t *font = TVD_TestShapingFont(output);
  ASSERT_NE(font, nullptr);
  // Also creates peerFont, which the loop reads directly.
  FT_Face face = peer();
  for (uint32_t code : {uint32_t{'A'}, uint32_t{'g'}, uint32_t{0x5E9}, uint32_t{0x301}, uint32_t{0xFEFB}}) {
    hb_codepoint_t glyph = 0, variant = 0, expected = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(font, code, &glyph));
    EXPECT_EQ(glyph, FT_Get_Char_Index(face, code)) << std::hex << code;
    ASSERT_TRUE(hb_font_get_nominal_glyph(peerFont, code, &expected));
    // The variation selector U+FE00 makes no difference: the answer is the same glyph as without
    // it.
    EXPECT_TRUE(hb_font_get_variation_glyph(font, code, 0xFE00, &variant));
    EXPECT_EQ(variant, glyph);
    EXPECT_EQ(hb_font_get_glyph_h_advance(font, glyph), hb_font_get_glyph_h_advance(peerFont, expected));
    EXPECT_EQ(hb_font_get_glyph_v_advance(font, glyph), 0);  // loaded for horizontal text
    hb_glyph_extents_t ours{}, theirs{};
    EXPECT_TRUE(hb_font_get_glyph_extents(font, glyph, &ours));
    ASSERT_TRUE(hb_font_get_glyph_extents(peerFont, expected, &theirs));
    EXPECT_EQ(std::vector<int32_t>({ours.x_bearing, ours.y_bearing, ours.width, ours.height}),
              std::vector<int32_t>({theirs.x_bearing, theirs.y_bearing, theirs.width, theirs.height}))
        << std::hex << code;
    // Both start at 1, so the sum is 0 only if the callback or HarfBuzz really set them.
    hb_position_t x = 1, y = 1;
    EXPECT_TRUE(hb_font_get_glyph_h_origin(font, glyph, &x, &y));
    EXPECT_EQ(x + y, 0);
    EXPECT_FALSE(hb_font_get_glyph_contour_point(font, glyph, 0, &x, &y));
  }
  // A code the face lacks is found as glyph 0.
  hb_codepoint_t missing = 9;
  EXPECT_TRUE(hb_font_get_nominal_glyph(font, 0x4E00, &missing));
  EXPECT_EQ(missing, 0u);
  // Glyphs that do not load measure 0 and leave the extents as they were:
  // as HarfBuzz clears them before it asks.
  const hb_codepoint_t beyond = static_cast<hb_codepoint_t>(face->num_glyphs) + 5;
  hb_glyph_extents_t kept{1, 2, 3, 4};
  EXPECT_EQ(hb_font_get_glyph_h_advance(font, beyond), 0);
  EXPECT_TRUE(hb_font_get_glyph_extents(font, beyond, &kept));
  EXPECT_EQ(std::vector<int32_t>({kept.x_bearing, kept.y_bearing, kept.width, kept.height}),
            std::vector<int32_t>({0, 0, 0, 0}));
  // Kerning is the engine's of the face's 'kern' table at the shaping size.
  const FT_UInt a = FT_Get_Char_Index(face, 'A'), v = FT_Get_Char_Index(face, 'V');
  FT_Vector kern{0, 0};
  FT_Get_Kerning(face, a, v, FT_KERNING_DEFAULT, &kern);
  // The value comes from FreeType's kerning for the pair, scaled to the shaping size, so it can be
  // compared without conversion.
  EXPECT_EQ(hb_font_get_glyph_h_kerning(font, a, v), kern.x);
  const std::string lines = debugOutput([&] { hb_font_get_glyph_h_advance(font, a); });
  EXPECT_EQ(lines, "get_glyph_h_advance " + std::to_string(a) + ": " +
                       std::to_string(hb_font_get_glyph_h_advance(peerFont, a)) + "\n");
  // Released before the catalogue and the current font go, while the face it was made for is still
  // open.
  hb_font_destroy(font);
  fontpath_remove_all(display);
  closecurrentfont(output);
  EXPECT_EQ(TVD_TestShapingFont(output), nullptr);
}

TEST(TextShapeCallbacks, WithoutFontDataTheyAnswerNothingFound) {
  uint32_t glyph = 77;
  int32_t x = 5, y = 5;
  EXPECT_EQ(tvd_fc_hb_font_get_glyph(nullptr, nullptr, 'a', 0, &glyph, nullptr), 0);
  // With no font data the glyph is left as the caller had it, so the 0 returned is the sign to
  // look at, not the value.
  EXPECT_EQ(glyph, 77u);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_h_advance(nullptr, nullptr, 3, nullptr), 0);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_v_advance(nullptr, nullptr, 3, nullptr), 0);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_h_kerning(nullptr, nullptr, 3, 4, nullptr), 0);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_v_kerning(nullptr, nullptr, 3, 4, nullptr), 0);
  // The origin callbacks answer 1 without needing a font: they turn the 5, 5 into 0, 0.
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_h_origin(nullptr, nullptr, 3, &x, &y, nullptr), 1);
  EXPECT_EQ(x + y, 0);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_v_origin(nullptr, nullptr, 3, &x, &y, nullptr), 1);
  hb_glyph_extents_t extents{1, 2, 3, 4};
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_extents(nullptr, nullptr, 3, &extents, nullptr), 1);
  // The callback answers 1 but leaves the extents alone. Called through HarfBuzz the same case
  // reads as zeros, because HarfBuzz clears them first.
  EXPECT_EQ(extents.width, 3);
  EXPECT_EQ(tvd_fc_hb_font_get_glyph_contour_point(nullptr, nullptr, 3, 0, &x, &y, nullptr), 0);
}

}  // namespace
