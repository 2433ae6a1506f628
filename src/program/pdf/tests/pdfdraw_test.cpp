// What the PDF output's commands write into a page's content and file: the
// object brackets with their lazy "q", the transforms and their inverses,
// paths and clips, the paint of fills (colours, opacity states, spot
// colours, patterns, gradients) and of strokes (line state, dashes, line
// ends). The commands go through the writer's callback as the display
// library sends them; one export of a painted box is checked whole.
#include <array>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "memoryfile_fixture.h"
#include "paint/paint.h"
#include "pdf/pdf.h"
#include "tests/fsd_fixture.h"
#include "tests/program_fixture.h"

namespace pdfdraw_test {
namespace {

// Page output is in points, so a length in these tests is divided by 25400: an offset of 1828800
// comes out as 72.
constexpr int32_t kPoint = 25400;  // document units in a point
// A whole share of a tint, ink, opacity or grey component is 10000, so 5000 is written as 0.5.
constexpr uint16_t kFull = 10000;

// A path in the 32-bit layout.
struct Path {
  std::vector<uint8_t> bytes;

  // Appends one element: a two-byte type, two bytes that resize leaves zero, then four bytes for
  // each value. A move or a line therefore takes 12 bytes. The values are copied with memcpy
  // because nothing guarantees their alignment inside the byte vector.
  Path &element(uint16_t type, std::initializer_list<int32_t> values) {
    const size_t at = bytes.size();
    bytes.resize(at + 4 + 4 * values.size());
    std::memcpy(&bytes[at], &type, sizeof type);
    size_t offset = at + 4;
    for (int32_t value : values) {
      std::memcpy(&bytes[offset], &value, sizeof value);
      offset += 4;
    }
    return *this;
  }
  Path &move(int32_t x, int32_t y) { return element(TVD_PATH_MOVETO, {x, y}); }
  Path &line(int32_t x, int32_t y) { return element(TVD_PATH_LINETO, {x, y}); }
  // A close has no padding and no values, so it takes two bytes where element() would write four.
  // The triangle box_ below is 3 * 12 + 2 = 38 bytes long.
  Path &close() {
    const uint16_t type = TVD_PATH_CLOSEPATH;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t *>(&type), reinterpret_cast<const uint8_t *>(&type) + 2);
    return *this;
  }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// A colour record as the paint of an object holds it.
ColorEdit colorOf(uint16_t model, std::array<int32_t, 3> values, std::array<uint16_t, 4> process, uint16_t tint,
                  uint16_t own = kFull) {
  ColorEdit color{};
  // The default black fills in the fields that the lines below do not set, so it has to come
  // before them.
  VLM_DefaultBlackColor(&color);
  color.flags = FSCOLOR_DEFINED;
  color.model = model;
  std::copy(values.begin(), values.end(), color.values.components);
  // The process inks stand in the order cyan, magenta, yellow, black, which is the order of the
  // operands of PDF's k operator.
  std::copy(process.begin(), process.end(), color.process);
  color.tint = tint;
  // Both tints lighten the colour. SolidFillsWriteTheirColourInTheColoursSpace expects the same
  // line for red whether this one or the other is 5000.
  color.definitiontint = own;
  return color;
}

// Made once the program runs: a colour record starts with the program's
// name for black.
ColorEdit greyBlack() { return colorOf(FSMODEL_GRAY, {0, 0, 0}, {0, 0, 0, kFull}, kFull); }
// The grey component counts light, not ink: 0 is black and 10000 is white, the reverse of the
// black in the process inks.
ColorEdit greyWhite() { return colorOf(FSMODEL_GRAY, {kFull, 0, 0}, {0, 0, 0, 0}, kFull); }
ColorEdit red() { return colorOf(FSMODEL_RGB, {kFull, 0, 0}, {0, kFull, kFull, 0}, kFull); }

// Counts matches that do not overlap, as the search goes on behind each one found. The text looked
// for must not be empty, or the position would never advance.
size_t count(const std::string &text, const std::string &what) {
  size_t found = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++found;
  return found;
}

// A writer on a file in memory, in the middle of a page of colour output.
class PDFDrawing : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so its failure has to be asked
    // for here before vlmApp is used.
    if (HasFatalFailure()) return;
    writer_.app = vlmApp;
    writer_.file = memory_.file();
    ASSERT_EQ(pdf_init(&writer_), 1);
    writer_.color = 1;
    writer_.hascontent = true;
    // A page of 612 by 792 points. Document y runs down from the top and PDF y runs up, so the
    // document's origin is written as 0 792 and y becomes 792 - y.
    writer_.pagerect = writer_.pagebox = {0, 0, 612 * kPoint, 792 * kPoint};
  }
  // GoogleTest calls this even when SetUp stopped early, so pdf_cleanup can get a writer that
  // pdf_init never saw, as writer_{} left it.
  void TearDown() override {
    pdf_cleanup(&writer_);
    ProgramTest::TearDown();
  }

  // The tags are taken by value so that the closing TAG_END can be added here. Callers must leave
  // it out, because tags behind it would not be reached.
  int16_t send(uint32_t command, std::vector<TagItem> tags = {}) {
    tags.push_back({TAG_END, 0});
    return pdf_outputfunc(nullptr, &writer_, command, tags.data());
  }
  // Keeps only the address, so the data has to live until send() has returned.
  static TagItem tag(uint32_t tag, const void *data) { return {tag, reinterpret_cast<uintptr_t>(data)}; }

  // The content written since the last look.
  std::string taken() {
    // Clearing the text leaves the writer's memory of the current colour space and line state
    // untouched. A later paint still leaves out what it takes to be set, unless pdf_clearcurrentta
    // is called.
    std::string content = writer_.content;
    writer_.content.clear();
    return content;
  }

  // A fill or stroke of a path with the paint of a record, as FillPath and
  // StrokePath send them.
  int16_t paint(uint32_t command, const Path &path, const FillStrokeEdit &record, std::vector<TagItem> more = {}) {
    uint32_t length = 0;
    // The record is turned into the attribute bytes that the command carries. The request points
    // at them without copying, so they are freed only after send() has returned.
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
    const TVD_PathPaint request{path.size(), path.bytes.data(), length, bytes};
    more.push_back(tag(DRVTAG_PathPaint, &request));
    const int16_t answer = send(command, more);
    TV_MFree(bytes);
    return answer;
  }
  int16_t fill(const FillEdit &fill, std::vector<TagItem> more = {}) {
    FillStrokeEdit record = defaultRecord();
    record.fill = fill;
    return paint(TVD_CMD_FILLPATH, box_, record, std::move(more));
  }
  // Replaces only the first colour of the default fill. Pattern and gradient tests start from this
  // and change the style, the ramp or the second colour.
  static FillEdit solid(const ColorEdit &color) {
    FillEdit fill{};
    VLM_DefaultFillEdit(&fill);
    fill.colors[0] = color;
    return fill;
  }
  int16_t stroke(const StrokeEdit &stroke, const Path &path) {
    FillStrokeEdit record = defaultRecord();
    record.strokes[0] = stroke;
    return paint(TVD_CMD_STROKEPATH, path, record);
  }
  static StrokeEdit pointStroke() {
    StrokeEdit stroke{};
    VLM_DefaultStrokeEdit(&stroke);
    stroke.weight = kPoint;
    stroke.fill = solid(greyBlack());
    return stroke;
  }

  PDFWriter writer_{};
  MemoryFile memory_;
  // Three corners and a close make a right-angled triangle at the page's top left with sides of 72
  // points. It is written as "0 792 m 72 792 l 72 720 l h".
  const Path box_ = Path().move(0, 0).line(72 * kPoint, 0).line(72 * kPoint, 72 * kPoint).close();
};

// ------------------------------------------------------------ transforms

TEST_F(PDFDrawing, TransformsWriteTheirMatricesInsideTheObjectsLazyQ) {
  // Angles are in thousandths of a degree and scales in thousandths: 30000 gives the cosine
  // 0.86603 and the sine 0.5, and 500 gives 0.5.
  const int32_t move[2] = {1828800, 0}, still[2] = {0, 0}, centre[2] = {0, 0};
  const int32_t thirty[2] = {30000, 30000}, twelve[2] = {12500, 12500}, none[2] = {0, 0};
  const int16_t half[2] = {500, 500};
  struct Row {
    uint32_t command;
    std::vector<TagItem> tags;
    const char *content;  // between BeginObject and EndObject
  };
  // An object that changes nothing writes neither q nor Q, and a zero move or angle counts as no
  // change. With a centre, the turn is wrapped in two moves: the document's 0,0 is 0,792 on the
  // page, so a point is moved down by 792, turned and moved back up. PDF applies the matrix
  // written last to the point first.
  const Row rows[] = {
      {0, {}, ""},
      {TVD_CMD_TRANSLATETM, {tag(DRVTAG_Position, move)}, "q\r\n1 0 0 1 72 0 cm\r\nQ\r\n"},
      {TVD_CMD_TRANSLATETM, {tag(DRVTAG_Position, still)}, ""},
      {TVD_CMD_ROTATETM,
       {tag(DRVTAG_Rotation, thirty), tag(DRVTAG_Position, centre)},
       "q\r\n1 0 0 1 0 792 cm\r\n0.86603 0.5 -0.5 0.86603 0 0 cm\r\n1 0 0 1 0 -792 cm\r\nQ\r\n"},
      {TVD_CMD_ROTATETM, {tag(DRVTAG_Rotation, twelve)}, "q\r\n0.9763 0.21644 -0.21644 0.9763 0 0 cm\r\nQ\r\n"},
      {TVD_CMD_ROTATETM, {tag(DRVTAG_Rotation, none)}, ""},
      {TVD_CMD_SCALETM, {tag(DRVTAG_Scale, half)}, "q\r\n0.5 0 0 0.5 0 0 cm\r\nQ\r\n"},
      {TVD_CMD_ENDPAGE, {}, ""},
  };
  for (const Row &row : rows) {
    ASSERT_EQ(send(TVD_CMD_BEGINOBJECT), 1);
    // Command 0 marks the row that sends nothing between the brackets.
    if (row.command) {
      EXPECT_EQ(send(row.command, row.tags), 1) << row.content;
    }
    ASSERT_EQ(send(TVD_CMD_ENDOBJECT), 1);
    EXPECT_EQ(taken(), row.content);
  }
  EXPECT_EQ(send(TVD_CMD_ROTATETM), 0) << "a turn needs its angles";
  EXPECT_EQ(send(TVD_CMD_TRANSLATETM), 0) << "a move needs its offset";
  EXPECT_TRUE(writer_.states.empty());
}

// The inverse of a chain of transforms is the chain of the inverses in reverse order. Here the
// scale by -1, 2 is undone first by -1, 0.5, then the move by 72, -1 by -72, 1. The enclosing
// object's q stays open until its own end writes the Q.
TEST_F(PDFDrawing, ASubObjectUndoesItsChangesNewestFirstWithoutQ) {
  const int32_t move[2] = {1828800, 25400};
  const int16_t mirror[2] = {-1000, 2000};
  ASSERT_EQ(send(TVD_CMD_BEGINOBJECT), 1);
  ASSERT_EQ(send(TVD_CMD_BEGINSUBOBJECT), 1);
  ASSERT_EQ(send(TVD_CMD_TRANSLATETM, {tag(DRVTAG_Position, move)}), 1);
  ASSERT_EQ(send(TVD_CMD_SCALETM, {tag(DRVTAG_Scale, mirror)}), 1);
  EXPECT_EQ(taken(), "q\r\n1 0 0 1 72 -1 cm\r\n-1 0 0 2 0 0 cm\r\n");
  ASSERT_EQ(send(TVD_CMD_ENDSUBOBJECT), 1);
  EXPECT_EQ(taken(), "-1 0 0 0.5 0 0 cm\r\n1 0 0 1 -72 1 cm\r\n") << "a mirror is undone by a mirror";
  // The writer keeps the product of its transforms beside the text it writes. It must be back at
  // the identity before the outer object ends.
  TM2D identity;
  TV_InitTM2D(&identity);
  EXPECT_TRUE(TV_IsEqualTM2D(&writer_.transform, &identity));
  ASSERT_EQ(send(TVD_CMD_ENDOBJECT), 1);
  EXPECT_EQ(taken(), "Q\r\n");
}

// Of the levels opened here, only the first object, through its move, and the clip write a q. The
// second object writes none, so closing it must not add a Q, which would unbalance the page's
// content.
TEST_F(PDFDrawing, WhatAnObjectLeftOpenIsClosedAtThePagesEnd) {
  const int32_t move[2] = {25400, 0};
  ASSERT_EQ(send(TVD_CMD_BEGINOBJECT), 1);
  ASSERT_EQ(send(TVD_CMD_TRANSLATETM, {tag(DRVTAG_Position, move)}), 1);
  ASSERT_EQ(send(TVD_CMD_BEGINOBJECT), 1);
  ASSERT_EQ(send(TVD_CMD_BEGINCLIP, {tag(DRVTAG_Data, box_.bytes.data()), {DRVTAG_DataLength, box_.size()}}), 1);
  // Drops the opening text, so that the comparison below sees only what the page's end writes.
  taken();
  pdf_endpagestate(&writer_);
  EXPECT_EQ(taken(), "Q\r\nQ\r\n") << "the level that wrote q, and the clip";
  EXPECT_TRUE(writer_.states.empty());
}

// ------------------------------------------------------------ paths

TEST_F(PDFDrawing, PathElementsAreMappedToThePage) {
  const Path top = Path().move(0, 0), corner = Path().line(612 * kPoint, 792 * kPoint);
  ASSERT_EQ(send(TVD_CMD_BEGINPAGE), 1);
  // The three codes write single path operators: 0x4B a move (m), 0x4C a line (l) and 0x4E a close
  // (h). The element's data comes without a length tag.
  ASSERT_EQ(send(TAG_USER + 0x4B, {tag(DRVTAG_Data, top.bytes.data())}), 1);
  ASSERT_EQ(send(TAG_USER + 0x4C, {tag(DRVTAG_Data, corner.bytes.data())}), 1);
  ASSERT_EQ(send(TAG_USER + 0x4E), 1);
  ASSERT_EQ(send(TAG_USER + 0x4B), 1) << "no element: nothing to write";
  EXPECT_EQ(taken(), "0 792 m\r\n612 0 l\r\nh\r\n");

  // A page box of a spread's right page moves the points left.
  ASSERT_EQ(send(TVD_CMD_BEGINPAGE, {{DRVTAG_PageX, static_cast<uintptr_t>(-612 * kPoint)}}), 1);
  // The same corner as before, now at x = 612 - 612 = 0, with y still 792 - 792 = 0.
  ASSERT_EQ(send(TAG_USER + 0x4C, {tag(DRVTAG_Data, corner.bytes.data())}), 1);
  EXPECT_EQ(taken(), "0 0 l\r\n");
}

// In PDF, Q restores the line width along with the clip. A writer that still believed in the width
// set inside the clip would leave out "1 w" and the next stroke would get the older width.
TEST_F(PDFDrawing, AClipEndForgetsTheLineStateSetInsideIt) {
  const Path line = Path().move(0, 0).line(kPoint, 0);
  ASSERT_EQ(send(TVD_CMD_BEGINCLIP, {tag(DRVTAG_Data, box_.bytes.data()), {DRVTAG_DataLength, box_.size()}}), 1);
  ASSERT_EQ(stroke(pointStroke(), line), 1);
  ASSERT_EQ(send(TVD_CMD_ENDCLIP), 1);
  // rfind with position 0 matches only at the very start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(taken().rfind("q\r\n0 792 m 72 792 l 72 720 l h\r\nW* n\r\n0 792 m 1 792 l\r\n1 w\r\n", 0), 0u);
  ASSERT_EQ(stroke(pointStroke(), line), 1);
  EXPECT_NE(taken().find("1 w\r\n"), std::string::npos) << "the Q brought back the line width";
}

// ------------------------------------------------------------ fills

TEST_F(PDFDrawing, SolidFillsWriteTheirColourInTheColoursSpace) {
  struct Row {
    ColorEdit color;
    uint16_t output;  // 1 colour, 0 grey
    const char *line;
  };
  // Hue 0 at half lightness and full saturation is pure red. PDF has no such colour space, so it
  // is expected in DeviceRGB.
  ColorEdit hls = colorOf(FSMODEL_HLS, {0, 5000, kFull}, {0, kFull, kFull, 0}, kFull);
  // A tint mixes with white. Half of RGB 1 0 0 is 1 - (1 - c) * 0.5 for each component, which
  // gives 1 0.5 0.5. Inks are simply multiplied: 1, 0.5, 0, 0.2 at half tint become 0.5 0.25 0
  // 0.1.
  const Row rows[] = {
      {colorOf(FSMODEL_GRAY, {0, 0, 0}, {0, 0, 0, kFull}, 5000), 1, "/DeviceGray cs 0.5 g"},
      {colorOf(FSMODEL_RGB, {kFull, 0, 0}, {0, kFull, kFull, 0}, 5000), 1, "/DeviceRGB cs 1 0.5 0.5 rg"},
      {colorOf(FSMODEL_RGB, {kFull, 0, 0}, {0, kFull, kFull, 0}, kFull, 5000), 1, "/DeviceRGB cs 1 0.5 0.5 rg"},
      {hls, 1, "/DeviceRGB cs 1 0 0 rg"},
      {colorOf(FSMODEL_CMYK, {0, 0, 0}, {kFull, 5000, 0, 2000}, 5000), 1, "/DeviceCMYK cs 0.5 0.25 0 0.1 k"},
      {colorOf(FSMODEL_GRAY, {0, 0, 0}, {0, 0, 0, kFull}, kFull), 0, "/DeviceGray cs 0 g"},
  };
  for (const Row &row : rows) {
    writer_.color = row.output;
    // Makes the writer forget the current colour space. Without this, the second of two
    // neighbouring DeviceRGB rows would lack its cs and fail.
    pdf_clearcurrentta(&writer_);
    ASSERT_EQ(fill(solid(row.color)), 1);
    EXPECT_EQ(taken(), std::string("0 792 m 72 792 l 72 720 l h\r\n/Fs1 gs\r\n") + row.line + "\r\nf*\r\n");
  }
  EXPECT_EQ(writer_.procset & PDFPROCSET_PDF, PDFPROCSET_PDF);
  // Nothing was cleared after the last row, which left DeviceGray selected, so only the g operator
  // is expected.
  ASSERT_EQ(fill(solid(greyBlack())), 1);
  EXPECT_NE(taken().find("/Fs1 gs\r\n0 g\r\n"), std::string::npos) << "the space is written once";
}

TEST_F(PDFDrawing, OpacitiesShareTheirGraphicsStates) {
  ColorEdit half = greyBlack();
  half.blend = FSBLEND_SOLID;
  half.blendamount = 5000;
  // The third fill has the opacity of the first and must find Fs1 again: two uses of Fs1, one of
  // Fs2 and only two objects in the file.
  for (const ColorEdit &color : {half, greyBlack(), half}) ASSERT_EQ(fill(solid(color)), 1);
  const std::string content = taken();
  EXPECT_EQ(count(content, "/Fs1 gs"), 2u);
  EXPECT_EQ(count(content, "/Fs2 gs"), 1u);
  const std::string file = memory_.text();
  EXPECT_EQ(file,
            "1 0 obj\r\n<<\r\n/Type /ExtGState\r\n/ca 0.5\r\n>>\r\nendobj\r\n"
            "2 0 obj\r\n<<\r\n/Type /ExtGState\r\n/ca 1\r\n>>\r\nendobj\r\n");
  ASSERT_EQ(writer_.fillstates.size(), 2u);
  // The state served two fills and the value is still 1, so it marks use and does not count it.
  EXPECT_EQ(writer_.fillstates[0].used, 1);
}

// The names differ only in case, so both fills must share one space. The tint goes into the
// content as the operand 0.75, while the function holds the inks at full strength. For 0.75 it
// leaves 0, 0.15, 0.75 and 0 on the stack. The space in the name is written as #20, hence
// Gold#201.
TEST_F(PDFDrawing, SpotColoursNamedAlikeShareOneSeparation) {
  ColorEdit gold = colorOf(FSMODEL_CMYK, {0, 0, 0}, {0, 2000, kFull, 0}, 7500);
  gold.spot = 1;
  gold.flags = FSCOLOR_NAMED | FSCOLOR_DEFINED;
  talvenor::vlm::setName(gold.name, "Gold 1");
  ColorEdit shout = gold;
  talvenor::vlm::setName(shout.name, "GOLD 1");
  ASSERT_EQ(fill(solid(gold)), 1);
  ASSERT_EQ(fill(solid(shout)), 1);
  EXPECT_EQ(count(taken(), "/Cs1 cs 0.75 scn\r\n"), 2u);
  const std::string file = memory_.text();
  EXPECT_EQ(count(file, "/Separation"), 1u);
  EXPECT_NE(file.find("2 0 obj\r\n[\r\n/Separation /Gold#201 /DeviceCMYK 3 0 R\r\n]\r\nendobj\r\n"), std::string::npos);
  EXPECT_NE(file.find("3 0 obj\r\n<<\r\n/FunctionType 4\r\n/Domain [0.0 1.0]\r\n"
                      "/Range [0.0 1.0 0.0 1.0 0.0 1.0 0.0 1.0]\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("{dup 0 mul exch dup 0.2 mul exch dup 1 mul exch 0 mul}"), std::string::npos);
  EXPECT_LT(file.find("3 0 obj"), file.find("2 0 obj")) << "the function is written before its space";

  writer_.color = 0;
  ASSERT_EQ(fill(solid(gold)), 1);
  EXPECT_EQ(taken().find("scn"), std::string::npos) << "grey output writes a spot colour as grey";
}

TEST_F(PDFDrawing, APatternIsATiledOneBitImageMadeOnce) {
  FillEdit checks = solid(red());
  // Rows alternate between 10101010 and 01010101, a checkerboard. A clear bit takes the first
  // entry of the image's colour table, white, and a set bit the second, red.
  for (int row = 0; row < 8; ++row) checks.pattern[row] = row % 2 ? 0x55 : 0xAA;
  ASSERT_EQ(fill(checks), 1);
  ASSERT_EQ(fill(checks), 1);
  EXPECT_EQ(count(taken(), "/Pattern cs /P1 scn\r\n"), 1u) << "the space is selected once";
  const std::string file = memory_.text();
  EXPECT_EQ(count(file, "/PatternType 1"), 1u);
  EXPECT_NE(file.find("3 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /I3\r\n/Width 8\r\n/Height 8\r\n"
                      "/BitsPerComponent 1\r\n/ColorSpace [/Indexed /DeviceRGB 1 <FFFFFFFF0000>\r\n]\r\n"),
            std::string::npos);
  // The eight pixels are drawn across 6 points, 0.75 point each, and the steps equal that size, so
  // the tiles meet without gaps.
  EXPECT_NE(file.find("/XStep 6\r\n/YStep 6\r\n/Resources <</ProcSet[/PDF/ImageB]/XObject<</I3 3 0 R>> >>"),
            std::string::npos);
  EXPECT_NE(file.find("6 0 0 6 0 0 cm /I3 Do\n"), std::string::npos);
  EXPECT_LT(file.find("3 0 obj"), file.find("2 0 obj")) << "the image is written before its pattern";
}

TEST_F(PDFDrawing, GradientsAreShadingsWithTheirRampsFunction) {
  auto gradient = [](uint16_t style, uint16_t ramp, const ColorEdit &a, const ColorEdit &b) {
    FillEdit fill = solid(a);
    fill.style = style;
    fill.ramp = ramp;
    fill.colors[1] = b;
    // The commas keep all three assignments under the if. They set the centre, 72 points right of
    // the page's top left, and a radius of 72 points, written as "72 792 0 72 792 72".
    if (style == TVD_FILL_RADIAL) fill.geometry[0] = 72 * kPoint, fill.geometry[1] = 0, fill.geometry[2] = 1828800;
    return fill;
  };
  struct Row {
    FillEdit fill;
    std::vector<std::string> holds;
  };
  // The inverted ramp from white to black starts at 0 and ends at 1. Colours of different models
  // meet in DeviceCMYK. The saw runs its function forward to .5 and then backward. The logarithmic
  // ramp is log10(9t + 1), so t = 0.5 gives about 0.74. The sine ramp leaves 0, 1 - s, 1 - s, 0
  // with s = sin(180t): red at both ends and white in the middle.
  const Row rows[] = {
      {gradient(TVD_FILL_LINEAR, FSRAMP_INVLINEAR, greyWhite(), greyBlack()),
       {"/ShadingType 2\r\n/Coords [0 0 0.03937 0.03937]\r\n/ColorSpace /DeviceGray\r\n",
        "/FunctionType 2\r\n/Domain [0 1]\r\n/N 1\r\n/C0 [ 0]\r\n/C1 [ 1]\r\n"}},
      {gradient(TVD_FILL_LINEAR, FSRAMP_LINEAR, greyBlack(), red()), {"/ColorSpace /DeviceCMYK\r\n", "/C1 [ 0 1 1 0]"}},
      {gradient(TVD_FILL_RADIAL, FSRAMP_LINEAR, red(), red()),
       {"/ShadingType 3\r\n/Coords [72 792 0 72 792 72]\r\n/ColorSpace /DeviceRGB\r\n"}},
      {gradient(TVD_FILL_LINEAR, FSRAMP_SAW, greyBlack(), greyWhite()),
       {"/FunctionType 3\r\n/Domain [0 1]\r\n/Bounds [.5]\r\n/Encode [0 1 1 0]\r\n/Functions[<</FunctionType 2"}},
      {gradient(TVD_FILL_LINEAR, FSRAMP_LOG, greyBlack(), greyWhite()), {"{9 mul 1 add log 1 mul 0 add}\n"}},
      {gradient(TVD_FILL_LINEAR, FSRAMP_SIN, red(), greyWhite()),
       {"{180 mul sin 0 exch dup -1 mul 1 add exch dup -1 mul 1 add exch pop 0}\n"}},
  };
  for (const Row &row : rows) {
    // A file for each row, so that a text found in it cannot come from an earlier gradient. The
    // writer's list of patterns goes on growing, which is why back() is the one to look at.
    MemoryFile file;
    writer_.file = file.file();
    ASSERT_EQ(fill(row.fill), 1);
    const std::string content = taken();
    EXPECT_EQ(content.find(" gs"), std::string::npos) << "a gradient writes no opacity";
    EXPECT_NE(content.find("/Pattern cs /P"), std::string::npos);
    for (const std::string &text : row.holds) EXPECT_NE(file.text().find(text), std::string::npos) << text;
    EXPECT_NE(file.text().find("/PatternType 2\r\n/Shading"), std::string::npos);
    EXPECT_NE(writer_.patterns.back().shading, nullptr);
    pdf_clearcurrentta(&writer_);
  }
  // The last row's file is gone with its loop, so the writer must get the fixture's file back
  // before the next fill.
  writer_.file = memory_.file();

  // The display library's axis, from the middle of one side of the turned
  // box to the middle of the other.
  const int32_t corners[8] = {0, 0, 72 * kPoint, 0, 72 * kPoint, 72 * kPoint, 0, 72 * kPoint};
  ASSERT_EQ(fill(rows[0].fill, {tag(DRVTAG_GradientCorners, corners)}), 1);
  EXPECT_NE(memory_.text().find("/Coords [0 756 72 756]"), std::string::npos);

  taken();
  FillEdit shape = gradient(TVD_FILL_SHAPE, FSRAMP_LINEAR, red(), greyWhite());
  ASSERT_EQ(fill(shape), 1);
  const std::string image = taken();
  EXPECT_EQ(image.find("f*"), std::string::npos) << "a shape gradient is painted as an image, not as vector paint";
  EXPECT_EQ(image.find("/Pattern"), std::string::npos);
}

// ------------------------------------------------------------ strokes

TEST_F(PDFDrawing, AStrokeWritesOnlyTheLineStateThatChanged) {
  StrokeEdit first = pointStroke();
  first.join = FSJOIN_ROUND;
  const Path line = Path().move(0, 0).line(kPoint, 0);
  ASSERT_EQ(stroke(first, line), 1);
  // No miter limit is written, because it has no effect on a round join.
  EXPECT_EQ(taken(), "0 792 m 1 792 l\r\n1 w\r\n1 j\r\n0 J\r\n[] 0 d\r\n/Ss1 gs\r\n/DeviceGray cs 0 G\r\nS\r\n");
  ASSERT_EQ(stroke(first, line), 1);
  // Path, opacity state and colour are written for every stroke; width, join, cap, dash and colour
  // space only when they change.
  EXPECT_EQ(taken(), "0 792 m 1 792 l\r\n/Ss1 gs\r\n0 G\r\nS\r\n");
  EXPECT_NE(memory_.text().find("/Type /ExtGState\r\n/CA 1\r\n"), std::string::npos);

  StrokeEdit mitered = first;
  mitered.join = FSJOIN_MITER;
  // The limit is an angle in thousandths of a degree. PDF wants the ratio 1 / sin(angle / 2), and
  // for 90 degrees this is 1 / sin(45) = 1.41421.
  mitered.miterlimit = 90000;
  mitered.cap = FSCAP_SQUARE;
  mitered.weight = kPoint / 2;
  mitered.fill = solid(red());
  ASSERT_EQ(stroke(mitered, line), 1);
  EXPECT_EQ(taken(),
            "0 792 m 1 792 l\r\n0.5 w\r\n0 j\r\n1.41421 M\r\n2 J\r\n/Ss1 gs\r\n/DeviceRGB cs 1 0 0 RG\r\nS\r\n");
}

TEST_F(PDFDrawing, DashesComeFromBitPatternsAndLists) {
  auto pattern = [](uint8_t a, uint8_t b) {
    StrokeEdit stroke = pointStroke();
    stroke.style = FSSTROKE_PATTERN;
    // The data of a bit pattern: the number of bits, then the bits themselves, highest first.
    const std::vector<uint8_t> data = Stream().v(16).raw({a, b}).bytes;
    stroke.dashlength = static_cast<uint32_t>(data.size());
    std::copy(data.begin(), data.end(), stroke.dash);
    return stroke;
  };
  StrokeEdit list = pointStroke();
  list.style = FSSTROKE_DASH;
  // The data of a list: the offset, the number of lengths, then the lengths in document units.
  // Here that is 0.5, then 1 on and 2 off.
  const std::vector<uint8_t> data = Stream().v(12700).v(2).v(25400).v(50800).bytes;
  list.dashlength = static_cast<uint32_t>(data.size());
  std::copy(data.begin(), data.end(), list.dash);
  struct Row {
    StrokeEdit stroke;
    const char *line;
  };
  // Runs of equal bits become lengths. F0F0 is 4 on and 4 off, which PDF repeats from a single 4.
  // 0FF0 begins with a gap, so a dash of 0 goes first. In 8001 the last bit joins the first across
  // the repeat, giving 2 on and 14 off. All bits set is a solid line, the empty array.
  const Row rows[] = {
      {pattern(0xF0, 0xF0), "[4] 0 d"},    {pattern(0xCC, 0xCC), "[2] 0 d"}, {pattern(0x0F, 0xF0), "[0 4 8 4] 0 d"},
      {pattern(0x80, 0x01), "[2 14] 0 d"}, {pattern(0xFF, 0xFF), "[] 0 d"},  {list, "[1 2] 0.5 d"},
  };
  const Path line = Path().move(0, 0).line(kPoint, 0);
  for (const Row &row : rows) {
    // The dash is written only when it differs from the current one, so the state is forgotten to
    // have every row write its own.
    pdf_clearcurrentta(&writer_);
    ASSERT_EQ(stroke(row.stroke, line), 1);
    EXPECT_NE(taken().find(std::string("\r\n") + row.line + "\r\n"), std::string::npos) << row.line;
  }
}

TEST_F(PDFDrawing, LineEndsAreDrawnAtOpenEndsOnly) {
  auto ends = [](uint16_t start, uint16_t end, const char *name = "") {
    StrokeEdit stroke = pointStroke();
    stroke.linestart = start;
    stroke.lineend = end;
    stroke.lineendnamelength = static_cast<uint32_t>(std::strlen(name));
    // The name is copied without its terminator; the length field says where it ends.
    std::memcpy(stroke.lineendname, name, stroke.lineendnamelength);
    return stroke;
  };
  const Path open = Path().move(0, 0).line(10 * kPoint, 0).line(10 * kPoint, 10 * kPoint);
  // Both points are the same, so the line has no direction to turn an end shape to, and none is
  // expected.
  const Path still = Path().move(kPoint, kPoint).line(kPoint, kPoint);
  struct Row {
    StrokeEdit stroke;
    const Path &path;
    size_t shapes, lines, curves;
  };
  // Each end shape is a path of its own with one move and one fill. An arrow adds four lines, so
  // two arrows give eight. The closed path has no open end and gets no shape, whatever its stroke
  // asks for.
  const Row rows[] = {
      {ends(FSEND_ARROW, FSEND_ARROW), box_, 0, 0, 0},
      {ends(FSEND_ARROW, FSEND_ARROW), open, 2, 8, 0},
      {ends(FSEND_FLAT, FSEND_NAMED, "arrow4"), open, 1, 4, 3},
      {ends(FSEND_FLAT, FSEND_NAMED, "Nothing"), open, 1, 1, 0},
      {ends(FSEND_ROUND, FSEND_ROUND), still, 0, 0, 0},
  };
  for (const Row &row : rows) {
    ASSERT_EQ(stroke(row.stroke, row.path), 1);
    const std::string content = taken();
    // Looks only behind the stroke's own S operator, since the stroked path also ends in " l" and
    // would be counted as a line.
    const std::string shapes = content.substr(content.find("S\r\n") + 3);
    EXPECT_EQ(count(shapes, "f*\r\n"), row.shapes);
    EXPECT_EQ(count(shapes, " m\r\n"), row.shapes);
    EXPECT_EQ(count(shapes, " l\r\n"), row.lines);
    EXPECT_EQ(count(shapes, " c\r\n"), row.curves);
  }

  // An arrow at the end of a line going right points right: its tip lies
  // six widths beyond the end.
  ASSERT_EQ(stroke(ends(FSEND_FLAT, FSEND_ARROW), Path().move(0, 0).line(10 * kPoint, 0)), 1);
  // With a line one point wide, the arrow's base is half a width from the axis (791.5 and 792.5),
  // its wings two widths (790 and 794), and the tip is at 10 + 6 = 16.
  EXPECT_NE(taken().find("S\r\n10 791.5 m\r\n10 790 l\r\n16 792 l\r\n10 794 l\r\n10 792.5 l\r\n"), std::string::npos);
}

// ------------------------------------------------------------ export

class PDFDrawingExport : public ProgramTest {
 protected:
  // The file an export of the document wrote, uncompressed.
  std::string exported(const std::string &name) {
    const std::string file = path(name);
    // Without compression the page's operators stand in the file as plain text that the tests can
    // search. A failed export gives an empty string, which the callers assert against.
    if (run("ExportPDF FILE \"" + file + "\" COMPRESSION NONE") != 1) return "";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool checks(const std::string &name) {
    // qpdf ends with a status other than 0 for warnings too, so a file it only warns about does
    // not pass.
    return std::system(("qpdf --check \"" + path(name) + "\" >/dev/null 2>&1").c_str()) == 0;
  }
};

TEST_F(PDFDrawingExport, APaintedBoxExportsAsAValidFile) {
  ASSERT_NE(VLM_TestCreateDocument(1, 0), nullptr);
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1) << errorText();
  const std::string box = " OBJECTID " + std::to_string(resultInt());
  ASSERT_EQ(run("Filled ON" + box), 1) << errorText();
  ASSERT_EQ(run("Stroked ON" + box), 1) << errorText();
  const std::string pdf = exported("box.pdf");
  ASSERT_FALSE(pdf.empty()) << errorText();
  // The box from 1 to 3 inches across and 1 to 2 inches down: x runs from 72 to 216, and y from
  // 792 - 72 = 720 to 792 - 144 = 648.
  EXPECT_NE(pdf.find("72 720 m 216 720 l 216 648 l 72 648 l h\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("f*\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("S\r\n"), std::string::npos);
  // The names must be the ones the content uses with gs. The object numbers depend on the rest of
  // the file, so the pattern leaves them open.
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/ExtGState<</Fs1 \\d+ 0 R /Ss1 \\d+ 0 R >>")));
  EXPECT_NE(pdf.find("/ProcSet [/PDF]"), std::string::npos);

  // A gradient set by script takes its axis from the display library and
  // its shading into the page's resources.
  ASSERT_EQ(run("SetFill GRADIENT 0 RAMP LOG" + box), 1) << errorText();
  ASSERT_EQ(run("SetColorCount 2 FILL" + box), 1) << errorText();
  ASSERT_EQ(run("SetColor GRAY 0 FILL COLORNUMBER 1" + box), 1) << errorText();
  const std::string shaded = exported("shaded.pdf");
  ASSERT_FALSE(shaded.empty()) << errorText();
  EXPECT_NE(shaded.find("/ShadingType 2\r\n/Coords ["), std::string::npos);
  EXPECT_TRUE(std::regex_search(shaded, std::regex("/Pattern<</P1 \\d+ 0 R >>\r\n/Shading<</Sh1 \\d+ 0 R >>")));
  EXPECT_NE(shaded.find("/Pattern cs /P1 scn\r\nf*\r\n"), std::string::npos);
  // The text checks above run on any machine; only the qpdf check needs the tool. A skip at this
  // point does not hide a failure already recorded.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf is not installed: the files' check is skipped";
  EXPECT_TRUE(checks("box.pdf"));
  EXPECT_TRUE(checks("shaded.pdf"));
}

}  // namespace
}  // namespace pdfdraw_test
