// Colour-model conversions: integer arithmetic on amounts of 0 to 10,000
// and hues in thousandths of a degree, every division truncating.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TalvenorDisp.h"

namespace {

using Values = std::vector<long>;

// long holds both the 16-bit amounts and the signed 32-bit hues, so the results of all the models
// can be compared as one type.
Values rgb(uint16_t r, uint16_t g, uint16_t b) { return {r, g, b}; }

// The outputs start without a value, so the conversion has to write all of them; reading one it
// skipped would be undefined.
Values cmykToRGB(uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  uint16_t r, g, b;
  TVD_CMYKtoRGB(c, m, y, k, &r, &g, &b);
  return rgb(r, g, b);
}

Values rgbToCMYK(uint16_t r, uint16_t g, uint16_t b) {
  uint16_t c, m, y, k;
  TVD_RGBtoCMYK(r, g, b, &c, &m, &y, &k);
  return {c, m, y, k};
}

template <class Convert>
Values grey(Convert convert) {
  // No grey case expects 0, so a conversion that writes nothing fails its comparison.
  uint16_t g = 0;
  convert(&g);
  return {g};
}

// The callers pass a lambda that takes its pointers as a parameter pack and puts them after the
// inputs. One helper thus serves every conversion with three 16-bit outputs, whatever its inputs
// are.
template <class Convert>
Values threeOut(Convert convert) {
  uint16_t a, b, c;
  convert(&a, &b, &c);
  return {a, b, c};
}

// The order of the pointers is the order of the expected values, C, M, Y and K for the conversions
// used here.
template <class Convert>
Values fourOut(Convert convert) {
  uint16_t a, b, c, d;
  convert(&a, &b, &c, &d);
  return {a, b, c, d};
}

// Hue first, then the two amounts in the model's own order.
template <class Convert>
Values hueOut(Convert convert) {
  // Hue needs the wider type: a value such as 330,000 does not fit in 16 bits.
  int32_t h;
  uint16_t a, b;
  convert(&h, &a, &b);
  return {h, a, b};
}

// The conversion is kept as a function, so building the table runs nothing; each one runs when the
// loop calls it.
struct Case {
  const char *what;
  std::function<Values()> convert;
  Values expected;
};

// Some rows traced: C 6000 + K 5000 is 11,000, past full, so red is 0, while green is 10,000 -
// 5000. In the 16-bit row 70,000 wraps to 4464, and 10,000 - 4464 is 5536. Orange has a full red,
// so K is 0 and M is 10,000 - 5000. Cyan is full green and blue, so its grey is 5900 + 1100 =
// 7000.
TEST(ColorModels, ConvertAsTheIntegerRulesSay) {
  // Hue rows traced: for (9000, 2000, 0) the fraction 2000 * 10,000 / 9000 truncates to 2222, and
  // times 6 that is 13,332, not 13,333. Rose lies half a sector of 60,000 below a full turn, at
  // 330,000. A hue of 480,000 loses one turn of 360,000 and is 120,000, green. For (15000, 5000,
  // 5000) the largest and smallest add up to 20,000, so the saturation's divisor, 20,000 less that
  // sum, is 0 and the saturation is given as 0.
  const Case cases[] = {
      {"CMYK to RGB: C + K past full leaves no red", [] { return cmykToRGB(6000, 0, 0, 5000); }, {0, 5000, 5000}},
      {"CMYK to RGB: the C + K sum is 16-bit", [] { return cmykToRGB(60000, 0, 0, 10000); }, {5536, 0, 0}},
      {"RGB to CMYK: no black in orange", [] { return rgbToCMYK(10000, 5000, 0); }, {0, 5000, 10000, 0}},
      {"RGB to CMYK: grey is all black", [] { return rgbToCMYK(2000, 2000, 2000); }, {0, 0, 0, 8000}},
      {"RGB to grey: red", [] { return grey([](uint16_t *g) { TVD_RGBtoGRAY(10000, 0, 0, g); }); }, {3000}},
      {"RGB to grey: green", [] { return grey([](uint16_t *g) { TVD_RGBtoGRAY(0, 10000, 0, g); }); }, {5900}},
      {"RGB to grey: blue", [] { return grey([](uint16_t *g) { TVD_RGBtoGRAY(0, 0, 10000, g); }); }, {1100}},
      {"RGB to grey: white", [] { return grey([](uint16_t *g) { TVD_RGBtoGRAY(10000, 10000, 10000, g); }); }, {10000}},
      {"CMYK to grey: cyan", [] { return grey([](uint16_t *g) { TVD_CMYKtoGRAY(10000, 0, 0, 0, g); }); }, {7000}},
      {"HLS to grey: red", [] { return grey([](uint16_t *g) { TVD_HLStoGRAY(0, 5000, 10000, g); }); }, {3000}},
      {"HSV to grey: green", [] { return grey([](uint16_t *g) { TVD_HSVtoGRAY(120000, 10000, 10000, g); }); }, {5900}},
      {"HLS to RGB: red",
       [] { return threeOut([](auto... o) { TVD_HLStoRGB(0, 5000, 10000, o...); }); },
       {10000, 0, 0}},
      {"HLS to RGB: -120,000 is 240,000",
       [] { return threeOut([](auto... o) { TVD_HLStoRGB(-120000, 5000, 10000, o...); }); },
       {0, 0, 10000}},
      {"HLS to RGB: light red",
       [] { return threeOut([](auto... o) { TVD_HLStoRGB(0, 7500, 10000, o...); }); },
       {10000, 5000, 5000}},
      {"HLS to RGB: no saturation",
       [] { return threeOut([](auto... o) { TVD_HLStoRGB(77000, 4321, 0, o...); }); },
       {4321, 4321, 4321}},
      {"HSV to RGB: green",
       [] { return threeOut([](auto... o) { TVD_HSVtoRGB(120000, 10000, 10000, o...); }); },
       {0, 10000, 0}},
      {"HSV to RGB: hue past a turn",
       [] { return threeOut([](auto... o) { TVD_HSVtoRGB(480000, 10000, 10000, o...); }); },
       {0, 10000, 0}},
      {"HSV to RGB: within a sector",
       [] { return threeOut([](auto... o) { TVD_HSVtoRGB(30000, 10000, 10000, o...); }); },
       {10000, 5000, 0}},
      {"HSV to RGB: last sector",
       [] { return threeOut([](auto... o) { TVD_HSVtoRGB(300000, 10000, 10000, o...); }); },
       {10000, 0, 10000}},
      {"HLS to CMYK: red",
       [] { return fourOut([](auto... o) { TVD_HLStoCMYK(0, 5000, 10000, o...); }); },
       {0, 10000, 10000, 0}},
      {"HSV to CMYK: grey",
       [] { return fourOut([](auto... o) { TVD_HSVtoCMYK(0, 0, 5000, o...); }); },
       {0, 0, 0, 5000}},
      {"RGB to HLS: rose",
       [] { return hueOut([](auto... o) { TVD_RGBtoHLS(10000, 0, 5000, o...); }); },
       {330000, 5000, 10000}},
      {"RGB to HLS: light red",
       [] { return hueOut([](auto... o) { TVD_RGBtoHLS(10000, 5000, 5000, o...); }); },
       {0, 7500, 10000}},
      {"RGB to HLS: hues fall on multiples of 6",
       [] { return hueOut([](auto... o) { TVD_RGBtoHLS(9000, 2000, 0, o...); }); },
       {13332, 4500, 10000}},
      {"RGB to HLS: amounts past full divide by nothing",
       [] { return hueOut([](auto... o) { TVD_RGBtoHLS(15000, 5000, 5000, o...); }); },
       {0, 10000, 0}},
      {"CMYK to HLS: cyan",
       [] { return hueOut([](auto... o) { TVD_CMYKtoHLS(10000, 0, 0, 0, o...); }); },
       {180000, 5000, 10000}},
      {"HSV to HLS: red",
       [] { return hueOut([](auto... o) { TVD_HSVtoHLS(0, 10000, 10000, o...); }); },
       {0, 5000, 10000}},
      {"RGB to HSV: black", [] { return hueOut([](auto... o) { TVD_RGBtoHSV(0, 0, 0, o...); }); }, {0, 0, 0}},
      {"RGB to HSV: grey has no hue",
       [] { return hueOut([](auto... o) { TVD_RGBtoHSV(4000, 4000, 4000, o...); }); },
       {0, 0, 4000}},
      {"CMYK to HSV: magenta",
       [] { return hueOut([](auto... o) { TVD_CMYKtoHSV(0, 10000, 0, 0, o...); }); },
       {300000, 10000, 10000}},
      {"HLS to HSV: blue",
       [] { return hueOut([](auto... o) { TVD_HLStoHSV(240000, 5000, 10000, o...); }); },
       {240000, 10000, 10000}},
      {"grey to RGB: full grey is black",
       [] { return threeOut([](auto... o) { TVD_GRAYtoRGB(10000, o...); }); },
       {0, 0, 0}},
      {"grey to CMYK: full grey is no ink",
       [] { return fourOut([](auto... o) { TVD_GRAYtoCMYK(10000, o...); }); },
       {0, 0, 0, 0}},
      {"grey to CMYK: black", [] { return fourOut([](auto... o) { TVD_GRAYtoCMYK(3000, o...); }); }, {0, 0, 0, 7000}},
      {"grey to HLS", [] { return hueOut([](auto... o) { TVD_GRAYtoHLS(3000, o...); }); }, {0, 7000, 0}},
      {"grey to HSV", [] { return hueOut([](auto... o) { TVD_GRAYtoHSV(3000, o...); }); }, {0, 0, 7000}},
  };
  // Whole vectors are compared, and a mismatch does not stop the loop, so one run reports each
  // failing row by its description.
  for (const Case &c : cases) EXPECT_EQ(c.convert(), c.expected) << c.what;
}

TEST(ColorModels, ResultsGoOnlyWhereThereArePointers) {
  // With all the pointers null the calls can only be checked for coming back without a crash.
  TVD_RGBtoHLS(1, 2, 3, nullptr, nullptr, nullptr);
  TVD_HSVtoCMYK(1, 2, 3, nullptr, nullptr, nullptr, nullptr);
  uint16_t l = 0;
  // Only the lightness is asked for. For white it is (10,000 + 10,000) / 2 = 10,000, and since l
  // starts at 0, a skipped write would show.
  TVD_RGBtoHLS(10000, 10000, 10000, nullptr, &l, nullptr);
  EXPECT_EQ(l, 10000);
}

}  // namespace
