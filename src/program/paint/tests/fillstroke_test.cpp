// Fill and stroke records, FSD handles, the standard paint of new objects,
// painting objects and interface feedback on outputs, and the paint entries
// of the host function table.
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "files/files.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "tests/fsd_fixture.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace {

// Fixture for paint records, paint handles and outputs. Many tests look at the graphics state of
// gd->measuringoutput, which keeps its values from one call to the next, so a check that something
// was left alone relies on what was set before it.
class Paint : public ProgramTest {
 protected:
  // A box on the first page of a document of the test's own, bounded, with
  // the default paint and the given flags. The document is not made
  // current: what a test reads without one stays as it was.
  Object *object(uint32_t flags) {
    // The document is made on the first call and shared by later boxes of the same test.
    if (!document) {
      Document *current = CurDocument;
      document = VLM_TestCreateDocument(1, 0);
      CurDocument = current;
    }
    void *page = document ? VLM_FindPage(&document->le, 1) : nullptr;
    Object *made = page ? Mnew_box(page, 0, 0, kInch, kInch, nullptr) : nullptr;
    if (!made) {
      ADD_FAILURE() << "no box";
      return nullptr;
    }
    // The caller's word replaces the flags the box was made with. The bounds are then taken again
    // under these flags, and the default paint goes on last.
    made->flags = flags;
    talvenor::vlm::reboundPaint(made);
    EXPECT_EQ(VLM_SetDefaultFSD(made), 1);
    return made;
  }

  static constexpr COORD kInch = 914400;
  Document *document = nullptr;

  // Gives the object the paint of the record.
  static void paint(Object *target, const FillStrokeEdit &record) {
    // VLM_BuildFillStrokeAttr hands over a buffer that is freed here once the object has its
    // paint. Tests read the paint after this returns, so the object does not lean on the buffer.
    uint32_t length = 0;
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(VLM_SetObjectFSD(target, bytes, length, nullptr), 1);
    TV_MFree(bytes);
  }

  static FillStrokeEdit defaults() {
    FillStrokeEdit record{};
    VLM_DefaultFillStrokeEdit(&record);
    return record;
  }

  static std::string name(const VStr64 &text) {
    char native[256];
    return talvenor::vlm::nativeName(text, native, sizeof native) ? native : "<none>";
  }

  // The paint an output holds after the attribute string is set on it.
  static const TVD_Paint &shownBy(TVD_Output *output, const uint8_t *string, uint32_t length) {
    // The result refers to the output's live state and is no copy, so setting another string on
    // the same output also changes what an earlier result shows.
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    return output->gstate.textpaint;
  }

  // The stream of the object's paint as the output shows it.
  static const TVD_Paint &shownPaint(TVD_Output *output, const Object *painted) {
    uint32_t length = 0;
    const uint8_t *stream = talvenor::vlm::fsdStream(painted->fsd, &length);
    return shownBy(output, stream, length);
  }
};

TEST_F(Paint, NewRecordsHoldTheDefaults) {
  const FillStrokeEdit record = defaults();
  EXPECT_EQ(record.contentflags, 0u);
  EXPECT_EQ(record.filled, 1);
  EXPECT_EQ(record.stroked, 1);
  EXPECT_EQ(record.strokecount, 1);
  // The record starts as zeros, so this value shows that the defaults fill in the screens too.
  EXPECT_EQ(record.screens[3].frequency, FS_UNSET);
  EXPECT_EQ(record.fill.style, 1);
  EXPECT_EQ(record.fill.ramp, 2);
  for (uint8_t row : record.fill.pattern) EXPECT_EQ(row, 0xFF);
  const ColorEdit &black = record.fill.colors[0];
  EXPECT_EQ(black.flags, FSCOLOR_NAMED);
  EXPECT_EQ(name(black.name), "Black");
  EXPECT_EQ(black.tint, 10000);
  EXPECT_EQ(black.model, FSMODEL_CMYK);
  EXPECT_EQ(black.values.components[3], 10000);
  // Black is held twice, once as the values of its own model and once as process inks. Tests that
  // change a colour set one or both, depending on what they read back.
  EXPECT_EQ(black.process[3], 10000);
  EXPECT_EQ(black.definitiontint, 10000);
  // The record counts one stroke, yet the second slot has the defaults as well, so raising the
  // count brings in a usable stroke.
  const StrokeEdit &stroke = record.strokes[1];
  EXPECT_EQ(stroke.weight, 12700);
  EXPECT_EQ(stroke.miterlimit, 11000);
  EXPECT_EQ(stroke.linestart, 2);
  EXPECT_EQ(stroke.lineend, 2);

  ColorEdit color{};
  VLM_DefaultWhiteColor(&color);
  EXPECT_EQ(name(color.name), "White");
  EXPECT_EQ(color.values.components[3], 0);
  VLM_DefaultGrayColor(&color);
  // Gray is defined by a tint of 5000, half of the full 10000.
  EXPECT_EQ(color.tint, 5000);
  MaskEdit mask{};
  // The kind is set to another value first, so the 1 below must come from the call.
  mask.kind = 4;
  VLM_DefaultMaskEdit(&mask);
  EXPECT_EQ(mask.kind, 1) << "no mask";
}

TEST_F(Paint, ADuplicateHasEqualBytesInItsOwnHandle) {
  Object *box = object(OBFLAG_FILLED);
  FSD copy = VLM_DuplicateFSData(box->fsd);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, box->fsd);
  // Both the handle and the data behind it have to be separate, or deleting the copy below would
  // take the box's paint with it.
  EXPECT_NE(copy->data, box->fsd->data);
  ASSERT_EQ(copy->size, box->fsd->size);
  EXPECT_EQ(std::memcmp(copy->data, box->fsd->data, copy->size), 0);
  VLM_DeleteFSData(copy);
  EXPECT_EQ(VLM_DuplicateFSData(nullptr), nullptr);
}

TEST_F(Paint, ARecordReadsBackWhatItWasBuiltFrom) {
  FillStrokeEdit record = defaults();
  record.fill.colors[0].process[0] = 10000;
  record.strokes[0].weight = 50800;
  // This marks the stroke alone, yet the fill's changed ink is expected back too, so the flags do
  // not keep the fill out of the stream.
  record.contentflags = FSEDIT_STROKED;
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
  ASSERT_NE(bytes, nullptr);

  FillStrokeEdit read = defaults();
  // The stream brings the stroked flag and the record already has the filled one. Parsing joins
  // the two and does not overwrite.
  read.contentflags = FSEDIT_FILLED;
  // The fill and the colour are passed as pointers into the same record, so what is read for them
  // lands in the record that is checked.
  VLM_ParseFillStrokeEdit(nullptr, nullptr, nullptr, &read, nullptr, &read.fill, &read.fill.colors[0], bytes, length);
  EXPECT_EQ(read.fill.colors[0].process[0], 10000);
  EXPECT_EQ(read.strokes[0].weight, 50800);
  EXPECT_EQ(read.contentflags, FSEDIT_FILLED | FSEDIT_STROKED) << "what either read is kept";

  FillStrokeEdit untouched = defaults();
  // One byte is missing at the end. Items are applied as they are met, so the weight, which stands
  // before the cut, has already arrived.
  VLM_ParseFillStrokeEdit(nullptr, nullptr, nullptr, &untouched, nullptr, &untouched.fill, &untouched.fill.colors[0],
                          bytes, length - 1);
  EXPECT_EQ(untouched.strokes[0].weight, 50800) << "a cut stream reads what comes before the cut";
  TV_MFree(bytes);
}

TEST_F(Paint, StoringPaintKeepsTheHandleAndSaysWhetherItChanged) {
  Object *box = object(OBFLAG_FILLED);
  FSD before = box->fsd;
  // These bytes are stored and come back as they are. Storing on an object compares and copies
  // bytes, whereas the host's write entry refuses a stream that is cut inside an item.
  const uint8_t bytes[] = {1, 2, 3};
  int32_t changed = 0;
  EXPECT_EQ(VLM_SetObjectFSD(box, bytes, sizeof bytes, &changed), 1);
  // The new bytes go into the handle the object already has, so pointers to that handle stay valid
  // across a change of paint.
  EXPECT_EQ(box->fsd, before);
  EXPECT_EQ(changed, 1);
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(box->fsd, &length);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(stream, bytes, 3), 0);
  changed = 0;
  EXPECT_EQ(VLM_SetObjectFSD(box, bytes, sizeof bytes, &changed), 1);
  EXPECT_EQ(changed, 0) << "the same bytes change nothing";

  Object *bare = object(0);
  VLM_DeleteFSData(bare->fsd);
  // The pointer is cleared after the handle is deleted, so the next store has to make a new one.
  bare->fsd = nullptr;
  EXPECT_EQ(VLM_SetObjectFSD(bare, bytes, 2, &changed), 1);
  EXPECT_EQ(changed, 1) << "a new handle is a change";
  // A null pointer is refused when the length is not 0. With length 0 it is accepted and means an
  // empty stream, as a later test shows.
  EXPECT_EQ(VLM_SetObjectFSD(bare, nullptr, 2, nullptr), 0);
}

TEST_F(Paint, StrokeWeightsGrowWithLineEnds) {
  // The box has a default stroke of 12700 in its paint, but the object's flag decides, so the
  // weight is 0.
  EXPECT_EQ(VLM_GetStrokeWeight(object(OBFLAG_FILLED), 0), 0) << "not stroked";
  Object *line = object(OBFLAG_STROKED);
  EXPECT_EQ(VLM_GetStrokeWeight(line, 0), 12700);
  FillStrokeEdit record = defaults();
  record.strokes[0].weight = 25400;
  record.strokes[0].lineend = 4;
  paint(line, record);
  // Line end 4 makes the weight count six times: 6 * 25400 = 152400. With the default line ends
  // the 12700 above came back unchanged.
  EXPECT_EQ(VLM_GetStrokeWeight(line, 0), 152400);
}

TEST_F(Paint, ObjectsPaintTheirSolidFillAndFirstStroke) {
  Object *box = object(OBFLAG_FILLED | OBFLAG_STROKED);
  FillStrokeEdit record = defaults();
  // The colour is changed from black to cyan in both its model values and its process inks, which
  // keeps the two descriptions in step.
  ColorEdit &cyan = record.fill.colors[0];
  cyan.values.components[0] = 10000;
  cyan.values.components[3] = 0;
  cyan.process[0] = 10000;
  cyan.process[3] = 0;
  record.strokes[0].weight = 50800;
  record.strokes[0].fill.colors[0].tint = 5000;
  paint(box, record);

  TVD_Output *output = gd->measuringoutput;
  // This refers to the output's live state, so the same name shows first the fill and then the
  // stroke as the calls below set them.
  const TVD_Paint &shown = output->gstate.textpaint;
  ASSERT_EQ(VLM_BeginDrawObjectF(output, box), 1);
  EXPECT_EQ(shown.fill.style, TVD_FILL_SOLID);
  EXPECT_EQ(shown.fill.colors[0].model, TVD_MODEL_CMYK);
  EXPECT_EQ(shown.fill.colors[0].model_values.values[0], 10000);
  EXPECT_EQ(shown.fill.colors[0].model_values.values[3], 0);
  EXPECT_EQ(VLM_EndDrawObjectF(output, box), 1);

  ASSERT_EQ(VLM_BeginDrawObjectS(output, box), 1);
  EXPECT_EQ(shown.strokes[0].weight, 50800);
  EXPECT_EQ(shown.strokes[0].fill.colors[0].tint, 5000);
  // The tint travels beside the colour: the black component stays at 10000 though the tint is
  // 5000.
  EXPECT_EQ(shown.strokes[0].fill.colors[0].model_values.values[3], 10000);
  EXPECT_EQ(VLM_EndDrawObjectS(output, box), 1);

  Object *unpainted = object(0);
  // The weight of 1 differs from the 50800 already on the output, so a stroke set by mistake would
  // be seen.
  record.strokes[0].weight = 1;
  paint(unpainted, record);
  EXPECT_EQ(VLM_BeginDrawObjectS(output, unpainted), 1);
  EXPECT_EQ(shown.strokes[0].weight, 50800) << "an object that is not stroked leaves the stroke";
  // Preparing pens succeeds for an object with nothing to paint, so a drawing routine can call it
  // without looking at the flags first.
  EXPECT_EQ(VLM_AllocPensFS(output, unpainted), 1);
}

TEST_F(Paint, InterfaceStrokesAreHairlines) {
  TVD_Output *output = gd->measuringoutput;
  TVD_StrokeAttr &stroke = output->gstate.textpaint.strokes[0];
  // The 16-bit pattern becomes a dash array of three entries: the number of bits, then the two
  // bytes. 0xF0F0 gives 16, 0xF0, 0xF0.
  ASSERT_EQ(VLM_SetSimpleStroke(output, 0xF0F0), 1);
  EXPECT_EQ(stroke.style, 2);
  ASSERT_EQ(stroke.dashlength, 3);
  EXPECT_EQ(stroke.dash[0], 16);
  EXPECT_EQ(stroke.dash[1], 0xF0);
  EXPECT_EQ(stroke.dash[2], 0xF0);
  // A pattern with every bit set has no gaps and is set as the solid style 1 in place of a dash.
  ASSERT_EQ(VLM_SetSimpleStroke(output, 0xFFFF), 1);
  EXPECT_EQ(stroke.style, 1);
  ASSERT_EQ(VLM_SetDashedStroke(output), 1);
  EXPECT_EQ(stroke.style, 2);
  EXPECT_EQ(stroke.dash[1], 0x55);
  // Weight 0 is the hairline. The simple stroke leaves the weight alone, so it is the dashed
  // stroke that has put the 0 here.
  EXPECT_EQ(stroke.weight, 0);
  EXPECT_EQ(stroke.join, 3);
  // The dashed stroke is still on the output, so the wire frame has to set the style back to solid
  // itself.
  ASSERT_EQ(VLM_SetWireFrameStroke(output), 1);
  EXPECT_EQ(stroke.style, 1);
  EXPECT_EQ(stroke.fill.colors[0].model, TVD_MODEL_BLACK);
  EXPECT_EQ(stroke.lineend, 2);
  EXPECT_EQ(stroke.cap, 1);

  stroke.weight = 50800;
  ASSERT_EQ(VLM_SetSimpleStroke(output, 0xF0F0), 1);
  EXPECT_EQ(stroke.weight, 50800) << "the simple stroke sets its style alone";

  // The outline colour is kept in bytes from 0 to 255 and is scaled to 10000 for the output: 128 *
  // 10000 / 255 = 5019.6, cut to 5019.
  gd->columnoutlinecolor[0] = 255;
  gd->columnoutlinecolor[1] = 128;
  gd->columnoutlinecolor[2] = 0;
  ASSERT_EQ(VLM_SetContainerOutlineStroke(output), 1);
  EXPECT_EQ(stroke.style, 1);
  EXPECT_EQ(stroke.weight, 0);
  const TVD_ColorAttr &outline = stroke.fill.colors[0];
  EXPECT_EQ(outline.model, TVD_MODEL_RGB);
  EXPECT_EQ(outline.model_values.values[0], 10000);
  EXPECT_EQ(outline.model_values.values[1], 5019) << "128 of 255, rounded down";
  EXPECT_EQ(outline.model_values.values[2], 0);
  uint16_t c = 0, m = 0, y = 0, k = 0;
  // The inks are expected to equal the library's own conversion of the scaled values, so the check
  // does not depend on fixed ink numbers.
  TVD_RGBtoCMYK(10000, 5019, 0, &c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{outline.c, outline.m, outline.y, outline.k}), (std::vector<int>{c, m, y, k}));
}

TEST_F(Paint, InterfaceFillsAreSolidBlackOrWhite) {
  TVD_Output *output = gd->measuringoutput;
  TVD_FillAttr &fill = output->gstate.textpaint.fill;
  // One row of the pattern and the colour model are set to other values first, which shows which
  // of them a simple fill touches.
  fill.pattern[3] = 0x0F;
  fill.colors[0].model = TVD_MODEL_RGB;
  ASSERT_EQ(VLM_SetSimpleFill(output), 1);
  EXPECT_EQ(fill.pattern[3], 0xFF);
  EXPECT_EQ(fill.colors[0].model, TVD_MODEL_RGB) << "the simple fill sets its pattern alone";

  // The style is moved away from solid so that the black fill has to bring it back.
  fill.style = TVD_FILL_RADIAL;
  ASSERT_EQ(VLM_SetBlackFill(output), 1);
  EXPECT_EQ(fill.style, TVD_FILL_SOLID);
  EXPECT_EQ(fill.colors[0].model, TVD_MODEL_BLACK);
  EXPECT_EQ(fill.colors[0].k, 10000);
  EXPECT_EQ(fill.colors[0].tint, 10000);
  ASSERT_EQ(VLM_SetWhiteFill(output), 1);
  EXPECT_EQ(fill.colors[0].model, TVD_MODEL_WHITE);
  EXPECT_EQ(fill.colors[0].k, 0);
}

// Each standard paint names its colours after the program's texts and
// leaves the filled and stroked switches to the object.
TEST_F(Paint, NewObjectsAndFramesGetTheirStandardPaint) {
  struct Case {
    int32_t (*set)(Object *);
    // The call under test, so the three standard paints go through the same checks on one frame.
    const char *fill;
    std::vector<int> cmyk;  // of the fill's definition; none for a colour by name alone
    uint16_t strokestyle;
  };
  const Case cases[] = {
      {VLM_SetDefaultFSD, "Black", {}, 1},
      {VLM_SetColumnFSD, "White", {}, 1},
      {VLM_SetYellowColumnFSD, "Yellow", {0, 0, 10000, 0}, 2},
  };
  Object *frame = object(OBFLAG_FILLED | OBFLAG_STROKED);
  const FSD handle = frame->fsd;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fill);
    ASSERT_EQ(c.set(frame), 1);
    EXPECT_EQ(frame->fsd, handle) << "the object's handle holds the new stream";
    TVD_Output *output = gd->measuringoutput;
    TVD_Paint &shown = output->gstate.textpaint;
    // The output is wiped for each case, or the paint of the case before could pass for this one.
    shown = TVD_Paint{};
    shown.strokecount = 1;
    // Grey marks a model nothing has set. A colour given by name alone leaves it standing, while a
    // colour with a definition replaces it.
    shown.fill.colors[0].model = TVD_MODEL_GREY;
    shownPaint(output, frame);
    // The frame is flagged as filled and stroked, yet after its stream is set on the output both
    // switches are still 0, so the stream does not carry them.
    EXPECT_EQ(shown.filled, 0);
    EXPECT_EQ(shown.stroked, 0);
    EXPECT_EQ(shown.fill.style, TVD_FILL_SOLID);
    EXPECT_STREQ(shown.fill.colors[0].name, c.fill);
    EXPECT_EQ(shown.fill.colors[0].tint, 10000);
    if (c.cmyk.empty()) {
      EXPECT_EQ(shown.fill.colors[0].model, TVD_MODEL_GREY) << "no definition";
    } else {
      EXPECT_EQ(shown.fill.colors[0].model, TVD_MODEL_CMYK);
      const TVD_ColorAttr &yellow = shown.fill.colors[0];
      EXPECT_EQ((std::vector<int>{yellow.c, yellow.m, yellow.y, yellow.k}), c.cmyk);
    }
    const TVD_StrokeAttr &stroke = shown.strokes[0];
    EXPECT_EQ(stroke.weight, 12700);
    EXPECT_EQ(stroke.style, c.strokestyle);
    if (c.strokestyle == 2) {
      // The dashes are the 16-bit pattern 0x5555, held as a count and two bytes like those of the
      // interface strokes.
      EXPECT_EQ(std::vector<int>(stroke.dash, stroke.dash + 3), (std::vector<int>{16, 0x55, 0x55}));
    }
    EXPECT_STREQ(stroke.fill.colors[0].name, "Black");
  }
}

// A stream of length 0, like an object without one, paints the defaults.
TEST_F(Paint, AnEmptyStreamPaintsSolidBlackWithAHalfPointStroke) {
  Object *empty = object(OBFLAG_FILLED | OBFLAG_STROKED);
  // The handle stays and holds no bytes, while the next object has no handle at all. The loop
  // expects the same result from both.
  ASSERT_EQ(VLM_SetObjectFSD(empty, nullptr, 0, nullptr), 1);
  Object *none = object(OBFLAG_FILLED | OBFLAG_STROKED);
  VLM_DeleteFSData(none->fsd);
  none->fsd = nullptr;
  for (Object *box : {empty, none}) {
    EXPECT_EQ(VLM_GetStrokeWeight(box, 0), 12700);
    TVD_Output *output = gd->measuringoutput;
    const TVD_Paint &shown = output->gstate.textpaint;
    ASSERT_EQ(VLM_BeginDrawObjectF(output, box), 1);
    // With no paint data to read, the switches come from the object's flags, and the colour, style
    // and weight from the defaults.
    EXPECT_EQ(shown.filled, 1);
    EXPECT_EQ(shown.fill.style, TVD_FILL_SOLID);
    EXPECT_EQ(shown.fill.colors[0].k, 10000);
    EXPECT_EQ(shown.fill.colors[0].tint, 10000);
    ASSERT_EQ(VLM_BeginDrawObjectS(output, box), 1);
    EXPECT_EQ(shown.stroked, 1);
    EXPECT_EQ(shown.strokes[0].weight, 12700);
    EXPECT_EQ(shown.strokes[0].style, 1);
    EXPECT_EQ(shown.strokes[0].fill.colors[0].k, 10000);
  }
}

// Parts without an object flag word are painted by the data's own switches.
TEST_F(Paint, DataThatIsNotFilledLeavesTheOutputsFill) {
  // The object carries neither the filled nor the stroked flag, yet the calls below succeed. These
  // two functions go by the switches in the data they are given and not by the object's flags.
  Object *cell = object(0);
  FillStrokeEdit record = defaults();
  record.fill.colors[0].process[0] = 10000;
  paint(cell, record);
  TVD_Output *output = gd->measuringoutput;
  const TVD_Paint &shown = output->gstate.textpaint;
  ASSERT_EQ(VLM_SetFSDFillOutput(output, cell, cell->fsd), 1);
  EXPECT_EQ(shown.fill.colors[0].c, 10000);
  // This leaves the default weight of 12700 on the output, which the check after the refused
  // stroke looks for.
  ASSERT_EQ(VLM_SetFSDStrokeOutput(output, cell, cell->fsd), 1);

  // Ink and weight are changed together with the switches, so the output would show it if either
  // were applied in spite of the 0 returned.
  record.fill.colors[0].process[0] = 0;
  record.filled = 0;
  record.stroked = 0;
  record.strokes[0].weight = 1;
  paint(cell, record);
  EXPECT_EQ(VLM_SetFSDFillOutput(output, cell, cell->fsd), 0);
  EXPECT_EQ(shown.fill.colors[0].c, 10000) << "the fill stays";
  EXPECT_EQ(VLM_SetFSDStrokeOutput(output, cell, cell->fsd), 0);
  EXPECT_EQ(shown.strokes[0].weight, 12700) << "the stroke stays";
  // No data means nothing is set here, unlike drawing an object without a handle, which falls back
  // to the defaults.
  EXPECT_EQ(VLM_SetFSDFillOutput(output, cell, nullptr), 0);
}

// On a white 72-dpi canvas: a filled box is dark inside and light around,
// a stroked one dark on its edge and light inside.
class PaintOnRaster : public Paint {
 protected:
  // One pixel of the 72-dpi canvas in coordinate units, so positions in the drawing can be given
  // as pixel numbers.
  static constexpr COORD kPixel = TVD_COORD_PER_INCH / 72;

  void SetUp() override {
    Paint::SetUp();
    target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, 60, 60, 24, TAG_END);
    ASSERT_NE(target, nullptr);
    canvas = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 72,
                            OUTATTR_YResolution, 72, TAG_END);
    // A skip in SetUp leaves out the test body, but TearDown still runs, and canvas is null then.
    if (!canvas) GTEST_SKIP() << "no bitmap output here";
    // The tile is opened before the strip inside it. They are closed the other way round, as the
    // test does when it starts a new tile.
    ASSERT_EQ(TVD_BeginTileOutput(canvas, TAG_END), 1);
    ASSERT_EQ(TVD_BeginStripOutput(canvas), 1);
  }

  void TearDown() override {
    // The output draws into the bitmap, so it is closed before the bitmap is freed, and the base
    // fixture goes last.
    TVD_CloseOutput(canvas);
    TVD_FreeBitmap(target);
    Paint::TearDown();
  }

  // The box from (10, 10) to (50, 50) pixels, filled then stroked as an
  // object kind draws itself.
  void draw(Object *box) {
    // The outline is built twice, once between the fill calls and once between the stroke calls,
    // so each pass paints a path of its own.
    const auto path = [&] {
      TVD_Moveto(canvas, 10 * kPixel, 10 * kPixel);
      TVD_Lineto(canvas, 50 * kPixel, 10 * kPixel);
      TVD_Lineto(canvas, 50 * kPixel, 50 * kPixel);
      TVD_Lineto(canvas, 10 * kPixel, 50 * kPixel);
      TVD_Closepath(canvas);
    };
    ASSERT_EQ(VLM_AllocPensFS(canvas, box), 1);
    ASSERT_EQ(VLM_BeginDrawObjectF(canvas, box), 1);
    path();
    ASSERT_EQ(VLM_EndDrawObjectF(canvas, box), 1);
    ASSERT_EQ(VLM_BeginDrawObjectS(canvas, box), 1);
    path();
    ASSERT_EQ(VLM_EndDrawObjectS(canvas, box), 1);
  }

  // The mean of a pixel's colour channels: 0 black, 255 white.
  int level(int32_t x, int32_t y) const {
    // The pixels are read from the raster of the open tile and not from the target bitmap, so this
    // has to be called while a tile is in progress.
    const zz_raster &r = *canvas->tileraster;
    // A pixel starts at y * rowbytes + x * bytesperpixel. Where there is an alpha byte it comes
    // first and is stepped over, so the mean takes in colour channels alone.
    const uint8_t *at = r.data + size_t(y) * r.rowbytes + size_t(x) * r.bytesperpixel + (r.alpha ? 1 : 0);
    int sum = 0;
    for (int i = 0; i < r.channels; ++i) sum += at[i];
    return sum / r.channels;
  }

  TVD_Bitmap *target = nullptr;
  TVD_Output *canvas = nullptr;
};

TEST_F(PaintOnRaster, AFilledBoxIsDarkInsideAndAStrokedOneOnItsEdge) {
  Object *filled = object(OBFLAG_FILLED);
  draw(filled);
  EXPECT_LT(level(30, 30), 64) << "inside";
  EXPECT_GT(level(5, 30), 192) << "outside";

  Object *stroked = object(OBFLAG_STROKED);
  FillStrokeEdit record = defaults();
  // The stroke is four pixels wide along an edge at y 10. Wherever it lies on that edge it cannot
  // reach y 20, so the pixel checked there must be light.
  record.strokes[0].weight = 4 * kPixel;
  paint(stroked, record);
  // The filled box is still on the tile. Ending the strip and the tile and opening new ones gives
  // a white start, without which the inside would be dark from the first box.
  ASSERT_EQ(TVD_EndStripOutput(canvas, nullptr), 1);
  ASSERT_EQ(TVD_EndTileOutput(canvas), 1);
  ASSERT_EQ(TVD_BeginTileOutput(canvas, TAG_END), 1);
  ASSERT_EQ(TVD_BeginStripOutput(canvas), 1);
  EXPECT_GT(level(30, 30), 192) << "a new tile starts white";
  draw(stroked);
  EXPECT_LT(level(30, 10), 64) << "top edge";
  EXPECT_LT(level(50, 30), 64) << "right edge";
  EXPECT_GT(level(30, 30), 192) << "inside";
  EXPECT_GT(level(30, 20), 192) << "inside, clear of the edge";
}

// The paint entries, reached by id as a plug-in reaches them.
class HostPaint : public Paint {
 protected:
  // The entry is looked up by its id and cast to F. Nothing checks the cast, so F has to match the
  // real signature, and tests first assert that the pointer is not null.
  template <typename F>
  static F entry(uint32_t id) {
    return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
  }

  using WriteFunc = int32_t (*)(void *, const uint8_t *, uint32_t);
  using ReadFunc = int32_t (*)(void *, MHandle, uint32_t *);

  static std::vector<uint8_t> bytesOf(MHandle handle, uint32_t length) {
    // The data pointer is used between lock and unlock, and the bytes are copied out before the
    // handle is let go. The length must not exceed what the handle holds.
    const auto *data = static_cast<const uint8_t *>(TV_MHLock(handle));
    std::vector<uint8_t> bytes(data, data + length);
    TV_MHUnlock(handle);
    return bytes;
  }

  // One item: the command byte, code, flags 0, payload length and payload.
  static std::vector<uint8_t> itemOf(uint32_t code, const std::vector<uint8_t> &payload) {
    // The parts follow each other without padding. An item with code 126 and the one payload byte
    // 0 is the command byte 0, then 126, flags 0, length 1 and the byte 0.
    std::vector<uint8_t> bytes{0};
    for (uint32_t number : {code, 0u, static_cast<uint32_t>(payload.size())}) {
      uint8_t vnum[8];
      // TV_MakeVNUM writes the number into vnum and returns how many bytes it took, so the end of
      // the range is known before anything is inserted.
      bytes.insert(bytes.end(), vnum, vnum + TV_MakeVNUM(vnum, number));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  }

  void TearDown() override {
    // The handle goes before the base fixture is torn down, because it was allocated from the
    // program the fixture runs.
    TV_MHFree(handle);
    Paint::TearDown();
  }

  // These members are set up while the fixture is constructed, which is before SetUp runs, so the
  // function table and vlmApp must exist by then.
  WriteFunc write = entry<WriteFunc>(VLMHOST_WriteObjectFS);
  ReadFunc read = entry<ReadFunc>(VLMHOST_ReadObjectFS);
  ReadFunc readFill = entry<ReadFunc>(VLMHOST_ReadObjectFillCmd);
  ReadFunc readStroke = entry<ReadFunc>(VLMHOST_ReadObjectStrokeCmd);
  // Three bytes are less than the streams read into it, so reading also shows that the entry
  // resizes the caller's handle.
  MHandle handle = TV_MHAlloc(vlmApp, 3, 0);
};

TEST_F(HostPaint, AWrittenStreamReadsBackByObjectAndByReference) {
  ASSERT_NE(write, nullptr);
  ASSERT_NE(read, nullptr);
  Object *box = object(OBFLAG_FILLED);
  // The stream mixes two items with a loose character. It must come back byte for byte, so the
  // write may not drop or reorder what it does not need.
  std::vector<uint8_t> stream = itemOf(126, {0});
  stream.push_back('x');  // a stray character
  const std::vector<uint8_t> stroked = itemOf(127, {1});
  stream.insert(stream.end(), stroked.begin(), stroked.end());
  ASSERT_EQ(write(box, stream.data(), uint32_t(stream.size())), 1);

  // A reference node stands for the object it points to. Its node type is how the read entry tells
  // it from an object, which the read further down passes directly.
  ObjectRef reference{};
  reference.node.nodetype = VLMHOST_OBJECTREF;
  reference.object = box;
  // The length starts at a wrong value, so a match below means the call has written it.
  uint32_t length = 99;
  ASSERT_EQ(read(&reference, handle, &length), 1);
  ASSERT_EQ(length, stream.size());
  EXPECT_EQ(handle->size, stream.size()) << "the handle holds just the stream";
  EXPECT_EQ(bytesOf(handle, length), stream);

  VLM_DeleteFSData(box->fsd);
  box->fsd = nullptr;
  // An object without a handle is read with success and length 0. A missing target handle is the
  // case that returns 0.
  ASSERT_EQ(read(box, handle, &length), 1);
  EXPECT_EQ(length, 0u) << "no paint";
  EXPECT_EQ(read(box, nullptr, &length), 0);
}

TEST_F(HostPaint, AStreamCutInsideAnItemIsRefused) {
  ASSERT_NE(write, nullptr);
  Object *box = object(OBFLAG_FILLED);
  const FSD before = box->fsd;
  std::vector<uint8_t> whole = itemOf(127, {1});
  // The third stream announces 40 payload bytes and has one. The other three end after the command
  // byte, one byte short of the payload, and inside a character.
  const std::vector<std::vector<uint8_t>> cut = {
      {0},                               // the command byte alone
      {whole.begin(), whole.end() - 1},  // the payload cut
      {0, 126, 0, 40, 1},                // a payload longer than the stream
      {0x80 | 0x40},                     // a character cut
  };
  for (const std::vector<uint8_t> &bytes : cut) {
    EXPECT_EQ(write(box, bytes.data(), uint32_t(bytes.size())), 0);
    EXPECT_EQ(box->fsd, before) << "the object keeps its paint";
  }
  EXPECT_EQ(write(box, nullptr, 4), 0);
  EXPECT_EQ(write(nullptr, whole.data(), uint32_t(whole.size())), 0);
  EXPECT_EQ(box->fsd, before);
  // The null pointer that was refused above with length 4 is accepted with length 0.
  EXPECT_EQ(write(box, nullptr, 0), 1) << "an empty stream is whole";
}

// A plug-in's paint on a box in place re-bounds it to its stroke and
// changes its document, as a paint command does. A box of a document a load
// is building, or one not bounded yet, keeps the bounds it has: the load
// or the first reading bounds it, so a file's stored bounds stand.
TEST_F(HostPaint, APlugInsPaintReboundsOnlyABoxInPlace) {
  ASSERT_NE(write, nullptr);
  constexpr COORD kWeight = 101600;
  // The first item switches the stroke on. The weight sits two levels down, in item 106 within the
  // block of item 101, so the write has to read nested items to find the new bounds.
  const Stream stroked = Stream().cmd(127, V(1)).cmd(101, V(1).block(Stream().cmd(106, V(1).v(kWeight))));
  enum class Where { InPlace, Loading, Unbounded };
  struct Row {
    Where where;
    bool rebounds;
  };
  for (const Row row : {Row{Where::InPlace, true}, Row{Where::Loading, false}, Row{Where::Unbounded, false}}) {
    SCOPED_TRACE(static_cast<int>(row.where));
    LoadContext *load = nullptr;
    Object *box = object(OBFLAG_STROKED);
    ASSERT_NE(box, nullptr);
    if (row.where == Where::Loading) {
      // The box made above is replaced by one in a document that is still loading. That document
      // comes from VLM_ResolveDocumentLoad and belongs to the load.
      load = VLM_BeginLoad(DATAKIND_DOCUMENT, nullptr, nullptr, TAG_END);
      auto *loading = static_cast<Document *>(VLM_ResolveDocumentLoad(load));
      ASSERT_NE(loading, nullptr);
      box = Mnew_box(VLM_AutoPage(&loading->le, 1, nullptr), 0, 0, kInch, kInch, nullptr);
      ASSERT_NE(box, nullptr);
      // The stored bounds lie 5 units outside the box, while a stroke of 101600 would move them
      // much further. Bounds taken afresh could not be mistaken for these.
      const CBBox stored{-5, -5, kInch + 5, kInch + 5};
      const TagItem tags[] = {{OBJATTR_DisplayBBox, reinterpret_cast<uintptr_t>(&stored)}, {TAG_END, 0}};
      ASSERT_EQ(Mset_objectattr(box, tags), 1);
    }
    // This flag marks bounds that have not been worked out yet, so the write has nothing to bring
    // up to date.
    if (row.where == Where::Unbounded) box->flags |= OBFLAG_STALEBOUNDS;
    Document *owner = VLM_ParentDOC(box);
    ASSERT_NE(owner, nullptr);
    // Making the box may have marked the document as changed. The bit is cleared so that it can be
    // set again by the write alone.
    owner->le.status &= ~NODE_CHANGED;
    const CBBox before = box->displaybox;

    ASSERT_EQ(write(box, stroked.data(), stroked.size()), 1);
    // The paint is stored in all three cases. What differs is whether the bounds and the
    // document's changed bit follow.
    EXPECT_EQ(streamOf(box->fsd), stroked.bytes);
    if (row.rebounds) {
      // The display box reaches past the coordinate box by the full stroke weight on this side.
      EXPECT_EQ(box->displaybox.right - box->coordbox.right, kWeight) << "the bounds follow the stroke";
      EXPECT_NE(owner->le.status & NODE_CHANGED, 0u);
    } else {
      EXPECT_EQ(std::memcmp(&box->displaybox, &before, sizeof before), 0) << "the bounds wait";
      EXPECT_EQ(owner->le.status & NODE_CHANGED, 0u);
    }
    // The flag is cleared while the box still exists, since aborting the load gives up the
    // document that holds the box in the loading case. In the other two cases load is null.
    box->flags &= ~OBFLAG_STALEBOUNDS;
    VLM_AbortLoad(load);
  }
}

TEST_F(HostPaint, FillAndStrokeAttributesAreReadFromTheObjectsPaint) {
  ASSERT_NE(readFill, nullptr);
  ASSERT_NE(readStroke, nullptr);
  Object *box = object(OBFLAG_FILLED | OBFLAG_STROKED);
  FillStrokeEdit record = defaults();
  record.fill.colors[0].process[1] = 10000;
  record.strokes[0].weight = 38100;
  paint(box, record);
  TVD_Output *output = gd->measuringoutput;
  // A value other than the default is put on the output, so the 2 expected after the fill must
  // come from the attributes that were read.
  output->gstate.textpaint.strokes[0].lineend = 4;

  uint32_t length = 0;
  ASSERT_EQ(readFill(box, handle, &length), 1);
  ASSERT_GT(length, 0u);
  std::vector<uint8_t> fill = bytesOf(handle, length);
  const TVD_Paint &shown = shownBy(output, fill.data(), length);
  EXPECT_EQ(shown.fill.colors[0].m, 10000);
  EXPECT_EQ(shown.strokes[0].lineend, 2) << "a fill sets the line ends flat";
  // The fill's attributes do not bring the object's stroke weight along. It arrives with the
  // stroke's attributes below.
  EXPECT_NE(shown.strokes[0].weight, 38100);

  ASSERT_EQ(readStroke(box, handle, &length), 1);
  std::vector<uint8_t> stroke = bytesOf(handle, length);
  // The handle is used again for the second read, so the fill's bytes were copied out first. This
  // call also changes what shown refers to.
  EXPECT_EQ(shownBy(output, stroke.data(), length).strokes[0].weight, 38100);
  EXPECT_EQ(readFill(box, nullptr, &length), 0);
}

TEST_F(Paint, TextFramesAreServedOnlyByTheirArticles) {
  Object *box = object(0);
  Object *frame = object(OBFLAG_TEXTFRAME);
  EXPECT_EQ(VLM_SetContainerFlags(box, 3), 0);
  // Being flagged as a text frame is not enough: the call also needs an article that holds the
  // frame.
  EXPECT_EQ(VLM_SetContainerFlags(frame, 3), 0) << "no article holds it";
  EXPECT_EQ(VLM_ScaleContainer(box, 2, 1, nullptr), 0);
  EXPECT_EQ(VLM_ScaleContainer(frame, 2, 1, nullptr), 0);

  // The pointer starts as a value that is not null and must never be followed, so the null below
  // shows that a failed search clears it.
  Article *article = reinterpret_cast<Article *>(1);
  int32_t position = 7;
  // The error state is cleared first, so the code and text checked below come from this search and
  // not from the refused calls above.
  clearError();
  EXPECT_EQ(VLM_FindArticle(frame, &article, &position), 0);
  EXPECT_EQ(article, nullptr);
  EXPECT_EQ(error(), 1008u);
  EXPECT_EQ(errorText(), "No Article");
  EXPECT_EQ(VLM_TextSelectIsRange(nullptr), 0);
}

}  // namespace
