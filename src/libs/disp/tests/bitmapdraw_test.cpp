// Raster output of bitmaps: bitmaps resampled into the tile rasters of
// raster outputs, scaled, clipped, mirrored and turned (against cairo's
// nearest-neighbour drawing), in their own colours or as a tint of the
// fill, with alpha; pens laid into tile rasters; and bitmaps handed to
// printer drivers and the PDF callback with SendBitmap.
#include <cairo.h>

#include <cmath>

#include "TalvenorDisp_testing.h"
#include "bitmap_scene.h"
#include "output_fixture.h"

namespace {

constexpr COORD kPoint = TVD_COORD_PER_INCH / 72;  // a pixel at 72 dpi

using Bytes = std::vector<uint8_t>;

class BitmapDrawTest : public OutputTest {
 protected:
  // A bitmap of the pixels given, row after row in its A form.
  TVD_Bitmap *source(uint32_t model, uint16_t width, uint16_t height, uint32_t depth, const Bytes &pixels,
                     std::vector<TagItem> tags = {}) {
    tags.push_back({TAG_END, 0});
    TVD_Bitmap *made = TVD_CreateBitmapA(app, model, width, height, depth, tags.data());
    if (!made) return nullptr;
    bitmaps.push_back(made);
    const size_t row = pixels.size() / height;
    for (uint16_t y = 0; y < height; ++y)
      EXPECT_EQ(TVD_WriteBitmapRowA(made, 0, y, width, const_cast<uint8_t *>(pixels.data() + y * row)), 1);
    return made;
  }

  // A bitmap output at `dpi` on a target of its own, in its first strip,
  // drawing bitmaps in their own colours: the text paint's fill, on by
  // default, would draw them as tints of its black.
  TVD_Output *canvas(uint32_t model = TVD_BITMAP_RGB, int32_t dpi = 72, int16_t alpha = 0,
                     TVD_Bitmap *target = nullptr) {
    TVD_Output *o =
        TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target ? target : targetBitmap(model, alpha),
                       OUTATTR_XResolution, dpi, OUTATTR_YResolution, dpi, TAG_END);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    EXPECT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
    EXPECT_EQ(TVD_BeginStripOutput(o), 1);
    o->gstate.textpaint.filled = 0;
    return o;
  }

  static Bytes pixel(TVD_Output *o, int32_t x, int32_t y) {
    const zz_raster &t = *o->tileraster;
    const uint8_t *p = t.data + size_t(y) * t.rowbytes + size_t(x) * t.bytesperpixel;
    return {p, p + t.bytesperpixel};
  }

  // What a colour looks like once the output has made it a pen.
  static Bytes rgbPen(TVD_Output *o, const uint8_t *rgb) {
    zz_pen pen{};
    get_pen_from_8bit_rgb(o, rgb[0], rgb[1], rgb[2], &pen);
    return {pen.value, pen.value + 3};
  }
  static Bytes colourPen(TVD_Output *o, TVD_ColorAttr colour, uint16_t tint) {
    zz_pen pen{};
    colour.tint = tint;
    get_pen_from_coloredit(o, &colour, &pen);
    return {pen.value, pen.value + o->tileraster->channels};
  }
  static Bytes white(TVD_Output *o) { return Bytes(o->tileraster->channels, 255); }

  // The output's fill: on, in a CMYK colour (amounts 0 to 10,000).
  static TVD_ColorAttr fillWith(TVD_Output *o, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
    TVD_Paint &paint = o->gstate.textpaint;
    paint.filled = 1;
    TVD_ColorAttr &colour = paint.fill.colors[0];
    colour.model = TVD_MODEL_CMYK;
    colour.c = c, colour.m = m, colour.y = y, colour.k = k;
    colour.model_values.values[0] = c, colour.model_values.values[1] = m;
    colour.model_values.values[2] = y, colour.model_values.values[3] = k;
    colour.tint = 10000;
    return colour;
  }
};

// Distinct colours: red from x, green from y.
Bytes gradient(uint16_t width, uint16_t height) {
  Bytes rgb;
  for (uint16_t y = 0; y < height; ++y)
    for (uint16_t x = 0; x < width; ++x) rgb.insert(rgb.end(), {uint8_t(x * 2), uint8_t(y * 2), 100});
  return rgb;
}

// ------------------------------------------------------------ axis aligned

// At its own resolution a bitmap covers as many device pixels as it has,
// each source pixel once.
TEST_F(BitmapDrawTest, ABitmapCoversItsOwnSize) {
  const Bytes rgb = gradient(80, 40);
  TVD_Bitmap *bm = source(TVD_BITMAP_RGB, 80, 40, 24, rgb);
  TVD_Output *o = canvas();
  ASSERT_NE(bm, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(TVD_OutputRasterL(o, 10 * kPoint, 5 * kPoint, 1000000, 1000000, bm), 1);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x < 90 && y >= 5 && y < 45;
      const Bytes expected = inside ? rgbPen(o, &rgb[((y - 5) * 80 + x - 10) * 3]) : white(o);
      ASSERT_EQ(pixel(o, x, y), expected) << x << "," << y;
    }
  // The thousandths form draws the same.
  TVD_Output *again = canvas();
  EXPECT_EQ(TVD_OutputRaster(again, 10 * kPoint, 5 * kPoint, 1000, 1000, bm), 1);
  EXPECT_EQ(std::memcmp(again->tileraster->data, o->tileraster->data, size_t(o->tileraster->rowbytes) * 50), 0);
}

// Columns and rows step from accumulators that start at half the bitmap's
// size: 2 pixels to 4 take 0, 0, 1, 1; 4 to 2 take 0 and 2. Columns left
// of the strip only move them on; a mirrored placement draws nothing.
TEST_F(BitmapDrawTest, ScaledPlacementsSampleWithTheirAccumulators) {
  const struct {
    const char *name;
    uint16_t width;
    COORD x;
    int32_t scale;
    std::vector<int> columns;  // the source column of device columns 0 on; -1: nothing drawn
  } cases[] = {
      {"2 to 4", 2, 0, 2000000, {0, 0, 1, 1, -1}},
      {"4 to 2", 4, 0, 500000, {0, 2, -1}},
      {"3 to 1", 3, 0, 333334, {0, -1}},
      {"10 pixels left of the strip", 30, -10 * kPoint, 1000000, {10, 11, 12}},
      {"enlarged from the left", 10, -3 * kPoint, 3000000, {1, 1, 1, 2}},
      {"mirrored", 4, 10 * kPoint, -1000000, {-1, -1, -1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes rgb;
    for (uint16_t x = 0; x < c.width; ++x) rgb.insert(rgb.end(), {uint8_t(10 + x * 5), 0, 0});
    TVD_Bitmap *bm = source(TVD_BITMAP_RGB, c.width, 1, 24, rgb);
    TVD_Output *o = canvas();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TVD_OutputRasterL(o, c.x, 0, c.scale, 1000000, bm), 1);
    for (size_t column = 0; column < c.columns.size(); ++column) {
      const int from = c.columns[column];
      EXPECT_EQ(pixel(o, int32_t(column), 0), from < 0 ? white(o) : rgbPen(o, &rgb[size_t(from) * 3])) << column;
    }
    EXPECT_EQ(pixel(o, 0, 1), white(o));
    TVD_CloseOutput(o);
  }
  // Rows as columns: 2 rows to 4.
  const Bytes tall = {10, 0, 0, 60, 0, 0};
  TVD_Bitmap *bm = source(TVD_BITMAP_RGB, 1, 2, 24, tall);
  TVD_Output *o = canvas();
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 2000000, bm), 1);
  const int rows[] = {0, 0, 1, 1};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(pixel(o, 0, y), rgbPen(o, &tall[size_t(rows[y]) * 3])) << y;
  EXPECT_EQ(pixel(o, 0, 4), white(o));
}

// Each kind of pixel makes its pen: palette entries, the high byte of deep
// channels, black and white, alpha laid over what is there.
TEST_F(BitmapDrawTest, PixelsOfEveryModelMakeTheirPens) {
  TVD_Output *o = canvas();
  ASSERT_NE(o, nullptr);
  const uint8_t seen[] = {0x12, 0x56, 0x9A};
  const uint8_t triples[] = {0, 0, 0, 0x12, 0x56, 0x9A};
  TVD_Bitmap *palette = source(TVD_BITMAP_PALETTE, 2, 1, 1, {0, 1}, {{MOD_BitmapPalette, uintptr_t(triples)}});
  TVD_Bitmap *deep = source(TVD_BITMAP_RGB, 1, 1, 48, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  TVD_Bitmap *bw = source(TVD_BITMAP_BW, 2, 1, 1, {1, 0});
  TVD_Bitmap *alpha =
      source(TVD_BITMAP_RGB, 3, 1, 24, {0, 0x12, 0x56, 0x9A, 255, 0x12, 0x56, 0x9A, 128, 0, 0, 0}, {{BMATTR_Alpha, 1}});
  ASSERT_TRUE(palette && deep && bw && alpha);
  TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, palette);
  TVD_OutputRasterL(o, 0, kPoint, 1000000, 1000000, deep);
  TVD_OutputRasterL(o, 0, 2 * kPoint, 1000000, 1000000, bw);
  TVD_OutputRasterL(o, 0, 3 * kPoint, 1000000, 1000000, alpha);
  EXPECT_EQ(pixel(o, 1, 0), rgbPen(o, seen));
  EXPECT_EQ(pixel(o, 0, 1), rgbPen(o, seen));
  EXPECT_EQ(pixel(o, 0, 2), Bytes(3, 0));
  EXPECT_EQ(pixel(o, 1, 2), white(o));
  // Alpha 0 leaves the paper, but for the shift's rounding down.
  const Bytes clear = rgbPen(o, seen);
  EXPECT_EQ(pixel(o, 0, 3), (Bytes{uint8_t(255 + ((clear[0] - 255) >> 8)), uint8_t(255 + ((clear[1] - 255) >> 8)),
                                   uint8_t(255 + ((clear[2] - 255) >> 8))}));
  EXPECT_EQ(pixel(o, 1, 3), rgbPen(o, seen));
  EXPECT_EQ(pixel(o, 2, 3), Bytes(3, 255 + ((129 * (0 - 255)) >> 8)));

  // CMYK and grey through their n-bit pens.
  TVD_Output *grey = canvas(TVD_BITMAP_GREY);
  TVD_Bitmap *g = source(TVD_BITMAP_GREY, 2, 1, 4, {0, 15});
  TVD_OutputRasterL(grey, 0, 0, 1000000, 1000000, g);
  EXPECT_EQ(pixel(grey, 0, 0), Bytes{0});
  EXPECT_EQ(pixel(grey, 1, 0), Bytes{255});
  TVD_Output *cmyk = canvas(TVD_BITMAP_CMYK);
  TVD_Bitmap *k = source(TVD_BITMAP_CMYK, 1, 1, 32, {0, 0, 0, 255});
  TVD_OutputRasterL(cmyk, 0, 0, 1000000, 1000000, k);
  EXPECT_EQ(pixel(cmyk, 0, 0), (Bytes{0, 0, 0, 255}));
}

// With the fill on a bitmap is a tint of the fill's colour: as much of it
// as the pixel is dark; black and white pixels take it whole or leave the
// paper. A fill of almost no ink fills the bitmap's box instead.
TEST_F(BitmapDrawTest, WithTheFillOnABitmapIsATintOfIt) {
  TVD_Output *o = canvas(TVD_BITMAP_GREY);
  ASSERT_NE(o, nullptr);
  const TVD_ColorAttr colour = fillWith(o, 0, 0, 0, 5000);
  TVD_Bitmap *grey = source(TVD_BITMAP_GREY, 3, 1, 8, {0, 255, 128});
  TVD_Bitmap *bw = source(TVD_BITMAP_BW, 2, 1, 1, {1, 0});
  TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, grey);
  TVD_OutputRasterL(o, 0, kPoint, 1000000, 1000000, bw);
  EXPECT_EQ(pixel(o, 0, 0), colourPen(o, colour, 10000));
  EXPECT_EQ(pixel(o, 1, 0), white(o));
  EXPECT_EQ(pixel(o, 2, 0), colourPen(o, colour, 10000 * 127 / 255));
  EXPECT_EQ(pixel(o, 0, 1), colourPen(o, colour, 10000));
  EXPECT_EQ(pixel(o, 1, 1), white(o));
  EXPECT_EQ(o->gstate.textpaint.fill.colors[0].tint, 10000);

  // 0.39 % of each ink: the bitmap's box, 4 by 4 pixels at 200 %, is filled
  // with it and the black pixels are not drawn.
  TVD_Output *light = canvas();
  const TVD_ColorAttr faint = fillWith(light, 39, 39, 39, 39);
  TVD_Bitmap *black = source(TVD_BITMAP_GREY, 2, 2, 8, Bytes(4, 0));
  EXPECT_EQ(TVD_OutputRasterL(light, kPoint, 2 * kPoint, 2000000, 2000000, black), 1);
  const Bytes tint = colourPen(light, faint, 10000);
  ASSERT_NE(tint, white(light));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 2 && y < 6;
      EXPECT_EQ(pixel(light, x, y), inside ? tint : white(light)) << x << "," << y;
    }
}

TEST_F(BitmapDrawTest, OutputsThatDrawNothingAnswerDone) {
  TVD_Bitmap *bm = source(TVD_BITMAP_RGB, 2, 2, 24, Bytes(12, 0));
  TVD_Output *special = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  EXPECT_EQ(TVD_OutputRasterL(special, 0, 0, 1000000, 1000000, bm), 1);
  TVD_Output *o = canvas();
  o->enabled = 0;
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, bm), 1);
  EXPECT_EQ(pixel(o, 0, 0), white(o));
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, nullptr), 0);
  EXPECT_EQ(TVD_OutputRasterL(nullptr, 0, 0, 1000000, 1000000, bm), 0);
  EXPECT_EQ(TVD_AddBitmapPens(o, bm), 1);
}

// ----------------------------------------------------------------- pens

// A pen of opacity o over a byte d gives d + ((o + 1) (v - d)) >> 8, full
// opacity the value; a clip's coverage c makes the opacity ((o + 1) c) >> 8;
// the alpha byte keeps the larger.
TEST_F(BitmapDrawTest, PensAreLaidOverTheTileThroughTheClip) {
  TVD_Output *o = canvas(TVD_BITMAP_GREY, 72, 1);
  ASSERT_NE(o, nullptr);
  uint8_t *tile = o->tileraster->data;
  const zz_pen pens[3] = {{0, 0, {255}, {127}}, {0, 0, {9}, {255}}, {0, 0, {0}, {200}}};
  tile[0] = 50, tile[1] = 0, tile[2] = 0, tile[3] = 100, tile[4] = 80, tile[5] = 200;
  drawzzpenarray(o, 0, 0, pens, 3);
  EXPECT_EQ((Bytes{tile, tile + 6}), (Bytes{127, 127, 255, 9, 200, uint8_t(200 + ((201 * -200) >> 8))}));

  o->clipraster = zz_raster_new(app, TVD_RASTER_GREY, 0, o->tileraster->width, o->tileraster->height);
  ASSERT_NE(o->clipraster, nullptr);
  o->clipraster->data[0] = 0;
  o->clipraster->data[1] = 255;
  tile[0] = 10, tile[1] = 200, tile[2] = 10, tile[3] = 200;
  const zz_pen under[2] = {{0, 0, {0}, {255}}, {0, 0, {0}, {255}}};
  drawzzpenarray(o, 0, 0, under, 2);
  EXPECT_EQ((Bytes{tile, tile + 4}), (Bytes{10, 199, 255, 0}));  // no coverage: moved by the rounding alone

  // Nothing lands outside the tile: runs are cut at its edges.
  std::memset(o->clipraster->data, 255, size_t(o->clipraster->rowbytes) * o->clipraster->height);
  drawzzpenarray(o, 99, 49, &pens[1], 2);
  drawzzpenarray(o, 0, 50, pens, 3);
  drawzzpenarray(o, -1, 0, pens, 3);
  EXPECT_EQ(pixel(o, 99, 49), (Bytes{255, 9}));
  EXPECT_EQ(pixel(o, 0, 0), (Bytes{10, 199}));
}

// -------------------------------------------------------------- turned

// Turned 30 degrees at 300 %, a bitmap lands where cairo's nearest filter
// puts it; only the pixels at its edges may differ.
TEST_F(BitmapDrawTest, TurnedBitmapsMatchCairosNearestNeighbours) {
  constexpr uint16_t kWidth = 40, kHeight = 30;
  constexpr COORD kPixel = TVD_COORD_PER_INCH / 300;
  const Bytes rgb = gradient(kWidth, kHeight);
  TVD_Bitmap *bm =
      source(TVD_BITMAP_RGB, kWidth, kHeight, 24, rgb, {{BMATTR_XResolution, 300}, {BMATTR_YResolution, 300}});
  TVD_Bitmap *target = TVD_CreateBitmap(app, TVD_BITMAP_RGB, 200, 200, 24, TAG_END);
  ASSERT_NE(target, nullptr);
  bitmaps.push_back(target);
  TVD_Output *o = canvas(TVD_BITMAP_RGB, 300, 0, target);
  ASSERT_NE(o, nullptr);
  // 120 by 90 pixels around the middle of the tile, turned about a point off
  // the pixel grid: no device pixel then maps exactly halfway between two
  // bitmap pixels, where either is nearest.
  const COORD x = 40 * kPixel, y = 55 * kPixel;
  ASSERT_EQ(TVD_RotateAbout(o, 30000, 30000, 100 * kPixel + kPixel / 3, 100 * kPixel + kPixel / 3), 1);
  ASSERT_NE(o->rotatex, 0);
  ASSERT_EQ(TVD_OutputRasterL(o, x, y, 3000000, 3000000, bm), 1);

  const int32_t w = o->tileraster->width, h = o->tileraster->height;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const talvenor::bench::CairoPicture picture(rgb, kWidth, kHeight);
  const talvenor::bench::Placement m = talvenor::bench::placementOf(*o->transform, x, y, 3000000, 300);
  talvenor::bench::cairoDraw(cr, picture, m);
  cairo_surface_flush(surface);
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto cairoPixel = [&](int32_t px, int32_t py) {
    uint32_t v;
    std::memcpy(&v, data + size_t(py) * stride + size_t(px) * 4, 4);
    const uint8_t c[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return c[0] == 255 && c[1] == 255 && c[2] == 255 ? white(o) : rgbPen(o, c);
  };
  // Edge pixels: those with a neighbour that either drawing left as paper.
  auto paper = [&](int32_t px, int32_t py) { return pixel(o, px, py) == white(o) || cairoPixel(px, py) == white(o); };
  // cairo maps pixels in fixed point of 16 fraction bits: where a pixel
  // maps within a hundredth of the middle between two bitmap pixels, it
  // cannot tell which is nearer.
  const double det = m.a * m.d - m.b * m.c;
  auto nearMiddle = [&](int32_t px, int32_t py) {
    const double qx = px - m.tx, qy = py - m.ty;
    const double u = (m.d * qx - m.c * qy) / det, v = (-m.b * qx + m.a * qy) / det;
    auto close = [](double t) { return std::abs(t - std::floor(t) - 0.5) < 0.01; };
    return close(u) || close(v);
  };
  int drawn = 0, differing = 0, unsure = 0;
  for (int32_t py = 1; py < h - 1; ++py)
    for (int32_t px = 1; px < w - 1; ++px) {
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || paper(px + dx, py + dy);
      if (edge) continue;
      ++drawn;
      if (pixel(o, px, py) == cairoPixel(px, py)) continue;
      ++(nearMiddle(px, py) ? unsure : differing);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_GT(drawn, 9000);  // most of the 120 x 90 pixels the bitmap covers
  EXPECT_EQ(differing, 0);
  EXPECT_LE(unsure, drawn / 100);
}

// Pixels that are their own pens are copied straight into the tile; laid
// as pens through a clip that lets everything through, the same pixels land.
TEST_F(BitmapDrawTest, CopiedPixelsLandAsTheirPensWould) {
  const Bytes rgb = gradient(60, 40);
  TVD_Bitmap *bm = source(TVD_BITMAP_RGB, 60, 40, 24, rgb);
  for (int32_t angle : {0, 30000}) {
    SCOPED_TRACE(angle);
    TVD_Output *copied = canvas(), *laid = canvas();
    ASSERT_TRUE(copied && laid);
    laid->clipraster = zz_raster_new(app, TVD_RASTER_GREY, 0, 100, 50);
    ASSERT_NE(laid->clipraster, nullptr);
    std::memset(laid->clipraster->data, 255, size_t(laid->clipraster->rowbytes) * 50);
    for (TVD_Output *o : {copied, laid}) {
      TVD_RotateAbout(o, angle, angle, 50 * kPoint, 25 * kPoint);
      EXPECT_EQ(TVD_OutputRasterL(o, 5 * kPoint, -5 * kPoint, 1500000, 1500000, bm), 1);
    }
    int drawn = 0;
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        ASSERT_EQ(pixel(copied, x, y), pixel(laid, x, y)) << x << "," << y;
        drawn += pixel(copied, x, y) != white(copied);
      }
    EXPECT_GT(drawn, 2000);
  }
}

// ------------------------------------------------------- vector outputs

TEST_F(BitmapDrawTest, PostScriptReceivesSendBitmap) {
  answerPostScript();
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(o, nullptr);
  const uint8_t triples[] = {1, 2, 3, 4, 5, 6};
  TVD_Bitmap *bm = source(TVD_BITMAP_PALETTE, 3, 2, 1, Bytes(6, 1), {{MOD_BitmapPalette, uintptr_t(triples)}});
  const std::filesystem::path log = logJob(postscript, "bitmap.log");
  EXPECT_EQ(TVD_OutputRasterL(o, 1000, 2000, 1500000, 2500000, bm), 1);
  const std::vector<std::string> lines = takeLog(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "SendBitmap 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1 0x80000198=paint 0x80000199=" +
                std::to_string(driverCalls(postscript, TVD_CMD_SENDBITMAP)[0].tags[4].ti_Data) +
                " 0x8000000D=table 0x800000C8=(1500000,2500000) 0x8000005A=(1500,2500) 0x8000005B=(1000,2000)"
                " 0x8000005C=(0,0) 0x80000079=0 0x800000DC=0 0x800000DD=1 0x800000A4=1 0x800000A5=0 0x8000007C=3"
                " 0x8000007D=2 0x8000007E=1 0x8000007A=72 0x8000007B=72 0x80000080=2 0x8000007F=palette"
                " 0x80000197=bitmap");
  const std::vector<TestPrinterCall> calls = driverCalls(postscript, TVD_CMD_SENDBITMAP);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].object, o->driverinstance);
  EXPECT_EQ(calls[0].tags[calls[0].count - 1].ti_Data, reinterpret_cast<uintptr_t>(bm));

  // A driver that refuses makes the drawing fail.
  postscript->refuse = TVD_CMD_SENDBITMAP;
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, bm), 0);
}

// What the PDF callback reads while the command lasts: the paint string,
// the rows through the table.
struct SentBitmap {
  int calls = 0;
  TVD_Paint paint{};
  int32_t painted = 0;
  std::vector<uint32_t> row;
};

int16_t takeBitmap(TVD_Output *output, void *data, uint32_t command, const TagItem *tags) {
  auto &sent = *static_cast<SentBitmap *>(data);
  if (command != TVD_CMD_SENDBITMAP) return 1;
  ++sent.calls;
  const auto *paint = reinterpret_cast<const uint8_t *>(TV_FindTagItem(DRVTAG_Data, tags)->ti_Data);
  const auto length = static_cast<int32_t>(TV_FindTagItem(DRVTAG_DataLength, tags)->ti_Data);
  sent.painted = parsecmdattr(&output->gstate, output, &sent.paint, nullptr, &sent.paint.fill, nullptr, paint, length);
  const auto *table = reinterpret_cast<const ModuleFunction *>(TV_FindTagItem(DRVTAG_Table, tags)->ti_Data);
  auto *bitmap = reinterpret_cast<TVD_Bitmap *>(TV_FindTagItem(DRVTAG_Bitmap, tags)->ti_Data);
  auto read = reinterpret_cast<TVD_BitmapRowFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_READROW));
  sent.row.resize(TV_FindTagItem(BMATTR_Width, tags)->ti_Data);
  read(bitmap, 0, 1, static_cast<uint32_t>(sent.row.size()), sent.row.data());
  return 1;
}

TEST_F(BitmapDrawTest, ThePDFCallbackReadsTheBitmapItIsSent) {
  SentBitmap sent;
  TVD_Output *o =
      TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, takeBitmap, OUTATTR_PDFUserData, &sent, TAG_END);
  ASSERT_NE(o, nullptr);
  TVD_Bitmap *bm = source(TVD_BITMAP_RGB, 2, 2, 24, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6});
  fillWith(o, 0, 10000, 0, 0);
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, bm), 1);
  ASSERT_EQ(sent.calls, 1);
  EXPECT_EQ(sent.painted, 1);
  EXPECT_EQ(sent.paint.filled, 1);
  EXPECT_EQ(sent.paint.fill.colors[0].m, 10000);
  EXPECT_EQ(sent.row, (std::vector<uint32_t>{0x010203, 0x040506}));

  o->gstate.textpaint.filled = 0;
  sent = SentBitmap{};
  sent.paint.filled = 1;
  EXPECT_EQ(TVD_OutputRasterL(o, 0, 0, 1000000, 1000000, bm), 1);
  EXPECT_EQ(sent.paint.filled, 0);
}

}  // namespace
