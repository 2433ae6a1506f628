// Measurement units and number texts: what TV_CtoA writes is what macros,
// command lines and fields hold, and TV_AtoC must read all of it back.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "TalvenorApp.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Writes into a buffer of the documented size and checks that the result
// is the terminator's address.
std::string CtoA(COORD coord, uint16_t unit) {
  char buffer[TV_CTOA_SIZE];
  // The fill makes a missing terminator visible, since no byte is 0 by chance; comparing the
  // length afterwards shows that there is no earlier terminator either.
  std::memset(buffer, 'x', sizeof buffer);
  const char *end = TV_CtoA(coord, unit, buffer);
  EXPECT_NE(end, nullptr);
  if (!end) return "<NULL>";
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(end - buffer));
  return buffer;
}

// The string is built from the returned end and not from the terminator, so a wrong end address
// changes the text compared.
std::string DtoA(int32_t value, uint16_t scale, const char *suffix = nullptr) {
  char buffer[64];
  char *end = TV_DtoA(value, scale, suffix, buffer);
  EXPECT_EQ(*end, 0);
  return std::string(buffer, end);
}

// Reads without a word callback, so only numbers and unit suffixes count.
COORD AtoC(const char *text, uint16_t unit) { return TV_AtoC(text, unit, nullptr, nullptr); }

// A text read in a unit, and the length it gives.
struct Read {
  const char *text;
  uint16_t unit;
  COORD coord;
};

void expectReads(std::initializer_list<Read> cases) {
  // The text and the unit go into the failure message, as the line number is the same for all
  // rows.
  for (const Read &c : cases) EXPECT_EQ(AtoC(c.text, c.unit), c.coord) << c.text << " in unit " << c.unit;
}

// A number expression read at a scale, and the integer it gives.
struct Scaled {
  const char *text;
  uint16_t scale;
  int32_t value;
};

// The scale multiplies the value before it is rounded: 1.25 at 10 is 12.5 and gives 13.
void expectScaled(std::initializer_list<Scaled> cases) {
  for (const Scaled &c : cases)
    EXPECT_EQ(TV_AtoD(c.text, c.scale, nullptr, nullptr), c.value) << c.text << " at " << c.scale;
}

// Every unit, written in its three forms and read back.
struct Written {
  uint16_t unit;
  COORD coord;
  const char *text;        // for the user
  const char *command;     // for command lines
  const char *numberOnly;  // the number alone
};

// Lengths are counted in 1828800 steps to the inch. A pica is 304800 and a point 25400, so 1p6 is
// 304800 + 6 * 25400 = 457200, and as a bare number 1.5. The last three rows have unit numbers
// without a suffix of their own; they count in inches, so 914400 is written as 0.5.
const Written everyUnit[] = {
    {TV_UNIT_INCHES, 1828800, "1\"", "1i", "1"},
    {TV_UNIT_CENTIMETERS, 1828800, "2.54cm", "2.54cm", "2.54"},
    {TV_UNIT_MILLIMETERS, 72000, "1mm", "1mm", "1"},
    {TV_UNIT_PICAS, 457200, "1p6", "1p6", "1.5"},
    {TV_UNIT_POINTS, 12700, "0.5pt", "0.5pt", "0.5"},
    {TV_UNIT_PRINTERPICAS, 455492, "1pp6", "1pp6", "1.5"},
    {TV_UNIT_PRINTERPOINTS, 25305, "1ppt", "1ppt", "1"},
    {TV_UNIT_CICEROS, 487192, "1c6", "1c6", "1.5"},
    {TV_UNIT_DIDOTPOINTS, 54132, "1d", "1d", "1"},
    {TV_UNIT_FEET, 21945600, "1'", "1f", "1"},
    {TV_UNIT_METERS, 71999856, "1m", "1m", "1"},
    {0, 914400, "0.5", "0.5", "0.5"},
    {12, 1234440, "0.675", "0.675", "0.675"},
    {TV_UNIT_NUMBERMASK, 1828800, "1", "1", "1"},
};

// The flags are added to the unit number. When both are given, the bare number wins, since a
// command suffix would have nothing to stand on.
TEST(Units, EveryUnitIsWrittenInItsThreeForms) {
  for (const Written &w : everyUnit) {
    SCOPED_TRACE(w.unit);
    EXPECT_EQ(CtoA(w.coord, w.unit), w.text);
    EXPECT_EQ(CtoA(w.coord, w.unit | TV_UNIT_COMMANDFORM), w.command);
    EXPECT_EQ(CtoA(w.coord, w.unit | TV_UNIT_NUMBERONLY), w.numberOnly);
    EXPECT_EQ(CtoA(w.coord, w.unit | TV_UNIT_NUMBERONLY | TV_UNIT_COMMANDFORM), w.numberOnly);
  }
}

// Each length must come back exactly, not just nearly, or a value would drift when it is written
// and read again. The bare number reads back only in the unit it was written in.
TEST(Units, EveryWrittenFormReadsBack) {
  for (const Written &w : everyUnit) {
    SCOPED_TRACE(w.unit);
    EXPECT_EQ(AtoC(w.text, w.unit), w.coord);
    EXPECT_EQ(AtoC(w.command, w.unit), w.coord);
    EXPECT_EQ(AtoC(w.numberOnly, w.unit), w.coord);
    // A suffix names its unit whatever unit bare numbers count in.
    if (w.unit >= 1 && w.unit <= 11) {
      EXPECT_EQ(AtoC(w.text, TV_UNIT_POINTS), w.coord);
      EXPECT_EQ(AtoC(w.command, TV_UNIT_MILLIMETERS), w.coord);
    }
  }
}

// Take 774700 in picas: two whole ones are 609600, and the remaining 165100 / 25400 is 6.5, hence
// 2p6.5. The sign is written once, in front. A cicero is 324794.88, so 324794 is still less than
// one whole and its rounded remainder shows as 12, not carried over; one step more gives 1c0. The
// extreme values must pass through without overflow.
TEST(Units, CompoundFormsWriteWholeUnitsAndTheRemainderInSubUnits) {
  const struct {
    COORD coord;
    uint16_t unit;
    const char *text;
  } cases[] = {
      {457200, TV_UNIT_PICAS, "1p6"},         {152400, TV_UNIT_PICAS, "0p6"},       {304800, TV_UNIT_PICAS, "1p"},
      {-457200, TV_UNIT_PICAS, "-1p6"},       {774700, TV_UNIT_PICAS, "2p6.5"},     {0, TV_UNIT_PICAS, "0p"},
      {151831, TV_UNIT_PRINTERPICAS, "0pp6"}, {324794, TV_UNIT_CICEROS, "0c12"},  // the twelfths round to 12.000
      {324795, TV_UNIT_CICEROS, "1c0"},                                           // a remainder too small to show
      {kMin, TV_UNIT_PICAS, "-7045p6.6"},     {kMax, TV_UNIT_CICEROS, "6611c9.78"},
  };
  for (const auto &c : cases) EXPECT_EQ(CtoA(c.coord, c.unit), c.text) << c.coord;
}

// A compound text counts as one value inside an expression, and its suffix wins over the field's
// unit: 6p6 is 6 * 304800 + 6 * 25400 = 1981200 even in a field of points. A missing whole part
// counts as 0, so p6 is six points, and capitals are accepted.
TEST(Units, CompoundTextsReadBackWithTheirSubUnits) {
  expectReads({
      {"6p6", TV_UNIT_POINTS, 1981200},
      {"p6", TV_UNIT_INCHES, 152400},
      {"6pica6", TV_UNIT_PICAS, 1981200},
      {"6P6", TV_UNIT_PICAS, 1981200},
      {"2p6.5", TV_UNIT_POINTS, 774700},
      {"1pp6", TV_UNIT_POINTS, 455492},
      {"0pp6", TV_UNIT_PICAS, 151831},
      {"1c6", TV_UNIT_INCHES, 487192},
      {"c1", TV_UNIT_INCHES, 27066},
      {"1p6+1p6", TV_UNIT_POINTS, 914400},
  });
}

// Unlike the compound forms, the number-only form of picas and ciceros is a plain decimal, so they
// appear here with three decimals like the points.
TEST(Units, EachUnitWritesItsOwnNumberOfDecimals) {
  // 1.23456789 of each unit: the decimals of the table, rounded, then the
  // trailing zeros dropped.
  const struct {
    uint16_t unit;
    const char *text;
  } cases[] = {
      {TV_UNIT_INCHES, "1.2346"},       {TV_UNIT_CENTIMETERS, "1.235"}, {TV_UNIT_MILLIMETERS, "1.23"},
      {TV_UNIT_PICAS, "1.235"},         {TV_UNIT_POINTS, "1.235"},      {TV_UNIT_PRINTERPICAS, "1.235"},
      {TV_UNIT_PRINTERPOINTS, "1.235"}, {TV_UNIT_CICEROS, "1.235"},     {TV_UNIT_DIDOTPOINTS, "1.235"},
      {TV_UNIT_FEET, "1.2346"},         {TV_UNIT_METERS, "1.2346"},     {0, "1.235"},
  };
  for (const auto &c : cases) {
    double size = 0;
    getunitconv(c.unit, &size, nullptr, nullptr);
    // The length is rounded to a whole step first; the steps are so fine that the decimals tested
    // do not change.
    const auto coord = static_cast<COORD>(std::lround(size * 1.23456789));
    EXPECT_EQ(CtoA(coord, c.unit | TV_UNIT_NUMBERONLY), c.text) << c.unit;
  }
  // The extra 1829 steps are about 0.0010001 inch; the fourth decimal rounds to 0 and is dropped,
  // which leaves 1.001.
  EXPECT_EQ(CtoA(1828800 + 1829, TV_UNIT_INCHES), "1.001\"");
  EXPECT_EQ(CtoA(-12700, TV_UNIT_POINTS), "-0.5pt");
  EXPECT_EQ(CtoA(21945600, TV_UNIT_FEET | TV_UNIT_COMMANDFORM), "1f");
  // A tiny negative length keeps the formatter's sign.
  EXPECT_EQ(CtoA(-1, TV_UNIT_POINTS), "-0pt");
}

// The size is the number of steps in one unit; the subsize is that of its twelfth for the compound
// units and 0 for the others. Printer points go 72.27 to the inch, so their sizes are not whole.
// Numbers outside the table answer the size of an inch with three decimals, and the bits above the
// unit number are ignored.
TEST(Units, TheTableAnswersForEveryUnit) {
  const struct {
    uint16_t unit;
    double size, subsize;
    int32_t decimals;
  } cases[] = {
      {1, 1828800, 0, 4},         {2, 720000, 0, 3},
      {3, 72000, 0, 2},           {4, 304800, 25400, 3},
      {5, 25400, 0, 3},           {6, 1828800 / 72.27 * 12, 1828800 / 72.27, 3},
      {7, 1828800 / 72.27, 0, 3}, {8, 324794.88, 27066.24, 3},
      {9, 54132.48, 0, 3},        {10, 21945600, 0, 4},
      {11, 71999856, 0, 4},       {0, 1828800, 0, 3},
      {12, 1828800, 0, 3},        {0x4001, 1828800, 0, 4},  // the flags are not part of the number
  };
  for (const auto &c : cases) {
    // No row expects -1, so a result that is left unwritten is noticed.
    double size = -1, subsize = -1;
    int32_t decimals = -1;
    EXPECT_EQ(getunitconv(c.unit, &size, &subsize, &decimals), c.decimals) << c.unit;
    EXPECT_DOUBLE_EQ(size, c.size) << c.unit;
    EXPECT_DOUBLE_EQ(subsize, c.subsize) << c.unit;
    EXPECT_EQ(decimals, c.decimals) << c.unit;
  }
  // Each result pointer may be null on its own account; the decimals are still answered.
  EXPECT_EQ(getunitconv(TV_UNIT_MILLIMETERS, nullptr, nullptr, nullptr), 2);
}

// Each suffixed number is converted by its own unit and bare numbers by the field's: 2in+3pt is
// 3657600 + 76200 = 3733800, and 1" + 2 in points is 1828800 + 50800. A comma may stand for the
// decimal point, and 2^3pt in a field of points is 8 points. Results are rounded to whole steps:
// 2D is 108264.96 and gives 108265.
TEST(Units, ExpressionsMixUnits) {
  expectReads({
      {"2in+3pt", TV_UNIT_POINTS, 3733800},
      {"2in+3pt", TV_UNIT_CENTIMETERS, 3733800},
      {"1\" + 2", TV_UNIT_POINTS, 1879600},
      {"1i", TV_UNIT_POINTS, 1828800},
      {"2.54cm", TV_UNIT_INCHES, 1828800},
      {"10mm", TV_UNIT_MILLIMETERS, 720000},
      {"1ppt", TV_UNIT_POINTS, 25305},
      {"3", TV_UNIT_PICAS, 914400},
      {"(1in-1cm)*2", TV_UNIT_MILLIMETERS, 2217600},
      {"1ft/12", TV_UNIT_INCHES, 1828800},
      {"1'-6in", TV_UNIT_INCHES, 10972800},
      {"100cm", TV_UNIT_METERS, 72000000},
      {"1M", TV_UNIT_INCHES, 71999856},
      {"2D", TV_UNIT_INCHES, 108265},
      {"1mm", 0, 72000},
      {"2", 0, 3657600},
      {"-1p6", TV_UNIT_INCHES, -457200},
      {"2^3pt", TV_UNIT_POINTS, 203200},
      {"1,5cm", TV_UNIT_INCHES, 1080000},
      // Letters after the unit's are passed over.
      {"6pica6", TV_UNIT_POINTS, 1981200},
      {"in", TV_UNIT_POINTS, 0},
      // Letters before any unit's name a unit there is none of: no length,
      // not metres for km nor the field's unit for xyz.
      {"5km", TV_UNIT_INCHES, 0},
      {"5xyz", TV_UNIT_MILLIMETERS, 0},
      {"1in+5km", TV_UNIT_INCHES, 0},
  });
}

// Knows WIDTH as 2 in the field's unit; other words it leaves alone after
// scribbling on the value, which must not count.
int32_t knowsWidth(const char *word, void *data, double *value) {
  // Counts its calls through data, so the caller has to pass the address of an int; null is not
  // allowed here.
  ++*static_cast<int *>(data);
  const bool known = std::strcmp(word, "WIDTH") == 0;
  *value = known ? 2 : 99;
  return known ? 1 : 0;
}

// Answers 0x10000 for everything: nonzero, but not in the 16 bits a word
// callback answers in.
int32_t answersAbove16Bits(const char *, void *, double *value) {
  *value = 99;
  return 0x10000;
}

// A word's value is a bare number, so WIDTH+1pt in points is 2 + 1 = 3 points. The count of 2
// shows that the callback is asked about 1pt as well, and its refusal leaves the normal reading in
// force. Since an answer of 0x10000 has no bit set in the low 16, its value of 99 is dropped and 7
// is read as 7.
TEST(Units, TheCallersWordsCountInTheFieldsUnit) {
  int calls = 0;
  EXPECT_EQ(TV_AtoC("WIDTH+1pt", TV_UNIT_POINTS, knowsWidth, &calls), 3 * 25400);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(TV_AtoC("WIDTH/2", TV_UNIT_INCHES, knowsWidth, &calls), 1828800);
  EXPECT_EQ(TV_AtoC("7", TV_UNIT_POINTS, answersAbove16Bits, nullptr), 7 * 25400);
  EXPECT_EQ(TV_AtoD("WIDTH*1.5", 10, knowsWidth, &calls), 30);
  EXPECT_EQ(TV_AtoD("7", 1, answersAbove16Bits, nullptr), 7);
  EXPECT_DOUBLE_EQ(TV_AtoF("WIDTH^3", knowsWidth, &calls), 8.0);
}

// A text that cannot be read as a whole gives 0, not the part before the mistake: 1in 2in is not
// one inch. All three readers agree on this, and null is treated like a bad text.
TEST(Units, BadTextReadsAsZero) {
  const char *const texts[] = {"", "\t1in", "(1in", "1in)", "1in+", "*2", "()", " ", "1in 2in"};
  for (const char *text : texts) {
    EXPECT_EQ(AtoC(text, TV_UNIT_POINTS), 0) << '"' << text << '"';
    EXPECT_EQ(TV_AtoD(text, 1000, nullptr, nullptr), 0) << '"' << text << '"';
    EXPECT_EQ(TV_AtoF(text, nullptr, nullptr), 0.0) << '"' << text << '"';
  }
  EXPECT_EQ(AtoC(nullptr, TV_UNIT_POINTS), 0);
  EXPECT_EQ(TV_AtoD(nullptr, 10, nullptr, nullptr), 0);
  EXPECT_EQ(TV_AtoF(nullptr, nullptr, nullptr), 0.0);
  // One character more than the longest text accepted, and otherwise a valid number.
  const std::string tooLong(OS_EXPRESSION_MAXTEXT + 1, '1');
  EXPECT_EQ(AtoC(tooLong.c_str(), TV_UNIT_POINTS), 0);
  EXPECT_EQ(TV_CtoA(1828800, TV_UNIT_INCHES, nullptr), nullptr);
}

// A minus sign binds closer than the power, so -8^0.5 is the root of -8, a NaN, and gives 0. For
// the same reason the negative infinity needs its brackets: -10^400 would be an even power and
// positive. The last row, 1174.2 * 1828800 = 2147376960, lies just inside the range and must not
// be cut.
TEST(Units, ResultsBeyondTheCoordinateRangeSaturate) {
  expectReads({
      {"99999in", TV_UNIT_POINTS, kMax},
      {"-99999in", TV_UNIT_POINTS, kMin},
      {"99999", TV_UNIT_METERS, kMax},
      {"10^400", TV_UNIT_INCHES, kMax},
      {"-(10^400)", TV_UNIT_INCHES, kMin},
      {"-8^0.5", TV_UNIT_INCHES, 0},  // NaN
      {"1174.2in", TV_UNIT_INCHES, 2147376960},
  });

  // Rounding comes before the limit: 2147483647.5 would round to 2147483648 and is held at the
  // maximum. The scale counts as well, since 1000000 * 65535 is far outside the range.
  expectScaled({
      {"2147483647", 1, kMax},
      {"2147483647.4", 1, kMax},
      {"2147483647.5", 1, kMax},
      {"-2147483648", 1, kMin},
      {"-2147483648.6", 1, kMin},
      {"99999999999", 1, kMax},
      {"1000000", 65535, kMax},
      {"-8^0.5", 1000, 0},
      {"10^400", 1, kMax},
  });
  // The double form has no integer to convert to, so it hands the NaN on.
  EXPECT_TRUE(std::isnan(TV_AtoF("-8^0.5", nullptr, nullptr)));
}

int32_t answersNaN(const char *, void *, double *value) {
  *value = std::numeric_limits<double>::quiet_NaN();
  return 1;
}

// The callback claims to know the word, so its NaN does enter the calculation and is only turned
// into 0 at the conversion to an integer.
TEST(Units, ANotANumberFromTheCallerReadsAsZero) {
  EXPECT_EQ(TV_AtoC("X", TV_UNIT_POINTS, answersNaN, nullptr), 0);
  EXPECT_EQ(TV_AtoD("X", 10, answersNaN, nullptr), 0);
}

// Halves go up, towards plus infinity, and not away from zero: -1.25 at 10 is -12.5, and
// floor(-12.5 + 0.5) is -12, while -12.6 gives -13. A scale of 0 makes any number 0.
TEST(Numbers, ExpressionsRoundHalfUp) {
  expectScaled({
      {"1.25", 10, 13},
      {"-1.25", 10, -12},
      {"-1.26", 10, -13},
      {"0.5", 1, 1},
      {"-0.5", 1, 0},
      {"150", 10, 1500},
      {"90+0.001", 1000, 90001},
      {"", 10, 0},
      {"7", 0, 0},
  });
  EXPECT_DOUBLE_EQ(TV_AtoF("2*(3+1)", nullptr, nullptr), 8.0);
  EXPECT_DOUBLE_EQ(TV_AtoF("1,5+1.25", nullptr, nullptr), 2.75);
}

// The reader's two fields carry the callback and its data. The return value tells whether a value
// was stored, so an empty text is a success with the value 0, and only the null result pointer is
// refused. Without a reader the number is still read, and the letters of 3mm are passed over.
TEST(Numbers, TheNumberReaderAsksTheCallerFirst) {
  double value = -1;
  TV_NumberReader withWidth = {knowsWidth, nullptr};
  int calls = 0;
  withWidth.userdata = &calls;
  EXPECT_EQ(eef_atod("WIDTH", &withWidth, &value), 1);
  EXPECT_EQ(value, 2.0);
  EXPECT_EQ(eef_atod("2.5", &withWidth, &value), 1);
  EXPECT_EQ(value, 2.5);
  TV_NumberReader plain = {nullptr, nullptr};
  EXPECT_EQ(eef_atod("", &plain, &value), 1);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(eef_atod("3mm", nullptr, &value), 1);
  EXPECT_EQ(value, 3.0);
  EXPECT_EQ(eef_atod("3", nullptr, nullptr), 0);
}

// The value is divided by the scale, and zeros are dropped only behind the decimal point: 1550 /
// 100 is 15.5, but 1000 / 1 keeps its zeros. A scale of 7 is too small for a first decimal, so 5 /
// 7 is cut to 0, and a scale of 0 gives 0 as well. The suffix is appended as it stands.
TEST(Numbers, FixedPointTexts) {
  const struct {
    int32_t value;
    uint16_t scale;
    const char *suffix;
    const char *text;
  } cases[] = {
      {1550, 1000, nullptr, "1.55"},
      {2000, 1000, nullptr, "2"},
      {100, 1, nullptr, "100"},
      {1000, 1, nullptr, "1000"},
      {100, 10, nullptr, "10"},
      {0, 100, nullptr, "0"},
      {5, 7, nullptr, "0"},
      {5, 0, "%", "0%"},
      {1550, 100, "%", "15.5%"},
      {1000, 10, "%", "100%"},
      {333, 10, "%", "33.3%"},
      {-150, 100, "%", "-1.5%"},
      {12345, 10000, nullptr, "1.2345"},
      {1, 1000, nullptr, "0.001"},
      {kMin, 1, nullptr, "-2147483648"},
      {kMax, 10000, "\"", "214748.3647\""},
  };
  for (const auto &c : cases) EXPECT_EQ(DtoA(c.value, c.scale, c.suffix), c.text) << c.value << '/' << c.scale;
  EXPECT_EQ(TV_DtoA(1, 1, nullptr, nullptr), nullptr);
}

// The minimum has no positive counterpart in 32 bits, so negating it as a signed number would
// overflow; it must still be written correctly.
TEST(Numbers, IntegerTexts) {
  const struct {
    int32_t value;
    const char *text;
  } cases[] = {{-42, "-42"}, {0, "0"}, {7, "7"}, {kMax, "2147483647"}, {kMin, "-2147483648"}};
  for (const auto &c : cases) {
    char buffer[TV_ITOA_SIZE];
    char *end = TV_ItoA(c.value, buffer);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(std::string(buffer, end), c.text);
  }
  EXPECT_EQ(TV_ItoA(1, nullptr), nullptr);

  char digits[12];
  std::memset(digits, 'x', sizeof digits);
  // This one takes an unsigned value and returns the place after the last digit, so that a caller
  // can go on writing there. The ten digits leave the eleventh byte with its fill.
  char *end = tv_recursive_itoa(4294967295u, digits);
  EXPECT_EQ(std::string(digits, end), "4294967295");
  EXPECT_EQ(*end, 'x');  // no terminator
  end = tv_recursive_itoa(0, digits);
  EXPECT_EQ(std::string(digits, end), "0");
}

// Reading stops at the first character that is not a digit of the base. In -17abc the decimal
// reader stops at a, while the hexadecimal one takes all five digits. Only a minus may stand in
// front, so a plus or a space gives 0, and 0x1F stops at the x after a 0. FFFFFFFF fills all 32
// bits and comes out as -1.
TEST(Numbers, IntegerReaders) {
  const struct {
    const char *text;
    int32_t decimal, hexadecimal;
  } cases[] = {
      {"-17abc", -17, -0x17abc},
      {"+5", 0, 0},
      {" 5", 0, 0},
      {"", 0, 0},
      {"123", 123, 0x123},
      {"1Fz", 1, 31},
      {"0x1F", 0, 0},
      {"-ff", 0, -255},
      {"FFFFFFFF", 0, -1},
      {"abcdefG", 0, 0xabcdef},
      {"-", 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TV_AtoI(c.text), c.decimal) << c.text;
    EXPECT_EQ(TV_AtoH(c.text), c.hexadecimal) << c.text;
  }
  EXPECT_EQ(TV_AtoI(nullptr), 0);
  EXPECT_EQ(TV_AtoH(nullptr), 0);
}

// The keyword of a unit stands at its number less one, since unit 0 has none. Going from number to
// word, the form flags are ignored. Going back, capitals do not matter, but the word must match in
// full: INCH and INCHESS both give 0.
TEST(Units, KeywordsNameTheUnits) {
  const char *const keywords[] = {"INCHES",        "CENTIMETERS", "MILLIMETERS", "PICAS", "POINTS", "PRINTERPICAS",
                                  "PRINTERPOINTS", "CICEROS",     "DIDOTPOINTS", "FEET",  "METERS"};
  for (uint16_t unit = 1; unit <= 11; ++unit) {
    const char *keyword = keywords[unit - 1];
    EXPECT_STREQ(TV_UnitKeyword(unit), keyword);
    EXPECT_EQ(TV_FindUnitKeyword(keyword), unit);
  }
  EXPECT_EQ(TV_UnitKeyword(0), nullptr);
  EXPECT_EQ(TV_UnitKeyword(12), nullptr);
  EXPECT_STREQ(TV_UnitKeyword(TV_UNIT_FEET | TV_UNIT_COMMANDFORM), "FEET");

  const struct {
    const char *word;
    uint16_t unit;
  } words[] = {{"inches", 1}, {"PrinterPoints", 7}, {"didotpoints", 9}, {"SAMEAS", 0}, {"INCH", 0}, {"INCHESS", 0},
               {"", 0},       {nullptr, 0}};
  for (const auto &w : words) EXPECT_EQ(TV_FindUnitKeyword(w.word), w.unit) << (w.word ? w.word : "NULL");
}

// The host's numeric locale must change nothing in what is written or read.
TEST(Units, AGermanLocaleChangesNothing) {
  // In a German locale the C library writes and reads a comma as the decimal point. Two spellings
  // are tried because the names of installed locales differ between systems.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE");
  const std::string inches = CtoA(914400, TV_UNIT_INCHES);
  const std::string picas = CtoA(774700, TV_UNIT_PICAS);
  const std::string fixed = DtoA(1550, 1000);
  const COORD read = AtoC("1.5in+0.5pt", TV_UNIT_POINTS);
  const double number = TV_AtoF("1.25*2", nullptr, nullptr);
  // The locale belongs to the whole process, so it is set back before the skip or any comparison
  // can end the test.
  std::setlocale(LC_NUMERIC, "C");
  if (!german) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(inches, "0.5\"");
  EXPECT_EQ(picas, "2p6.5");
  EXPECT_EQ(fixed, "1.55");
  EXPECT_EQ(read, 2743200 + 12700);
  EXPECT_EQ(number, 2.5);
}

}  // namespace
