// Fills, strokes and clips on every output kind: the commands a PostScript
// page sends its driver (against a golden log) and a PDF output its
// callback, the gradient geometry they carry, what measuring and gathering
// outputs do, the clip stack of raster outputs, and what receivers that
// refuse, plates that do not print and memory that runs out come to.
#include "TalvenorOS_testing.h"
#include "paint_fixture.h"

namespace {

std::vector<std::string> linesOfCommand(const std::vector<std::string> &log, const std::string &name) {
  std::vector<std::string> out;
  for (const std::string &line : log)
    if (line.rfind(name + " ", 0) == 0) out.push_back(line);
  return out;
}

// The part of a log line after its fixed pairs: what the command itself carries.
std::string ownTags(const std::string &line) {
  const size_t at = line.find("0x8000001A=1");
  return at == std::string::npos ? line : line.substr(at + 12);
}

// A square, a triangle and a curved shape in the middle of an A4 page.
void square(TVD_Output *o) {
  PaintingTest::polygon(o, {{1828800, 1828800}, {3657600, 1828800}, {3657600, 3657600}, {1828800, 3657600}});
}

void curvedShape(TVD_Output *o) {
  TVD_Newpath(o);
  TVD_Moveto(o, 1828800, 5486400);
  TVD_Curveto(o, 1828800, 3657600, 5486400, 3657600, 5486400, 5486400);
  TVD_Closepath(o);
}

class VectorPaint : public PaintingTest {};

// One of each: a solid, linear, radial and shape fill, a dashed stroke with
// an arrowhead, and a clip around them. Fills carry the path's device box
// and, for gradients, their geometry; strokes only path and paint.
TEST_F(VectorPaint, APostScriptPageSendsEveryPaintingCommand) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  EXPECT_EQ(TVD_Clip(o, 1), 1);
  EXPECT_EQ(TVD_Fill(o), 1);
  gradient(o, TVD_FILL_LINEAR, {10000, 0});
  fillOf(o).angle = 30000;
  EXPECT_EQ(TVD_Fill(o), 1);
  gradient(o, TVD_FILL_RADIAL, {10000, 0});
  fillOf(o).geometry[0] = 182880;
  fillOf(o).geometry[1] = -182880;
  curvedShape(o);
  EXPECT_EQ(TVD_Fill(o), 1);
  gradient(o, TVD_FILL_SHAPE, {0, 5000}, 3);
  fillOf(o).geometry[0] = 254000;
  EXPECT_EQ(TVD_Fill(o), 1);
  TVD_StrokeAttr &s = strokeOf(o);
  s.weight = 50800;
  s.lineend = TVD_LINEEND_ARROW;
  s.style = TVD_STROKE_DASHES;
  const uint8_t dashes[] = {0, 2, 40, 20};  // no phase, two lengths
  std::memcpy(s.dash, dashes, sizeof dashes);
  s.dashlength = sizeof dashes;
  polygon(o, {{914400, 914400}, {5486400, 914400}}, false);
  EXPECT_EQ(TVD_Stroke(o), 1);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  expectGolden("postscript_painting.txt", takeLog(jobLog));
}

// A solid fill carries its path and paint and the box, nothing more.
TEST_F(VectorPaint, ASolidFillCarriesExactlyItsPathAndBox) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  EXPECT_EQ(TVD_Fill(o), 1);
  const std::vector<TestPrinterCall> calls = callsOf(TVD_CMD_FILLPATH);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].count, 5);  // the three fixed pairs, then the command's own
  EXPECT_EQ(calls[0].tags[3].ti_Tag, 0x80000001u);
  EXPECT_EQ(calls[0].tags[4].ti_Tag, 0x800001C9u);
  EXPECT_EQ(calls[0].subtypes, 4u);
}

// The angle follows the page: mirrored, 180,000 - a; turned a quarter on
// the paper (a portrait tile on the driver's landscape A4), 90,000 more.
TEST_F(VectorPaint, ALinearAngleTurnsWithAMirroredTurnedPage) {
  TVD_Output *o = openPostScriptPage({{BRKTAG_Right, kA4Width}, {BRKTAG_Bottom, kA4Height}, {BRKTAG_Mirror, 1}});
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->orientation, 1);
  square(o);
  gradient(o, TVD_FILL_LINEAR, {10000, 0});
  fillOf(o).angle = 30000;
  EXPECT_EQ(TVD_Fill(o), 1);
  const std::vector<std::string> fills = linesOfCommand(takeLog(jobLog), "FillPath");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_NE(fills[0].find("0x800001CA=240000 "), std::string::npos) << fills[0];
  // The output's own turn counts only for gradients relative to it.
  o->rotatey = 10000;
  fillOf(o).relative = 1;
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_NE(takeLog(jobLog)[0].find("0x800001CA=230000 "), std::string::npos);
}

// The stroke goes out already shortened under its arrowhead, and so the
// output's document path stays.
TEST_F(VectorPaint, AStrokeWithAnArrowheadCarriesTheShortenedPath) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  strokeOf(o).weight = 50800;
  strokeOf(o).lineend = TVD_LINEEND_ARROW;
  polygon(o, {{914400, 914400}, {5486400, 914400}}, false);
  EXPECT_EQ(TVD_Stroke(o), 1);
  std::vector<Element> shortened = elementsOf(o->documentpath);
  ASSERT_EQ(shortened.size(), 2u);
  EXPECT_LT(shortened[1].values[0], 5486400);
  EXPECT_GT(shortened[1].values[0], 914400);
  const std::string expected = "[M (914400,914400) L (" + std::to_string(int32_t(shortened[1].values[0])) + ",914400)]";
  const std::vector<std::string> strokes = linesOfCommand(takeLog(jobLog), "StrokePath");
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NE(strokes[0].find(expected), std::string::npos) << strokes[0];
}

// The geometry is the device path's: the centre the box's middle moved by
// the offset on the device, the radius the reach to its farthest corner.
TEST_F(VectorPaint, ARadialFillCarriesItsCentreAndRadius) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  gradient(o, TVD_FILL_RADIAL, {10000, 0});
  fillOf(o).geometry[0] = 457200;  // a quarter of an inch to the right
  EXPECT_EQ(TVD_Fill(o), 1);
  const LBBox box{int32_t(o->devicepath->minx), int32_t(o->devicepath->miny), int32_t(o->devicepath->maxx),
                  int32_t(o->devicepath->maxy)};
  int32_t dx = 0, dy = 0;
  TV_DeltaApplyTM2D(o->transform, &dx, &dy, 457200, 0);
  const int32_t cx = (box.left + box.right) / 2 + dx, cy = (box.top + box.bottom) / 2 + dy;
  const int32_t radius = calcmaxdistancefrompointtobbox(o, cx, cy, &box);
  EXPECT_GT(radius, (box.right - box.left) / 2);
  const std::string line = linesOfCommand(takeLog(jobLog), "FillPath").at(0);
  EXPECT_NE(line.find("0x800001CD=" + std::to_string(radius) + " 0x800001CE=(" + std::to_string(cx) + "," +
                      std::to_string(cy) + ")"),
            std::string::npos)
      << line;
}

// The PDF callback receives what the driver would, after its own fixed pairs
// (solid: the driver's page is turned, which gradients follow).
TEST_F(VectorPaint, APDFOutputHandsTheSameCommandsToItsCallback) {
  std::vector<std::string> pdfLog;
  TVD_Output *pdf =
      TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, logPDF, OUTATTR_PDFUserData, &pdfLog, TAG_END);
  TVD_Output *ps = openPostScriptPage();
  ASSERT_NE(pdf, nullptr);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(pdf, BRKTAG_Right, kA4Width, BRKTAG_Bottom, kA4Height, TAG_END), 1);
  pdfLog.clear();
  for (TVD_Output *o : {ps, pdf}) {
    square(o);
    EXPECT_EQ(TVD_Clip(o, 1), 1);
    EXPECT_EQ(TVD_Fill(o), 1);
    EXPECT_EQ(TVD_Stroke(o), 1);
    EXPECT_EQ(TVD_Clip(o, 0), 1);
  }
  const std::vector<std::string> psLog = takeLog(jobLog);
  ASSERT_EQ(pdfLog.size(), 4u);
  ASSERT_EQ(psLog.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = pdfLog[i].find("IGNORE IGNORE");
    ASSERT_NE(at, std::string::npos) << pdfLog[i];
    EXPECT_EQ(pdfLog[i].substr(at + 13), ownTags(psLog[i])) << pdfLog[i];
  }
}

// A receiver's 0 is the call's, and nothing is left behind: the same path
// fills again once the driver takes it.
TEST_F(VectorPaint, AReceiverThatAnswersZeroFailsTheCall) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  for (uint32_t command : {TVD_CMD_FILLPATH, TVD_CMD_STROKEPATH, TVD_CMD_BEGINCLIP, TVD_CMD_ENDCLIP}) {
    postscript->refuse = command;
    const int16_t results[] = {TVD_Fill(o), TVD_Stroke(o), TVD_Clip(o, 1), TVD_Clip(o, 0)};
    const size_t refused = command == TVD_CMD_FILLPATH     ? 0
                           : command == TVD_CMD_STROKEPATH ? 1
                           : command == TVD_CMD_BEGINCLIP  ? 2
                                                           : 3;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(results[i], i == refused ? 0 : 1) << joblog::commandName(command) << " " << i;
  }
  postscript->refuse = 0;
  EXPECT_EQ(TVD_Fill(o), 1);
}

// Without memory for the paint nothing is sent.
TEST_F(VectorPaint, NoPaintStringNoCommand) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  const int32_t before = postscript->callCount;
  OS_TestFailAllocationsAfter(0);
  const int16_t fill = TVD_Fill(o), stroke = TVD_Stroke(o);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(fill, 0);
  EXPECT_EQ(stroke, 0);
  EXPECT_EQ(postscript->callCount, before);
}

// The box is the new current path, closed, in document units.
TEST_F(VectorPaint, FillCBBoxFillsTheBoxAsTheCurrentPath) {
  TVD_Output *o = openPostScriptPage();
  ASSERT_NE(o, nullptr);
  square(o);
  const CBBox box{100, 200, 300, 400};
  EXPECT_EQ(TVD_FillCBBox(o, &box), 1);
  EXPECT_EQ(elementsOf(o->documentpath),
            (std::vector<Element>{{1, {100, 200}}, {2, {300, 200}}, {2, {300, 400}}, {2, {100, 400}}, {6, {}}}));
  const std::string line = linesOfCommand(takeLog(jobLog), "FillPath").at(0);
  EXPECT_NE(line.find("[M (100,200) L (300,200) L (300,400) L (100,400) Z]"), std::string::npos) << line;
  EXPECT_EQ(TVD_FillCBBox(o, nullptr), 0);
}

// A gathering pass sends nothing and a measuring output draws nothing; both
// answer 1 to all four.
TEST_F(PaintingTest, MeasuringAndGatheringOutputsPaintNothing) {
  TVD_Output *special = TVD_OpenOutputA(display, TVD_OUTPUT_SPECIAL, nullptr);
  ASSERT_NE(special, nullptr);
  special->tileraster = zz_raster_new(app, TVD_RASTER_GREY, 0, 8, 8);
  ASSERT_NE(special->tileraster, nullptr);
  TVD_Output *gathering = openPostScriptPage();
  ASSERT_NE(gathering, nullptr);
  TVD_SetOutputAttr(gathering, OUTATTR_Disabled, 1, TAG_END);
  for (TVD_Output *o : {special, gathering}) {
    polygon(o, {{0, 0}, {1828800, 0}, {1828800, 1828800}});
    EXPECT_EQ(TVD_Fill(o), 1);
    EXPECT_EQ(TVD_Stroke(o), 1);
    EXPECT_EQ(TVD_Clip(o, 1), 1);
    EXPECT_EQ(o->clipraster, nullptr);
    EXPECT_EQ(TVD_Clip(o, 0), 1);
  }
  EXPECT_EQ(std::count(special->tileraster->data, special->tileraster->data + 8 * 8, 0), 64);
  EXPECT_TRUE(takeLog(jobLog).empty());
  EXPECT_EQ(TVD_Fill(nullptr), 0);
  EXPECT_EQ(TVD_Clip(nullptr, 1), 0);
}

// ---------------------------------------------------------- raster outputs

class RasterPaint : public PaintingTest {};

// Inside two nested clips only their common part is painted; each end gives
// back the clip before its begin, and the last leaves none. An end without
// a begin changes nothing.
TEST_F(RasterPaint, NestedClipsRestoreTheirOuterClip) {
  TVD_Output *o = openCanvas(TVD_COLORSPACE_GREY, 20, 20);
  ASSERT_NE(o, nullptr);
  box(o, 0, 0, 10, 20);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  zz_raster *outer = o->clipraster;
  ASSERT_NE(outer, nullptr);
  box(o, 5, 5, 20, 15);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  setCMYK(fillOf(o).colors[0], 0, 0, 0, 10000);
  box(o, 0, 0, 20, 20);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(at(o, 7, 10), kBlack);   // both clips
  EXPECT_EQ(at(o, 2, 10), kWhite);   // the outer alone
  EXPECT_EQ(at(o, 15, 10), kWhite);  // the inner alone
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, outer);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, nullptr);
  EXPECT_EQ(TV_GetStackCount(o->rasterstack), 0u);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, nullptr);
}

// A begin whose raster cannot be made answers 0 and leaves no clip; what
// nests inside it ends back at that state, and its own end brings back the
// clip around it.
TEST_F(RasterPaint, AClipThatCannotBeMadeKeepsTheNesting) {
  TVD_Output *o = openCanvas(TVD_COLORSPACE_GREY, 20, 20);
  ASSERT_NE(o, nullptr);
  box(o, 0, 0, 10, 20);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  zz_raster *outer = o->clipraster;
  ASSERT_EQ(TVD_Clip(o, 1), 1);  // room on the stack for the next begin
  ASSERT_EQ(TVD_Clip(o, 0), 1);
  OS_TestFailAllocationsAfter(0);
  const int16_t failed = TVD_Clip(o, 1);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(o->clipraster, nullptr);
  ASSERT_EQ(TVD_Clip(o, 1), 1);
  EXPECT_NE(o->clipraster, nullptr);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, nullptr);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, outer);
  EXPECT_EQ(TVD_Clip(o, 0), 1);
  EXPECT_EQ(o->clipraster, nullptr);
}

// A fill that leaves no ink on the plate being printed draws nothing there,
// and the call still succeeds.
TEST_F(RasterPaint, AFillThatDoesNotPrintOnThePlateDrawsNothing) {
  TVD_Output *o =
      openCanvas(TVD_COLORSPACE_GREY, 10, 10, {{BRKTAG_Separation, 1}, {BRKTAG_ColorMode, TVD_COLORMODE_CYAN}});
  ASSERT_NE(o, nullptr);
  setCMYK(fillOf(o).colors[0], 0, 10000, 0, 0);
  fillOf(o).colors[0].overprint = 1;
  box(o, 0, 0, 10, 10);
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(at(o, 5, 5), kWhite);
  fillOf(o).colors[0].c = 10000;
  EXPECT_EQ(TVD_Fill(o), 1);
  EXPECT_EQ(at(o, 5, 5), kBlack);
}

// Strokes are filled outlines in the stroke's first colour; an arrowhead
// shortens the device path it strokes.
TEST_F(RasterPaint, StrokesPaintTheirOutline) {
  TVD_Output *o = openCanvas(TVD_COLORSPACE_GREY, 40, 20);
  ASSERT_NE(o, nullptr);
  strokeOf(o).weight = 4 * kPoint;
  setCMYK(strokeOf(o).fill.colors[0], 0, 0, 0, 10000);
  polygon(o, {{2 * kPoint, 10 * kPoint}, {38 * kPoint, 10 * kPoint}}, false);
  EXPECT_EQ(TVD_Stroke(o), 1);
  EXPECT_EQ(at(o, 20, 9), kBlack);
  EXPECT_EQ(at(o, 20, 11), kBlack);
  EXPECT_EQ(at(o, 20, 13), kWhite);
  strokeOf(o).lineend = TVD_LINEEND_ARROW;
  EXPECT_EQ(TVD_Stroke(o), 1);
  const std::vector<Element> device = elementsOf(o->devicepath);
  EXPECT_DOUBLE_EQ(device[1].values[0], 38 - 6 * 4);  // an arrow is six line widths long
}

}  // namespace
