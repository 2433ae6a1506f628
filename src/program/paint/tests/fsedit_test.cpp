// Fill and stroke edit records: fill and stroke data read into them, item by
// item and through style tags, and written back.
#include <cstring>

#include "common/common.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "tests/fsd_fixture.h"
#include "tests/program_fixture.h"

namespace fsedit_test {
namespace {

// Checks the stream form of fill and stroke records from both sides: builders turn a record into
// commands, and the parser turns commands back into a record that starts from defaults. Some tests
// build a stream and read it back, while others put a stream together by hand, command by command,
// to reach cases such as surplus strokes, cut names or false lengths. A second fixture adds a
// document with style tags, so that references inside a stream have something to resolve to.
// Blocks returned by the builders belong to the caller and are released with TV_MFree once read or
// copied.
class EditRecords : public ProgramTest {};

// Builds with the given options into a new stream.
template <typename Steps>
std::vector<uint8_t> built(Steps steps) {
  // The builder lives from TV_BeginCommandString to TV_EndCommandString, and steps writes into it
  // in between. The finished block has to be freed here, so its bytes are copied into the vector
  // first.
  CommandStringBuilder *b = TV_BeginCommandString();
  steps(b);
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(b, &length);
  std::vector<uint8_t> out(bytes, bytes + length);
  TV_MFree(bytes);
  return out;
}

// The codes of the commands at the top level of a stream, in order.
std::vector<uint32_t> codesOf(const std::vector<uint8_t> &stream) {
  std::vector<uint32_t> codes;
  const uint8_t *at = stream.data();
  auto left = static_cast<int32_t>(stream.size());
  while (left > 0) {
    uint32_t item[4] = {};
    if (!TV_GetVNumArray(&at, &left, item)) break;
    // A zero in item[0] marks a command, with its code in item[1] and its payload length in
    // item[3]. Stepping over the payload keeps nested commands out of the list, and the pointer
    // and the remaining count have to move by the same amount. Any other item is passed over
    // without being listed.
    if (item[0] == 0) {
      codes.push_back(item[1]);
      at += item[3];
      left -= static_cast<int32_t>(item[3]);
    }
  }
  return codes;
}

// Lays out the payload of command 111 in the order the parser expects: flags, process values,
// tint, model, then the values of that model. Model 7 is given four numbers by the tests below,
// while model 8 gets its library id and name as blocks added by the caller.
Stream colorDefinition(uint32_t flags, std::initializer_list<uint32_t> process, uint32_t tint, uint32_t model,
                       std::initializer_list<uint32_t> values) {
  Stream payload = V(flags);
  for (uint32_t value : process) payload.v(value);
  payload.v(tint).v(model);
  for (uint32_t value : values) payload.v(value);
  return payload;
}

TEST_F(EditRecords, AnEmptyStreamReadsAsFilledStrokedSolidBlackWithOneHalfPointStroke) {
  const FillStrokeEdit record = readRecord(nullptr, 0);
  // The content flags tell what the stream itself held, so they stay zero although the record is
  // filled and stroked by default.
  EXPECT_EQ(record.contentflags, 0u);
  EXPECT_EQ(record.filled, 1);
  EXPECT_EQ(record.stroked, 1);
  EXPECT_EQ(record.fill.style, 1);
  EXPECT_EQ(record.fill.colors[0].process[3], 10000);
  EXPECT_EQ(nameOf(record.fill.colors[0].name), "Black");
  EXPECT_EQ(record.strokecount, 1);
  // Weights count 25400 to the point, so 12700 is half a point.
  EXPECT_EQ(record.strokes[0].weight, 12700);
  EXPECT_EQ(record.strokes[0].style, 1);
  EXPECT_EQ(record.strokes[0].fill.colors[0].process[3], 10000);
}

TEST_F(EditRecords, ParsingTheBuiltStreamGivesBackTheRecord) {
  FillStrokeEdit record = defaultRecord();
  record.filled = 0;
  record.fill.style = 2;
  record.fill.angle = 45000;
  record.fill.relative = 1;
  record.fill.ramp = 4;
  record.fill.trapping = 3;
  record.fill.trappingamount = 2540;
  // Alternating rows of AA and 55 differ from the default FF, so a pattern that was never written
  // or read would show.
  for (int i = 0; i < 8; ++i) record.fill.pattern[i] = i % 2 ? 0x55 : 0xAA;
  ColorEdit &brand = record.fill.colors[0];
  brand.flags = FSCOLOR_NAMED;
  talvenor::vlm::setName(brand.name, "Brand");
  brand.values.components[0] = 0, brand.values.components[1] = 10000;
  brand.values.components[2] = 8000, brand.values.components[3] = 1000;
  brand.process[1] = 10000;
  brand.spot = 1;
  ColorEdit &custom = record.fill.colors[1];
  custom.flags = FSCOLOR_DEFINED;
  custom.model = FSMODEL_RGB;
  custom.values.components[0] = 10000, custom.values.components[1] = 5019, custom.values.components[2] = 0;
  // The process values are the complement of the RGB ones on a scale of 10000: 10000 - 10000 = 0,
  // 10000 - 5019 = 4981 and 10000 - 0 = 10000, with no black.
  custom.process[0] = 0, custom.process[1] = 4981, custom.process[2] = 10000, custom.process[3] = 0;
  custom.tint = 7000;
  custom.blend = 2;
  custom.blendamount = 2500;
  record.strokecount = 2;
  StrokeEdit &first = record.strokes[0];
  first.weight = 25400;
  first.offset = -1270;
  first.style = 3;
  first.dashlength = 3;
  first.dash[0] = 0, first.dash[1] = 1, first.dash[2] = 100;
  first.join = 2;
  first.cap = 3;
  first.linestart = 1;
  first.linestartnamelength = 3;
  std::memcpy(first.linestartname, "arr", 3);
  first.lineend = 4;
  StrokeEdit &second = record.strokes[1];
  second.miterlimit = 5000;
  second.fill.style = 3;
  second.fill.geometry[0] = 100, second.fill.geometry[1] = -200, second.fill.geometry[2] = 5000;
  second.fill.ramp = 1;
  second.fill.rampnamelength = 4;
  std::memcpy(second.fill.rampname, "ramp", 4);
  record.screens[0].frequency = 13300;
  record.screens[0].angle = -45000;
  record.screens[0].spotkind = 2;
  record.screens[1].spotkind = 1;
  record.screens[1].spotnamelength = 2;
  std::memcpy(record.screens[1].spotname, "el", 2);
  // This colour has no name of its own, so the name expected after reading is worked out here,
  // from the same values the builder will see.
  const std::string customName = generatecolorname(&custom);
  // The builder takes a pointer to a record it could change, so a copy is kept to compare with
  // afterwards.
  const FillStrokeEdit original = record;

  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0) << "building leaves the record";
  const FillStrokeEdit read = readRecord(bytes, length);
  TV_MFree(bytes);

  EXPECT_EQ(read.contentflags, FSEDIT_FILLED | FSEDIT_STROKED);
  EXPECT_EQ(read.filled, 0);
  EXPECT_EQ(read.stroked, 1);
  EXPECT_EQ(read.fill.style, 2);
  EXPECT_EQ(read.fill.angle, 45000);
  EXPECT_EQ(read.fill.relative, 1);
  EXPECT_EQ(read.fill.ramp, 4);
  EXPECT_EQ(read.fill.trapping, 3);
  EXPECT_EQ(read.fill.trappingamount, 2540);
  EXPECT_EQ(std::memcmp(read.fill.pattern, original.fill.pattern, 8), 0);
  const ColorEdit &brandRead = read.fill.colors[0];
  // The builder writes the name first and the definition after it, and the later command decides
  // the flags. The name itself survives, as the next check shows.
  EXPECT_EQ(brandRead.flags, FSCOLOR_DEFINED) << "a named colour comes back defined";
  EXPECT_EQ(nameOf(brandRead.name), "Brand");
  EXPECT_EQ(brandRead.spot, 1);
  EXPECT_EQ(brandRead.model, FSMODEL_CMYK);
  EXPECT_EQ(brandRead.values.components[2], 8000);
  EXPECT_EQ(brandRead.process[1], 10000);
  const ColorEdit &customRead = read.fill.colors[1];
  EXPECT_EQ(customRead.flags, FSCOLOR_DEFINED);
  EXPECT_EQ(nameOf(customRead.name), customName) << "an unnamed colour is written under its display name";
  EXPECT_EQ(customRead.model, FSMODEL_RGB);
  EXPECT_EQ(customRead.values.components[1], 5019);
  EXPECT_EQ(customRead.process[1], 4981);
  EXPECT_EQ(customRead.tint, 7000);
  EXPECT_EQ(customRead.blend, 2);
  EXPECT_EQ(customRead.blendamount, 2500);

  ASSERT_EQ(read.strokecount, 2);
  const StrokeEdit &firstRead = read.strokes[0];
  EXPECT_EQ(firstRead.weight, 25400);
  EXPECT_EQ(firstRead.offset, -1270);
  EXPECT_EQ(firstRead.style, 3);
  ASSERT_EQ(firstRead.dashlength, 3u);
  EXPECT_EQ(firstRead.dash[2], 100);
  EXPECT_EQ(firstRead.join, 2);
  EXPECT_EQ(firstRead.cap, 3);
  EXPECT_EQ(firstRead.linestart, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(firstRead.linestartname), firstRead.linestartnamelength), "arr");
  EXPECT_EQ(firstRead.lineend, 4);
  const StrokeEdit &secondRead = read.strokes[1];
  EXPECT_EQ(secondRead.miterlimit, 5000);
  EXPECT_EQ(secondRead.fill.style, 3);
  EXPECT_EQ(secondRead.fill.geometry[0], 100);
  EXPECT_EQ(secondRead.fill.geometry[1], -200);
  EXPECT_EQ(secondRead.fill.geometry[2], 5000);
  EXPECT_EQ(secondRead.fill.ramp, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(secondRead.fill.rampname), secondRead.fill.rampnamelength),
            "ramp");
  EXPECT_EQ(nameOf(secondRead.fill.colors[1].name), "Black") << "a radial fill writes both its colours";

  EXPECT_EQ(read.screens[0].frequency, 13300);
  EXPECT_EQ(read.screens[0].angle, -45000);
  EXPECT_EQ(read.screens[0].spotkind, 2);
  // This screen was given a spot function but no frequency. The unset marker has to survive the
  // trip as it is and not turn into a number.
  EXPECT_EQ(read.screens[1].frequency, FS_UNSET);
  EXPECT_EQ(read.screens[1].spotkind, 1);
  EXPECT_EQ(read.screens[1].spotnamelength, 2u);
  EXPECT_EQ(read.screens[3].spotkind, 0);
}

TEST_F(EditRecords, TheBuildersWriteTheItemsTheirOptionsAskFor) {
  FillStrokeEdit record = defaultRecord();
  ColorEdit named = record.fill.colors[0];
  ColorEdit defined = named;
  defined.flags = FSCOLOR_DEFINED;
  auto colorCodes = [](const ColorEdit &color, uint32_t options) {
    return codesOf(built([&](CommandStringBuilder *b) { BuildColor(b, &color, options); }));
  };
  using Codes = std::vector<uint32_t>;
  // Code 4 carries the name, 111 the definition and 112 the tint. With option 2 a named colour
  // gets both name and definition; with option 4 it gets the name alone, and a defined colour gets
  // its definition in place of a name. With option 0 the defined colour is left with neither.
  EXPECT_EQ(colorCodes(named, 2), (Codes{4, 111, 112, 119}));
  EXPECT_EQ(colorCodes(named, 4), (Codes{4, 112, 119}));
  EXPECT_EQ(colorCodes(defined, 4), (Codes{111, 112, 119}));
  EXPECT_EQ(colorCodes(defined, 0), (Codes{112, 119}));

  // Without options the flag commands 126 and 127 are left out. With 3 they stand directly before
  // the part they speak of, 126 before the fill in 100 and 127 before the strokes in 101, and the
  // screens in 114 come last.
  EXPECT_EQ(codesOf(built([&](CommandStringBuilder *b) { BuildFillStrokeAttr(b, &record, 0); })),
            (Codes{100, 101, 114}));
  EXPECT_EQ(codesOf(built([&](CommandStringBuilder *b) { BuildFillStrokeAttr(b, &record, 3); })),
            (Codes{126, 100, 127, 101, 114}));
  EXPECT_EQ(codesOf(built([&](CommandStringBuilder *b) { BuildFillAttr(b, &record, 3); })), (Codes{126, 100, 114}));
  EXPECT_EQ(codesOf(built([&](CommandStringBuilder *b) { BuildStrokeAttr(b, &record, 1); })), (Codes{127, 101, 114}));

  uint32_t length = 0;
  uint8_t *fill = VLM_BuildFillAttr(&record, &length);
  ASSERT_NE(fill, nullptr);
  const std::vector<uint8_t> stream(fill, fill + length);
  TV_MFree(fill);
  EXPECT_EQ(codesOf(stream), (Codes{126, 100, 114, 101}));
  // Expected tail of the stream: one stroke whose block holds nothing but the two line end
  // commands, 108 and 109. The size is asserted before the comparison because stepping back from
  // the end by more than the stream holds would be undefined.
  const Stream flatEnds = Stream().cmd(101, V(1).block(Stream().cmd(108, V(2)).cmd(109, V(2))));
  ASSERT_GE(stream.size(), flatEnds.size());
  EXPECT_TRUE(std::equal(flatEnds.bytes.begin(), flatEnds.bytes.end(), stream.end() - flatEnds.size()))
      << "the fill's strokes only say their ends are flat";

  record.fill.style = 1;
  uint8_t *screens = VLM_BuildScreenAttr(&record, &length);
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(codesOf(std::vector<uint8_t>(screens, screens + length)), (Codes{114}));
  TV_MFree(screens);
  EXPECT_EQ(VLM_BuildFillStrokeAttr(nullptr, &length), nullptr);
  // The length still held the size of the screen stream, so the zero shows that the call resets it
  // even when there is no record.
  EXPECT_EQ(length, 0u);
}

TEST_F(EditRecords, MasksReadBackWhatWasBuilt) {
  MaskEdit mask{};
  VLM_DefaultMaskEdit(&mask);
  mask.kind = 4;
  mask.geometry[0] = 10, mask.geometry[1] = -20, mask.geometry[2] = 3000;
  mask.levels[0] = 1000, mask.levels[1] = 9000;
  mask.ramp = 6;
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildMaskAttr(&mask, &length);
  ASSERT_NE(bytes, nullptr);
  MaskEdit read{};
  VLM_DefaultMaskEdit(&read);
  // A fill command in front of the mask makes sure the mask parser passes over commands that are
  // not its own and still finds the mask behind them.
  const Stream before = Stream().cmd(126, V(0));
  std::vector<uint8_t> stream = before.bytes;
  stream.insert(stream.end(), bytes, bytes + length);
  TV_MFree(bytes);
  VLM_ParseMaskEdit(nullptr, &read, stream.data(), static_cast<uint32_t>(stream.size()));
  EXPECT_EQ(read.kind, 4);
  EXPECT_EQ(read.geometry[1], -20);
  EXPECT_EQ(read.geometry[2], 3000);
  EXPECT_EQ(read.levels[0], 1000);
  EXPECT_EQ(read.levels[1], 9000);
  EXPECT_EQ(read.ramp, 6);

  // The result is parsed into the same record as before, so the new kind and level have to replace
  // the 4 and 1000 left by the first read.
  mask.kind = 2;
  mask.levels[0] = 5000;
  bytes = VLM_BuildMaskAttr(&mask, &length);
  ASSERT_NE(bytes, nullptr);
  VLM_ParseMaskEdit(nullptr, &read, bytes, length);
  TV_MFree(bytes);
  EXPECT_EQ(read.kind, 2);
  EXPECT_EQ(read.levels[0], 5000);
}

TEST_F(EditRecords, ItemsApplyWhereTheyStand) {
  // Strokes beyond two are read and dropped; none keeps none.
  Stream five = V(5);
  // The weights run from 100 to 500. Finding 200 in the second slot shows that strokes three to
  // five are dropped and do not overwrite the last one kept.
  for (uint32_t i = 1; i <= 5; ++i) five.block(Stream().cmd(106, V(1).v(i * 100)));
  FillStrokeEdit record = readRecord(Stream().cmd(101, five));
  EXPECT_EQ(record.strokecount, 2);
  EXPECT_EQ(record.strokes[1].weight, 200);
  // A count of zero is an answer of its own: it replaces the default single stroke instead of
  // leaving it.
  EXPECT_EQ(readRecord(Stream().cmd(101, V(0))).strokecount, 0);

  // FILL in a stroke paints the record's own fill; stroke items need a stroke.
  record = readRecord(Stream().cmd(106, V(1).v(7)).cmd(101, V(1).block(Stream().cmd(100, Stream().cmd(103, V(4))))));
  EXPECT_EQ(record.fill.style, 4);
  EXPECT_EQ(record.strokes[0].fill.style, 1);
  // The weight of 7 stood at the top level, outside any stroke, so it had nowhere to go and the
  // default stays.
  EXPECT_EQ(record.strokes[0].weight, 12700);

  // Miter limits: raised to 2.0, kept when a miter join gives none.
  record = readRecord(Stream().cmd(101, V(1).block(Stream().cmd(107, V(1).s(1999)))));
  // Limits are kept in thousandths, so 1999 lies just below the minimum and comes back as 2000.
  EXPECT_EQ(record.strokes[0].miterlimit, 2000);
  record = readRecord(Stream().cmd(101, V(1).block(Stream().cmd(107, V(1).s(5000)).cmd(107, V(1)))));
  EXPECT_EQ(record.strokes[0].miterlimit, 5000);

  // Dash data of 64 bytes makes the stroke solid.
  Stream dashes = V(3);
  for (int i = 0; i < 64; ++i) dashes.raw({1});
  EXPECT_EQ(readRecord(Stream().cmd(101, V(1).block(Stream().cmd(105, dashes)))).strokes[0].style, 1);

  // Patterns: height 0 leaves the pattern, rows stop at the payload, a wide
  // row keeps its last byte, row 9 is row 1.
  record = readRecord(Stream().cmd(104, V(2).v(8).v(0)));
  EXPECT_EQ(record.fill.pattern[0], 0xFF);
  record = readRecord(Stream().cmd(104, V(2).v(8).v(8).raw({1, 2, 3})));
  // The payload has three of the eight rows it announces. Row index 2 takes the last byte, and
  // index 3 still has the default FF.
  EXPECT_EQ(record.fill.pattern[2], 3);
  EXPECT_EQ(record.fill.pattern[3], 0xFF);
  record = readRecord(
      Stream().cmd(104, V(2).v(16).v(10).raw({9, 1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9, 7, 9, 8, 9, 9, 9, 10})));
  EXPECT_EQ(record.fill.pattern[0], 9);
  // Rows are two bytes wide here, a 9 followed by the row's number, and the second byte is the one
  // kept. Ten rows wrap around the eight of the record: row 9 replaces row 1 and row 10 replaces
  // row 2, while row 8 stays in the last place.
  EXPECT_EQ(record.fill.pattern[1], 10);
  EXPECT_EQ(record.fill.pattern[7], 8);

  // A fill style read again starts from its defaults.
  record = readRecord(Stream().cmd(103, V(3).v(3).block(V(1).v(500))).cmd(103, V(3).v(2).block(V(2).s(-5).s(6))));
  // The default for this value is 1828800, which is 72 points at 25400 each. The second command
  // does not set it, so it must not show anything left from the first.
  EXPECT_EQ(record.fill.geometry[2], 1828800);
  EXPECT_EQ(record.fill.geometry[0], -5);

  // Characters and unknown codes are passed over at every level; colours
  // and screens beyond the record's are read and dropped.
  record = readRecord(
      Stream()
          .v('x')
          .cmd(99, V(5))
          .cmd(100,
               Stream().v('y').cmd(
                   102,
                   V(3).block(Stream().cmd(112, V(1))).block(Stream().cmd(112, V(2))).block(Stream().cmd(112, V(3)))))
          .cmd(114, V(6).block().block().block().block().block(Stream().cmd(115, V(5))).block())
          .cmd(126, V(0)));
  // Command 126 is the last in the stream. That it still takes effect shows that the reader kept
  // its place through the unknown code, the loose characters and the surplus colours and screens.
  EXPECT_EQ(record.filled, 0);
  EXPECT_EQ(record.fill.colors[0].tint, 1);
  EXPECT_EQ(record.fill.colors[1].tint, 2);
  // The fifth screen block is the one with a value. The fourth screen being unset shows that the
  // value was dropped and not put into the last slot.
  EXPECT_EQ(record.screens[3].frequency, FS_UNSET);
}

TEST_F(EditRecords, OrderDecidesWhetherAColourIsNamedOrDefined) {
  const Stream definition = colorDefinition(2, {0, 10000, 0, 0}, 10000, 7, {0, 10000, 0, 0});
  FillStrokeEdit record = readRecord(Stream().cmd(4, Stream().block(Stream().text("Rose"))).cmd(111, definition));
  EXPECT_EQ(record.fill.colors[0].flags, FSCOLOR_DEFINED);
  EXPECT_EQ(nameOf(record.fill.colors[0].name), "Rose");
  EXPECT_EQ(record.fill.colors[0].spot, 1);

  // The same two commands in the other order. The name now comes last and makes the colour named,
  // but no document was passed to look it up in, so the definition read before it still supplies
  // the values.
  record = readRecord(Stream().cmd(111, definition).cmd(4, Stream().block(Stream().text("Rose"))));
  EXPECT_EQ(record.fill.colors[0].flags, FSCOLOR_NAMED);
  EXPECT_EQ(nameOf(record.fill.colors[0].name), "Rose");
  EXPECT_EQ(record.fill.colors[0].process[1], 10000) << "no such style: the definition's values";
}

TEST_F(EditRecords, NamesAreCutToTheirFieldsAtAWholeCharacter) {
  uint8_t buffer[VNUM_MAXBYTES];
  const auto size = static_cast<uint32_t>(TV_MakeVNUM(buffer, 0x1F600));
  // If the size divided 64, a plain cut at 64 bytes would also end at a whole character and prove
  // nothing. As 1 and 2 are thereby ruled out, a character takes at least 3 bytes, and 40 of them,
  // 120 bytes or more, overrun the field.
  ASSERT_GT(64 % size, 0u) << "a character that does not divide the field";
  Stream longName;
  for (int i = 0; i < 40; ++i) longName.v(0x1F600);
  FillStrokeEdit record = readRecord(Stream().cmd(3, Stream().block(longName)));
  // Integer division drops the partial character: at 5 bytes each, 64 / 5 * 5 gives 60.
  EXPECT_EQ(record.objectstyle.length, 64 / size * size);
  record = readRecord(Stream().cmd(103, V(2).s(0).v(1).block(V(1).text("a-very-long-ramp"))));
  EXPECT_EQ(record.fill.rampnamelength, 12u);
  record = readRecord(Stream().cmd(111, colorDefinition(0, {0, 0, 0, 0}, 10000, 8, {})
                                            .block(Stream().text("LIBRARYID12"))
                                            .block(Stream().text("Deep Red"))));
  // Eleven characters are cut to seven, and the comparison as a C string also requires the
  // terminating zero behind them.
  EXPECT_STREQ(record.fill.colors[0].values.library.id, "LIBRARY");
  EXPECT_STREQ(record.fill.colors[0].values.library.name, "Deep Red");
}

TEST_F(EditRecords, TruncatedStreamsReadAsFarAsTheyGo) {
  FillStrokeEdit record = defaultRecord();
  record.fill.style = 2;
  record.strokecount = 2;
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
  ASSERT_NE(bytes, nullptr);
  // Runs through each proper prefix, including the empty one. No values are compared, since what
  // counts is that the parser stops at the cut, whether it falls between commands or inside a
  // number or payload.
  for (uint32_t cut = 0; cut < length; ++cut) {
    std::vector<uint8_t> part(bytes, bytes + cut);  // its own block, so that a read beyond it is caught
    readRecord(part.data(), cut);
  }
  TV_MFree(bytes);
  // A payload length beyond the stream, and a count beyond the payload.
  const Stream lying = Stream().raw({0}).v(126).v(0).v(50).v(0);
  // The command announces 50 bytes but a single value follows. The parser takes what is there, so
  // the 0 still clears the filled state.
  EXPECT_EQ(readRecord(lying).filled, 0);
  EXPECT_EQ(readRecord(Stream().cmd(101, V(2).v(40))).strokes[0].weight, 12700);
}

class StyleReferences : public ProgramTest {
 protected:
  // The base class has to be set up before the document can be created. A failed assertion here
  // also keeps the test body from running, so tests can use the document without checking it.
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
  }

  // A tag of the document holding the stream.
  StyleTag *tag(const std::string &name, const Stream &data, uint16_t kind = 3) {
    // Gives null when the tag cannot be made or refuses its data, which is why callers assert on
    // the result. The kinds used below match the codes that refer to them: 3 for object styles, 4
    // for colours, 5 for fill patterns and 6 for dashes.
    StyleTag *made = VLM_CreateTag(&document->le, nullptr);
    if (!made) return nullptr;
    made->kind = kind;
    VLM_SetTagName(&document->le, made, name.c_str());
    return VLM_SetTagData(made, data.data(), data.size()) ? made : nullptr;
  }

  static Stream reference(uint32_t code, const std::string &name) {
    return Stream().cmd(code, Stream().block(Stream().text(name)));
  }

  Document *document = nullptr;
};

TEST_F(StyleReferences, AColourStyleGivesItsDefinitionAndTheColourStaysNamed) {
  ASSERT_NE(tag("Spot", Stream().cmd(111, colorDefinition(2, {0, 10000, 0, 0}, 10000, 7, {0, 10000, 0, 0})), 4),
            nullptr);
  // Clears whatever error making the tag may have left, so that the zero checked below speaks for
  // the read alone.
  clearError();
  FillStrokeEdit record = readRecord(Stream().cmd(100, reference(4, "spot")), &document->le);
  const ColorEdit &color = record.fill.colors[0];
  EXPECT_EQ(color.flags, FSCOLOR_NAMED);
  // The tag is called Spot and the stream says spot. The lookup ignores case, and the record keeps
  // the spelling of the stream.
  EXPECT_EQ(nameOf(color.name), "spot");
  EXPECT_EQ(color.spot, 1);
  EXPECT_EQ(color.process[1], 10000);
  EXPECT_EQ(error(), 0u);

  record = readRecord(Stream().cmd(100, reference(4, "Missing")), &document->le);
  EXPECT_EQ(record.fill.colors[0].process[3], 10000) << "the default black's values stay";
  EXPECT_EQ(nameOf(record.fill.colors[0].name), "Missing");
  // A missing style does not stop the read: the name is kept, and the failure is reported through
  // the error code.
  EXPECT_EQ(error(), 1006u);
}

TEST_F(StyleReferences, AnObjectStyleIsReadInItsPlaceAndTheFlagsDescribeTheStreamAlone) {
  ASSERT_NE(tag("Frame", Stream().cmd(126, V(0)).cmd(101, V(1).block(Stream().cmd(106, V(1).v(500))))), nullptr);
  ASSERT_NE(tag("Hatch", Stream().cmd(104, V(2).v(8).v(1).raw({0x81})), 5), nullptr);
  ASSERT_NE(tag("Dots", Stream().cmd(105, V(2).v(16).raw({0x55, 0x55})), 6), nullptr);
  FillStrokeEdit record = readRecord(Stream()
                                         .cmd(3, Stream().block(Stream().text("Frame")))
                                         .cmd(127, V(0))
                                         .cmd(100, reference(5, "Hatch"))
                                         .cmd(101, V(1).block(reference(6, "Dots"))),
                                     &document->le);
  EXPECT_EQ(nameOf(record.objectstyle), "Frame");
  EXPECT_EQ(record.contentflags, FSEDIT_OBJECTSTYLE | FSEDIT_STROKED) << "FILLED came from the style";
  EXPECT_EQ(record.mixedflags, FSEDIT_OBJECTSTYLE);
  EXPECT_EQ(record.filled, 0);
  EXPECT_EQ(record.fill.pattern[0], 0x81);
  // The stream's stroke block has a dash reference but no weight, so the 500 set by the object
  // style remains.
  EXPECT_EQ(record.strokes[0].weight, 500) << "the stream's own stroke adds to the style's";
  EXPECT_EQ(record.strokes[0].style, 2);
}

TEST_F(StyleReferences, ChainsOfReferencesEndWhereverTheyPoint) {
  // A style naming itself, and a cycle of three, are each read once.
  ASSERT_NE(tag("Self", Stream().cmd(112, V(1)).cmd(3, Stream().block(Stream().text("Self"))).cmd(126, V(0))), nullptr);
  FillStrokeEdit record = readRecord(Stream().cmd(3, Stream().block(Stream().text("Self"))), &document->le);
  // Command 126 stands behind the style's reference to itself, so this shows that reading goes on
  // after the repeated reference is refused.
  EXPECT_EQ(record.filled, 0);
  EXPECT_EQ(record.fill.colors[0].tint, 1);

  ASSERT_NE(tag("A", Stream().cmd(3, Stream().block(Stream().text("B")))), nullptr);
  ASSERT_NE(tag("B", Stream().cmd(3, Stream().block(Stream().text("C"))).cmd(126, V(0))), nullptr);
  ASSERT_NE(tag("C", Stream().cmd(3, Stream().block(Stream().text("B"))).cmd(127, V(0))), nullptr);
  // A leads to B, B to C, and C back to B. The flag commands of B and C both stand behind their
  // references, so both styles have to be read to their ends.
  record = readRecord(Stream().cmd(3, Stream().block(Stream().text("A"))), &document->le);
  EXPECT_EQ(record.filled, 0);
  EXPECT_EQ(record.stroked, 0);

  // A chain of twenty is followed sixteen deep.
  for (int i = 0; i < 20; ++i)
    ASSERT_NE(tag("L" + std::to_string(i), Stream()
                                               .cmd(112, V(static_cast<uint32_t>(i)))
                                               .cmd(3, Stream().block(Stream().text("L" + std::to_string(i + 1))))),
              nullptr);
  record = readRecord(Stream().cmd(3, Stream().block(Stream().text("L0"))), &document->le);
  // Each style sets the tint to its own number before naming the next, so the tint left at the end
  // is that of the deepest style reached. Counting L0 as the first, the sixteenth is L15.
  EXPECT_EQ(record.fill.colors[0].tint, 15);
}

}  // namespace
}  // namespace fsedit_test
