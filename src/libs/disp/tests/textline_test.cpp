// Text lines: characters gathered into lines of one attribute run and one
// baseline, sent to a PDF callback as FillText and StrokeText with their
// attributes, paint and kerned characters; decorations; glyphs on a bitmap
// output against cairo's, from the cache and from their outlines, a
// malformed outline among them; the outlines a measuring output collects,
// at the type's size; disabled outputs; and characters that cannot be
// placed.
#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "glyph_fixture.h"
#include "raster_scene.h"

namespace textline_test {
namespace {

using namespace fonttest;

// An inch is 72 of these, 1,828,800, the value kInch holds further down. Twelve points come to
// 304,800, the type size that the attribute and decoration tests reckon with.
constexpr int32_t kPoint = 25400;  // COORD
constexpr int32_t k12Points = 12 * kPoint;
// A round advance that ignores the font's own widths, so that expected positions are plain
// multiples: the character at index n starts at n * 100,000. Tests that need the real widths ask
// TVD_GetCharWidth instead.
constexpr COORD kAdvance = 100000;
constexpr COORD kBaseline = 1000000;

// One text command as the callback received it.
struct TextCall {
  uint32_t command;
  // A plain copy of the struct, its string pointer included. Read the characters and attributes
  // from `string` below, which owns its bytes, and not through this pointer once the callback has
  // returned.
  TVD_TextCommand record;
  std::vector<uint8_t> string;
};

// Answers 1 to commands other than the two text commands without recording them, so the tests can
// count the entries of the log as text lines. The log pointer must be a std::vector<TextCall>,
// since it is cast without a check.
int16_t recordText(TVD_Output *, void *log, uint32_t command, const TagItem *tags) {
  if (command != TVD_CMD_FILLTEXT && command != TVD_CMD_STROKETEXT) return 1;
  TextCall call{command, {}, {}};
  for (const TagItem *tag = tags; tag && tag->ti_Tag != TAG_END; ++tag) {
    if (tag->ti_Tag != DRVTAG_TextLine) continue;
    call.record = *reinterpret_cast<const TVD_TextCommand *>(tag->ti_Data);
    call.string.assign(call.record.string, call.record.string + call.record.length);
  }
  static_cast<std::vector<TextCall> *>(log)->push_back(call);
  return 1;
}

// An item of a text command string: a command with its code, value and
// payload, or a character (code 0 for a command).
struct Item {
  uint32_t command, value;
  std::vector<uint8_t> payload;
  uint32_t character;
};

// Walks the string from front to back. A zero byte opens a command: code, value and payload length
// follow as variable-length numbers, then the payload bytes. Where the next byte is not zero, a
// single number is read as a character. A kern is thus 0, 70, 1, the length and the payload.
std::vector<Item> itemsOf(const std::vector<uint8_t> &string) {
  std::vector<Item> items;
  const uint8_t *cursor = string.data();
  auto remaining = static_cast<int32_t>(string.size());
  while (remaining > 0) {
    Item item{0, 0, {}, 0};
    if (*cursor == 0) {
      ++cursor;
      --remaining;
      uint32_t length = 0;
      // The three numbers are read strictly in this order, as each read moves the cursor. The
      // length is checked against the bytes left after it, before the payload is copied, so a
      // wrong length cannot make the copy run past the end.
      if (!TV_GetVNumL(&cursor, &remaining, &item.command) || !TV_GetVNumL(&cursor, &remaining, &item.value) ||
          !TV_GetVNumL(&cursor, &remaining, &length) || length > static_cast<uint32_t>(remaining)) {
        // A bad item leaves no known place to read on from, so the loop stops. The failure is not
        // fatal: the items read so far are still returned and the caller's own checks run on them.
        ADD_FAILURE() << "a malformed command";
        break;
      }
      item.payload.assign(cursor, cursor + length);
      cursor += length;
      remaining -= static_cast<int32_t>(length);
    } else if (!TV_GetVNumL(&cursor, &remaining, &item.character)) {
      ADD_FAILURE() << "a malformed character";
      break;
    }
    items.push_back(item);
  }
  return items;
}

// Leaves out the commands, kerns included, so comparisons with this list say nothing about spacing
// or attributes; kernsOf covers the spacing.
std::vector<uint32_t> charactersOf(const TextCall &call) {
  std::vector<uint32_t> characters;
  for (const Item &item : itemsOf(call.string))
    if (!item.command) characters.push_back(item.character);
  return characters;
}

// The kern amounts (command 70) of a text command, in order.
std::vector<int32_t> kernsOf(const TextCall &call) {
  std::vector<int32_t> kerns;
  for (const Item &item : itemsOf(call.string)) {
    if (item.command != 70) continue;
    EXPECT_EQ(item.value, 1u);
    const uint8_t *cursor = item.payload.data();
    auto remaining = static_cast<int32_t>(item.payload.size());
    int32_t amount = 0;
    // The amount is signed, negative where characters move together, so it needs the signed
    // reader. Should the read fail, 0 is recorded and the expectation reports it.
    EXPECT_TRUE(TV_GetSVNumL(&cursor, &remaining, &amount));
    kerns.push_back(amount);
  }
  return kerns;
}

// Joins the numbers with nothing between them. That is the form of a payload holding one number
// and also of a run of characters, so the tests use it to build both.
std::vector<uint8_t> vnums(std::initializer_list<uint32_t> numbers) {
  std::vector<uint8_t> bytes;
  for (uint32_t n : numbers) {
    uint8_t encoded[VNUM_MAXBYTES];
    bytes.insert(bytes.end(), encoded, encoded + TV_MakeVNUM(encoded, n));
  }
  return bytes;
}

// What a paint builder appends on its own.
template <class Build>
std::vector<uint8_t> built(Build build) {
  // Runs the builder functions on an empty command string and copies the bytes out before the
  // string is freed. Expected values made this way check where a fill, stroke or screen stands in
  // a line's string, not how the builders encode it.
  CommandStringBuilder *builder = TV_BeginCommandString();
  build(builder);
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder, &length);
  std::vector<uint8_t> bytes(string, string + length);
  TV_MFree(string);
  return bytes;
}

class TextLineTest : public GlyphTest {
 protected:
  void SetUp() override {
    GlyphTest::SetUp();
    // GTEST_SKIP returns from SetUp, so the font is not catalogued and the test body does not run
    // where the DejaVu directory is absent.
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing: install scripts/packages.txt";
    catalogue("dejavu", {kDejaVu / "DejaVuSans.ttf"});
  }

  // The callback gets the address of `calls`, so the commands of an output opened here land in the
  // fixture's list in the order they are sent. A null output is reported and passed on to the
  // test.
  TVD_Output *pdf() {
    TVD_Output *output =
        TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordText, OUTATTR_PDFUserData, &calls, TAG_END);
    // ASSERT_NE cannot stand here: it returns without a value, which a function with a result does
    // not allow.
    EXPECT_NE(output, nullptr);
    if (output) font(output, "DejaVu Sans", k12Points);
    return output;
  }

  // Characters placed one after the other at their advances.
  static void place(TVD_Output *output, const std::string &text, COORD x = 0, COORD y = kBaseline) {
    for (char c : text) {
      // The cast keeps bytes above 127 positive where char is signed. Since x then moves by
      // exactly the advance given, there is no gap between neighbours and no kern is expected.
      TVD_OutputChar(output, x, y, static_cast<uint8_t>(c), kAdvance);
      x += kAdvance;
    }
  }

  // The type size changed through the text attribute string, as callers
  // change it.
  static void setSize(TVD_Output *output, int32_t size) {
    // Builds a string of one command whose payload is the size. The string is binary and a command
    // starts with a zero byte, so its length has to be passed along with it.
    CommandStringBuilder *builder = TV_BeginCommandString();
    TV_StartCommand(builder, TEXT_TYPESIZE, 0);
    TV_AddCommandVNUM(builder, static_cast<uint32_t>(size));
    TV_EndCommand(builder);
    uint32_t length = 0;
    uint8_t *string = TV_EndCommandString(builder, &length);
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
  }

  std::vector<TextCall> calls;
};

// ------------------------------------------------------------ gathering

TEST_F(TextLineTest, ThreeHundredCharactersOfOneRunArriveAsLinesOf256And44) {
  // A line holds 256 characters. The next one sends the full line and starts another at its own
  // position, 256 * 100,000 = 25,600,000, and the remaining 44 end at 30,000,000. The second call
  // finds an empty queue and answers 0.
  TVD_Output *o = pdf();
  ASSERT_EQ(TVD_BeginTextLine(o), 1);
  place(o, std::string(300, 'a'));
  EXPECT_EQ(TVD_EndTextLine(o), 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(charactersOf(calls[0]), std::vector<uint32_t>(256, 'a'));
  EXPECT_EQ(charactersOf(calls[1]), std::vector<uint32_t>(44, 'a'));
  EXPECT_EQ(calls[1].record.x, 256 * kAdvance);
  EXPECT_EQ(calls[1].record.endx, 300 * kAdvance);
  EXPECT_EQ(TVD_EndTextLine(o), 0);  // nothing left to send
}

// Characters wait until something ends their run. The "c" stands exactly where "ab" ends, so the
// baseline, one unit lower, is the sole difference that sends the first line. The second is looked
// for after "d" is placed, so the test does not tell whether the size change or the new character
// sent it.
TEST_F(TextLineTest, AnotherBaselineOrAnAttributeChangeSendsTheLineFirst) {
  TVD_Output *o = pdf();
  TVD_BeginTextLine(o);
  place(o, "ab");
  EXPECT_TRUE(calls.empty());
  place(o, "c", 2 * kAdvance, kBaseline + 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(charactersOf(calls[0]), (std::vector<uint32_t>{'a', 'b'}));
  setSize(o, 2 * k12Points);
  place(o, "d", 3 * kAdvance, kBaseline + 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(charactersOf(calls[1]), std::vector<uint32_t>{'c'});
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(charactersOf(calls[2]), std::vector<uint32_t>{'d'});
  // The line kept the size of its own first character.
  EXPECT_NE(calls[1].string, calls[2].string);
}

// A kern is the distance from the end of one character to the start of the next: the A ends at
// 100,000 and the V starts at 100,100, which gives 100. The line then ends at 200,100. Characters
// that touch get no kern command, and a space counts as a character like the others.
TEST_F(TextLineTest, GapsBetweenCharactersBecomeKernCommandsAndSpacesAreSent) {
  TVD_Output *o = pdf();
  TVD_BeginTextLine(o);
  place(o, "a b");
  TVD_EndTextLine(o);
  TVD_BeginTextLine(o);
  TVD_OutputChar(o, 0, kBaseline, 'A', kAdvance);
  TVD_OutputChar(o, kAdvance + 100, kBaseline, 'V', kAdvance);
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(charactersOf(calls[0]), (std::vector<uint32_t>{'a', ' ', 'b'}));
  EXPECT_TRUE(kernsOf(calls[0]).empty());
  EXPECT_EQ(kernsOf(calls[1]), std::vector<int32_t>{100});
  EXPECT_EQ(calls[1].record.endx, 2 * kAdvance + 100);
}

TEST_F(TextLineTest, HiIsOneFillTextOfItsAttributesPaintAndCharacters) {
  TVD_Output *o = pdf();
  TVD_BeginTextLine(o);
  // Widths are in ten-thousandths of the em. The product is taken in 64 bits because a width of
  // 7,046 or more times 304,800 no longer fits in 32.
  const COORD x = 50000, h = TVD_GetCharWidth(o, 'H') * int64_t{k12Points} / 10000;
  const COORD i = TVD_GetCharWidth(o, 'i') * int64_t{k12Points} / 10000;
  TVD_OutputChar(o, x, kBaseline, 'H', h);
  TVD_OutputChar(o, x + h, kBaseline, 'i', i);
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 1u);
  const TextCall &call = calls[0];
  EXPECT_EQ(call.command, TVD_CMD_FILLTEXT);
  EXPECT_EQ(call.record.x, x);
  EXPECT_EQ(call.record.y, kBaseline);
  EXPECT_EQ(call.record.endx, x + h + i);
  EXPECT_EQ(call.record.length, static_cast<int32_t>(call.string.size()));

  const std::vector<Item> items = itemsOf(call.string);
  // Command codes with their values, in the order the string must begin with; payloads[n] belongs
  // to attributes[n]. The order counts, since the items are compared by position. Note that the
  // face name is sent without the space it has when the font is chosen.
  const std::vector<std::array<uint32_t, 2>> attributes{{25, 0},  {27, 0},  {26, 0}, {28, 0},
                                                        {29, 16}, {30, 16}, {36, 16}};
  const std::vector<std::vector<uint8_t>> payloads{{'D', 'e', 'j', 'a', 'V', 'u', 'S', 'a', 'n', 's'},
                                                   vnums({304800}),
                                                   vnums({10000}),
                                                   vnums({0}),
                                                   vnums({0}),
                                                   vnums({0}),
                                                   vnums({0})};
  // Must stop the test when items are missing, as the loops below index the list without a check
  // of their own.
  ASSERT_GE(items.size(), attributes.size());
  for (size_t n = 0; n < attributes.size(); ++n) {
    EXPECT_EQ(items[n].command, attributes[n][0]) << n;
    EXPECT_EQ(items[n].value, attributes[n][1]) << n;
    EXPECT_EQ(items[n].payload, payloads[n]) << n;
  }
  TVD_Paint &paint = o->gstate.textpaint;
  // After the attributes come the fill, the screens and then the characters, in that order. The
  // comparison runs to the end of the string, so an extra command, such as a kern between the two
  // touching letters, would fail it.
  std::vector<uint8_t> expected = built([&](CommandStringBuilder *b) {
    tvd_buildfill(o, b, &paint.fill);
    tvd_buildscreen(o, b, paint.screens);
  });
  const std::vector<uint8_t> characters = vnums({0x48, 0x69});
  expected.insert(expected.end(), characters.begin(), characters.end());
  // Finds where the attributes end by adding up their encoded sizes: the zero byte, the code,
  // value and length as numbers, and the payload.
  size_t attributeBytes = 0;
  for (size_t n = 0; n < attributes.size(); ++n)
    attributeBytes += 1 + vnums({items[n].command, items[n].value, uint32_t(items[n].payload.size())}).size() +
                      items[n].payload.size();
  EXPECT_EQ(std::vector<uint8_t>(call.string.begin() + static_cast<ptrdiff_t>(attributeBytes), call.string.end()),
            expected);
}

// ------------------------------------------------------------ decorations

// The straight segments of a path record, in order, as (x0, y0, x1, y1);
// `close` adds the closing segments.
using Segments = std::vector<std::array<int64_t, 4>>;
// The callback has no captures, as a plain function pointer is needed, so the list travels through
// the data argument. Coordinates lose their fraction in the cast, which lets the tests compare
// whole numbers exactly.
Segments segmentsOf(TVD_Path *path, int16_t close = 0) {
  Segments segments;
  zz_path_process(
      path,
      [](double x0, double y0, double x1, double y1, void *data) -> int16_t {
        static_cast<Segments *>(data)->push_back(
            {static_cast<int64_t>(x0), static_cast<int64_t>(y0), static_cast<int64_t>(x1), static_cast<int64_t>(y1)});
        return 1;
      },
      &segments, close);
  return segments;
}

TEST_F(TextLineTest, TheReverseBoxRunsPastTheLineByItsMarginsOfTheEm) {
  TVD_Output *o = pdf();
  o->gstate.styleflags |= TVD_STYLE_REVERSE;
  TVD_BeginTextLine(o);
  place(o, "ab", 0);
  TVD_EndTextLine(o);
  // The margins are parts of the em in ten-thousandths, here of 304,800: 500 give 15,240 at both
  // sides, 8,500 give 259,080 above the baseline and 2,500 give 76,200 below. The box thus runs
  // from -15,240 to 215,240. Y grows downwards, so the top is the smaller number.
  const int64_t left = -15240, right = 2 * kAdvance + 15240;
  const int64_t top = kBaseline - 259080, bottom = kBaseline + 76200;
  EXPECT_EQ(segmentsOf(o->documentpath, 1), (Segments{{left, top, right, top},
                                                      {right, top, right, bottom},
                                                      {right, bottom, left, bottom},
                                                      {left, bottom, left, top}}));
  // The text itself takes the reverse paint.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, TVD_CMD_FILLTEXT);
}

TEST_F(TextLineTest, TheShadowIsTheLineDisplacedByItsOffsetsInTheShadowPaint) {
  TVD_Output *o = pdf();
  o->gstate.styleflags |= TVD_STYLE_SHADOW;
  TVD_BeginTextLine(o);
  place(o, "ab", 0);
  TVD_EndTextLine(o);
  // The shadow is sent before the text, so that the text lies over it. Its offset is 500
  // ten-thousandths of 304,800, or 15,240, to the right and down.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].record.x, 15240);
  EXPECT_EQ(calls[0].record.y, kBaseline + 15240);
  EXPECT_EQ(calls[1].record.x, 0);
  EXPECT_EQ(calls[1].record.y, kBaseline);
  // The shadow's tint of 50 % tells its paint from the text's.
  EXPECT_NE(calls[0].string, calls[1].string);
  EXPECT_EQ(charactersOf(calls[0]), charactersOf(calls[1]));
}

// The em is 25,400,000 here, and 500 times that is 12,700,000,000, beyond 32 bits, though the
// result of 1,270,000 fits. The top of the box needs 8,500 times the em for its 21,590,000.
// Intermediate products therefore have to be 64 bits wide.
TEST_F(TextLineTest, ADecorationAtAThousandPointsDoesNotOverflow) {
  TVD_Output *o = pdf();
  font(o, "DejaVu Sans", 1000 * kPoint);
  o->gstate.styleflags |= TVD_STYLE_SHADOW | TVD_STYLE_REVERSE;
  TVD_BeginTextLine(o);
  place(o, "a", 0);
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].record.x, 1270000);  // 500 of 10,000 of 25,400,000
  EXPECT_EQ(segmentsOf(o->documentpath).at(0)[1], kBaseline - 21590000);
}

TEST_F(TextLineTest, EachUnderlineStrokeDrawsALineAtItsOffset) {
  // A measuring output collects every path into one, so both lines show.
  TVD_Output *o = special(72);
  font(o, "DejaVu Sans", k12Points);
  o->gstate.styleflags |= TVD_STYLE_UNDERLINE;
  TVD_Paint &underline = o->gstate.underlinepaint;
  underline.strokecount = 2;
  underline.strokes[0].offset = 0;
  // Stroke offsets add to the place of the underline itself, so the second line lies 20,000 below
  // the first, at the baseline plus 50,480.
  underline.strokes[1].offset = 20000;
  TVD_Newpath(o);
  TVD_BeginTextLine(o);
  place(o, "  ", 0);  // spaces: nothing of the text joins the path
  TVD_EndTextLine(o);
  const int64_t y = kBaseline + 30480;  // 1,000 of 10,000 of 12 points
  EXPECT_EQ(segmentsOf(o->documentpath), (Segments{{0, y, 2 * kAdvance, y}, {0, y + 20000, 2 * kAdvance, y + 20000}}));
}

TEST_F(TextLineTest, StrokedTextSendsStrokeTextWithTheFirstStroke) {
  TVD_Output *o = pdf();
  TVD_Paint &paint = o->gstate.textpaint;
  // With the fill off, StrokeText is the one command sent; filled and stroked together would send
  // both. The stroke's bytes are searched for in the whole string, so their position is not
  // checked here.
  paint.filled = 0;
  paint.stroked = 1;
  paint.strokes[0].weight = 5000;
  TVD_BeginTextLine(o);
  place(o, "ab", 0);
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, TVD_CMD_STROKETEXT);
  const std::vector<uint8_t> stroke = built([&](CommandStringBuilder *b) { tvd_buildstroke(o, b, &paint.strokes[0]); });
  EXPECT_NE(std::search(calls[0].string.begin(), calls[0].string.end(), stroke.begin(), stroke.end()),
            calls[0].string.end());
}

// Lines in turn in two paints, filled and outlined, and at two sizes: each
// string carries its own line's size, paint and screens.
TEST_F(TextLineTest, EachLineCarriesItsOwnSizeAndPaint) {
  TVD_Output *o = pdf();
  TVD_Paint &paint = o->gstate.textpaint;
  // Copies, not references: the loop overwrites paint.fill while the table still points to both
  // fills.
  const TVD_FillAttr black = paint.fill;
  TVD_FillAttr red = black;
  red.colors[0].m = red.colors[0].y = 10000;
  red.colors[0].k = 0;
  // Ten lines on one output. The second repeats the first, and the later ones change the fill, the
  // outline, the size or the screen and go back again. Something left over from the line before
  // would show up as a difference in the line that follows it.
  const struct {
    const TVD_FillAttr *fill;
    bool stroked;
    int32_t size;
    int32_t frequency;  // of the first screen
  } lines[] = {{&black, false, k12Points, TVD_NOTSET}, {&black, false, k12Points, TVD_NOTSET},
               {&red, false, k12Points, TVD_NOTSET},   {&black, false, k12Points, TVD_NOTSET},
               {&black, true, k12Points, TVD_NOTSET},  {&red, true, k12Points, TVD_NOTSET},
               {&red, false, k12Points, TVD_NOTSET},   {&red, false, 2 * k12Points, TVD_NOTSET},
               {&red, false, 2 * k12Points, 13300},    {&red, false, k12Points, TVD_NOTSET}};
  for (const auto &l : lines) {
    calls.clear();
    // Fill and stroke get the same colour, whichever of them the line uses, so that a line sent
    // with the wrong one of the two differs by its command and not by its colour.
    paint.fill = paint.strokes[0].fill = *l.fill;
    paint.filled = l.stroked ? 0 : 1;
    paint.stroked = l.stroked ? 1 : 0;
    paint.screens[0].frequency = l.frequency;
    setSize(o, l.size);
    TVD_BeginTextLine(o);
    place(o, "ab");
    TVD_EndTextLine(o);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, l.stroked ? TVD_CMD_STROKETEXT : TVD_CMD_FILLTEXT);
    const std::vector<Item> items = itemsOf(calls[0].string);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1].payload, vnums({static_cast<uint32_t>(l.size)}));
    std::vector<uint8_t> expected = built([&](CommandStringBuilder *b) {
      if (l.stroked)
        tvd_buildstroke(o, b, &paint.strokes[0]);
      else
        tvd_buildfill(o, b, &paint.fill);
      tvd_buildscreen(o, b, paint.screens);
    });
    const std::vector<uint8_t> characters = vnums({'a', 'b'});
    expected.insert(expected.end(), characters.begin(), characters.end());
    // Guards the subtraction below, which would otherwise step in front of the string. The
    // comparison is made from the end because the attributes before it vary in length with the
    // type size.
    ASSERT_GE(calls[0].string.size(), expected.size());
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), calls[0].string.end() - static_cast<ptrdiff_t>(expected.size())))
        << "line " << (&l - lines);
  }
}

// ------------------------------------------------------------ raster outputs

class RasterTextTest : public TextLineTest {
 protected:
  static constexpr int kWidth = 400, kHeight = 100;

  // A 300-dpi bitmap output on a grey bitmap of its own with its tile and
  // strip begun: its tile raster is the page, white.
  TVD_Output *page() {
    TVD_Bitmap *target = TVD_CreateBitmap(app, TVD_BITMAP_GREY, kWidth, kHeight, 8, TAG_END);
    if (!target) return nullptr;
    targets.push_back(target);
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 300,
                                   OUTATTR_YResolution, 300, TAG_END);
    // The tile has to begin before the strip, and the chain stops at the first step that fails.
    // The null answer is what the tests check before they touch the tile raster.
    if (!o || !TVD_BeginTileOutput(o, TAG_END) || !TVD_BeginStripOutput(o)) return nullptr;
    font(o, "DejaVu Sans", k12Points);
    return o;
  }

  // "Hello" from the device point (20, 70), each character at its advance;
  // answers the device x of each character.
  static std::vector<int32_t> hello(TVD_Output *o) {
    // Goes from device pixels back to coordinates, because TVD_OutputChar takes coordinates. The x
    // then grows in coordinates, so the rounding of one letter to whole pixels is not carried on
    // to the next.
    int32_t start[2] = {0, 0};
    TVD_ApplyITM2D(o, start, 20, 70);
    std::vector<int32_t> xs;
    COORD x = start[0];
    TVD_BeginTextLine(o);
    for (char c : std::string("Hello")) {
      const COORD advance = TVD_GetCharWidth(o, static_cast<uint8_t>(c)) * int64_t{k12Points} / 10000;
      int32_t device[2] = {0, 0};
      TVD_ApplyTM2D(o, device, x, start[1]);
      xs.push_back(device[0]);
      TVD_OutputChar(o, x, start[1], static_cast<uint8_t>(c), advance);
      x += advance;
    }
    TVD_EndTextLine(o);
    return xs;
  }

  // The ink of the tile: 255 less its grey.
  static std::vector<uint8_t> inkOf(const zz_raster *tile) {
    // Turns white into 0 and black into 255, the scale of cairo's A8 coverage. Rows are read at
    // the raster's own stride but stored without padding, kWidth bytes apart.
    std::vector<uint8_t> ink(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ink[size_t(y) * kWidth + x] = 255 - tile->data[y * tile->rowbytes + x];
    return ink;
  }
};

TEST_F(RasterTextTest, HelloMatchesCairoAndDrawsAgainFromTheGlyphCache) {
  TVD_Output *o = page();
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->tileraster, nullptr);
  const std::vector<int32_t> xs = hello(o);
  const std::vector<uint8_t> first = inkOf(o->tileraster);

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, (kDejaVu / "DejaVuSans.ttf").c_str(), 0, &face), 0);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  cairo_font_face_t *cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_DEFAULT);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, 50);  // 12 points at 300 dpi
  std::vector<cairo_glyph_t> glyphs;
  // Cairo gets the whole device positions that hello() answered and the same baseline of 70, so a
  // difference comes from the glyphs and not from their placing.
  for (size_t n = 0; n < xs.size(); ++n)
    glyphs.push_back({FT_Get_Char_Index(face, static_cast<FT_ULong>("Hello"[n])), double(xs[n]), 70.0});
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  // Cairo asks for a flush before the pixels of a surface are read directly.
  cairo_surface_flush(surface);
  const talvenor::bench::CoverageDifference d =
      talvenor::bench::compareCoverage(first.data(), kWidth, cairo_image_surface_get_data(surface),
                                       cairo_image_surface_get_stride(surface), kWidth, kHeight);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // Two empty pages would agree perfectly, so a fair amount of ink is required before the
  // closeness limits below mean something.
  EXPECT_GT(d.inked, 1000);
  EXPECT_LE(d.shareOver32, 0.005);
  EXPECT_LT(d.meanPerInked, 0.5);

  // Again on a white tile: every glyph now comes from the cache.
  ASSERT_NE(findftglyph(display, o->glyphdata, 'H'), nullptr);
  ASSERT_NE(findftglyph(display, o->glyphdata, 'o'), nullptr);
  // Clears whole rows, padding included. The second drawing must then equal the first byte for
  // byte, with no tolerance, unlike the comparison with cairo.
  std::memset(o->tileraster->data, 255, size_t(o->tileraster->rowbytes) * kHeight);
  hello(o);
  EXPECT_EQ(inkOf(o->tileraster), first);
}

TEST_F(RasterTextTest, SpacesAreNeverRenderedAndStrokedTextTakesTheOutlinePath) {
  TVD_Output *o = page();
  ASSERT_NE(o, nullptr);
  TVD_BeginTextLine(o);
  TVD_OutputChar(o, 0, 0, ' ', 100000);
  TVD_EndTextLine(o);
  EXPECT_EQ(findftglyph(display, o->glyphdata, ' '), nullptr);
  EXPECT_EQ(std::ranges::count(inkOf(o->tileraster), 0), kWidth * kHeight) << "a space draws nothing";
  // So far just a space has been drawn, so the cache holds no H. Its absence after hello()
  // therefore shows that the stroked text did not add one.
  o->gstate.textpaint.stroked = 1;
  hello(o);
  // The outline path renders through the painting and caches nothing.
  EXPECT_EQ(findftglyph(display, o->glyphdata, 'H'), nullptr);
  EXPECT_GT(kWidth * kHeight - std::ranges::count(inkOf(o->tileraster), 0), 500) << "the outlines are painted";
  // So does a bold or an italic the face lacks and imitates.
  o->gstate.textpaint.stroked = 0;
  for (const auto &[style, synthetic] :
       {std::pair{TVD_STYLE_BOLD, TVD_FONTSTYLE_BOLD}, std::pair{TVD_STYLE_ITALIC, TVD_FONTSTYLE_ITALIC}}) {
    // Both bits are cleared first, or the bold of the first round would remain set in the italic
    // one. DejaVuSans.ttf is the one face catalogued, so the two styles have to be imitated.
    text(o, [style](TVD_GraphicsState &state) {
      state.styleflags &= ~(TVD_STYLE_BOLD | TVD_STYLE_ITALIC);
      state.styleflags |= style;
    });
    hello(o);
    ASSERT_NE(o->glyphdata, nullptr);
    EXPECT_NE(o->glyphdata->synthetic & synthetic, 0u) << style;
    EXPECT_EQ(findftglyph(display, o->glyphdata, 'H'), nullptr) << style;
  }
}

// The fixture's A is two contours: (100, 0), (500, 0) and a control point
// (500, 400) that ends the first; (600, 0), (700, 0), (700, 100). The curve
// from the control point closes on the first contour's own start.
TEST_F(TextLineTest, AContourEndingOnAControlPointClosesOnItsOwnStart) {
  catalogue("open", {kFixtures / "FixtureOpenContour.ttf"});
  TVD_Output *o = special(300);  // measuring: outlines, and every path collects
  font(o, "Fixture Open Contour", 100 * kPoint);
  TVD_Newpath(o);
  TVD_BeginTextLine(o);
  TVD_OutputChar(o, 0, kBaseline, 'A', kAdvance);
  TVD_EndTextLine(o);
  const std::vector<Element> path = elementsOf(o->documentpath);
  std::vector<uint16_t> types;
  for (const Element &e : path) types.push_back(e.type);
  ASSERT_EQ(types, (std::vector<uint16_t>{TVD_PATH_MOVETO, TVD_PATH_LINETO, TVD_PATH_CURVETO, TVD_PATH_CLOSEPATH,
                                          TVD_PATH_MOVETO, TVD_PATH_LINETO, TVD_PATH_LINETO, TVD_PATH_CLOSEPATH}));
  // The asserted list of types makes these indices valid. A curve holds two control points and
  // then its end, so values 4 and 5 are the end point.
  const std::vector<double> &start = path[0].values, &curve = path[2].values, &second = path[4].values;
  EXPECT_EQ(curve[4], start[0]);
  EXPECT_EQ(curve[5], start[1]);
  // Without this the two checks above could pass even if the curve had closed on the start of the
  // next contour.
  EXPECT_NE(second[0], start[0]) << "the contours are apart";
  // Both control points of the curve lie on the control point's side.
  EXPECT_EQ(curve[0], path[1].values[0]);
  // Raising the font's quadratic curve to a cubic puts the first control point two thirds of the
  // way from (500, 0) to (500, 400), at about (500, 267). Its x is therefore that of the line's
  // end, and its y is smaller than the start's because device y grows downwards.
  EXPECT_LT(curve[1], start[1]);
}

// A measuring output renders with the engine at a fraction of its
// resolution; the outline it collects still has the glyph's size in its
// device units, whatever that resolution.
TEST_F(TextLineTest, AMeasuringOutputCollectsOutlinesAtTheTypesSize) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, (kDejaVu / "DejaVuSans.ttf").c_str(), 0, &face), 0);
  // Unscaled loading gives the metrics in font units, which makes the box a fraction of
  // units_per_EM that holds at whatever resolution. The numbers are copied out before the face
  // that owns the glyph is released.
  ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_NO_SCALE), 0);
  // The glyph's box in font units.
  const double width = double(face->glyph->metrics.width), height = double(face->glyph->metrics.height);
  const double perEm = face->units_per_EM;
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  constexpr COORD kSize = 100 * kPoint, kInch = 1828800;
  for (const int32_t dpi : {0, 300, 266, 72}) {
    SCOPED_TRACE(dpi);
    TVD_Output *o = special(dpi);
    font(o, "DejaVu Sans", kSize);
    TVD_Newpath(o);
    TVD_BeginTextLine(o);
    TVD_OutputChar(o, 0, kBaseline, 'H', kAdvance);
    TVD_EndTextLine(o);
    // Starting from the infinities, the first point sets all four edges. If no outline is
    // collected, left stays above right and the assertion after the loop stops the test.
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const Element &e : elementsOf(o->documentpath))
      for (size_t i = 0; i + 1 < e.values.size(); i += 2) {
        left = std::min(left, e.values[i]), right = std::max(right, e.values[i]);
        top = std::min(top, e.values[i + 1]), bottom = std::max(bottom, e.values[i + 1]);
      }
    ASSERT_LT(left, right) << "no outline";
    // The type's em in device units of the output's resolution.
    const double device = double(kSize) * (dpi ? dpi : kInch) / kInch;
    EXPECT_NEAR(right - left, device * width / perEm, 0.02 * device);
    EXPECT_NEAR(bottom - top, device * height / perEm, 0.02 * device);
  }
}

// ------------------------------------------------------------ what is not drawn

TEST_F(TextLineTest, ADisabledOutputSendsAndKeepsNothing) {
  TVD_Output *o = pdf();
  TVD_BeginTextLine(o);
  // Disabled after the line has begun, so the line exists but takes no characters. Ending it again
  // once the output is enabled shows that nothing was held back for later.
  o->enabled = 0;
  place(o, "abc", 0);
  EXPECT_EQ(o->textline->count, 0u);
  EXPECT_EQ(o->textline->glyphdata, nullptr);
  EXPECT_EQ(TVD_EndTextLine(o), 0);
  o->enabled = 1;
  EXPECT_EQ(TVD_EndTextLine(o), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TextLineTest, CharactersWithoutALineOrAFontAreNotQueued) {
  TVD_Output *o = pdf();
  place(o, "a", 0);  // no TVD_BeginTextLine: no line to queue into
  EXPECT_EQ(o->textline, nullptr);
  EXPECT_EQ(TVD_EndTextLine(o), 0);
  TVD_BeginTextLine(o);
  // With no font paths left and the current font closed, the character has to look for its font
  // anew and finds none. It is then dropped, and the line stays empty.
  fontpath_remove_all(display);  // no face at all: no glyph data
  closecurrentfont(o);
  place(o, "a", 0);
  EXPECT_EQ(o->textline->count, 0u);
  EXPECT_EQ(TVD_EndTextLine(o), 0);
  EXPECT_TRUE(calls.empty());
  TVD_BeginTextLine(nullptr);
  TVD_OutputChar(nullptr, 0, 0, 'a', 0);
  EXPECT_EQ(TVD_EndTextLine(nullptr), 0);
}

// A kern amount's payload is the number as TV_MakeSVNUM writes it, at
// every length it takes and either sign, the sign bit beside the first
// byte's value bits.
TEST_F(TextLineTest, KernAmountsOfEveryLengthAreWrittenAsTheNumberWriterWritesThem) {
  // The values lie around 64, 8,192, 1,048,576 and 2 to the power 27, which are seven bits apart,
  // and at the ends of the range. INT32_MIN has no positive counterpart in 32 bits, so code that
  // simply negates the amount would overflow on it.
  const int32_t amounts[] = {1,
                             -1,
                             63,
                             -63,
                             64,
                             -64,
                             8191,
                             -8191,
                             8192,
                             -8192,
                             1048575,
                             -1048576,
                             1 << 27,
                             -(1 << 27) - 1,
                             1 << 30,
                             INT32_MAX,
                             INT32_MIN + 1,
                             INT32_MIN};
  TVD_Output *o = pdf();
  for (const int32_t amount : amounts) {
    calls.clear();
    // The first glyph placed so that the second stays in the coordinates.
    const COORD first = amount >= 0 ? INT32_MIN : INT32_MAX - kAdvance;
    TVD_BeginTextLine(o);
    TVD_OutputChar(o, first, kBaseline, 'A', kAdvance);
    TVD_OutputChar(o, static_cast<COORD>(int64_t{first} + kAdvance + amount), kBaseline, 'V', kAdvance);
    TVD_EndTextLine(o);
    ASSERT_EQ(calls.size(), 1u) << amount;
    uint8_t expected[VNUM_MAXBYTES];
    const int32_t length = TV_MakeSVNUM(expected, amount);
    std::vector<std::vector<uint8_t>> payloads;
    for (const Item &item : itemsOf(calls[0].string))
      if (item.command == 70) payloads.push_back(item.payload);
    ASSERT_EQ(payloads.size(), 1u) << amount;
    EXPECT_EQ(payloads[0], std::vector<uint8_t>(expected, expected + length)) << amount;
    EXPECT_EQ(kernsOf(calls[0]), std::vector<int32_t>{amount});
  }
}

TEST_F(TextLineTest, PositionsAtTheEndsOfTheCoordinateRangeStayThere) {
  TVD_Output *o = pdf();
  TVD_BeginTextLine(o);
  // This character ends 99,990 beyond INT32_MAX, and the true distance back to the next one is
  // below INT32_MIN. The kern must stop at INT32_MIN; an end that wrapped round would give -99,989
  // instead. The line ends at the second character's position plus its advance, which is back
  // within the range.
  TVD_OutputChar(o, INT32_MAX - 10, kBaseline, 'a', kAdvance);
  TVD_OutputChar(o, INT32_MIN, kBaseline, 'b', kAdvance);
  TVD_EndTextLine(o);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].record.endx, INT32_MIN + kAdvance);
  EXPECT_EQ(kernsOf(calls[0]), std::vector<int32_t>{INT32_MIN});
}

}  // namespace
}  // namespace textline_test
