// The paint of fills, strokes, colours and screens as command strings for
// vector outputs: the bytes written, and the graphics-state parser reading
// them back.
#include <cstring>
#include <string>
#include <vector>

#include "disp_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A command taken out of a string: its code and a copy of its payload, so it stays usable after
// the string is gone.
struct Command {
  uint32_t code;
  Bytes payload;
};

// The commands of a string, in order; characters are passed over.
std::vector<Command> commandsOf(const Bytes &string) {
  // Expects a complete string, since the payload is copied by the length its header gives.
  std::vector<Command> out;
  const uint8_t *cursor = string.data();
  auto remaining = static_cast<int32_t>(string.size());
  uint32_t header[4];
  // A command's header is four numbers: 0, the code, one that is ignored here, and the payload's
  // length in bytes. The bytes 00 67 00 01 01 give code 0x67 with a payload of the single byte 1.
  // A first number other than 0 is a character, which has no payload to step over.
  while (TV_GetVNumArray(&cursor, &remaining, header)) {
    if (header[0] != 0) continue;
    out.push_back({header[1], Bytes(cursor, cursor + header[3])});
    // The read above leaves the cursor at the payload, so cursor and remaining count must both
    // move past it, or its bytes would be taken for the next header.
    cursor += header[3];
    remaining -= static_cast<int32_t>(header[3]);
  }
  return out;
}

// Codes alone, in the order written, for tests that fix the sequence of commands.
std::vector<uint32_t> codesOf(const Bytes &string) {
  std::vector<uint32_t> codes;
  for (const Command &c : commandsOf(string)) codes.push_back(c.code);
  return codes;
}

// The first command with the code wins. A missing one fails the test without ending it and yields
// an empty payload, so callers that index the result check for emptiness first where that matters.
Bytes payloadOf(const Bytes &string, uint32_t code) {
  for (const Command &c : commandsOf(string))
    if (c.code == code) return c.payload;
  ADD_FAILURE() << "no command " << code;
  return {};
}

// A block's bytes: its length, then them.
Bytes blockOf(Bytes inner) {
  // The length is a single byte, which equals its VNUM form only up to 127; longer blocks would
  // need a real VNUM here.
  Bytes out{static_cast<uint8_t>(inner.size())};
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Uses the library's own encoder, so the expectations built with it check where a signed number
// stands, not how it is encoded.
Bytes svnum(int32_t n) {
  uint8_t b[VNUM_MAXBYTES];
  return Bytes(b, b + TV_MakeSVNUM(b, n));
}

// Each test starts from a copy of the output's default paint, changes a few fields, serialises it
// through `built`, and then either compares the bytes or hands them to `parsecmdattr`. Changing
// `paint` leaves the output's own graphics state alone, so that state can still supply fresh
// defaults to read into.
class PaintTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    output = TVD_OpenOutputA(display, TVD_OUTPUT_SPECIAL, nullptr);
    ASSERT_NE(output, nullptr);
    paint = output->gstate.textpaint;
  }

  // What one of the serialisers writes into a fresh string.
  template <class Build>
  Bytes built(Build build) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    EXPECT_NE(builder, nullptr);
    build(builder);
    uint32_t length = 0;
    // Ending the builder hands over a string the caller must release with TV_MFree, hence the copy
    // before it.
    uint8_t *string = TV_EndCommandString(builder, &length);
    Bytes out(string, string + length);
    TV_MFree(string);
    return out;
  }
  Bytes fill(const TVD_FillAttr &f) {
    return built([&](CommandStringBuilder *b) { tvd_buildfill(output, b, &f); });
  }
  Bytes stroke(const TVD_StrokeAttr &s) {
    return built([&](CommandStringBuilder *b) { tvd_buildstroke(output, b, &s); });
  }

  TVD_Output *output = nullptr;
  TVD_Paint paint{};  // the defaults of an output's text paint
};

TEST_F(PaintTest, AFillIsItsStylePatternTrappingAndColours) {
  const Bytes solid = fill(paint.fill);
  EXPECT_EQ(codesOf(solid), (std::vector<uint32_t>{FSD_FILL_STYLE, FSD_FILL_PATTERN, FSD_FILL_TRAPPING, FSD_COLOR}));
  ASSERT_GE(solid.size(), 5u);
  // The style command in full: 0, code 0x67, 0, length 1, and the payload 1 for a solid fill.
  EXPECT_EQ(Bytes(solid.begin(), solid.begin() + 5), (Bytes{0x00, 0x67, 0x00, 0x01, 0x01}));
  // One colour block for a solid fill, whatever the second colour holds.
  TVD_FillAttr second = paint.fill;
  second.colors[1].tint = 1234;
  const Bytes colors = payloadOf(fill(second), FSD_COLOR);
  ASSERT_FALSE(colors.empty());
  // The colour payload is a count of blocks, then each block behind its length. With one block
  // whose length fits a byte, the size is those two bytes plus the length.
  EXPECT_EQ(colors[0], 1);
  EXPECT_EQ(colors.size(), 2 + size_t(colors[1]));
  // A shape fill runs between two colours, so the same attributes now give two blocks.
  second.style = TVD_FILL_SHAPE;
  EXPECT_EQ(payloadOf(fill(second), FSD_COLOR)[0], 2);
}

TEST_F(PaintTest, GradientsWriteTheirGeometryInKeyedBlocks) {
  TVD_FillAttr radial = paint.fill;
  radial.style = TVD_FILL_RADIAL;
  radial.geometry[0] = -1;
  radial.geometry[1] = 0;
  radial.geometry[2] = 5;
  radial.ramp = 4;
  // After the style's number 3 come pairs of key and block: key 2 holds a count of 2 and the
  // offsets -1 and 0, key 3 carries geometry[2], and key 1 the ramp, 4.
  EXPECT_EQ(payloadOf(fill(radial), FSD_FILL_STYLE),
            join({{3, 2}, blockOf(join({{2}, svnum(-1), svnum(0)})), {3}, blockOf({1, 5}), {1}, blockOf({4})}));
  TVD_FillAttr linear = paint.fill;
  linear.style = TVD_FILL_LINEAR;
  linear.angle = -45000;
  linear.relative = 1;
  linear.ramp = TVD_RAMP_CUSTOM;
  linear.ramplength = 3;
  std::memcpy(linear.rampdata, "abc", 3);
  // A linear fill puts its angle straight after the style, outside any block; key 3 then holds the
  // relative flag. A custom ramp's block is a 1 and the ramp data, with no count of its own: the
  // block's length of 4 already implies three data bytes.
  EXPECT_EQ(payloadOf(fill(linear), FSD_FILL_STYLE),
            join({{2}, svnum(-45000), {3}, blockOf({1}), {1}, blockOf({1, 'a', 'b', 'c'})}));
  TVD_FillAttr shape = paint.fill;
  shape.style = TVD_FILL_SHAPE;
  shape.geometry[0] = 100;
  // Only the first geometry value is written here, behind a count of 1. The ramp of 2 was not set
  // above; it is the default.
  EXPECT_EQ(payloadOf(fill(shape), FSD_FILL_STYLE), join({{4, 2}, blockOf({1, 100}), {1}, blockOf({2})}));
}

TEST_F(PaintTest, PatternsAndTrappingWriteTheirDataOnlyWhenTheyHaveIt) {
  TVD_FillAttr f = paint.fill;
  f.patterntype = TVD_PATTERN_SOLID;
  EXPECT_EQ(payloadOf(fill(f), FSD_FILL_PATTERN), (Bytes{1}));
  // With trap mode 0 the amount is left out; mode 4 below is followed by its 90.
  EXPECT_EQ(payloadOf(fill(f), FSD_FILL_TRAPPING), (Bytes{0}));
  f.patterntype = TVD_PATTERN_BITMAP;
  const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  std::memcpy(f.pattern, rows, sizeof rows);
  f.trapmode = 4;
  f.trapamount = 90;
  // A bitmap pattern is its type, two 8s and the eight row bytes, 11 bytes in all.
  EXPECT_EQ(payloadOf(fill(f), FSD_FILL_PATTERN), join({{2, 8, 8}, Bytes(rows, rows + 8)}));
  EXPECT_EQ(payloadOf(fill(f), FSD_FILL_TRAPPING), (Bytes{4, 90}));
}

TEST_F(PaintTest, AStrokeIsItsItemsThenItsFill) {
  TVD_StrokeAttr s = paint.strokes[0];
  // The fill's four commands follow the stroke's seven at the same level, not wrapped in a block,
  // so a reader has to know that they belong to the stroke.
  EXPECT_EQ(codesOf(stroke(s)),
            (std::vector<uint32_t>{FSD_STROKE_STYLE, FSD_STROKE_WEIGHT, FSD_STROKE_OFFSET, FSD_STROKE_JOIN,
                                   FSD_STROKE_LINESTART, FSD_STROKE_LINEEND, FSD_STROKE_CAPEND, FSD_FILL_STYLE,
                                   FSD_FILL_PATTERN, FSD_FILL_TRAPPING, FSD_COLOR}));
  s.miterlimit = 1500;
  // A miter limit of 1500 goes out as 2000, so a value this low does not survive a round trip.
  EXPECT_EQ(payloadOf(stroke(s), FSD_STROKE_JOIN), join({{1}, svnum(2000)}));
  s.join = TVD_JOIN_ROUND;
  // The miter limit is written for a miter join but dropped for a round one, although the field
  // still holds 1500.
  EXPECT_EQ(payloadOf(stroke(s), FSD_STROKE_JOIN), (Bytes{2}));
  s.offset = -3;
  EXPECT_EQ(payloadOf(stroke(s), FSD_STROKE_OFFSET), join({{1}, svnum(-3)}));
  s.lineend = TVD_LINEEND_NAMED;
  s.lineendlength = 4;
  std::memcpy(s.lineenddata, "Ball", 4);
  // A named line end is a 1 and the bare name; the command's payload length tells where the name
  // stops. The line start keeps its default, 2.
  EXPECT_EQ(payloadOf(stroke(s), FSD_STROKE_LINEEND), (Bytes{1, 'B', 'a', 'l', 'l'}));
  EXPECT_EQ(payloadOf(stroke(s), FSD_STROKE_LINESTART), (Bytes{2}));
}

TEST_F(PaintTest, ColoursWriteTheValuesOfTheirModel) {
  TVD_ColorAttr white = paint.fill.colors[0];
  white.model = TVD_MODEL_WHITE;
  white.overprint = 1;
  white.spot = 1;
  white.c = 1, white.m = 2, white.y = 3, white.k = 4, white.definitiontint = 5;
  const Bytes colour = built([&](CommandStringBuilder *b) { tvd_buildcolor(output, b, &white); });
  EXPECT_EQ(codesOf(colour),
            (std::vector<uint32_t>{FSD_STYLETAG_COLOR, FSD_COLOR_STYLE, FSD_COLOR_TINT, FSD_COLOR_BLEND}));
  // The first byte is 3 because overprint and spot are both set. Then come c, m, y, k, the
  // definition tint and the model, seven numbers in all; white has no model values to add after
  // them.
  EXPECT_EQ(payloadOf(colour, FSD_COLOR_STYLE), (Bytes{3, 1, 2, 3, 4, 5, TVD_MODEL_WHITE}));
  EXPECT_EQ(payloadOf(colour, FSD_STYLETAG_COLOR), (Bytes{0}));
  EXPECT_EQ(payloadOf(colour, FSD_COLOR_BLEND), (Bytes{1}));
}

TEST_F(PaintTest, AScreenEntryLeftToTheOutputWritesEmptyCommands) {
  TVD_ScreenAttr unset = paint.screens[0];
  const Bytes plate = built([&](CommandStringBuilder *b) { tvd_buildplate(output, b, &unset); });
  const auto commands = commandsOf(plate);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].code, uint32_t(FSD_SCREEN_FREQUENCY));
  // An unset value still gets its command, with an empty payload, so the sequence of three is the
  // same for every entry.
  EXPECT_TRUE(commands[0].payload.empty());
  EXPECT_EQ(commands[1].code, uint32_t(FSD_SCREEN_ANGLE));
  EXPECT_TRUE(commands[1].payload.empty());
  EXPECT_TRUE(commands[2].payload.empty());
  const Bytes screens = built([&](CommandStringBuilder *b) { tvd_buildscreen(output, b, paint.screens); });
  const Bytes payload = payloadOf(screens, FSD_SCREEN);
  ASSERT_FALSE(payload.empty());
  EXPECT_EQ(payload[0], 4);
  // One byte counts the four entries, and each adds one length byte to the plate's own string.
  EXPECT_EQ(payload.size(), 1 + 4 * (1 + plate.size()));
}

// What the parser reads back from the serialised paint: every field that
// was written, unchanged.
TEST_F(PaintTest, ThePaintReadsBackThroughTheGraphicsStateParser) {
  TVD_FillAttr f = paint.fill;
  f.patterntype = TVD_PATTERN_BITMAP;
  f.pattern[3] = 0x0F;
  f.trapmode = 3;
  f.trapamount = 7;
  TVD_ColorAttr &c = f.colors[0];
  c.namelength = 5;
  std::memcpy(c.name, "Olive", 5);
  c.model = TVD_MODEL_HSV;
  c.model_values.values[0] = -120000;
  c.model_values.values[1] = 5000;
  c.model_values.values[2] = 9000;
  c.c = 4000, c.m = 3000, c.y = 9000, c.k = 1000, c.tint = 8000, c.definitiontint = 10000;
  c.blendtype = 2;
  c.blendamount = 4321;
  c.overprint = 1;

  // Both sides start from the same defaults, so the bytewise comparison also catches a parser that
  // touches fields it was not sent.
  TVD_Paint read = output->gstate.textpaint;
  const Bytes fillString = fill(f);
  // There is no stroke to read into, so that target is null; colour commands go to the colour
  // passed last.
  parsecmdattr(&output->gstate, output, &read, nullptr, &read.fill, &read.fill.colors[0], fillString.data(),
               static_cast<int32_t>(fillString.size()));
  EXPECT_EQ(std::memcmp(&read.fill, &f, sizeof f), 0);

  TVD_StrokeAttr s = paint.strokes[0];
  s.weight = 3 * 25400;
  s.offset = -100;
  s.miterlimit = 30000;
  s.cap = TVD_CAP_ROUND;
  s.style = TVD_STROKE_DASHES;
  // Read as VNUMs, seven bits a byte with the high bit set on all but the last: phase 0, two
  // lengths, 0x83 0x9C 0x40 = 3*16384 + 28*128 + 64 = 52800, and 0x81 0xC6 0x20 = 25376.
  const uint8_t dash[] = {0, 2, 0x83, 0x9C, 0x40, 0x81, 0xC6, 0x20};
  std::memcpy(s.dash, dash, sizeof dash);
  s.dashlength = sizeof dash;
  s.linestart = TVD_LINEEND_ARROW;
  s.lineend = TVD_LINEEND_NAMED;
  s.lineendlength = 6;
  std::memcpy(s.lineenddata, "Arrow2", 6);
  s.fill = f;
  // A gradient is needed here: a solid fill would write one colour, and the CMYK values of the
  // second would be lost.
  s.fill.style = TVD_FILL_LINEAR;
  s.fill.angle = 30000;
  s.fill.colors[1].model = TVD_MODEL_CMYK;
  for (int i = 0; i < 4; ++i) s.fill.colors[1].model_values.values[i] = 1000 * (i + 1);
  // The parser sets a linear fill's box to its presets.
  s.fill.geometry[2] = s.fill.geometry[3] = TVD_COORD_PER_INCH;

  TVD_StrokeAttr back = output->gstate.textpaint.strokes[0];
  const Bytes strokeString = stroke(s);
  // The stroke's own fill and first colour are the targets, so the fill commands at the end of the
  // string land in `back` and not in the text fill.
  parsecmdattr(&output->gstate, output, &read, &back, &back.fill, &back.fill.colors[0], strokeString.data(),
               static_cast<int32_t>(strokeString.size()));
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  // The comparison above covers these fields too; checked one by one, they show which of them
  // differs.
  EXPECT_EQ(back.weight, s.weight);
  EXPECT_EQ(back.offset, -100);
  EXPECT_EQ(back.dashlength, s.dashlength);
  EXPECT_EQ(back.lineendlength, 6);
  EXPECT_EQ(back.fill.colors[1].model_values.values[3], 4000);
}

// A serialised stroke cut anywhere is read within its bytes (the sanitizers
// watch); whole, it reads back.
TEST_F(PaintTest, CutStringsReadAsFarAsTheyGo) {
  TVD_StrokeAttr s = paint.strokes[0];
  s.style = TVD_STROKE_BITS;
  // A count of 16 bits and the two bytes holding them; dashlength counts all three.
  const uint8_t bits[] = {16, 0xF0, 0xF0};
  std::memcpy(s.dash, bits, sizeof bits);
  s.dashlength = sizeof bits;
  s.lineend = TVD_LINEEND_NAMED;
  s.lineendlength = 5;
  std::memcpy(s.lineenddata, "Spike", 5);
  s.fill.style = TVD_FILL_RADIAL;
  const Bytes string = stroke(s);
  for (size_t cut = 0; cut <= string.size(); ++cut) {
    // A copy of exactly the cut size, so that a read past the cut leaves the allocation instead of
    // landing in the rest of the string. The loop runs from the empty string to the whole one.
    const Bytes part(string.begin(), string.begin() + static_cast<std::ptrdiff_t>(cut));
    TVD_StrokeAttr back = paint.strokes[0];
    TVD_Paint read = paint;
    parsecmdattr(&output->gstate, output, &read, &back, &back.fill, &back.fill.colors[0], part.data(),
                 static_cast<int32_t>(part.size()));
    // What a cut string leaves in the stroke is not fixed by this test; only the whole string has
    // expected values.
    if (cut < string.size()) continue;
    EXPECT_EQ(back.style, TVD_STROKE_BITS);
    EXPECT_EQ(back.dashlength, 3);
    EXPECT_EQ(back.lineend, TVD_LINEEND_NAMED);
    EXPECT_EQ(back.fill.style, TVD_FILL_RADIAL);
  }
}

TEST_F(PaintTest, ScreensReadBackWithTheirSignedAngles) {
  TVD_ScreenAttr screens[TVD_SCREENS] = {paint.screens[0], paint.screens[1], paint.screens[2], paint.screens[3]};
  screens[0].frequency = 13300;
  screens[0].angle = 15000;
  screens[1].angle = -45000;
  screens[2].spotkind = 1;
  screens[2].namelength = 5;
  std::memcpy(screens[2].spotname, "Round", 5);
  const Bytes string = built([&](CommandStringBuilder *b) { tvd_buildscreen(output, b, screens); });
  TVD_Paint read = output->gstate.textpaint;
  parsecmdattr(&output->gstate, output, &read, nullptr, &read.fill, &read.fill.colors[0], string.data(),
               static_cast<int32_t>(string.size()));
  EXPECT_EQ(read.screens[0].frequency, 13300);
  EXPECT_EQ(read.screens[0].angle, 15000);
  EXPECT_EQ(read.screens[1].angle, -45000);
  // Entry 1 was given an angle alone, so its frequency travels as an empty command and has to come
  // back as not set.
  EXPECT_EQ(read.screens[1].frequency, TVD_NOTSET);
  EXPECT_EQ(read.screens[2].spotkind, 1);
  EXPECT_STREQ(read.screens[2].spotname, "Round");
  EXPECT_EQ(read.screens[3].angle, TVD_NOTSET);
}

TEST_F(PaintTest, LibraryColoursTravelAsUnicode) {
  TVD_ColorAttr c = paint.fill.colors[0];
  c.model = TVD_MODEL_LIBRARY;
  std::memcpy(c.model_values.library.id, "PANTONE1", 8);
  // The application's text is UTF-8; Unicode text is a VNUM a character.
  std::memcpy(c.model_values.library.name, "Gr\xc3\xbcn", 5);
  const Bytes string = built([&](CommandStringBuilder *b) { tvd_buildcolor(output, b, &c); });
  const Bytes definition = payloadOf(string, FSD_COLOR_STYLE);
  const uint8_t *cursor = definition.data();
  auto remaining = static_cast<int32_t>(definition.size());
  // Steps over the seven numbers up to and including the model, which leaves the library's id and
  // name.
  for (int i = 0; i < 7; ++i) TV_SkipVNum(&cursor, &remaining);
  const Bytes values(cursor, cursor + remaining);
  // The ü is C3 BC in UTF-8 and character 252, which as a VNUM is 0x81 0x7C: 1*128 + 124.
  EXPECT_EQ(values, join({blockOf({'P', 'A', 'N', 'T', 'O', 'N', 'E', '1'}), blockOf({'G', 'r', 0x81, 0x7C, 'n'})}));
  TVD_ColorAttr back = paint.fill.colors[0];
  TVD_Paint read = output->gstate.textpaint;
  parsecmdattr(&output->gstate, output, &read, nullptr, &read.fill, &back, string.data(),
               static_cast<int32_t>(string.size()));
  EXPECT_EQ(std::memcmp(back.model_values.library.id, "PANTONE1", 8), 0);
  // The name is UTF-8 again after reading; comparing eight bytes also checks the three zeros
  // behind its five.
  EXPECT_EQ(std::memcmp(back.model_values.library.name, "Gr\xc3\xbcn\0\0\0", 8), 0);
}

TEST_F(PaintTest, NullArgumentsWriteNothing) {
  EXPECT_TRUE(built([&](CommandStringBuilder *b) {
                tvd_buildfill(output, b, nullptr);
                tvd_buildstroke(output, b, nullptr);
                tvd_buildcolor(output, b, nullptr);
                tvd_buildscreen(output, b, nullptr);
                tvd_buildplate(output, b, nullptr);
              }).empty());
  // With no builder there is no string to inspect; the call only has to return.
  tvd_buildfill(output, nullptr, &paint.fill);
}

}  // namespace
