// Paint blends: colours, fills, strokes and whole fill and stroke records
// taken step i of n of the way from one to the other.
#include <cstring>
#include <fstream>
#include <string>

#include "colorlib_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"

namespace {

// The libraries the colour search walks: only those a test loads.
class PaintBlends : public OwnColorLibraries {
 protected:
  // A library file with a header and colour lines, components in percent.
  void library(const std::string &id, const std::string &type, const std::vector<std::string> &lines) {
    // COLORRANGE 100 makes the components percentages, so 50 in a line stands for 5000 in a
    // record. COLORCOUNT is taken from the lines given, which keeps the header and the body in
    // step.
    std::string text = "TALV-ENORA PUBLISHING COLOR LIBRARY\nLIBID " + id + "\nCOLORTYPE " + type +
                       "\nCOLORRANGE 100\nCOLORCOUNT " + std::to_string(lines.size()) + "\nBEGIN\n";
    for (const std::string &line : lines) text += line + "\n";
    const std::string file = path(id + ".clr");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the library is loaded from it.
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(loadcolorlibrary(vlmApp, file.c_str()), 1);
  }
};

// Records start zero-filled, padding included, so that they compare as bytes.
template <typename T>
T zeroed() {
  T record;
  std::memset(&record, 0, sizeof record);
  return record;
}

template <typename T>
bool sameBytes(const T &a, const T &b) {
  // Padding and unused bytes count too, so this suits records that began in zeroed() or were
  // overwritten whole.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

ColorEdit defined(uint16_t model, std::initializer_list<int32_t> values, std::initializer_list<uint16_t> process,
                  uint16_t definitiontint = 10000) {
  // Makes a colour that carries its own definition and no style name. The values are the
  // components in its model, the process list its cyan, magenta, yellow and black, both with 10000
  // as the full amount. Components not given stay 0 from zeroed(). The lists must fit the arrays
  // they are copied into.
  ColorEdit color = zeroed<ColorEdit>();
  color.flags = FSCOLOR_DEFINED;
  color.tint = 10000;
  color.blend = FSBLEND_NONE;
  color.model = model;
  std::copy(values.begin(), values.end(), color.values.components);
  std::copy(process.begin(), process.end(), color.process);
  color.definitiontint = definitiontint;
  return color;
}

ColorEdit rgb(uint16_t r, uint16_t g, uint16_t b, uint16_t definitiontint = 10000) {
  uint16_t cmyk[4] = {};
  TVD_RGBtoCMYK(r, g, b, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  // Process values include the definition tint while the RGB components do not: red at a tint of
  // 5000 keeps 10000, 0, 0 but gets magenta and yellow of 5000. The product is formed in int, so
  // 10000 times 10000 fits.
  for (uint16_t &value : cmyk) value = static_cast<uint16_t>(value * definitiontint / 10000);
  return defined(FSMODEL_RGB, {r, g, b}, {cmyk[0], cmyk[1], cmyk[2], cmyk[3]}, definitiontint);
}

// Grey counts ink, not light: 10000 is black, and the same number serves as the black process
// value.
ColorEdit grey(uint16_t ink) { return defined(FSMODEL_GRAY, {ink}, {0, 0, 0, ink}); }

ColorEdit cmyk(uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  return defined(FSMODEL_CMYK, {c, m, y, k}, {c, m, y, k});
}

ColorEdit fromLibrary(const char *id, const char *name, std::initializer_list<uint16_t> process) {
  ColorEdit color = defined(FSMODEL_LIBRARY, {}, process);
  // Both copies stop one short of the field and the record was zeroed, so the strings end in a
  // null byte even when cut.
  std::strncpy(color.values.library.id, id, FS_LIBRARYID - 1);
  std::strncpy(color.values.library.name, name, FS_LIBRARYNAME - 1);
  return color;
}

ColorEdit styled(const char *name, ColorEdit color) {
  color.flags = FSCOLOR_NAMED;
  talvenor::vlm::setName(color.name, name);
  return color;
}

std::vector<int32_t> valuesOf(const ColorEdit &color, int count) {
  return {color.values.components, color.values.components + count};
}
std::vector<uint16_t> processOf(const ColorEdit &color) { return {color.process, color.process + 4}; }

FillEdit solid(const ColorEdit &color) {
  FillEdit fill = zeroed<FillEdit>();
  VLM_DefaultFillEdit(&fill);
  fill.colors[0] = color;
  return fill;
}

FillEdit radial(COORD x, COORD y, COORD radius, const ColorEdit &from, const ColorEdit &to) {
  // Starting from the solid fill, whatever is not set here keeps its default. The centre goes into
  // geometry[0] and geometry[1] and the radius into geometry[2]. The SIN ramp lets a test tell
  // which end a ramp came from.
  FillEdit fill = solid(from);
  fill.style = TVD_FILL_RADIAL;
  fill.geometry[0] = x, fill.geometry[1] = y, fill.geometry[2] = radius;
  fill.ramp = FSRAMP_SIN;
  fill.colors[1] = to;
  return fill;
}

StrokeEdit stroke(int32_t weight, const ColorEdit &color) {
  StrokeEdit out = zeroed<StrokeEdit>();
  VLM_DefaultStrokeEdit(&out);
  out.weight = weight;
  out.fill = solid(color);
  return out;
}

FillStrokeEdit paint(const FillEdit &fill, std::initializer_list<StrokeEdit> strokes) {
  FillStrokeEdit record = zeroed<FillStrokeEdit>();
  VLM_DefaultFillStrokeEdit(&record);
  record.fill = fill;
  record.strokecount = static_cast<uint16_t>(strokes.size());
  std::copy(strokes.begin(), strokes.end(), record.strokes);
  return record;
}

ColorEdit blendColor(const ColorEdit &a, const ColorEdit &b, uint16_t i, uint16_t n) {
  // The destination starts as a copy of the first end. That matters when both ends name one style,
  // since the blend then changes the tint and leaves the definition as it found it.
  ColorEdit out = a;
  blend_coloredit(&out, &a, &b, i, n);
  return out;
}

// ------------------------------------------------------------- the ends

TEST_F(PaintBlends, StepZeroAndStepNCopyTheEndsByteForByte) {
  // The ends differ in kind as well as in value, a defined colour against a named one and a solid
  // fill against a radial, so a copy of the wrong end cannot pass.
  const ColorEdit red = rgb(10000, 0, 0), teal = styled("Teal", cmyk(10000, 0, 4000, 2000));
  const FillEdit fa = solid(red), fb = radial(100, 200, 300, grey(2000), teal);
  const StrokeEdit sa = stroke(12700, red), sb = stroke(25400, teal);
  struct Case {
    uint16_t i, n;
    bool first;  // the copy is of the first end
  };
  // The row 0 of 0 fixes the order of the two rules: step 0 gives the first end even though the
  // step also equals n.
  for (const Case &c : {Case{0, 4, true}, Case{4, 4, false}, Case{0, 0, true}, Case{0, 1, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.i) + " of " + std::to_string(c.n));
    ColorEdit color;
    // Filled with a pattern so that a byte the copy leaves out shows up in the comparison.
    std::memset(&color, 0xA5, sizeof color);
    blend_coloredit(&color, &red, &teal, c.i, c.n);
    EXPECT_TRUE(sameBytes(color, c.first ? red : teal));
    FillEdit fill;
    std::memset(&fill, 0xA5, sizeof fill);
    blend_filledit(&fill, &fa, &fb, c.i, c.n);
    EXPECT_TRUE(sameBytes(fill, c.first ? fa : fb));
    StrokeEdit line;
    std::memset(&line, 0xA5, sizeof line);
    blend_strokeedit(&line, &sa, &sb, c.i, c.n);
    EXPECT_TRUE(sameBytes(line, c.first ? sa : sb));
  }
  // The destination may be the end itself.
  ColorEdit same = red;
  blend_coloredit(&same, &same, &teal, 2, 2);
  EXPECT_TRUE(sameBytes(same, teal));
}

// --------------------------------------------------------------- colours

TEST_F(PaintBlends, ColoursBlendInTheirModelOrThroughProcessValues) {
  // Mid and Rose are chosen to be hit exactly. Halfway from 0, 10000, 8000, 1000 to no ink is 0,
  // 5000, 4000, 500, which is Mid once its percentages are scaled by 100.
  library("LIBC", "CMYK", {"\"Mid\" 0,50,40,5", "\"Other\" 1,1,1,1"});
  library("LIBR", "RGB", {"\"Rose\" 100,25,40"});
  // Two RGB ends blend component by component. Ends of different models blend their process
  // values, and the nearer end's model decides the result; the first end is nearer while i < n /
  // 2. For black 9000 against cyan at 1 of 3, 3 / 2 is 1 and 1 < 1 is false, so the result is RGB:
  // cyan is 3333 and black 6000, red is 10000 - 3333 - 6000 = 667, and green and blue are 10000 -
  // 6000 = 4000.
  struct Case {
    const char *what;
    ColorEdit a, b;
    uint16_t i, n;
    // Grey made from process values weighs the inks: for 0, 2500, 2500, 7500 the expected 9250 is
    // the black 7500 plus 1750, which is seven tenths of 2500.
    uint16_t model;
    std::vector<int32_t> values;  // as many as the model has
    std::vector<uint16_t> process;
  };
  // Red in RGB is C 0, M 10,000, Y 10,000, K 0.
  // clang-format off
  const Case cases[] = {
      {"two RGB colours of equal tint: RGB, process values of the blend", rgb(10000, 0, 0), rgb(0, 0, 10000), 1, 2,
       FSMODEL_RGB, {5000, 0, 5000}, {0, 5000, 0, 5000}},
      {"the same at half definition tint: the process values are tinted", rgb(10000, 0, 0, 5000),
       rgb(0, 0, 10000, 5000), 1, 2, FSMODEL_RGB, {5000, 0, 5000}, {0, 2500, 0, 2500}},
      {"single precision, truncated: a third of the way", rgb(10000, 0, 0), rgb(0, 0, 0), 1, 3, FSMODEL_RGB,
       {6666, 0, 0}, {0, 6666, 6666, 3334}},
      {"grey and RGB nearer the grey: grey of the process values, as ink", grey(10000), rgb(10000, 0, 0), 1, 4,
       FSMODEL_GRAY, {9250}, {0, 2500, 2500, 7500}},
      {"grey and RGB nearer the RGB: RGB of the process values", grey(10000), rgb(10000, 0, 0), 3, 4, FSMODEL_RGB,
       {7500, 0, 0}, {0, 7500, 7500, 2500}},
      {"n / 2 is halved as an integer: step 1 of 3 takes the second end's model", cmyk(0, 0, 0, 9000),
       rgb(0, 10000, 10000), 1, 3, FSMODEL_RGB, {667, 4000, 4000}, {3333, 0, 0, 6000}},
      {"the fixed black is taken as grey", defined(FSMODEL_BLACK, {10000}, {0, 0, 0, 10000}), cmyk(0, 0, 0, 0), 1, 4,
       FSMODEL_GRAY, {7500}, {0, 0, 0, 7500}},
      {"two CMYK colours stay CMYK", cmyk(10000, 0, 0, 0), cmyk(0, 0, 10000, 2000), 1, 2, FSMODEL_CMYK,
       {5000, 0, 5000, 1000}, {5000, 0, 5000, 1000}},
      {"library colours landing on a CMYK library colour take it",
       fromLibrary("LIBA", "A", {0, 10000, 8000, 1000}), fromLibrary("LIBA", "B", {0, 0, 0, 0}), 1, 2,
       FSMODEL_LIBRARY, {}, {0, 5000, 4000, 500}},
      {"a library colour meeting RGB nearer the library: an RGB library colour of the same RGB",
       fromLibrary("LIBA", "A", {0, 10000, 8000, 0}), rgb(10000, 10000, 10000), 1, 4, FSMODEL_LIBRARY, {},
       {0, 7500, 6000, 0}},
      {"a library colour no library has: CMYK with the raw values", fromLibrary("LIBA", "A", {1000, 0, 0, 0}),
       fromLibrary("LIBA", "B", {3000, 0, 0, 0}), 1, 2, FSMODEL_CMYK, {2000, 0, 0, 0}, {2000, 0, 0, 0}},
      {"an interpolated definition tint of 0: raw values 0, here no ink",
       defined(FSMODEL_CMYK, {5000, 0, 0, 0}, {5000, 0, 0, 0}, 0), defined(FSMODEL_GRAY, {0}, {0, 0, 0, 0}, 0), 1, 2,
       FSMODEL_GRAY, {0}, {2500, 0, 0, 0}},
  };
  // clang-format on
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const ColorEdit out = blendColor(c.a, c.b, c.i, c.n);
    EXPECT_EQ(out.model, c.model);
    EXPECT_EQ(processOf(out), c.process);
    EXPECT_EQ(out.flags & FSCOLOR_NAMED, 0);
    EXPECT_EQ(out.name.length, 0u);
    // A library colour is known by an id and a name instead of numbers, so those are checked after
    // the loop.
    if (c.model != FSMODEL_LIBRARY) {
      EXPECT_EQ(valuesOf(out, static_cast<int>(c.values.size())), c.values);
    }
  }

  const ColorEdit fromCMYK =
      blendColor(fromLibrary("LIBA", "A", {0, 10000, 8000, 1000}), fromLibrary("LIBA", "B", {0, 0, 0, 0}), 1, 2);
  EXPECT_STREQ(fromCMYK.values.library.id, "LIBC");
  EXPECT_STREQ(fromCMYK.values.library.name, "Mid");
  // The raw values 0, 75 %, 60 %, 0 are red 10,000, green 2,500, blue 4,000.
  const ColorEdit fromRGB = blendColor(fromLibrary("LIBA", "A", {0, 10000, 8000, 0}), rgb(10000, 10000, 10000), 1, 4);
  EXPECT_STREQ(fromRGB.values.library.id, "LIBR");
  EXPECT_STREQ(fromRGB.values.library.name, "Rose");
}

TEST_F(PaintBlends, StyleReferencesStayOnlyWhenBothNameOneStyle) {
  const ColorEdit teal = styled("Teal", cmyk(10000, 0, 4000, 2000));
  ColorEdit otherTeal = styled("Teal", cmyk(0, 0, 0, 10000));
  // The name is the same but ink and tint differ. The name alone keeps the reference, and the
  // tints 10000 and 5000 meet at 7500.
  otherTeal.tint = 5000;
  const ColorEdit out = blendColor(teal, otherTeal, 1, 2);
  EXPECT_EQ(out.flags & FSCOLOR_NAMED, FSCOLOR_NAMED);
  EXPECT_EQ(nameOf(out.name), "Teal");
  EXPECT_EQ(out.tint, 7500) << "the tint blends all the same";
  EXPECT_EQ(processOf(out), processOf(teal)) << "the rest stays as the destination held it";

  // With two different names neither reference can stand, so the result is an unnamed colour mixed
  // from both: cyan 10000 and 0 give 5000, yellow 4000 and 0 give 2000.
  const ColorEdit plum = styled("Plum", cmyk(0, 10000, 0, 2000));
  const ColorEdit mixed = blendColor(teal, plum, 1, 2);
  EXPECT_EQ(mixed.flags & FSCOLOR_NAMED, 0);
  EXPECT_EQ(mixed.name.length, 0u);
  EXPECT_EQ(mixed.model, FSMODEL_CMYK);
  EXPECT_EQ(valuesOf(mixed, 4), (std::vector<int32_t>{5000, 5000, 2000, 2000}));

  const ColorEdit half = blendColor(teal, styled("Teal ", cmyk(10000, 0, 4000, 2000)), 1, 2);
  EXPECT_EQ(half.flags & FSCOLOR_NAMED, 0) << "names compare byte for byte";
}

TEST_F(PaintBlends, TintsAndBlendAmountsStayWithinTheirRange) {
  // The step is 1 of 2 throughout, so a result is the mean of the two numbers after they are
  // limited to 10000. Solid 4000 against none is (4000 + 10000) / 2 = 7000. 60000 against 4000 is
  // 7000 as well, because 60000 first becomes 10000. Where neither end has a blend, the leftover
  // amounts 3000 and 5000 are dropped and the amount is 0.
  struct Case {
    const char *what;
    uint8_t blendA;
    uint16_t amountA;
    uint8_t blendB;
    uint16_t amountB;
    uint16_t tintA, tintB;
    uint8_t blend;
    uint16_t amount, tint;
  };
  const Case cases[] = {
      {"two solid blends: the amount blends", FSBLEND_SOLID, 4000, FSBLEND_SOLID, 8000, 10000, 0, FSBLEND_SOLID, 6000,
       5000},
      {"a solid blend and none: solid, none counting as all", FSBLEND_SOLID, 4000, FSBLEND_NONE, 0, 0, 0, FSBLEND_SOLID,
       7000, 0},
      {"an amount landing on 10,000 becomes no blend", FSBLEND_SOLID, 10000, FSBLEND_NONE, 0, 10000, 10000,
       FSBLEND_NONE, 0, 10000},
      {"two without a blend keep none and no amount", FSBLEND_NONE, 3000, FSBLEND_NONE, 5000, 2000, 4000, FSBLEND_NONE,
       0, 3000},
      {"ends beyond 10,000 count as 10,000", FSBLEND_SOLID, 60000, FSBLEND_SOLID, 4000, 65535, 20000, FSBLEND_SOLID,
       7000, 10000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ColorEdit a = cmyk(0, 0, 0, 10000), b = a;
    a.blend = c.blendA, a.blendamount = c.amountA, a.tint = c.tintA;
    b.blend = c.blendB, b.blendamount = c.amountB, b.tint = c.tintB;
    const ColorEdit out = blendColor(a, b, 1, 2);
    EXPECT_EQ(out.blend, c.blend);
    EXPECT_EQ(out.blendamount, c.amount);
    EXPECT_EQ(out.tint, c.tint);
  }
}

// -------------------------------------------------------- fills, strokes

TEST_F(PaintBlends, SolidRedHalfwayToARadialGradientTakesTheGradientsShape) {
  const FillEdit red = solid(rgb(10000, 0, 0));
  const FillEdit gradient = radial(100, 200, 300, rgb(10000, 10000, 10000), rgb(0, 0, 10000));
  // Where the nearer end decides, step 1 of 2 takes the second one. Running both orders therefore
  // proves that the gradient's shape wins from either side.
  for (bool redFirst : {true, false}) {
    SCOPED_TRACE(redFirst ? "red first" : "gradient first");
    FillEdit out = redFirst ? red : gradient;
    blend_filledit(&out, redFirst ? &red : &gradient, redFirst ? &gradient : &red, 1, 2);
    EXPECT_EQ(out.style, TVD_FILL_RADIAL);
    EXPECT_EQ(out.geometry[0], 100);
    EXPECT_EQ(out.geometry[1], 200);
    EXPECT_EQ(out.geometry[2], 300) << "the radius comes with the centre";
    EXPECT_EQ(out.ramp, FSRAMP_SIN);
    EXPECT_EQ(out.colors[0].model, FSMODEL_RGB);
    // The solid fill acts as a gradient with red at both ends: red against white gives 10000,
    // 5000, 5000 for the first colour, and red against blue gives 5000, 0, 5000 for the second.
    EXPECT_EQ(valuesOf(out.colors[0], 3), (std::vector<int32_t>{10000, 5000, 5000}));
    EXPECT_EQ(valuesOf(out.colors[1], 3), (std::vector<int32_t>{5000, 0, 5000}));
  }
}

TEST_F(PaintBlends, FillsOfOneStyleInterpolateAndOtherwiseTakeTheNearerEnd) {
  FillEdit a = radial(0, 0, 500, grey(0), grey(10000)), b = radial(1000, -1000, 900, grey(10000), grey(0));
  // Set on the first end only, so pattern and trapping tell which end they came from when the step
  // moves from 1 of 4 to 2 of 4.
  a.pattern[0] = 0x0F, a.trapping = FSTRAP_CHOKE, a.trappingamount = 7;
  FillEdit out = a;
  blend_filledit(&out, &a, &b, 1, 4);
  EXPECT_EQ(out.geometry[0], 250);
  EXPECT_EQ(out.geometry[1], -250);
  EXPECT_EQ(out.geometry[2], 500) << "a radial's radius is not a blended word";
  EXPECT_EQ(out.colors[0].values.components[0], 2500);
  EXPECT_EQ(out.colors[1].values.components[0], 7500);
  EXPECT_EQ(out.pattern[0], 0x0F) << "nearer the first end";
  EXPECT_EQ(out.trapping, FSTRAP_CHOKE);
  blend_filledit(&out, &a, &b, 2, 4);
  EXPECT_EQ(out.pattern[0], 0xFF) << "from half the way on, the second";
  EXPECT_EQ(out.trapping, b.trapping);

  // Two gradient styles: style, parameters and ramp of the nearer end.
  FillEdit linear = a;
  linear.style = TVD_FILL_LINEAR, linear.angle = 45000, linear.ramp = FSRAMP_LOG;
  out = linear;
  blend_filledit(&out, &linear, &b, 3, 4);
  EXPECT_EQ(out.style, TVD_FILL_RADIAL);
  // The centre comes over from the radial unblended; a mix at 3 of 4 would give 750. The colours
  // blend even between different styles, here to 7500.
  EXPECT_EQ(out.geometry[0], 1000);
  EXPECT_EQ(out.ramp, FSRAMP_SIN);
  EXPECT_EQ(out.colors[0].values.components[0], 7500);
  // Linear angles interpolate, truncated toward zero.
  FillEdit other = linear;
  other.angle = -1;
  out = linear;
  blend_filledit(&out, &other, &linear, 1, 3);
  // A third of the way from -1 to 45000 is 14999.33, and the fraction is dropped.
  EXPECT_EQ(out.angle, 14999);
}

TEST_F(PaintBlends, StrokesInterpolateTheirMeasuresAndTakeTheRestFromTheNearerEnd) {
  StrokeEdit a = stroke(10000, grey(0)), b = stroke(20001, grey(10000));
  a.offset = -100, b.offset = 100, a.miterlimit = 2000, b.miterlimit = 4000;
  b.style = FSSTROKE_DASH, b.dashlength = 2, b.dash[0] = 3, b.dash[1] = 4, b.join = FSJOIN_ROUND;
  b.linestart = FSEND_ARROW, b.cap = FSCAP_SQUARE;
  StrokeEdit out = a;
  blend_strokeedit(&out, &a, &b, 1, 3);
  // 10000 + 10001 / 3 is 13333.67, which is cut to 13333. The miter limit goes the same way, from
  // 2666.67 to 2666.
  EXPECT_EQ(out.weight, 13333);
  EXPECT_EQ(out.offset, -34) << "truncated toward zero";
  EXPECT_EQ(out.miterlimit, 2666);
  EXPECT_EQ(out.fill.colors[0].values.components[0], 3333);
  EXPECT_EQ(out.style, FSSTROKE_DASH) << "1 < 3 / 2 is false: the second end";
  EXPECT_EQ(out.dashlength, 2u);
  EXPECT_EQ(out.join, FSJOIN_ROUND);
  EXPECT_EQ(out.linestart, FSEND_ARROW);
  EXPECT_EQ(out.cap, FSCAP_SQUARE);
}

// ------------------------------------------------------ whole records

TEST_F(PaintBlends, WholeRecordsBlendWhatBothEndsPaint) {
  FillStrokeEdit a = paint(solid(grey(0)), {stroke(10000, grey(0)), stroke(30000, grey(0))});
  FillStrokeEdit b = paint(solid(grey(10000)), {stroke(20000, grey(10000))});
  a.screens[0].frequency = 1000, b.screens[0].frequency = 2000;

  FillStrokeEdit out = a;
  // The answer is 1 when both the fill and the strokes blend, 3 when one of them does and 0 when
  // neither does. The destination is also the first end here, so the call has to work in place.
  EXPECT_EQ(blend_fillstrokeedit(&out, &out, &b, 1, 2), 1);
  EXPECT_EQ(out.fill.colors[0].values.components[0], 5000);
  EXPECT_EQ(out.strokecount, 1) << "stroke counts 2 and 1 give one stroke";
  EXPECT_EQ(out.strokes[0].weight, 15000);
  EXPECT_EQ(out.screens[0].frequency, 2000) << "1 < 2 / 2 is false: the second end's screens";

  out = a;
  EXPECT_EQ(blend_fillstrokeedit(&out, &out, &b, 1, 4), 1);
  EXPECT_EQ(out.screens[0].frequency, 1000);

  // Only what both paint blends; when neither, nothing changes.
  struct Case {
    const char *what;
    // A part blends only when its flag is set at both ends; otherwise it stays as the destination
    // held it. At 3 of 4 the fills-only row moves the grey from 0 to 7500 but keeps the weight at
    // 10000, and the strokes-only row moves the weight to 17500 but keeps the grey at 0.
    uint16_t filledA, strokedA, filledB, strokedB;
    int32_t answer;
    int32_t fill;    // the blended fill's grey
    int32_t weight;  // the first stroke's weight
  };
  const Case cases[] = {
      {"fills only", 1, 0, 1, 1, 3, 7500, 10000},
      {"strokes only", 1, 1, 0, 1, 3, 0, 17500},
      {"neither", 0, 1, 1, 0, 0, 0, 10000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    out = a;
    out.filled = c.filledA, out.stroked = c.strokedA;
    FillStrokeEdit end = b;
    end.filled = c.filledB, end.stroked = c.strokedB;
    // The call overwrites its own first end, so a copy taken beforehand is needed to show that an
    // answer of 0 leaves the record's bytes alone.
    const FillStrokeEdit before = out;
    EXPECT_EQ(blend_fillstrokeedit(&out, &out, &end, 3, 4), c.answer);
    EXPECT_EQ(out.fill.colors[0].values.components[0], c.fill);
    EXPECT_EQ(out.strokes[0].weight, c.weight);
    if (!c.answer) {
      EXPECT_TRUE(sameBytes(out, before));
    }
  }
}

}  // namespace
