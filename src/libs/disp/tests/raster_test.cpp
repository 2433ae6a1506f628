// The scanline rasteriser: raster records, path rendering through the font
// engine's outline renderer, the span fillers, and a seeded page compared
// with cairo's rendering of the same shapes.
#include <cairo.h>

#include <cmath>
#include <limits>
#include <string>

#include "TalvenorOS_testing.h"
#include "raster_fixture.h"
#include "raster_scene.h"

namespace {

// ================================================================== records

struct RecordCase {
  uint16_t kind;
  int16_t alpha;
  int32_t width, height;
  uint16_t channels, bytesPerPixel;
  int32_t rowBytes;
};

TEST_F(DisplayTest, RastersHoldTheirKindsPixelsInPaddedRows) {
  const RecordCase cases[] = {
      {TVD_RASTER_RGB, 0, 1, 1, 3, 3, 4},
      {TVD_RASTER_CMYK, 1, 1, 1, 4, 5, 8},
      {TVD_RASTER_GREY, 0, 5, 2, 1, 1, 8},
      {TVD_RASTER_INDEX, 0, 2, 2, 1, 1, 4},
      {TVD_RASTER_BGR, 1, 3, 1, 3, 4, 12},
      {7, 0, 3, 2, 0, 0, 0},
      {7, 1, 3, 2, 0, 1, 4},
  };
  for (const RecordCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " alpha " << c.alpha << " width " << c.width);
    zz_raster *r = zz_raster_new(app, c.kind, c.alpha, c.width, c.height);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->channels, c.channels);
    EXPECT_EQ(r->bytesperpixel, c.bytesPerPixel);
    EXPECT_EQ(r->rowbytes, c.rowBytes);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.height);
    EXPECT_EQ(r->pens != nullptr, c.kind == TVD_RASTER_INDEX);
    const std::vector<uint8_t> data(r->data, r->data + size_t(r->rowbytes) * r->height);
    EXPECT_TRUE(std::ranges::all_of(data, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(zz_raster_free(r), 1);
  }
}

TEST_F(DisplayTest, RastersThatCannotBeMadeAreNull) {
  EXPECT_EQ(zz_raster_new(app, TVD_RASTER_RGB, 0, -1, 4), nullptr);
  EXPECT_EQ(zz_raster_new(app, TVD_RASTER_RGB, 0, 4, -1), nullptr);
  EXPECT_EQ(zz_raster_new(app, TVD_RASTER_CMYK, 1, 1 << 30, 1), nullptr);  // its rows would pass 2 GB
  // An index raster makes three blocks: whichever fails, nothing is kept.
  for (int32_t allowed = 0; allowed < 3; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(zz_raster_new(app, TVD_RASTER_INDEX, 0, 8, 8), nullptr) << allowed;
    OS_TestFailAllocationsAfter(-1);
  }
  EXPECT_EQ(zz_raster_free(nullptr), 0);
}

TEST_F(DisplayTest, ClearingWritesThePenIntoEveryPixelAndNotThePadding) {
  zz_raster *r = zz_raster_new(app, TVD_RASTER_RGB, 1, 3, 2);  // 12 bytes a row: no padding
  zz_raster *padded = zz_raster_new(app, TVD_RASTER_RGB, 0, 1, 3);
  ASSERT_TRUE(r && padded);
  const zz_pen pen = penOf(TVD_RASTER_RGB, {10, 20, 30}, 77);
  EXPECT_EQ(zz_raster_clear(r, &pen), r);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelOf(r, x, y), (std::vector<uint8_t>{77, 10, 20, 30}));
  for (int y = 0; y < 3; ++y) padded->data[y * 4 + 3] = 0xEE;
  zz_raster_clear(padded, &pen);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(pixelOf(padded, 0, y), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(padded->data[y * 4 + 3], 0xEE);
  }
  zz_raster_free(r);
  zz_raster_free(padded);
}

// ============================================================== span fillers

struct Member {
  const char *name;
  TVD_SpanFunc filler;
  bool clip, pattern, gradient;
};

const Member kMembers[] = {
    {"zz_fill", zz_fill, false, false, false},
    {"zz_fillwithclip", zz_fillwithclip, true, false, false},
    {"zz_fillpattern", zz_fillpattern, false, true, false},
    {"zz_fillpatternwithclip", zz_fillpatternwithclip, true, true, false},
    {"zz_fillfill", zz_fillfill, false, false, true},
    {"zz_fillfillwithclip", zz_fillfillwithclip, true, false, true},
    {"zz_fillfillpattern", zz_fillfillpattern, false, true, true},
    {"zz_fillfillpatternwithclip", zz_fillfillpatternwithclip, true, true, true},
};

constexpr uint8_t kGround = 0x33;
constexpr uint8_t kGradientIndex = 7;

// Tiny rasters of 4 x 2 pixels for one member: the tile filled with a
// ground byte, the clip, pattern and gradient rasters as the member reads
// them, the gradient's pen the same as the current pen.
class FillerTest : public RasterTest {
 protected:
  void prepare(const Member &m, uint16_t kind, int16_t alpha, uint8_t clip, uint8_t pattern) {
    fillBytes(tile(kind, alpha, 4, 2), kGround);
    output->pen = penOf(kind, {10, 20, 30, 40});
    output->backpen = penOf(kind, {200, 201, 202, 203});
    if (m.clip) fillBytes(make(&TVD_Output::clipraster, TVD_RASTER_GREY, 0, 4, 2), clip);
    if (m.pattern) fillBytes(make(&TVD_Output::patternraster, TVD_RASTER_GREY, 0, 4, 2), pattern);
    if (m.gradient) {
      zz_raster *g = make(&TVD_Output::gradientraster, TVD_RASTER_INDEX, 0, 4, 2);
      fillBytes(g, kGradientIndex);
      g->pens[kGradientIndex] = output->pen;
    }
  }
  void fill(const Member &m, TVD_Span span, int32_t row = 1) { m.filler(row, 1, &span, output); }
  // The tile's pixels, each its bytes.
  std::vector<std::vector<uint8_t>> pixels() {
    std::vector<std::vector<uint8_t>> out;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) out.push_back(pixelOf(output->tileraster, x, y));
    return out;
  }
  std::vector<std::vector<uint8_t>> groundWith(std::vector<uint8_t> painted) {
    const zz_raster *t = output->tileraster;
    std::vector<std::vector<uint8_t>> out(8, std::vector<uint8_t>(t->bytesperpixel, kGround));
    out[4 + 1] = out[4 + 2] = painted;
    return out;
  }
  std::vector<uint8_t> penBytes(const zz_pen &pen) {
    const zz_raster *t = output->tileraster;
    std::vector<uint8_t> bytes;
    if (t->alpha) bytes.push_back(255);
    bytes.insert(bytes.end(), pen.value, pen.value + t->channels);
    return bytes;
  }
};

struct TileCase {
  uint16_t kind;
  int16_t alpha;
};

constexpr TileCase kTiles[] = {
    {TVD_RASTER_GREY, 0}, {TVD_RASTER_RGB, 1}, {TVD_RASTER_CMYK, 0}, {TVD_RASTER_BGR, 0}, {TVD_RASTER_CMYK, 1}};

TEST_F(FillerTest, FullCoverageOfAnOpaquePenWritesItsColourInEveryMember) {
  for (const Member &m : kMembers)
    for (const TileCase &t : kTiles) {
      SCOPED_TRACE(testing::Message() << m.name << " kind " << t.kind << " alpha " << t.alpha);
      prepare(m, t.kind, t.alpha, 255, 255);
      fill(m, {1, 2, 255});
      EXPECT_EQ(pixels(), groundWith(penBytes(output->pen)));
      if (!m.pattern) continue;
      // Pattern byte 0 paints the background pen.
      prepare(m, t.kind, t.alpha, 255, 0);
      fill(m, {1, 2, 255});
      std::vector<uint8_t> back = penBytes(output->backpen);
      EXPECT_EQ(pixels(), groundWith(back));
    }
}

TEST_F(FillerTest, NoCoverageAndAClipOfNothingLeaveThePixels) {
  for (const Member &m : kMembers)
    for (const TileCase &t : kTiles) {
      SCOPED_TRACE(testing::Message() << m.name << " kind " << t.kind << " alpha " << t.alpha);
      prepare(m, t.kind, t.alpha, 255, 255);
      fill(m, {1, 2, 0});
      EXPECT_EQ(pixels(), groundWith(std::vector<uint8_t>(output->tileraster->bytesperpixel, kGround)));
      if (!m.clip) continue;
      prepare(m, t.kind, t.alpha, 0, 255);
      fill(m, {1, 2, 255});
      EXPECT_EQ(pixels(), groundWith(std::vector<uint8_t>(output->tileraster->bytesperpixel, kGround)));
    }
}

// Partial amounts, worked by hand from d + ((w x (s - d)) >> 8): the shift
// keeps the sign, so a blend toward a smaller value rounds down too.
struct BlendCase {
  const char *what;
  const Member &member;
  uint8_t ground, value, coverage, opacity, clip, pattern;
  uint8_t expected;
};

TEST_F(FillerTest, PartialAmountsBlendAsTheIntegerRuleSays) {
  const BlendCase cases[] = {
      {"half coverage up", kMembers[0], 0, 200, 127, 255, 255, 255, 100},
      {"half coverage down", kMembers[0], 201, 0, 127, 255, 255, 255, 100},
      {"no coverage moves nothing", kMembers[0], 0, 200, 0, 255, 255, 255, 0},
      {"half clip", kMembers[1], 0, 200, 255, 255, 127, 255, 100},
      {"half pattern mixes pen and background", kMembers[2], 0, 255, 255, 255, 255, 127, 127},
      {"half opacity is not used by the pattern fill", kMembers[2], 0, 200, 255, 127, 255, 255, 200},
      {"half gradient opacity", kMembers[4], 0, 200, 255, 127, 255, 255, 100},
  };
  for (const BlendCase &c : cases) {
    SCOPED_TRACE(c.what);
    prepare(c.member, TVD_RASTER_GREY, 0, c.clip, c.pattern);
    fillBytes(output->tileraster, c.ground);
    output->pen = penOf(TVD_RASTER_GREY, {c.value}, c.opacity);
    output->backpen = penOf(TVD_RASTER_GREY, {0});
    if (c.member.gradient) output->gradientraster->pens[kGradientIndex] = output->pen;
    fill(c.member, {0, 1, c.coverage});
    EXPECT_EQ(pixelOf(output->tileraster, 0, 1)[0], c.expected);
  }
}

TEST_F(FillerTest, TheAlphaByteKeepsTheLargerAmount) {
  prepare(kMembers[0], TVD_RASTER_RGB, 1, 255, 255);
  setPixel(output->tileraster, 0, 1, {200, 0, 0, 0});
  setPixel(output->tileraster, 1, 1, {50, 0, 0, 0});
  fill(kMembers[0], {0, 2, 127});
  EXPECT_EQ(pixelOf(output->tileraster, 0, 1)[0], 200);
  EXPECT_EQ(pixelOf(output->tileraster, 1, 1)[0], 127);  // (128 x 255) >> 8
}

// Spans reach only what every raster the member reads holds.
TEST_F(FillerTest, SpansAreCutToTheRasters) {
  prepare(kMembers[1], TVD_RASTER_GREY, 0, 255, 255);
  make(&TVD_Output::clipraster, TVD_RASTER_GREY, 0, 3, 1);
  fillBytes(output->clipraster, 255);
  const TVD_Span spans[] = {{-3, 5, 255}, {2, 9, 255}, {0, 0, 255}};
  zz_fillwithclip(0, 3, spans, output);
  zz_fillwithclip(1, 3, spans, output);  // a row the clip raster lacks
  zz_fillwithclip(-1, 3, spans, output);
  zz_fillwithclip(2, 3, spans, output);
  const uint8_t pen = output->pen.value[0];
  EXPECT_EQ(pixels(), (std::vector<std::vector<uint8_t>>{
                          {pen}, {pen}, {pen}, {kGround}, {kGround}, {kGround}, {kGround}, {kGround}}));
}

struct ClipCase {
  const char *name;
  TVD_SpanFunc builder;
  bool previous, gradient;
  uint8_t coverage, penOpacity, previousByte, gradientOpacity;
  uint8_t expected;
};

TEST_F(RasterTest, ClipBuildersWriteTheClipRaster) {
  const ClipCase cases[] = {
      {"zz_clip", zz_clip, false, false, 255, 255, 0, 0, 255},
      {"zz_clip", zz_clip, false, false, 127, 255, 0, 0, 127},
      {"zz_clip", zz_clip, false, false, 255, 127, 0, 0, 127},
      {"zz_clipwithclip", zz_clipwithclip, true, false, 255, 255, 127, 0, 127},
      {"zz_clipwithclip", zz_clipwithclip, true, false, 255, 255, 0, 0, 0},
      {"zz_fillclip", zz_fillclip, false, true, 255, 0, 0, 255, 255},
      {"zz_fillclip", zz_fillclip, false, true, 127, 0, 0, 127, 63},
      {"zz_fillclipwithclip", zz_fillclipwithclip, true, true, 255, 0, 255, 255, 255},
      {"zz_fillclipwithclip", zz_fillclipwithclip, true, true, 255, 0, 127, 255, 127},
  };
  for (const ClipCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " coverage " << int(c.coverage));
    fillBytes(tile(TVD_RASTER_RGB, 0, 3, 1), kGround);
    fillBytes(make(&TVD_Output::clipraster, TVD_RASTER_GREY, 0, 3, 1), 9);
    output->pen = penOf(TVD_RASTER_RGB, {1, 2, 3}, c.penOpacity);
    if (c.previous) fillBytes(make(&TVD_Output::patternraster, TVD_RASTER_GREY, 0, 3, 1), c.previousByte);
    if (c.gradient) {
      zz_raster *g = make(&TVD_Output::gradientraster, TVD_RASTER_INDEX, 0, 3, 1);
      g->pens[0] = penOf(TVD_RASTER_RGB, {1, 2, 3}, c.gradientOpacity);
    }
    const TVD_Span span{1, 2, c.coverage};
    c.builder(0, 1, &span, output);
    EXPECT_EQ(std::vector<uint8_t>(output->clipraster->data, output->clipraster->data + 3),
              (std::vector<uint8_t>{9, c.expected, c.expected}));
    EXPECT_EQ(pixelOf(output->tileraster, 1, 0), std::vector<uint8_t>(3, kGround));
    zz_raster_free(output->patternraster);
    zz_raster_free(output->gradientraster);
    output->patternraster = output->gradientraster = nullptr;
  }
}

TEST_F(DisplayTest, FlatFillTakesSpansCoveredAtLeastHalf) {
  zz_raster *r = zz_raster_new(app, TVD_RASTER_RGB, 1, 4, 1);
  ASSERT_NE(r, nullptr);
  const zz_pen pen = penOf(TVD_RASTER_RGB, {10, 20, 30}, 100);  // written as it stands, opacity and all
  TVD_FlatFill record{app, r, &pen};
  const TVD_Span spans[] = {{0, 2, 127}, {2, 2, 128}};
  zz_flatfill(0, 2, spans, &record);
  EXPECT_EQ(pixelOf(r, 1, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixelOf(r, 2, 0), (std::vector<uint8_t>{100, 10, 20, 30}));
  EXPECT_EQ(pixelOf(r, 3, 0), (std::vector<uint8_t>{100, 10, 20, 30}));
  zz_raster_free(r);
}

// ============================================================== rendering

struct RecordedSpan {
  int32_t y, x, length, coverage;
  bool operator==(const RecordedSpan &) const = default;
};

void recordSpans(int32_t y, int32_t count, const TVD_Span *spans, void *into) {
  for (int32_t i = 0; i < count; ++i)
    static_cast<std::vector<RecordedSpan> *>(into)->push_back({y, spans[i].x, spans[i].length, spans[i].coverage});
}

// Paths in device pixels rendered on an output with a tile raster.
class RenderTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    path = zz_path_create(display);
    ASSERT_NE(path, nullptr);
    tile(TVD_RASTER_GREY, 0, 16, 16);
    output->pen = penOf(TVD_RASTER_GREY, {255});
  }
  void TearDown() override {
    zz_path_free(path);
    RasterTest::TearDown();
  }
  void rect(double x0, double y0, double x1, double y1) {
    zz_path_moveto(path, x0, y0);
    zz_path_lineto(path, x1, y0);
    zz_path_lineto(path, x1, y1);
    zz_path_lineto(path, x0, y1);
    zz_path_close(path);
  }
  std::vector<RecordedSpan> spans(int16_t evenOdd = 0) {
    std::vector<RecordedSpan> out;
    EXPECT_EQ(zz_raster_renderpath(output, path, evenOdd, recordSpans, &out), 1);
    return out;
  }
  uint8_t coverageAt(int32_t x, int32_t y) { return pixelOf(output->tileraster, x, y)[0]; }
  void renderFill(int16_t evenOdd = 0) { zz_raster_renderpath(output, path, evenOdd, zz_fill, output); }
  long point(int index, int axis) { return display->outlinepoints[index][axis]; }
  // The spans, and what rendering wrote to the debug output.
  std::string debugLines(std::vector<RecordedSpan> &drawn) {
    testing::internal::CaptureStdout();
    drawn = spans();
    return testing::internal::GetCapturedStdout();
  }

  TVD_Path *path = nullptr;
};

TEST_F(RenderTest, ALoneMovetoIsOneContourOfOnePointWithoutSpans) {
  zz_path_moveto(path, 3, 3);
  EXPECT_TRUE(spans().empty());
  EXPECT_EQ(display->outlinecontours[0], 0);
  EXPECT_EQ(point(0, 0), 3 * 64);
}

TEST_F(RenderTest, AClosedTriangleIsAContourOfFourPointsTruncatedTowardZero) {
  zz_path_moveto(path, 1.99, -1.99);
  zz_path_lineto(path, 10.5, 1);
  zz_path_lineto(path, 1, 10.999);
  zz_path_close(path);
  EXPECT_FALSE(spans().empty());
  EXPECT_EQ(display->outlinecontours[0], 3);
  EXPECT_EQ(point(0, 0), 127);   // 1.99 x 64 = 127.36
  EXPECT_EQ(point(0, 1), -127);  // not -128: truncated, not floored
  EXPECT_EQ(point(2, 1), 703);   // 10.999 x 64 = 703.94
  EXPECT_EQ(point(3, 0), point(0, 0));
  EXPECT_EQ(point(3, 1), point(0, 1));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(display->outlinetags[i], 1);
}

TEST_F(RenderTest, CurvesKeepTheirControlPoints) {
  zz_path_moveto(path, 0, 0);
  zz_path_curveto(path, 8, 0, 8, 8, 0, 8);
  EXPECT_FALSE(spans().empty());
  EXPECT_EQ(display->outlinecontours[0], 3);
  const uint8_t tags[] = {1, 2, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(display->outlinetags[i], tags[i]);
}

TEST_F(RenderTest, RowsAreTheRastersRowsUnflipped) {
  rect(1, 2, 5, 4);
  renderFill();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(coverageAt(x, y), x >= 1 && x < 5 && y >= 2 && y < 4 ? 255 : 0) << x << "," << y;
}

TEST_F(RenderTest, SpansStayInsideTheTileRaster) {
  rect(-5, -5, 40, 40);
  for (const RecordedSpan &s : spans()) {
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.x + s.length, 16);
    EXPECT_GE(s.y, 0);
    EXPECT_LT(s.y, 16);
  }
}

TEST_F(RenderTest, TheEvenOddRuleLeavesTheOverlapOfTwoSquaresEmpty) {
  rect(0, 0, 6, 6);
  rect(3, 3, 9, 9);
  renderFill(1);
  EXPECT_EQ(coverageAt(1, 1), 255);
  EXPECT_EQ(coverageAt(4, 4), 0);
  EXPECT_EQ(coverageAt(7, 7), 255);
  fillBytes(output->tileraster, 0);
  renderFill(0);
  EXPECT_EQ(coverageAt(4, 4), 255);
}

TEST_F(RenderTest, PointsBeforeTheFirstMovetoBelongToTheFirstContour) {
  zz_path_lineto(path, 8, 0);
  zz_path_lineto(path, 8, 8);
  zz_path_moveto(path, 0, 8);
  zz_path_lineto(path, 0, 0);
  renderFill();
  EXPECT_EQ(display->outlinecontours[0], 3);
  EXPECT_EQ(coverageAt(4, 4), 255);
  EXPECT_EQ(coverageAt(10, 4), 0);
}

TEST_F(RenderTest, AClosepathBeforeAnyPointAddsNone) {
  zz_path_close(path);
  zz_path_moveto(path, 0, 0);
  zz_path_lineto(path, 4, 0);
  zz_path_lineto(path, 4, 4);
  zz_path_close(path);
  EXPECT_FALSE(spans().empty());
  EXPECT_EQ(display->outlinecontours[0], 3);
  EXPECT_EQ(point(0, 0), 0);
}

TEST_F(RenderTest, PathsWithoutAnythingToRenderGiveNoSpans) {
  EXPECT_TRUE(spans().empty());  // byte length 0
  zz_path_moveto(path, 1, 1);
  zz_path_lineto(path, 9, 9);
  zz_path_lineto(path, 1, 9);
  zz_raster_free(output->tileraster);
  output->tileraster = nullptr;
  EXPECT_TRUE(spans().empty());
  std::vector<RecordedSpan> out;
  EXPECT_EQ(zz_raster_renderpath(nullptr, path, 0, recordSpans, &out), 1);
  EXPECT_EQ(zz_raster_renderpath(output, nullptr, 0, recordSpans, &out), 1);
  EXPECT_TRUE(out.empty());
}

TEST_F(RenderTest, ACoordinateThatIsNotANumberRefusesThePath) {
  rect(1, 1, 8, 8);
  zz_path_lineto(path, std::nan(""), 4);
  std::vector<RecordedSpan> drawn;
  EXPECT_NE(debugLines(drawn).find("not a number"), std::string::npos);
  EXPECT_TRUE(drawn.empty());
}

// The font engine counts points in 16 bits: 32,767 points render, 32,768
// are refused. The zig-zag of line elements is written in one go.
void zigzag(TVD_Path *path, int points) {
  std::vector<uint8_t> bytes(size_t(points) * TVD_PATH_POINTSIZE);
  for (int i = 0; i < points; ++i) {
    uint8_t *at = bytes.data() + size_t(i) * TVD_PATH_POINTSIZE;
    const uint16_t type = i ? TVD_PATH_LINETO : TVD_PATH_MOVETO;
    const double xy[2] = {(i % 2) ? 12.0 : 0.0, 12.0 * i / points};
    std::memcpy(at, &type, sizeof type);
    std::memcpy(at + 4, xy, sizeof xy);
  }
  ASSERT_TRUE(TV_MHRealloc(path->elements, bytes.size()));
  std::memcpy(TV_MHLock(path->elements), bytes.data(), bytes.size());
  TV_MHUnlock(path->elements);
  path->length = static_cast<uint32_t>(bytes.size());
  path->count = points;
}

TEST_F(RenderTest, PathsBeyondThePointCountAreRefused) {
  std::vector<RecordedSpan> drawn;
  zigzag(path, 32767);
  EXPECT_EQ(debugLines(drawn), "");
  EXPECT_FALSE(drawn.empty());
  zigzag(path, 32768);
  EXPECT_NE(debugLines(drawn).find("32767 points"), std::string::npos);
  EXPECT_TRUE(drawn.empty());
}

// The font engine refuses outlines reaching past 262,144 pixels; such paths
// are clipped far outside the raster and draw what they cover.
TEST_F(RenderTest, PathsReachingFarBeyondTheRasterDrawTheirVisiblePart) {
  rect(-1e6, -1e6, 1e6, 1e6);
  renderFill();
  EXPECT_EQ(coverageAt(0, 0), 255);
  EXPECT_EQ(coverageAt(15, 15), 255);

  // A triangle whose far corner leaves the range covers what its small
  // copy covers.
  std::vector<uint8_t> small(16 * 16), far(16 * 16);
  for (double reach : {16.0, 2e7}) {
    zz_path_new(path);
    fillBytes(output->tileraster, 0);
    zz_path_moveto(path, 0, 0);
    zz_path_lineto(path, reach, reach);
    zz_path_lineto(path, 0, reach);
    zz_path_close(path);
    renderFill();
    std::copy_n(output->tileraster->data, 16 * 16, reach < 100 ? small.begin() : far.begin());
  }
  for (size_t i = 0; i < small.size(); ++i) EXPECT_NEAR(small[i], far[i], 1) << "pixel " << i;
  EXPECT_EQ(far[5 * 16 + 2], 255);
  EXPECT_EQ(far[2 * 16 + 5], 0);

  // Curves with far control points, and coordinates past the 32-bit range.
  zz_path_new(path);
  fillBytes(output->tileraster, 0);
  zz_path_moveto(path, 0, -1);
  zz_path_curveto(path, 1e6, -1, 1e6, 17, 0, 17);
  zz_path_lineto(path, -std::numeric_limits<double>::infinity(), 17);
  zz_path_lineto(path, -1e12, -1);
  renderFill();
  EXPECT_EQ(coverageAt(0, 0), 255);
  EXPECT_EQ(coverageAt(15, 15), 255);
}

// ================================================================ against cairo

using talvenor::bench::compareCoverage;
using talvenor::bench::CoverageDifference;
using talvenor::bench::Shape;

// The shapes rendered one after the other into a coverage raster here and
// into an alpha surface by cairo, each painting opaque coverage over the last.
CoverageDifference renderBoth(TVD_Output *output, TVD_Path *path, const std::vector<Shape> &shapes, int size) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
  cairo_t *cr = cairo_create(surface);
  for (const Shape &shape : shapes) {
    zz_path_new(path);
    talvenor::bench::addToPath(shape, path);
    zz_raster_renderpath(output, path, 0, zz_fill, output);
    talvenor::bench::addToCairo(shape, cr);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  const CoverageDifference d =
      compareCoverage(output->tileraster->data, output->tileraster->rowbytes, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface), size, size);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return d;
}

// Two inches square at 300 dots per inch, as a page of the benchmark is.
TEST_F(RenderTest, ASeededPageMatchesCairosRendering) {
  constexpr int kSize = 600;
  const talvenor::bench::PageSize page{kSize, kSize, 300};
  tile(TVD_RASTER_GREY, 0, kSize, kSize);
  const CoverageDifference polygons = renderBoth(output, path, talvenor::bench::seededPolygons(17, 24, page), kSize);
  EXPECT_GT(polygons.inked, kSize * kSize / 4);
  EXPECT_LE(polygons.largest, 24);
  EXPECT_LT(polygons.meanPerInked, 0.5);
  fillBytes(output->tileraster, 0);
  const CoverageDifference stars = renderBoth(output, path, talvenor::bench::seededStars(23, 16, page), kSize);
  EXPECT_GT(stars.inked, kSize * kSize / 8);
  EXPECT_LE(stars.shareOver32, 0.005);
}

}  // namespace
