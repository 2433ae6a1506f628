// Fill and stroke records, FSD handles and painting objects on outputs.
#include <cstring>

#include "program_fixture.h"

namespace {

// Exercises fill and stroke paint from edit record to output. Most tests start from a default
// record, change a few fields, have it built into bytes and either parse those bytes back or set
// them on a bare object as its FSD handle. The drawing tests then read the result in the measuring
// output's graphics state, which successive calls overwrite. Objects made through the fixture go
// on one shared list, and teardown frees each handle and node from it.
class Paint : public ProgramTest {
 protected:
  void TearDown() override {
    for (Object *object : objects) {
      // The handle is reached through the node, so it has to go first.
      VLM_DeleteFSData(object->fsd);
      TV_FreeNode(object);
    }
    ProgramTest::TearDown();
  }

  // A bare object with the default paint and the given flags.
  Object *object(uint32_t flags) {
    auto *made = static_cast<Object *>(TV_CreateNode(vlmApp, sizeof(Object), TAG_END));
    made->node.nodetype = NODETYPE_OBJECT;
    made->kind = KIND_BOX;
    made->flags = flags;
    // A fatal assertion needs a void function, so a failure here is only recorded and the object
    // is still listed for teardown.
    EXPECT_EQ(VLM_SetDefaultFSD(made), 1);
    objects.push_back(made);
    return made;
  }

  // Gives the object the paint of the record.
  static void paint(Object *target, const FillStrokeEdit &record) {
    uint32_t length = 0;
    uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
    // A fatal assertion here leaves only this helper; the calling test runs on.
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(VLM_SetObjectFSD(target, bytes, length, nullptr), 1);
    // The built buffer belongs to the caller, who frees it once the object has its paint.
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

  std::vector<Object *> objects;
};

TEST_F(Paint, NewRecordsHoldTheDefaults) {
  const FillStrokeEdit record = defaults();
  EXPECT_EQ(record.contentflags, 0u);
  EXPECT_EQ(record.filled, 1);
  EXPECT_EQ(record.stroked, 1);
  EXPECT_EQ(record.strokecount, 1);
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
  EXPECT_EQ(black.process[3], 10000);
  EXPECT_EQ(black.definitiontint, 10000);
  // The second stroke is checked although strokecount is 1: the defaults reach past the strokes in
  // use.
  const StrokeEdit &stroke = record.strokes[1];
  EXPECT_EQ(stroke.weight, 12700);
  EXPECT_EQ(stroke.miterlimit, 11000);
  EXPECT_EQ(stroke.linestart, 2);
  EXPECT_EQ(stroke.lineend, 2);

  ColorEdit color{};
  VLM_DefaultWhiteColor(&color);
  EXPECT_EQ(name(color.name), "White");
  EXPECT_EQ(color.values.components[3], 0);
  // The same variable is reused uncleared, so the gray default has to overwrite the white one.
  VLM_DefaultGrayColor(&color);
  EXPECT_EQ(color.tint, 5000);
  MaskEdit mask{};
  // A value other than the expected 1, so the check proves that the call writes the field.
  mask.kind = 4;
  VLM_DefaultMaskEdit(&mask);
  EXPECT_EQ(mask.kind, 1) << "no mask";
}

TEST_F(Paint, ADuplicateHasEqualBytesInItsOwnHandle) {
  Object *box = object(OBFLAG_FILLED);
  FSD copy = VLM_DuplicateFSData(box->fsd);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, box->fsd);
  // Handle and data must both be separate: the copy is deleted below, the original only at
  // teardown, and a shared block would be freed twice.
  EXPECT_NE(copy->data, box->fsd->data);
  ASSERT_EQ(copy->size, box->fsd->size);
  EXPECT_EQ(std::memcmp(copy->data, box->fsd->data, copy->size), 0);
  VLM_DeleteFSData(copy);
  EXPECT_EQ(VLM_DuplicateFSData(nullptr), nullptr);
}

TEST_F(Paint, ARecordReadsBackWhatItWasBuiltFrom) {
  FillStrokeEdit record = defaults();
  record.fill.colors[0].process[0] = 10000;
  // Four times the default 12700, so a reader that left its defaults in place would be noticed.
  record.strokes[0].weight = 50800;
  record.contentflags = FSEDIT_STROKED;
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
  ASSERT_NE(bytes, nullptr);

  FillStrokeEdit read = defaults();
  read.contentflags = FSEDIT_FILLED;
  VLM_ParseFillStrokeEdit(nullptr, nullptr, nullptr, &read, nullptr, &read.fill, &read.fill.colors[0], bytes, length);
  EXPECT_EQ(read.fill.colors[0].process[0], 10000);
  EXPECT_EQ(read.strokes[0].weight, 50800);
  // The target started with the filled flag and the stream brings the stroked one; parsing joins
  // them instead of replacing the first.
  EXPECT_EQ(read.contentflags, FSEDIT_FILLED | FSEDIT_STROKED) << "what either read is kept";

  FillStrokeEdit untouched = defaults();
  // One byte short: the stroke must keep 12700 and not take the stream's 50800.
  VLM_ParseFillStrokeEdit(nullptr, nullptr, nullptr, &untouched, nullptr, &untouched.fill, &untouched.fill.colors[0],
                          bytes, length - 1);
  EXPECT_EQ(untouched.strokes[0].weight, 12700) << "a stream it cannot read leaves the record";
  TV_MFree(bytes);
}

TEST_F(Paint, APaintChangeThatCannotBeUndoneIsNotMade) {
  Object *box = object(OBFLAG_FILLED);
  FSD before = box->fsd;
  const uint8_t bytes[] = {1, 2, 3};
  auto *capture = reinterpret_cast<UndoCapture *>(box);  // any capture: none can be served yet
  EXPECT_EQ(VLM_SetObjectFSD(box, bytes, sizeof bytes, capture), 0);
  // The same handle is still there, so the refusal comes before the old paint is replaced.
  EXPECT_EQ(box->fsd, before);
  EXPECT_EQ(VLM_SetObjectFSD(box, bytes, sizeof bytes, nullptr), 1);
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(box->fsd, &length);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(stream, bytes, 3), 0);
}

TEST_F(Paint, StrokeWeightsGrowWithLineEnds) {
  // The default paint has a stroke of 12700, yet the object's flags decide and the answer is 0.
  EXPECT_EQ(VLM_GetStrokeWeight(object(OBFLAG_FILLED), 0), 0) << "not stroked";
  Object *line = object(OBFLAG_STROKED);
  EXPECT_EQ(VLM_GetStrokeWeight(line, 0), 12700);
  FillStrokeEdit record = defaults();
  record.strokes[0].weight = 25400;
  record.strokes[0].lineend = 4;
  paint(line, record);
  // With lineend 4 and linestart still 2, a weight of 25400 is reported as 152400, six times as
  // much; with both ends at 2 the plain weight came back.
  EXPECT_EQ(VLM_GetStrokeWeight(line, 0), 152400);
}

TEST_F(Paint, ObjectsPaintTheirSolidFillAndFirstStroke) {
  Object *box = object(OBFLAG_FILLED | OBFLAG_STROKED);
  FillStrokeEdit record = defaults();
  ColorEdit &cyan = record.fill.colors[0];
  cyan.values.components[0] = 10000;
  cyan.values.components[3] = 0;
  cyan.process[0] = 10000;
  cyan.process[3] = 0;
  record.strokes[0].weight = 50800;
  record.strokes[0].fill.colors[0].tint = 5000;
  paint(box, record);

  TVD_Output *output = gd->measuringoutput;
  // A reference to the live state, so each check below sees what the latest call left there.
  const TVD_Paint &shown = output->gstate.textpaint;
  ASSERT_EQ(VLM_BeginDrawObjectF(output, box), 1);
  EXPECT_EQ(shown.fill.style, TVD_FILL_SOLID);
  EXPECT_EQ(shown.fill.colors[0].model, TVD_MODEL_CMYK);
  EXPECT_EQ(shown.fill.colors[0].model_values.values[0], 10000);
  EXPECT_EQ(shown.fill.colors[0].model_values.values[3], 0);
  EXPECT_EQ(VLM_EndDrawObjectF(output, box), 1);

  ASSERT_EQ(VLM_BeginDrawObjectS(output, box), 1);
  EXPECT_EQ(shown.strokes[0].weight, 50800);
  // The tint travels beside the colour: it reads 5000 while the black component stays at 10000,
  // not scaled down.
  EXPECT_EQ(shown.strokes[0].fill.colors[0].tint, 5000);
  EXPECT_EQ(shown.strokes[0].fill.colors[0].model_values.values[3], 10000);
  EXPECT_EQ(VLM_EndDrawObjectS(output, box), 1);

  Object *unpainted = object(0);
  // A weight unlike the 50800 already in the state, so applying this stroke by mistake would show.
  record.strokes[0].weight = 1;
  paint(unpainted, record);
  EXPECT_EQ(VLM_BeginDrawObjectS(output, unpainted), 1);
  EXPECT_EQ(shown.strokes[0].weight, 50800) << "an object that is not stroked leaves the stroke";
  EXPECT_EQ(VLM_AllocPensFS(output, unpainted), 1);
}

TEST_F(Paint, InterfaceStrokesAreHairlines) {
  TVD_Output *output = gd->measuringoutput;
  const TVD_StrokeAttr &stroke = output->gstate.textpaint.strokes[0];
  ASSERT_EQ(VLM_SetSimpleStroke(output, 0xF0F0), 1);
  EXPECT_EQ(stroke.style, 2);
  ASSERT_EQ(stroke.dashlength, 3);
  EXPECT_EQ(stroke.dash[0], 16);
  EXPECT_EQ(stroke.dash[1], 0xF0);
  // A pattern with every bit set has no gaps, so the style returns to 1 from the dashed 2.
  ASSERT_EQ(VLM_SetSimpleStroke(output, 0xFFFF), 1);
  EXPECT_EQ(stroke.style, 1);
  ASSERT_EQ(VLM_SetDashedStroke(output), 1);
  EXPECT_EQ(stroke.style, 2);
  EXPECT_EQ(stroke.dash[1], 0x55);
  EXPECT_EQ(stroke.weight, 0);
  EXPECT_EQ(stroke.join, 3);
  // Follows a dashed stroke on purpose: style 1 shows that the dashes do not carry over.
  ASSERT_EQ(VLM_SetWireFrameStroke(output), 1);
  EXPECT_EQ(stroke.style, 1);
  EXPECT_EQ(stroke.fill.colors[0].model, TVD_MODEL_BLACK);
}

TEST_F(Paint, TextFramesAreServedOnlyByTheirArticles) {
  Object *box = object(0);
  Object *frame = object(OBFLAG_TEXTFRAME);
  EXPECT_EQ(VLM_SetContainerFlags(box, 3), 0);
  EXPECT_EQ(VLM_SetContainerFlags(frame, 3), 0) << "no article holds it";
  EXPECT_EQ(VLM_ScaleContainer(box, 2, 1, nullptr), 0);
  EXPECT_EQ(VLM_ScaleContainer(frame, 2, 1, nullptr), 0);

  // A non-null marker that is never dereferenced; finding null afterwards proves that the failed
  // search clears the result.
  Article *article = reinterpret_cast<Article *>(1);
  int32_t position = 7;
  // The refused calls above may have left an error, so it is cleared to tie 1008 to the search
  // alone.
  clearError();
  EXPECT_EQ(VLM_FindArticle(frame, &article, &position), 0);
  EXPECT_EQ(article, nullptr);
  EXPECT_EQ(error(), 1008u);
  EXPECT_EQ(errorText(), "No Article");
  EXPECT_EQ(VLM_TextSelectIsRange(nullptr), 0);
}

}  // namespace
