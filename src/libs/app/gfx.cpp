// Drawing on windows: the primitives of a draw handle, its pens, draw modes,
// fill and line styles, fonts and text, templates, display bitmaps and RGB
// blocks, and the rulers of document windows. Inside a draw pass the
// primitives paint on the pass's cairo context; outside one they damage the
// area they would have covered, so that the next draw cycle paints it.
//
// Coordinates are the draw handle's, its origin added. One-pixel strokes
// run through pixel centres so that lines and inclusive boxes stay crisp.
// Pixels handed in (templates, bitmaps, RGB blocks, icons) are copied into
// a premultiplied image for each draw, as cairo wants them, but only as far
// as the clip lets them show.
#include <cairo.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "gfx_internal.h"
#include "host.h"
#include "tagargs.h"

namespace host = talvenor::host;

namespace {

bool inDrawPass(const DrawHandle *draw) { return draw && draw->drawing && draw->context; }

cairo_t *contextOf(const DrawHandle *draw) { return static_cast<cairo_t *>(draw->context); }

int16_t clamp16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// Damage of two inclusive corners in draw-handle coordinates.
void damage(DrawHandle *draw, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  TV_DrawDamage(draw, clamp16(x0), clamp16(y0), clamp16(x1), clamp16(y1));
}

// The centre of a pixel in the context's coordinates.
double centreX(const DrawHandle *draw, int64_t x) { return static_cast<double>(draw->originx + x) + 0.5; }
double centreY(const DrawHandle *draw, int64_t y) { return static_cast<double>(draw->originy + y) + 0.5; }

// ---------------------------------------------------------------------------
// Pens and fills.

// The colour of a pen: the symbolic pens are white or black.
void penColour(uint32_t pen, float (&colour)[4]) {
  float red = 0, green = 0, blue = 0;
  if (pen == 0x1000000u || pen == 0x3000000u) {
    red = green = blue = 1;
  } else if (pen != 0x2000000u && pen != 0x4000000u && pen != 0x5000000u) {
    red = static_cast<float>((pen >> 16) & 0xFF) / 255.0f;
    green = static_cast<float>((pen >> 8) & 0xFF) / 255.0f;
    blue = static_cast<float>(pen & 0xFF) / 255.0f;
  }
  colour[0] = red;
  colour[1] = green;
  colour[2] = blue;
  colour[3] = 1;
}

void paint(DrawHandle *draw, const float (&colour)[4]) {
  cairo_set_source_rgba(contextOf(draw), colour[0], colour[1], colour[2], colour[3]);
}

void strokeThin(cairo_t *cr, cairo_line_cap_t cap) {
  cairo_set_line_width(cr, 1);
  cairo_set_line_cap(cr, cap);
  cairo_stroke(cr);
}

// Fills the current path with the pen's colour, through the set bits of the
// fill pattern when one is set.
void fillPath(DrawHandle *draw) {
  cairo_t *cr = contextOf(draw);
  auto *pattern = static_cast<cairo_pattern_t *>(draw->fillpattern);
  if (!pattern) {
    cairo_fill(cr);
    return;
  }
  cairo_save(cr);
  cairo_clip(cr);
  cairo_mask(cr, pattern);
  cairo_restore(cr);
}

void releasePattern(DrawHandle *draw) {
  if (draw->fillpattern) cairo_pattern_destroy(static_cast<cairo_pattern_t *>(draw->fillpattern));
  draw->fillpattern = nullptr;
}

// An 8 x 8 cell repeated from the area's origin: set bits let the pen's
// colour through, clear bits leave the area as it is.
cairo_pattern_t *makeFillPattern(const uint8_t *rows) {
  cairo_surface_t *cell = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  if (cairo_surface_status(cell) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(cell);
    return nullptr;
  }
  cairo_surface_flush(cell);
  unsigned char *data = cairo_image_surface_get_data(cell);
  const int stride = cairo_image_surface_get_stride(cell);
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) data[row * stride + column] = (rows[row] & (0x80 >> column)) ? 0xFF : 0;
  cairo_surface_mark_dirty(cell);
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return nullptr;
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

// ---------------------------------------------------------------------------
// Line styles: a 16-bit on/off pattern, most significant bit first.

struct Dash {
  double lengths[16] = {};
  int count = 0;  // 0: solid
  double phase = 0;
};

struct KnownStyle {
  uint16_t pattern;
  double phase;
  double run;  // on and off alike
};

constexpr KnownStyle kKnownStyles[] = {
    {0xAAAA, 0, 1}, {0x5555, 1, 1}, {0xCCCC, 0, 2}, {0x3333, 2, 2},
    {0xF0F0, 0, 4}, {0xC3C3, 2, 4}, {0x3C3C, 6, 4}, {0x0F0F, 4, 4},
};

uint32_t rotateRight(uint32_t bits) { return ((bits >> 1) | (bits << 15)) & 0xFFFF; }

// Any other pattern is turned until it starts with a set bit and ends with a
// clear one (the turns are the phase), then read as runs of set and clear
// bits from the top.
Dash runsOf(uint16_t pattern) {
  Dash dash;
  uint32_t bits = pattern;
  for (int turns = 0; turns < 16 && !((bits & 0x8000) && !(bits & 1)); ++turns) {
    bits = rotateRight(bits);
    dash.phase += 1;
  }
  bool set = true;
  for (int bit = 15; bit >= 0 && dash.count < 16; set = !set) {
    int run = 0;
    for (; bit >= 0 && (((bits >> bit) & 1) != 0) == set; --bit) ++run;
    dash.lengths[dash.count++] = run;
  }
  return dash;
}

Dash dashOf(uint16_t pattern) {
  if (pattern == 0 || pattern == 0xFFFF) return {};
  for (const KnownStyle &style : kKnownStyles)
    if (style.pattern == pattern) return {{style.run, style.run}, 2, style.phase};
  return runsOf(pattern);
}

// ---------------------------------------------------------------------------
// Figures.

bool complementLine(DrawHandle *draw, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

void cairoLine(DrawHandle *draw, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  cairo_move_to(cr, centreX(draw, x1), centreY(draw, y1));
  cairo_line_to(cr, centreX(draw, x2), centreY(draw, y2));
  // Square ends reach the last pixel, as the line's ends are inclusive.
  strokeThin(cr, CAIRO_LINE_CAP_SQUARE);
}

void strokeLine(DrawHandle *draw, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (draw->drawmode == DRAWMODE_INVERT && complementLine(draw, x1, y1, x2, y2)) return;
  cairoLine(draw, x1, y1, x2, y2);
}

void strokeCurve(DrawHandle *draw, const int64_t (&x)[4], const int64_t (&y)[4]) {
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  cairo_move_to(cr, centreX(draw, x[0]), centreY(draw, y[0]));
  cairo_curve_to(cr, centreX(draw, x[1]), centreY(draw, y[1]), centreX(draw, x[2]), centreY(draw, y[2]),
                 centreX(draw, x[3]), centreY(draw, y[3]));
  strokeThin(cr, CAIRO_LINE_CAP_SQUARE);
}

// The bounding box of a curve's four points, widened by one.
void damageCurve(DrawHandle *draw, const int64_t (&x)[4], const int64_t (&y)[4]) {
  const auto [left, right] = std::minmax({x[0], x[1], x[2], x[3]});
  const auto [top, bottom] = std::minmax({y[0], y[1], y[2], y[3]});
  damage(draw, left - 1, top - 1, right + 1, bottom + 1);
}

// An inclusive box, its corners in order.
struct Box {
  int64_t left, top, right, bottom;
};

Box boxOf(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The box's pixels as a path.
void boxPath(DrawHandle *draw, const Box &box) {
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  cairo_rectangle(cr, static_cast<double>(draw->originx + box.left), static_cast<double>(draw->originy + box.top),
                  static_cast<double>(box.right - box.left + 1), static_cast<double>(box.bottom - box.top + 1));
}

void fillBox(DrawHandle *draw, const Box &box) {
  boxPath(draw, box);
  fillPath(draw);
}

// In the plain colour, without the fill pattern.
void paintBox(DrawHandle *draw, const Box &box) {
  boxPath(draw, box);
  cairo_fill(contextOf(draw));
}

// The frame through the centres of the box's edge pixels; a box one pixel
// thin is all frame.
void strokeBox(DrawHandle *draw, const Box &box) {
  if (box.left == box.right || box.top == box.bottom) {
    paintBox(draw, box);
    return;
  }
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  cairo_rectangle(cr, centreX(draw, box.left), centreY(draw, box.top), static_cast<double>(box.right - box.left),
                  static_cast<double>(box.bottom - box.top));
  strokeThin(cr, CAIRO_LINE_CAP_BUTT);
}

void drawBox(DrawHandle *draw, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool filled) {
  if (!draw) return;
  const Box box = boxOf(x1, y1, x2, y2);
  if (!inDrawPass(draw)) {
    damage(draw, box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
    return;
  }
  if (filled)
    fillBox(draw, box);
  else
    strokeBox(draw, box);
}

void drawBoxWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height, bool filled) {
  if (width == 0 || height == 0) return;
  drawBox(draw, x, y, int64_t{x} + width - 1, int64_t{y} + height - 1, filled);
}

void drawEllipse(DrawHandle *draw, int16_t cx, int16_t cy, uint16_t rx, uint16_t ry, bool filled) {
  if (!draw) return;
  if (!inDrawPass(draw)) {
    damage(draw, int64_t{cx} - rx - 1, int64_t{cy} - ry - 1, int64_t{cx} + rx + 1, int64_t{cy} + ry + 1);
    return;
  }
  // As a line of length 0 (TV_DrawLineTo): nothing drawn, nothing damaged.
  if (rx == 0 || ry == 0) return;
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  // The scale shapes the path only: the outline keeps its one pixel.
  cairo_save(cr);
  cairo_translate(cr, centreX(draw, cx), centreY(draw, cy));
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  if (filled)
    fillPath(draw);
  else
    strokeThin(cr, CAIRO_LINE_CAP_BUTT);
}

void drawIconOf(DrawHandle *draw, uint16_t id, int16_t x, int16_t y, bool dimmed) {
  if (!draw) return;
  RsrcIcon *icon = TV_GetIcon(draw->app, id);
  const RsrcIconImage *image = TV_GetIconItem(draw->app, icon);
  if (!image) return;
  if (!inDrawPass(draw)) {
    damage(draw, int64_t{x} - 1, int64_t{y} - 1, int64_t{x} + image->width + 1, int64_t{y} + image->height + 1);
    return;
  }
  draw_icon(draw->app, draw->context, icon, 0, draw->originx + x, draw->originy + y, 0, dimmed ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Fonts and text.

host::TextFont fontOf(void *font) {
  return {reinterpret_cast<const char *>(TV_GetNodeAttr(font, NODEATTR_Name)),
          static_cast<double>(static_cast<int32_t>(TV_GetNodeAttr(font, NODEATTR_UserData)))};
}

// A length below 0 takes the text up to its zero byte.
size_t lengthOf(int32_t length) { return length < 0 ? host::kMaxTextLength + 1 : static_cast<size_t>(length); }

// ---------------------------------------------------------------------------
// Images.

// Where a rectangle of source pixels lands, cut to the source so that
// nothing outside it is read.
struct ImagePart {
  int64_t sourceX, sourceY;  // first source pixel
  int64_t x, y;              // where it lands, in the context's coordinates
  int64_t width, height;
};

bool cutToSource(ImagePart &part, int64_t sourceWidth, int64_t sourceHeight) {
  auto cut = [](int64_t &source, int64_t &target, int64_t &size, int64_t limit) {
    if (source < 0) {
      target -= source;
      size += source;
      source = 0;
    }
    size = std::min(size, limit - source);
  };
  cut(part.sourceX, part.x, part.width, sourceWidth);
  cut(part.sourceY, part.y, part.height, sourceHeight);
  return part.width > 0 && part.height > 0;
}

// pixelAt(x, y) answers a source pixel, premultiplied.
void paintImage(cairo_t *cr, ImagePart part, int64_t sourceWidth, int64_t sourceHeight,
                const std::function<uint32_t(int64_t, int64_t)> &pixelAt) {
  if (!cutToSource(part, sourceWidth, sourceHeight)) return;
  const int64_t firstX = part.sourceX, firstY = part.sourceY;
  talvenor::app::gfx::PaintPixels(cr, part.x, part.y, part.width, part.height,
                                  [&](int64_t column, int64_t row) { return pixelAt(firstX + column, firstY + row); });
}

uint32_t opaque(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

// A row of three-byte pixels as opaque 0xFFRRGGBB. On a little-endian
// machine four bytes read at a pixel, turned, hold its red, green and blue
// at the top: one load a pixel instead of three. The last pixel is read
// byte by byte, so that nothing past the row is read.
#if defined(__x86_64__)
// Four pixels a step: sixteen bytes read at a time, shuffled into four
// words; a step stops where its read would pass the row's last byte. The
// two to five pixels left then come from the row's last sixteen bytes,
// shuffled twice, the second four overlapping the first: a strip a scroll
// uncovers is 30 pixels wide, and a pixel at a time its last six cost as
// much as the 24 before them.
__attribute__((target("ssse3"))) int64_t rgbRowShuffled(const uint8_t *row, int64_t count, uint32_t *out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const uint8_t *pixel = row;
  int64_t i = 0;
  for (; i + 6 <= count; i += 4, pixel += 12) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixel));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_or_si128(_mm_shuffle_epi8(bytes, order), alpha));
  }
  if (count < 6) return i;
  // The last sixteen bytes begin one byte into pixel count - 6: pixel
  // count - 5 starts at their byte 1, pixel count - 4 at their byte 4.
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 3 * count - 16));
  if (count - i > 4) {
    const __m128i fifth = _mm_setr_epi8(3, 2, 1, -1, 6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + count - 5), _mm_or_si128(_mm_shuffle_epi8(last, fifth), alpha));
  }
  const __m128i fourth = _mm_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + count - 4), _mm_or_si128(_mm_shuffle_epi8(last, fourth), alpha));
  return count;
}

bool shuffles() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}
#endif

void rgbRow(const uint8_t *pixel, int64_t count, uint32_t *out) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (shuffles()) {
    i = rgbRowShuffled(pixel, count, out);
    pixel += i * 3;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 1 < count; ++i, pixel += 3) {
      uint32_t word = 0;
      std::memcpy(&word, pixel, sizeof word);
      out[i] = 0xFF000000u | (__builtin_bswap32(word) >> 8);
    }
  }
  for (; i < count; ++i, pixel += 3) out[i] = opaque(pixel[0], pixel[1], pixel[2]);
}

uint8_t *bitmapPixel(const DisplayBitmap *bitmap, int64_t x, int64_t y) {
  return bitmap->pixels + y * bitmap->bytesperrow + x * 3;
}

// Pixels of three bytes, red, green, blue, rows `bytesperrow` apart, as a
// window's tiles and display bitmaps hold them: a row converted in one loop.
void paintRGB(cairo_t *cr, ImagePart part, int64_t sourceWidth, int64_t sourceHeight, const uint8_t *pixels,
              int64_t bytesperrow) {
  if (!cutToSource(part, sourceWidth, sourceHeight)) return;
  const int64_t firstX = part.sourceX, firstY = part.sourceY;
  talvenor::app::gfx::PaintOpaqueBlocks(
      cr, part.x, part.y, part.width, part.height,
      [=](int64_t column, int64_t row, int64_t count, int64_t rows, uint32_t *out, int64_t stride) {
        const uint8_t *from = pixels + (firstY + row) * bytesperrow + (firstX + column) * 3;
        auto *to = reinterpret_cast<uint8_t *>(out);
        for (int64_t i = 0; i < rows; ++i, from += bytesperrow, to += stride)
          rgbRow(from, count, reinterpret_cast<uint32_t *>(to));
      });
}

bool insideBitmap(const DisplayBitmap *bitmap, int64_t x, int64_t y) {
  return bitmap && x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height;
}

// The part of a row of `count` pixels from (x, y) that lies in the bitmap:
// its first pixel and how many, and where that starts in the caller's array.
struct RowPart {
  int64_t x = 0, skipped = 0, count = 0;
};

RowPart rowPart(const DisplayBitmap *bitmap, int64_t x, int64_t y, int64_t count) {
  if (!bitmap || y < 0 || y >= bitmap->height || count <= 0) return {};
  RowPart part{x, 0, count};
  if (part.x < 0) {
    part.skipped = -part.x;
    part.count += part.x;
    part.x = 0;
  }
  part.count = std::min(part.count, int64_t{bitmap->width} - part.x);
  if (part.count <= 0) return {};
  return part;
}

void drawBitmapPart(DrawHandle *draw, DisplayBitmap *bitmap, int16_t x, int16_t y, int64_t sourceX, int64_t sourceY,
                    int64_t width, int64_t height) {
  if (!draw || !bitmap) return;
  if (!inDrawPass(draw)) {
    damage(draw, x, y, int64_t{x} + width, int64_t{y} + height);
    return;
  }
  const ImagePart part{sourceX, sourceY, draw->originx + x, draw->originy + y, width, height};
  paintRGB(contextOf(draw), part, bitmap->width, bitmap->height, bitmap->pixels, bitmap->bytesperrow);
}

// ---------------------------------------------------------------------------
// Rulers.

constexpr double kCoordPerInch = 1828800.0;

struct RulerRow {
  uint16_t unit;
  int32_t step;              // the major step in the unit
  uint16_t subdivisions[5];  // of a major step, level 1 to 5; 0 ends them
};

// One row per measurement unit, searched in this order; unit 0 ends it.
// clang-format off
constexpr RulerRow msysruler[] = {
    {TV_UNIT_INCHES, 1, {2, 4, 8, 16, 32}},
    {TV_UNIT_CENTIMETERS, 1, {2, 10, 50, 100, 0}},
    {TV_UNIT_MILLIMETERS, 10, {2, 10, 50, 100, 0}},
    {TV_UNIT_PICAS, 6, {6, 18, 36, 72, 144}},
    {TV_UNIT_POINTS, 72, {6, 18, 72, 144, 0}},
    {TV_UNIT_PRINTERPOINTS, 72, {6, 18, 72, 144, 0}},
    {TV_UNIT_CICEROS, 6, {6, 18, 36, 72, 144}},
    {TV_UNIT_DIDOTPOINTS, 36, {6, 18, 36, 72, 144}},
    {TV_UNIT_PRINTERPICAS, 6, {6, 18, 36, 72, 144}},
    {TV_UNIT_FEET, 1, {12, 24, 48, 96, 192}},
    {TV_UNIT_METERS, 1, {10, 100, 1000, 0, 0}},
    {0, 0, {0, 0, 0, 0, 0}},
};
// clang-format on

// A level of subdivisions shows while its ticks stand at least this many
// pixels apart.
constexpr int64_t kSubdivisionSpacing[5] = {11, 9, 7, 5, 3};
constexpr int32_t kFirstTickLength = 8;
constexpr int32_t kMajorTickLength = 13;
constexpr int32_t kDigitSpacing = 9;  // between the digits of a vertical ruler's numbers
// A ruler whose major steps are far below a pixel apart would need a walk
// without end; it stops after this many.
constexpr int64_t kMaxMajorPositions = 65536;

const RulerRow *rulerRow(uint16_t unit) {
  for (const RulerRow &row : msysruler) {
    if (row.unit == 0) break;
    if (row.unit == unit) return &row;
  }
  return nullptr;
}

// The white strip with its black frame.
void drawStrip(DrawHandle *draw, const Box &box) {
  cairo_t *cr = contextOf(draw);
  cairo_set_source_rgb(cr, 1, 1, 1);
  paintBox(draw, box);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_dash(cr, nullptr, 0, 0);
  strokeBox(draw, box);
}

struct RulerScale {
  double ppi = 0;      // screen pixels per inch at the zoom
  int64_t dpi = 0;     // the screen's resolution along the ruler
  int64_t zoom = 0;    // in thousandths
  int64_t major = 0;   // the major step in COORD
  int64_t pixels = 0;  // the major step in whole pixels, at least 1
  int64_t label = 0;   // the step of the numbers, in the unit
};

// COORD times dots per inch times the zoom, over this, are pixels.
constexpr int64_t kRulerPixelDivisor = 1000 * 1828800;

int64_t floorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int64_t>(std::clamp<__int128>(q, -(__int128{1} << 62), __int128{1} << 62));
}

// How far before a ruler's start a number's text may still reach into it:
// the longest number (a sign and ten digits) at the ruler's font, written
// along a horizontal ruler or a digit every kDigitSpacing down a vertical
// one, with a margin for the glyphs' overhang.
int64_t labelReach(const DrawHandle *draw) {
  const double size = draw->font ? fontOf(draw->font).size : 0;
  return static_cast<int64_t>(std::ceil(11 * std::max(size, double{kDigitSpacing}) + 2 * size)) + 8;
}

// False when the ruler cannot be scaled: a zoom or resolution of 0 would
// never reach the ruler's end.
bool rulerScale(const DrawHandle *draw, const RulerRow &row, bool horizontal, uint16_t zoom, RulerScale &scale) {
  const int64_t dpi = draw->app ? (horizontal ? draw->app->resolutionx : draw->app->resolutiony) : 0;
  if (zoom == 0 || dpi == 0) return false;
  double size = 0;
  getunitconv(row.unit, &size, nullptr, nullptr);
  scale.ppi = static_cast<double>(dpi) * zoom / 1000.0;
  scale.dpi = dpi;
  scale.zoom = zoom;
  scale.major = static_cast<int64_t>(row.step * size);
  scale.pixels = std::max<int64_t>(1, static_cast<int64_t>(std::floor(scale.major / kCoordPerInch * scale.ppi + 0.5)));
  // Numbers stand at least a quarter inch of screen apart.
  const int64_t quarter = dpi / 4;
  const int64_t k = scale.pixels >= quarter ? 1 : (quarter + scale.pixels - 1) / scale.pixels;
  scale.label = row.step * k;
  return scale.major > 0;
}

// Every mark stands at the whole pixel its exact place on the ruler falls
// in, counted from the offset alone (never summed step by step), and the
// walk starts where a number's text could first reach the strip: a ruler
// drawn at another offset is then the same picture moved, pixel for pixel,
// whenever the offsets lie whole pixels apart (a window moves its rulers'
// pixels when it scrolls, and draws only the band left behind).
class RulerWalk {
 public:
  RulerWalk(DrawHandle *draw, const RulerRow &row, const RulerScale &scale, bool horizontal, int16_t x, int16_t y,
            uint16_t length, bool negate, int64_t reach)
      : draw_(draw), row_(row), scale_(scale), horizontal_(horizontal), x_(x), y_(y), negate_(negate), reach_(reach) {
    start_ = horizontal ? x : y;
    end_ = start_ + length;
    findShown();
  }

  // Only the major steps near what the clip shows are walked: a refresh
  // after a scroll shows a band of the ruler, or none of it, and the marks
  // of the rest would be placed only to be passed over. A step ending
  // before a shown stretch, less a number's reach, or starting after it,
  // plus that reach, has nothing there to draw.
  void run(COORD offset) {
    offset_ = offset;
    const __int128 before = __int128{reach_} * kRulerPixelDivisor / (scale_.dpi * scale_.zoom) + 1;
    int64_t n = floorDiv(__int128{offset} - before, scale_.major);
    int64_t last = start_;
    int64_t walked = 0;
    for (const auto &[from, to] : stretches()) {
      n = std::max(n, majorBefore(from - reach_ - 2));
      for (; walked < kMaxMajorPositions; ++walked) {
        const int64_t at = pixelAt(n, 0, 1);
        if (at > to + reach_) break;
        const int64_t value = n * row_.step;
        subdivide(n, last);
        if (value % scale_.label == 0) {
          last = at;
          label(last, negate_ ? -value : value);
        }
        if (last > end_) break;
        ++n;
      }
      if (last > end_) break;
    }
    fillTicks();
  }

 private:
  // The pixel of the point `point` / `count` of the way from major step n
  // to the next.
  int64_t pixelAt(int64_t n, int64_t point, int64_t count) const {
    const __int128 place = (__int128{n} * count + point) * scale_.major - __int128{offset_} * count;
    return std::clamp<int64_t>(floorDiv(place * scale_.dpi * scale_.zoom, __int128{kRulerPixelDivisor} * count),
                               -1000000000000, 1000000000000) +
           start_;
  }

  bool within(int64_t pixel) const { return pixel >= start_ && pixel <= end_; }

  // The shown spans in order, those whose marks could meet joined, as
  // stretches from a first pixel to a last.
  std::vector<std::pair<int64_t, int64_t>> stretches() const {
    std::vector<std::pair<int64_t, int64_t>> spans = shown_, joined;
    std::sort(spans.begin(), spans.end());
    // Two numbers' reach and a major step between two spans: walking the
    // gap costs less than risking a step walked twice.
    const int64_t gap = 2 * reach_ + scale_.pixels + 2;
    for (const auto &[from, to] : spans) {
      if (!joined.empty() && from - joined.back().second <= gap)
        joined.back().second = std::max(joined.back().second, to - 1);
      else
        joined.push_back({from, to - 1});
    }
    return joined;
  }

  // A major step that ends before pixel `pixel`, so that no step before
  // it reaches that pixel.
  int64_t majorBefore(int64_t pixel) const {
    const __int128 place =
        __int128{pixel - start_} * kRulerPixelDivisor / (scale_.dpi * scale_.zoom) + __int128{offset_};
    return floorDiv(place, scale_.major) - 1;
  }

  // What the clip lets show of the strip, as spans along the ruler (its
  // rectangles', or its extents' when it has no rectangles): marks wholly
  // outside them are not drawn. A refresh after a scroll shows a band.
  void findShown() {
    cairo_t *cr = contextOf(draw_);
    const double along = static_cast<double>(horizontal_ ? draw_->originx : draw_->originy);
    const double acrossFrom = static_cast<double>(horizontal_ ? draw_->originy + y_ : draw_->originx + x_);
    const double acrossTo = acrossFrom + RULER_DEPTH;
    auto add = [&](double x, double y, double width, double height) {
      const double a = horizontal_ ? x : y, size = horizontal_ ? width : height;
      const double b = horizontal_ ? y : x, depth = horizontal_ ? height : width;
      if (b >= acrossTo || b + depth <= acrossFrom || size <= 0) return;
      shown_.push_back({static_cast<int64_t>(std::floor(std::max(a - along, -1e12))),
                        static_cast<int64_t>(std::ceil(std::min(a + size - along, 1e12)))});
    };
    cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
    if (list->status == CAIRO_STATUS_SUCCESS) {
      for (const cairo_rectangle_t &r : std::span(list->rectangles, static_cast<size_t>(list->num_rectangles)))
        add(r.x, r.y, r.width, r.height);
    } else {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
      add(x1, y1, x2 - x1, y2 - y1);
    }
    cairo_rectangle_list_destroy(list);
  }

  // Whether any pixel from `from` to `to` along the ruler may show.
  bool shown(int64_t from, int64_t to) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const std::pair<int64_t, int64_t> &span) { return from < span.second && to >= span.first; });
  }

  // A tick standing on the strip's inner edge, `length` pixels into it.
  // Ticks wait to be filled together, up to the next number: boxes on
  // whole pixels in one colour give the same pixels filled as one path,
  // at a fraction of the cost of a fill each.
  void tick(int64_t pixel, int32_t length) {
    if (!shown(pixel, pixel)) return;
    const int64_t x = draw_->originx, y = draw_->originy;
    ticks_.push_back(horizontal_
                         ? talvenor::app::gfx::PixelBox{x + pixel, y + y_ + 14 - length, x + pixel, y + y_ + 13}
                         : talvenor::app::gfx::PixelBox{x + x_ + 14 - length, y + pixel, x + x_ + 13, y + pixel});
  }

  void fillTicks() {
    if (ticks_.empty()) return;
    cairo_t *cr = contextOf(draw_);
    if (!talvenor::app::gfx::FillOpaqueBoxes(cr, ticks_)) {
      cairo_new_path(cr);
      for (const talvenor::app::gfx::PixelBox &box : ticks_)
        cairo_rectangle(cr, static_cast<double>(box.left), static_cast<double>(box.top),
                        static_cast<double>(box.right - box.left + 1), static_cast<double>(box.bottom - box.top + 1));
      cairo_fill(cr);
    }
    ticks_.clear();
  }

  void subdivide(int64_t n, int64_t &last) {
    int32_t length = kFirstTickLength;
    for (int level = 0; level < 5; ++level) {
      const int64_t count = row_.subdivisions[level];
      if (count == 0 || scale_.pixels / count < kSubdivisionSpacing[level]) return;
      for (int64_t point = 1; point < count; ++point) {
        last = pixelAt(n, point, count);
        if (within(last)) tick(last, length);
      }
      length -= (length + 2) / 4;
    }
  }

  // The long tick, and the number even when it lies before the start. A
  // number the clip cannot show is not laid out.
  void label(int64_t pixel, int64_t value) {
    if (within(pixel)) tick(pixel, kMajorTickLength);
    fillTicks();
    if (!shown(pixel - reach_, pixel + reach_)) return;
    char text[TV_NUMBER_MAXCHARS + 1];
    TV_ItoA(static_cast<int32_t>(value), text);
    if (horizontal_) {
      if (pixel + 2 <= INT16_MAX && pixel + 2 >= INT16_MIN) TV_DrawText(draw_, clamp16(pixel + 2), y_, text, -1);
      return;
    }
    for (int64_t i = 0; text[i]; ++i) {
      const int64_t at = pixel + kDigitSpacing * i;
      if (at <= INT16_MAX && at >= INT16_MIN) TV_DrawText(draw_, clamp16(x_ + 2), clamp16(at), text + i, 1);
    }
  }

  DrawHandle *draw_;
  const RulerRow &row_;
  const RulerScale &scale_;
  bool horizontal_;
  int64_t x_, y_;
  bool negate_;
  int64_t reach_;
  COORD offset_ = 0;
  int64_t start_ = 0, end_ = 0;
  std::vector<std::pair<int64_t, int64_t>> shown_;  // from, to exclusive
  std::vector<talvenor::app::gfx::PixelBox> ticks_;
};

void damageRuler(DrawHandle *draw, int16_t x, int16_t y, uint16_t length, uint16_t kind) {
  const int64_t across = RULER_DEPTH;
  if (kind == RULER_HORIZONTAL)
    damage(draw, x, y, int64_t{x} + length, int64_t{y} + across);
  else if (kind == RULER_VERTICAL)
    damage(draw, x, y, int64_t{x} + across, int64_t{y} + length);
  else
    damage(draw, x, y, int64_t{x} + across, int64_t{y} + across);
}

void drawRuler(DrawHandle *draw, int16_t x, int16_t y, uint16_t length, uint16_t kind, const RulerRow &row,
               uint16_t zoom, uint16_t flags, COORD offset) {
  cairo_t *cr = contextOf(draw);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const int64_t last = RULER_DEPTH - 1;
  if (kind != RULER_HORIZONTAL && kind != RULER_VERTICAL) {
    drawStrip(draw, {x, y, x + last, y + last});
    return;
  }
  const bool horizontal = kind == RULER_HORIZONTAL;
  if (length > 0) {
    drawStrip(draw,
              horizontal ? Box{x, y, int64_t{x} + length - 1, y + last} : Box{x, y, x + last, int64_t{y} + length - 1});
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  RulerScale scale;
  if (!rulerScale(draw, row, horizontal, zoom, scale)) return;
  cairo_set_source_rgb(cr, 0, 0, 0);
  void *font = draw->font;
  if (draw->app && draw->app->defaultfont) draw->font = draw->app->defaultfont;
  // A number whose glyphs reach across the strip (a fallback font's boxes)
  // would paint into the view beside it, where a scroll that moves the
  // view's pixels and draws the rulers again would not take it away. Along
  // the strip a number may still begin before its start.
  cairo_save(cr);
  if (length > 0) {
    constexpr double kFar = 1e6;
    const double left = static_cast<double>(draw->originx + x), top = static_cast<double>(draw->originy + y);
    if (horizontal)
      cairo_rectangle(cr, -kFar, top, 2 * kFar, RULER_DEPTH);
    else
      cairo_rectangle(cr, left, -kFar, RULER_DEPTH, 2 * kFar);
    cairo_clip(cr);
  }
  RulerWalk(draw, row, scale, horizontal, x, y, length, flags & RULERFLAG_NEGATE, labelReach(draw)).run(offset);
  cairo_restore(cr);
  draw->font = font;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixels handed in.

void talvenor::app::gfx::PaintRows(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height,
                                   const RowAt &rowAt) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  const auto clipLeft = static_cast<int64_t>(std::floor(std::max(x1, -1e9)));
  const auto clipTop = static_cast<int64_t>(std::floor(std::max(y1, -1e9)));
  const int64_t left = std::max(x, clipLeft), top = std::max(y, clipTop);
  const int64_t right = std::min(x + width, static_cast<int64_t>(std::ceil(std::min(x2, 1e9))));
  const int64_t bottom = std::min(y + height, static_cast<int64_t>(std::ceil(std::min(y2, 1e9))));
  if (right <= left || bottom <= top) return;
  const auto columns = static_cast<int>(right - left), rows = static_cast<int>(bottom - top);
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  unsigned char *data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < rows; ++row)
    rowAt(left - x, top + row - y, columns, reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(row) * stride));
  cairo_surface_mark_dirty(image);
  cairo_save(cr);
  cairo_set_source_surface(cr, image, static_cast<double>(left), static_cast<double>(top));
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_new_path(cr);
  cairo_rectangle(cr, static_cast<double>(left), static_cast<double>(top), columns, rows);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

namespace {

// A clip rectangle in the context's coordinates; `exact` when it lies on
// whole pixels.
struct ClipPart {
  int64_t left, top, right, bottom;  // right and bottom exclusive
  bool exact;
};

int64_t pixelEdge(double v) { return static_cast<int64_t>(std::clamp(v, -1e9, 1e9)); }

// The clip as rectangles; its extents when it is not made of rectangles
// (or there is none).
std::vector<ClipPart> clipParts(cairo_t *cr) {
  std::vector<ClipPart> parts;
  cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
  const bool listed = list->status == CAIRO_STATUS_SUCCESS;
  if (listed) {
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t &r = list->rectangles[i];
      const double left = std::floor(r.x), top = std::floor(r.y);
      const double right = std::ceil(r.x + r.width), bottom = std::ceil(r.y + r.height);
      const bool exact = left == r.x && top == r.y && right == r.x + r.width && bottom == r.y + r.height;
      parts.push_back({pixelEdge(left), pixelEdge(top), pixelEdge(right), pixelEdge(bottom), exact});
    }
  }
  cairo_rectangle_list_destroy(list);
  if (listed) return parts;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  parts.push_back({pixelEdge(std::floor(x1)), pixelEdge(std::floor(y1)), pixelEdge(std::ceil(x2)),
                   pixelEdge(std::ceil(y2)), false});
  return parts;
}

// The image surface the context paints onto without a group, moved by
// whole pixels only; the offset from the context's coordinates to the
// surface's pixels. Null when it is not so.
cairo_surface_t *imageTarget(cairo_t *cr, int64_t &offsetX, int64_t &offsetY) {
  cairo_surface_t *target = cairo_get_target(cr);
  if (!target || cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
    return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  double deviceX = 0, deviceY = 0, scaleX = 1, scaleY = 1;
  cairo_surface_get_device_offset(target, &deviceX, &deviceY);
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (deviceX != 0 || deviceY != 0 || scaleX != 1 || scaleY != 1 || m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 ||
      m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0))
    return nullptr;
  offsetX = pixelEdge(m.x0);
  offsetY = pixelEdge(m.y0);
  return target;
}

// The image surface an opaque picture may be written into directly: the
// context paints onto it plainly (over or source, no group), moved by
// whole pixels only. Null when it cannot be.
cairo_surface_t *plainImageTarget(cairo_t *cr, int64_t &offsetX, int64_t &offsetY) {
  const cairo_operator_t op = cairo_get_operator(cr);
  if (op != CAIRO_OPERATOR_OVER && op != CAIRO_OPERATOR_SOURCE) return nullptr;
  return imageTarget(cr, offsetX, offsetY);
}

// Complements the pixels of box frames (inclusive corners, in the
// context's coordinates) straight in the image surface under the context,
// clip rectangle by clip rectangle, as exclusion with white does: every
// channel complemented, the pixel made opaque. Each frame's pixels are
// complemented once, so overlapping frames cancel where they meet, as
// they do drawn one by one. False, with nothing done, where the surface
// or the clip cannot be written so.
bool complementFrames(cairo_t *cr, std::span<const WinRect> frames, int64_t originX, int64_t originY) {
  int64_t offsetX = 0, offsetY = 0;
  cairo_surface_t *target = imageTarget(cr, offsetX, offsetY);
  if (!target) return false;
  const std::vector<ClipPart> clips = clipParts(cr);
  if (!std::ranges::all_of(clips, [](const ClipPart &clip) { return clip.exact; })) return false;
  const int64_t width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  cairo_surface_flush(target);
  unsigned char *data = cairo_image_surface_get_data(target);
  const int64_t stride = cairo_image_surface_get_stride(target);
  for (const ClipPart &clip : clips) {
    // The clip in the surface's pixels, cut to the surface.
    const int64_t left = std::max<int64_t>(clip.left + offsetX, 0), top = std::max<int64_t>(clip.top + offsetY, 0);
    const int64_t right = std::min(clip.right + offsetX, width), bottom = std::min(clip.bottom + offsetY, height);
    if (right <= left || bottom <= top) continue;
    // Complements the pixels of a row from x0 to x1 (inclusive), as far as
    // the clip reaches.
    const auto span = [&](int64_t y, int64_t x0, int64_t x1) {
      if (y < top || y >= bottom) return;
      x0 = std::max(x0, left);
      x1 = std::min(x1, right - 1);
      auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
      for (int64_t x = x0; x <= x1; ++x) row[x] = 0xFF000000u | (~row[x] & 0x00FFFFFFu);
    };
    for (const WinRect &frame : frames) {
      const int64_t x0 = std::min(frame.left, frame.right) + originX + offsetX;
      const int64_t x1 = std::max(frame.left, frame.right) + originX + offsetX;
      const int64_t y0 = std::min(frame.top, frame.bottom) + originY + offsetY;
      const int64_t y1 = std::max(frame.top, frame.bottom) + originY + offsetY;
      if (x1 < left || x0 >= right || y1 < top || y0 >= bottom) continue;
      span(y0, x0, x1);
      if (y1 == y0) continue;
      span(y1, x0, x1);
      for (int64_t y = std::max(y0 + 1, top); y < std::min(y1, bottom); ++y) {
        span(y, x0, x0);
        if (x1 != x0) span(y, x1, x1);
      }
    }
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left), static_cast<int>(top),
                                       static_cast<int>(right - left), static_cast<int>(bottom - top));
  }
  return true;
}

// The lines of one figure complemented straight in the image surface
// under the context: the surface and the clip, checked and taken once.
class LineComplement {
 public:
  // Null target when the surface, the clip or the line's style cannot be
  // drawn so.
  explicit LineComplement(DrawHandle *draw) : originX_(draw->originx), originY_(draw->originy) {
    cairo_t *cr = contextOf(draw);
    double red = 0, green = 0, blue = 0, alpha = 0;
    if (cairo_get_dash_count(cr) > 0 || cairo_get_operator(cr) != CAIRO_OPERATOR_EXCLUSION ||
        cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE ||
        cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS || red != 1 ||
        green != 1 || blue != 1 || alpha != 1)
      return;
    int64_t offsetX = 0, offsetY = 0;
    cairo_surface_t *target = imageTarget(cr, offsetX, offsetY);
    if (!target) return;
    const std::vector<ClipPart> clips = clipParts(cr);
    if (!std::ranges::all_of(clips, [](const ClipPart &clip) { return clip.exact; })) return;
    const int64_t width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    // The clip in the surface's pixels, cut to the surface.
    for (const ClipPart &clip : clips) {
      const Area area{std::max<int64_t>(clip.left + offsetX, 0), std::max<int64_t>(clip.top + offsetY, 0),
                      std::min(clip.right + offsetX, width), std::min(clip.bottom + offsetY, height)};
      if (area.right <= area.left || area.bottom <= area.top) continue;
      areas_.push_back(area);
      bounds_ = areas_.size() == 1 ? area
                                   : Area{std::min(bounds_.left, area.left), std::min(bounds_.top, area.top),
                                          std::max(bounds_.right, area.right), std::max(bounds_.bottom, area.bottom)};
    }
    cairo_surface_flush(target);
    target_ = target;
    data_ = cairo_image_surface_get_data(target);
    stride_ = cairo_image_surface_get_stride(target);
    originX_ += offsetX;
    originY_ += offsetY;
  }
  ~LineComplement() {
    if (target_ && dirtyTop_ <= dirtyBottom_)
      cairo_surface_mark_dirty_rectangle(target_, 0, static_cast<int>(dirtyTop_),
                                         cairo_image_surface_get_width(target_),
                                         static_cast<int>(dirtyBottom_ - dirtyTop_ + 1));
  }
  LineComplement(const LineComplement &) = delete;
  LineComplement &operator=(const LineComplement &) = delete;

  explicit operator bool() const { return target_ != nullptr; }

  // Complements the pixels of the line from (x1, y1) to (x2, y2), in the
  // draw handle's coordinates, whose centres lie in the stroke cairo would
  // paint without anti-aliasing: the band one pixel wide about the line,
  // its square ends reaching half a pixel past each end. With (ax, ay) the
  // line, a pixel (dx, dy) from its first end lies in it when 4 cross^2 <=
  // length^2, and -length / 2 <= dot <= length^2 + length / 2, where cross
  // = dx ay - dy ax and dot = dx ax + dy ay. Those are whole numbers, so
  // each bound holds exactly with h, the floor of half the floor of the
  // length, in place of half the length: each row's pixels are one run,
  // from the larger of two quotients to the smaller of two others, and the
  // quotients step from row to row without a division. The band is the
  // same from either end, so the line is taken downwards. A line of length
  // 0 covers nothing; a level or upright one is its box.
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (areas_.empty() || (x1 == x2 && y1 == y2)) return;
    if (y2 < y1 || (y2 == y1 && x2 < x1)) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    x1 += originX_, x2 += originX_, y1 += originY_, y2 += originY_;
    if (std::max(x1, x2) < bounds_.left || std::min(x1, x2) >= bounds_.right || y2 < bounds_.top ||
        y1 >= bounds_.bottom)
      return;
    const int64_t ax = x2 - x1, ay = y2 - y1;
    if (ay == 0) return run(y1, x1, x2);
    if (ax == 0) {
      for (int64_t y = std::max(y1, bounds_.top); y <= std::min(y2, bounds_.bottom - 1); ++y) run(y, x1, x1);
      return;
    }
    const int64_t length2 = ax * ax + ay * ay, h = wholeRoot(length2) / 2, across = std::abs(ax);
    // The stroke reaches less than a pixel past the line's box.
    const int64_t top = std::max(y1 - 1, bounds_.top), bottom = std::min(y2 + 1, bounds_.bottom - 1);
    const int64_t dy = top - y1;
    // From h below to h above the line across the row: dx ay within dy ax
    // -+ h. From half a pixel before its start to half a pixel past its
    // end: dx ax within -h - dy ay and length^2 + h - dy ay.
    Quotient from(dy * ax - h, ax, ay), to(dy * ax + h, ax, ay);
    Quotient start = ax > 0 ? Quotient(-h - dy * ay, -ay, across) : Quotient(dy * ay - length2 - h, ay, across);
    Quotient end = ax > 0 ? Quotient(length2 + h - dy * ay, -ay, across) : Quotient(h + dy * ay, ay, across);
    for (int64_t y = top; y <= bottom; ++y) {
      const int64_t first = std::max(from.ceiling(), start.ceiling()), last = std::min(to.floor(), end.floor());
      if (first <= last) run(y, x1 + first, x1 + last);
      from.next();
      to.next();
      start.next();
      end.next();
    }
  }

  // The floor of the square root of a number that is not negative.
  static int64_t wholeRoot(int64_t n) {
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && root * root > n) --root;
    while ((root + 1) * (root + 1) <= n) ++root;
    return root;
  }

  static int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

  // The quotient of n + k step by a positive divisor, for k = 0, 1, 2, ...
  // in turn: floor and ceiling.
  class Quotient {
   public:
    Quotient(int64_t n, int64_t step, int64_t divisor)
        : quotient_(floorDiv(n, divisor)),
          remainder_(n - quotient_ * divisor),
          divisor_(divisor),
          stepQuotient_(floorDiv(step, divisor)),
          stepRemainder_(step - stepQuotient_ * divisor) {}
    void next() {
      quotient_ += stepQuotient_;
      remainder_ += stepRemainder_;
      if (remainder_ >= divisor_) remainder_ -= divisor_, ++quotient_;
    }
    int64_t floor() const { return quotient_; }
    int64_t ceiling() const { return quotient_ + (remainder_ != 0); }

   private:
    int64_t quotient_, remainder_, divisor_, stepQuotient_, stepRemainder_;
  };

 private:
  // Complements the pixels of row y from x0 to x1 (the surface's pixels,
  // inclusive) that the clip lets through.
  void run(int64_t y, int64_t x0, int64_t x1) {
    auto *row = reinterpret_cast<uint32_t *>(data_ + y * stride_);
    for (const Area &area : areas_) {
      if (y < area.top || y >= area.bottom) continue;
      const int64_t from = std::max(x0, area.left), to = std::min(x1, area.right - 1);
      for (int64_t x = from; x <= to; ++x) row[x] = 0xFF000000u | (~row[x] & 0x00FFFFFFu);
      if (from <= to) dirtyTop_ = std::min(dirtyTop_, y), dirtyBottom_ = std::max(dirtyBottom_, y);
    }
  }

  // Pixels of the surface, right and bottom exclusive.
  struct Area {
    int64_t left, top, right, bottom;
  };
  cairo_surface_t *target_ = nullptr;
  unsigned char *data_ = nullptr;
  int64_t stride_ = 0;
  int64_t originX_, originY_;
  std::vector<Area> areas_;
  Area bounds_{0, 0, 0, 0};
  int64_t dirtyTop_ = std::numeric_limits<int64_t>::max(), dirtyBottom_ = std::numeric_limits<int64_t>::min();
};

// A solid line of the invert mode, complemented straight in the image
// surface under the context, clip rectangle by clip rectangle (see
// LineComplement::line). Cairo decides in fixed point, so a pixel whose
// centre lies within about a hundredth of a pixel of the stroke's edge may
// fall the other way; drawing the line again still gives every pixel back.
// Stroking each line of a thousand turned outlines through cairo's
// exclusion costs a general composite a line. False, with nothing done,
// where the surface, the clip or the line's style cannot be drawn so.
bool complementLine(DrawHandle *draw, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (x1 == x2 && y1 == y2) return false;
  LineComplement lines(draw);
  if (!lines) return false;
  lines.line(x1, y1, x2, y2);
  return true;
}

// The segments of one figure complemented so, the surface and the clip
// taken once for all of them; false, with nothing done, as above.
bool complementLines(DrawHandle *draw, std::span<const DrawSegment> segments) {
  LineComplement complement(draw);
  if (!complement) return false;
  for (const DrawSegment &s : segments) complement.line(s.x1, s.y1, s.x2, s.y2);
  return true;
}

}  // namespace

namespace {

// Opaque pixels painted where the context's target cannot be written
// straight (a window's X pixmap on a display): the block is written into
// a picture of its own, one call for all its rows, and painted through the
// clip. The picture's rows are kept between calls, so that a refresh does
// not clear pixels it is about to write.
void paintThroughPicture(cairo_t *cr, int64_t left, int64_t top, int64_t columns, int64_t rows,
                         const std::function<void(uint32_t *out, int64_t stride)> &fill) {
  if (columns <= 0 || rows <= 0 || columns > INT32_MAX || rows > INT32_MAX) return;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(columns));
  if (stride <= 0) return;
  thread_local std::vector<unsigned char> scratch;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(rows);
  try {
    if (scratch.size() < bytes) scratch.resize(bytes);
  } catch (const std::bad_alloc &) {
    return;
  }
  fill(reinterpret_cast<uint32_t *>(scratch.data()), stride);
  cairo_surface_t *image = cairo_image_surface_create_for_data(
      scratch.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(columns), static_cast<int>(rows), stride);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_save(cr);
    cairo_set_source_surface(cr, image, static_cast<double>(left), static_cast<double>(top));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_new_path(cr);
    cairo_rectangle(cr, static_cast<double>(left), static_cast<double>(top), static_cast<double>(columns),
                    static_cast<double>(rows));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  // Finished before its rows are used again: cairo lets go of them here.
  cairo_surface_finish(image);
  cairo_surface_destroy(image);
}

}  // namespace

void talvenor::app::gfx::PaintOpaqueBlocks(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height,
                                           const BlockAt &blockAt) {
  int64_t offsetX = 0, offsetY = 0;
  cairo_surface_t *target = plainImageTarget(cr, offsetX, offsetY);
  const int64_t surfaceWidth = target ? cairo_image_surface_get_width(target) : 0;
  const int64_t surfaceHeight = target ? cairo_image_surface_get_height(target) : 0;
  bool flushed = false;
  for (const ClipPart &clip : clipParts(cr)) {
    const int64_t left = std::max(x, clip.left), top = std::max(y, clip.top);
    const int64_t right = std::min(x + width, clip.right), bottom = std::min(y + height, clip.bottom);
    if (right <= left || bottom <= top) continue;
    const bool inside = left + offsetX >= 0 && top + offsetY >= 0 && right + offsetX <= surfaceWidth &&
                        bottom + offsetY <= surfaceHeight;
    if (!target || !clip.exact || !inside) {
      paintThroughPicture(cr, left, top, right - left, bottom - top, [&](uint32_t *out, int64_t stride) {
        blockAt(left - x, top - y, right - left, bottom - top, out, stride);
      });
      continue;
    }
    if (!flushed) cairo_surface_flush(target);
    flushed = true;
    unsigned char *data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    blockAt(left - x, top - y, right - left, bottom - top,
            reinterpret_cast<uint32_t *>(data + (top + offsetY) * stride + (left + offsetX) * 4), stride);
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left + offsetX), static_cast<int>(top + offsetY),
                                       static_cast<int>(right - left), static_cast<int>(bottom - top));
  }
}

namespace {

// A colour channel as cairo stores it in a byte.
uint32_t channelByte(double value) { return static_cast<uint32_t>(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5) >> 8; }

}  // namespace

bool talvenor::app::gfx::FillOpaqueBoxes(cairo_t *cr, const std::vector<PixelBox> &boxes) {
  int64_t offsetX = 0, offsetY = 0;
  cairo_surface_t *target = plainImageTarget(cr, offsetX, offsetY);
  double red = 0, green = 0, blue = 0, alpha = 0;
  if (!target || cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS ||
      alpha != 1.0)
    return false;
  const std::vector<ClipPart> clips = clipParts(cr);
  if (!std::all_of(clips.begin(), clips.end(), [](const ClipPart &clip) { return clip.exact; })) return false;
  const uint32_t pixel = 0xFF000000u | channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
  const int64_t surfaceWidth = cairo_image_surface_get_width(target);
  const int64_t surfaceHeight = cairo_image_surface_get_height(target);
  cairo_surface_flush(target);
  unsigned char *data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  for (const ClipPart &clip : clips) {
    // The clip on the surface, cut to it.
    const int64_t clipLeft = std::max<int64_t>(clip.left + offsetX, 0);
    const int64_t clipTop = std::max<int64_t>(clip.top + offsetY, 0);
    const int64_t clipRight = std::min(clip.right + offsetX, surfaceWidth);
    const int64_t clipBottom = std::min(clip.bottom + offsetY, surfaceHeight);
    for (const PixelBox &box : boxes) {
      const int64_t left = std::max(box.left + offsetX, clipLeft), right = std::min(box.right + 1 + offsetX, clipRight);
      const int64_t top = std::max(box.top + offsetY, clipTop), bottom = std::min(box.bottom + 1 + offsetY, clipBottom);
      for (int64_t row = top; row < bottom && left < right; ++row)
        std::fill_n(reinterpret_cast<uint32_t *>(data + row * stride) + left, right - left, pixel);
    }
  }
  cairo_surface_mark_dirty(target);
  return true;
}

void talvenor::app::gfx::PaintPixels(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height,
                                     const PixelAt &pixelAt) {
  PaintRows(cr, x, y, width, height, [&pixelAt](int64_t column, int64_t row, int64_t count, uint32_t *out) {
    for (int64_t i = 0; i < count; ++i) out[i] = pixelAt(column + i, row);
  });
}

// ---------------------------------------------------------------------------
// Figures.

void TV_DrawMoveTo(DrawHandle *draw, int16_t x, int16_t y) {
  if (!draw) return;
  draw->penx = x;
  draw->peny = y;
}

void TV_DrawLineTo(DrawHandle *draw, int16_t x, int16_t y) {
  if (!draw) return;
  const int16_t fromX = draw->penx, fromY = draw->peny;
  // A line of length 0 inside a pass strokes nothing and damages nothing:
  // damage made while drawing brings another pass, which draws the same
  // figure again, and feedback redrawn in every pass would never let the
  // window settle.
  if (!inDrawPass(draw))
    damage(draw, std::min(fromX, x) - 1, std::min(fromY, y) - 1, std::max(fromX, x) + 1, std::max(fromY, y) + 1);
  else if (fromX != x || fromY != y)
    strokeLine(draw, fromX, fromY, x, y);
  draw->penx = x;
  draw->peny = y;
}

// Each segment shows what TV_DrawMoveTo to its start and TV_DrawLineTo to
// its end show, in turn: a pixel two segments cover is complemented twice
// in the invert mode, and a segment of length 0 draws nothing in a pass.
// A solid line of the invert mode takes the surface, the clip and the
// style once for the whole figure instead of once a segment: an outline of
// thousands of segments is mostly that.
void TV_DrawLineSegments(DrawHandle *draw, const DrawSegment *segments, int32_t count) {
  if (!draw || !segments || count <= 0) return;
  const std::span<const DrawSegment> lines(segments, static_cast<size_t>(count));
  const auto drawn = [](const DrawSegment &s) { return s.x1 != s.x2 || s.y1 != s.y2; };
  if (!inDrawPass(draw)) {
    for (const DrawSegment &s : lines)
      damage(draw, std::min(s.x1, s.x2) - 1, std::min(s.y1, s.y2) - 1, std::max(s.x1, s.x2) + 1,
             std::max(s.y1, s.y2) + 1);
  } else if (draw->drawmode != DRAWMODE_INVERT || !complementLines(draw, lines)) {
    for (const DrawSegment &s : lines)
      if (drawn(s)) cairoLine(draw, s.x1, s.y1, s.x2, s.y2);
  }
  draw->penx = lines.back().x2;
  draw->peny = lines.back().y2;
}

void TV_DrawCurveTo(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  if (!draw) return;
  const int64_t x[4] = {draw->penx, x1, x2, x3}, y[4] = {draw->peny, y1, y2, y3};
  if (!inDrawPass(draw)) {
    damageCurve(draw, x, y);
    return;
  }
  strokeCurve(draw, x, y);
  draw->penx = x3;
  draw->peny = y3;
}

void TV_DrawPoint(DrawHandle *draw, int16_t x, int16_t y) {
  if (draw && !inDrawPass(draw)) damage(draw, x - 1, y - 1, x + 1, y + 1);
}

void TV_DrawLine(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!draw) return;
  if (inDrawPass(draw))
    strokeLine(draw, x1, y1, x2, y2);
  else
    damage(draw, std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2), std::max(y1, y2));
}

void TV_DrawCurve(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                  int16_t y3) {
  if (!draw) return;
  const int64_t x[4] = {x0, x1, x2, x3}, y[4] = {y0, y1, y2, y3};
  if (inDrawPass(draw))
    strokeCurve(draw, x, y);
  else
    damageCurve(draw, x, y);
}

void TV_DrawBoxXY(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawBox(draw, x1, y1, x2, y2, false);
}
void TV_DrawFilledBoxXY(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawBox(draw, x1, y1, x2, y2, true);
}
void TV_DrawOutBoxXY(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawBox(draw, x1, y1, x2, y2, false);
}
void TV_DrawInBoxXY(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawBox(draw, x1, y1, x2, y2, false);
}

// In the invert mode, with a solid line, the frames' pixels are
// complemented straight in the window's image, or else go out as one
// even-odd fill of each frame's outer and inner edges: either way a pixel
// is complemented as often, modulo 2, as the frames drawn one by one would
// complement it, and the pass paints once instead of once a frame.
// Elsewhere they are drawn one by one. Out of a draw pass their bounds are damaged once: a
// union of thousands of small rectangles costs far more than the pixels
// the one box adds.
void TV_DrawBoxFramesXY(DrawHandle *draw, const WinRect *boxes, int32_t count) {
  if (!draw || !boxes || count <= 0) return;
  const std::span<const WinRect> frames(boxes, static_cast<size_t>(count));
  if (!inDrawPass(draw)) {
    Box bounds = boxOf(frames[0].left, frames[0].top, frames[0].right, frames[0].bottom);
    for (const WinRect &frame : frames) {
      const Box box = boxOf(frame.left, frame.top, frame.right, frame.bottom);
      bounds = {std::min(bounds.left, box.left), std::min(bounds.top, box.top), std::max(bounds.right, box.right),
                std::max(bounds.bottom, box.bottom)};
    }
    damage(draw, bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1);
    return;
  }
  cairo_t *cr = contextOf(draw);
  if (draw->drawmode != DRAWMODE_INVERT || cairo_get_dash_count(cr) > 0) {
    for (const WinRect &frame : frames) drawBox(draw, frame.left, frame.top, frame.right, frame.bottom, false);
    return;
  }
  if (complementFrames(cr, frames, draw->originx, draw->originy)) return;
  cairo_new_path(cr);
  const auto rectangle = [&](int64_t left, int64_t top, int64_t right, int64_t bottom) {
    cairo_rectangle(cr, static_cast<double>(draw->originx + left), static_cast<double>(draw->originy + top),
                    static_cast<double>(right - left), static_cast<double>(bottom - top));
  };
  for (const WinRect &frame : frames) {
    const Box box = boxOf(frame.left, frame.top, frame.right, frame.bottom);
    rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
    // A box one or two pixels across is all frame.
    if (box.right - box.left >= 2 && box.bottom - box.top >= 2)
      rectangle(box.left + 1, box.top + 1, box.right, box.bottom);
  }
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_restore(cr);
}

void TV_DrawBoxWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  drawBoxWH(draw, x, y, width, height, false);
}
void TV_DrawFilledBoxWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  drawBoxWH(draw, x, y, width, height, true);
}
void TV_DrawOutBoxWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  drawBoxWH(draw, x, y, width, height, false);
}
void TV_DrawInBoxWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  drawBoxWH(draw, x, y, width, height, false);
}

void TV_DrawEllipse(DrawHandle *draw, int16_t cx, int16_t cy, uint16_t rx, uint16_t ry) {
  drawEllipse(draw, cx, cy, rx, ry, false);
}
void TV_DrawFilledEllipse(DrawHandle *draw, int16_t cx, int16_t cy, uint16_t rx, uint16_t ry) {
  drawEllipse(draw, cx, cy, rx, ry, true);
}

void TV_DrawIcon(DrawHandle *draw, uint16_t icon, int16_t x, int16_t y) { drawIconOf(draw, icon, x, y, false); }
void TV_DrawIconDisabled(DrawHandle *draw, uint16_t icon, int16_t x, int16_t y) { drawIconOf(draw, icon, x, y, true); }
void TV_DrawIconAsTemplate(DrawHandle *draw, uint16_t icon, int16_t x, int16_t y) {
  drawIconOf(draw, icon, x, y, false);
}

// ---------------------------------------------------------------------------
// Damage without drawing: content is drawn again, never moved.

void TV_ScrollWindowXY(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (draw && draw->window) TV_DrawDamage(draw, x1, y1, x2, y2);
}

void TV_ScrollWindowWH(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  if (draw && draw->window && width > 0 && height > 0)
    damage(draw, x, y, int64_t{x} + width - 1, int64_t{y} + height - 1);
}

void TV_ScrollWindowPane(DrawHandle *draw, const WinRect *rects, int32_t count) {
  if (!rects) return;
  for (const WinRect &rect : std::span(rects, static_cast<size_t>(std::max(count, 0))))
    TV_ScrollWindowXY(draw, rect.left, rect.top, rect.right, rect.bottom);
}

// A window's picture moved in place: the host moves the pixels it keeps
// and marks only what nothing moved into, so that the next draw cycle
// paints that alone. Inside a draw pass nothing is moved under the pass:
// the rectangle is drawn again. With a clip set, each of its rectangles
// moves on its own within the area, as a copy through a clip keeps what
// lies outside it: a window's rulers stay while its page moves.
void TV_MoveWindowPixels(DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dx, int16_t dy) {
  if (!draw || !draw->window || !draw->view) return;
  const Box box = boxOf(x1, y1, x2, y2);
  if (inDrawPass(draw)) {
    damage(draw, box.left, box.top, box.right, box.bottom);
    return;
  }
  const int32_t left = draw->originx + static_cast<int32_t>(box.left);
  const int32_t top = draw->originy + static_cast<int32_t>(box.top);
  const host::Bounds area{left, top, left + static_cast<int32_t>(box.right - box.left),
                          top + static_cast<int32_t>(box.bottom - box.top)};
  auto *view = static_cast<host::View *>(draw->view);
  const auto *clip = static_cast<const cairo_region_t *>(draw->cliparea);
  if (!clip) {
    host::ScrollView(view, area, dx, dy);
    return;
  }
  for (int i = 0; i < cairo_region_num_rectangles(clip); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(clip, i, &r);
    const host::Bounds part{std::max(area.left, r.x), std::max(area.top, r.y), std::min(area.right, r.x + r.width - 1),
                            std::min(area.bottom, r.y + r.height - 1)};
    if (part.left <= part.right && part.top <= part.bottom) host::ScrollView(view, part, dx, dy);
  }
}

// Windows draw in their own draw cycles: there is nothing to bring forward.
void TV_UpdateWindow(void) {}

// ---------------------------------------------------------------------------
// Pens, modes and styles.

// Exclusion with white complements what lies below; without anti-aliasing a
// figure drawn twice gives every pixel back.
int16_t TV_SetDrawMode(DrawHandle *draw, int16_t mode) {
  if (!draw) return 0;
  const int16_t previous = draw->drawmode;
  if (!inDrawPass(draw) || mode < DRAWMODE_NORMAL || mode > DRAWMODE_INVERT) return previous;
  cairo_t *cr = contextOf(draw);
  switch (mode) {
    case DRAWMODE_INVERT:
      if (previous != DRAWMODE_INVERT) cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_operator(cr, CAIRO_OPERATOR_EXCLUSION);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      break;
    case DRAWMODE_MULTIPLY: cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY); break;
    default:
      if (previous != DRAWMODE_NORMAL && draw->forepen != DRAW_UNAPPLIED) {
        penColour(draw->forepen, draw->forecolor);
        paint(draw, draw->forecolor);
      }
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      break;
  }
  if (previous == DRAWMODE_INVERT && mode != DRAWMODE_INVERT) cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  draw->drawmode = mode;
  return previous;
}

// In the invert mode every pen paints white; the pen is kept for the return
// to the normal mode.
void TV_SetForePen(DrawHandle *draw, uint32_t pen) {
  if (!inDrawPass(draw)) return;
  draw->forepen = pen;
  if (draw->drawmode == DRAWMODE_INVERT) {
    std::ranges::fill(draw->forecolor, 1.0f);
    return;
  }
  penColour(pen, draw->forecolor);
  paint(draw, draw->forecolor);
}

void TV_SetBackPen(DrawHandle *, uint32_t) {}

void TV_SetFillStyle(DrawHandle *draw, const uint8_t *pattern) {
  if (!inDrawPass(draw)) return;
  releasePattern(draw);
  if (pattern) draw->fillpattern = makeFillPattern(pattern);
}

void TV_SetLineStyle(DrawHandle *draw, uint16_t pattern) {
  if (!inDrawPass(draw)) return;
  const Dash dash = dashOf(pattern);
  cairo_set_dash(contextOf(draw), dash.count ? dash.lengths : nullptr, dash.count, dash.phase);
}

uint32_t TV_AllocPenRGB(apphandle, uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

void TV_FreePen(apphandle, uint32_t) {}

// ---------------------------------------------------------------------------
// Fonts and text.

// The interface font is named after the face it stands for, and sized as
// the interface's own texts are.
void *TV_OpenFont(apphandle app, const char *name, int32_t size) {
  if (name && OS_stricmp(name, DRAWFONT_INTERFACE) == 0) {
    name = DRAWFONT_INTERFACENAME;
    size = size == 5 || size == 7 ? size + 2 : 13;
  }
  const TagItem tags[] = {{NODEATTR_Name, reinterpret_cast<uintptr_t>(name)},
                          {NODEATTR_UserData, static_cast<uintptr_t>(static_cast<intptr_t>(size))},
                          {TAG_END, 0}};
  return TV_CreateNodeA(app, 0, tags);
}

void TV_CloseFont(void *font) {
  if (font) TV_FreeNode(font);
}

void *TV_SetFont(DrawHandle *draw, void *font) {
  if (!inDrawPass(draw) || !font) return nullptr;
  void *previous = draw->font;
  draw->font = font;
  return previous;
}

// The line ends size + 3 pixels below y; text is black whatever the pen.
void TV_DrawText(DrawHandle *draw, int16_t x, int16_t y, const char *text, int32_t length) {
  if (!inDrawPass(draw) || !draw->font || !text) return;
  const host::TextFont font = fontOf(draw->font);
  if (font.size <= 0) return;
  cairo_t *cr = contextOf(draw);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  host::DrawTextLine(cr, font, draw->originx + x, draw->originy + y + font.size + 3, text, lengthOf(length));
  cairo_restore(cr);
}

int32_t TV_CalcTextLength(DrawHandle *draw, const char *text, int32_t length) {
  if (!draw || !draw->font || !text) return 0;
  const double width = host::MeasureText(fontOf(draw->font), text, lengthOf(length)).width;
  return static_cast<int32_t>(std::min(width, static_cast<double>(INT32_MAX)));
}

// ---------------------------------------------------------------------------
// Templates: one byte a pixel, 0 or 1.

DrawTemplate *TV_CreateTemplate(apphandle app, uint16_t width, uint16_t height) {
  auto *pattern = static_cast<DrawTemplate *>(OS_AllocateMemory(sizeof(DrawTemplate)));
  if (!pattern) return nullptr;
  pattern->pixels = static_cast<uint8_t *>(OS_AllocateMemory(std::max<size_t>(1, size_t{width} * height)));
  if (!pattern->pixels) {
    OS_FreeMemory(pattern);
    return nullptr;
  }
  pattern->app = app;
  pattern->width = width;
  pattern->height = height;
  pattern->bytesperrow = width;
  return pattern;
}

void TV_FreeTemplate(DrawTemplate *pattern) {
  if (!pattern) return;
  OS_FreeMemory(pattern->pixels);
  OS_FreeMemory(pattern);
}

int32_t TV_ReadTemplatePixel(DrawTemplate *pattern, int32_t x, int32_t y) {
  if (!pattern || x < 0 || y < 0 || x >= pattern->width || y >= pattern->height) return 0;
  return pattern->pixels[size_t(y) * pattern->bytesperrow + size_t(x)];
}

void TV_WriteTemplatePixel(DrawTemplate *pattern, int32_t x, int32_t y, uint32_t value) {
  if (!pattern || x < 0 || y < 0 || x >= pattern->width || y >= pattern->height) return;
  pattern->pixels[size_t(y) * pattern->bytesperrow + size_t(x)] = (value & 0xFF) ? 1 : 0;
}

int32_t TV_ReadTemplateRowPacked(DrawTemplate *, int32_t, int32_t, int32_t, void *) { return 0; }
void TV_WriteTemplateRowPacked(DrawTemplate *, int32_t, int32_t, int32_t, const void *) {}

void TV_DrawTemplate(DrawHandle *draw, DrawTemplate *pattern, int16_t x, int16_t y) {
  if (pattern && inDrawPass(draw)) TV_DrawTemplateRect(draw, pattern, x, y, 0, 0, pattern->width, pattern->height);
}

// Pixels 0 are white and 1 black, both opaque.
void TV_DrawTemplateRect(DrawHandle *draw, DrawTemplate *pattern, int16_t x, int16_t y, int16_t sourcex,
                         int16_t sourcey, uint16_t width, uint16_t height) {
  if (!pattern || !inDrawPass(draw)) return;
  const ImagePart part{sourcex, sourcey, draw->originx + x, draw->originy + y, width, height};
  paintImage(contextOf(draw), part, pattern->width, pattern->height, [pattern](int64_t column, int64_t row) {
    return pattern->pixels[row * pattern->bytesperrow + column] ? 0xFF000000u : 0xFFFFFFFFu;
  });
}

// ---------------------------------------------------------------------------
// Display bitmaps: three bytes a pixel, red, green, blue.

// The bytes of a row are counted in 16 bits, so a bitmap is at most 21,845
// pixels wide.
DisplayBitmap *TV_CreateDisplayBitmap(apphandle, uint16_t width, uint16_t height) {
  const size_t rowBytes = size_t{width} * 3;
  if (rowBytes > UINT16_MAX) return nullptr;
  auto *bitmap = static_cast<DisplayBitmap *>(OS_AllocateMemory(sizeof(DisplayBitmap)));
  if (!bitmap) return nullptr;
  bitmap->pixels = static_cast<uint8_t *>(OS_AllocateMemory(std::max<size_t>(1, rowBytes * height)));
  if (!bitmap->pixels) {
    OS_FreeMemory(bitmap);
    return nullptr;
  }
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bytesperrow = static_cast<uint16_t>(rowBytes);
  return bitmap;
}

void TV_FreeDisplayBitmap(DisplayBitmap *bitmap) {
  if (!bitmap) return;
  OS_FreeMemory(bitmap->pixels);
  OS_FreeMemory(bitmap);
}

uintptr_t TV_GetDisplayBitmapAttr(DisplayBitmap *bitmap, uint32_t tag) {
  if (!bitmap) return 0;
  switch (tag) {
    case DBMATTR_UserValue: return bitmap->uservalue;
    case DBMATTR_BytesPerPixel: return 3;
    case DBMATTR_Width: return bitmap->width;
    case DBMATTR_Height: return bitmap->height;
    case DBMATTR_BitsPerPixel: return 24;
    default: return 0;
  }
}

void TV_SetDisplayBitmapAttrA(DisplayBitmap *bitmap, const TagItem *tags) {
  if (!bitmap) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor))
    if (item->ti_Tag == DBMATTR_UserValue) bitmap->uservalue = static_cast<uint32_t>(item->ti_Data);
}

void(TV_SetDisplayBitmapAttr)(DisplayBitmap *bitmap, ...) {
  COLLECT_TAGS(tags, bitmap, bitmap ? bitmap->app : nullptr, "TV_SetDisplayBitmapAttr");
  TV_SetDisplayBitmapAttrA(bitmap, tags);
}

// Only the part of the row inside the bitmap is read; answers how many
// pixels that is.
int32_t TV_ReadDisplayBitmapRow(DisplayBitmap *bitmap, int32_t x, int32_t y, int32_t count, uint32_t *pixels) {
  if (!pixels) return 0;
  const RowPart part = rowPart(bitmap, x, y, count);
  for (int64_t i = 0; i < part.count; ++i) {
    const uint8_t *pixel = bitmapPixel(bitmap, part.x + i, y);
    pixels[part.skipped + i] = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
  }
  return static_cast<int32_t>(part.count);
}

void TV_WriteDisplayBitmapRow(DisplayBitmap *bitmap, int32_t x, int32_t y, int32_t count, const uint32_t *pixels) {
  if (!pixels) return;
  const RowPart part = rowPart(bitmap, x, y, count);
  for (int64_t i = 0; i < part.count; ++i) {
    uint8_t *pixel = bitmapPixel(bitmap, part.x + i, y);
    const uint32_t rgb = pixels[part.skipped + i];
    pixel[0] = static_cast<uint8_t>(rgb >> 16);
    pixel[1] = static_cast<uint8_t>(rgb >> 8);
    pixel[2] = static_cast<uint8_t>(rgb);
  }
}

int32_t TV_ReadDisplayBitmapPixel(DisplayBitmap *bitmap, int32_t x, int32_t y) {
  if (!insideBitmap(bitmap, x, y)) return 0;
  const uint8_t *pixel = bitmapPixel(bitmap, x, y);
  return pixel[0] || pixel[1] || pixel[2] ? 1 : 0;
}

void TV_WriteDisplayBitmapPixel(DisplayBitmap *bitmap, int32_t x, int32_t y, uint32_t rgb) {
  const uint32_t row[1] = {rgb};
  TV_WriteDisplayBitmapRow(bitmap, x, y, 1, row);
}

// Cut to every edge of both bitmaps; a copy within one bitmap may overlap.
void TV_CopyDisplayBitmap(DisplayBitmap *target, int32_t targetx, int32_t targety, DisplayBitmap *source,
                          int32_t sourcex, int32_t sourcey, int32_t width, int32_t height) {
  if (!target || !source) return;
  int64_t tx = targetx, ty = targety, sx = sourcex, sy = sourcey, w = width, h = height;
  auto cut = [](int64_t &a, int64_t &b, int64_t &size) {
    const int64_t below = std::min<int64_t>({a, b, 0});
    a -= below;
    b -= below;
    size += below;
  };
  cut(sx, tx, w);
  cut(sy, ty, h);
  w = std::min({w, int64_t{source->width} - sx, int64_t{target->width} - tx});
  h = std::min({h, int64_t{source->height} - sy, int64_t{target->height} - ty});
  if (w <= 0 || h <= 0) return;
  const bool upwards = target == source && ty > sy;
  for (int64_t i = 0; i < h; ++i) {
    const int64_t row = upwards ? h - 1 - i : i;
    std::memmove(bitmapPixel(target, tx, ty + row), bitmapPixel(source, sx, sy + row), static_cast<size_t>(w) * 3);
  }
}

void TV_DrawDisplayBitmap(DrawHandle *draw, DisplayBitmap *bitmap, int16_t x, int16_t y) {
  if (bitmap) drawBitmapPart(draw, bitmap, x, y, 0, 0, bitmap->width, bitmap->height);
}

void TV_DrawDisplayBitmapRect(DrawHandle *draw, DisplayBitmap *bitmap, int16_t x, int16_t y, int16_t sourcex,
                              int16_t sourcey, uint16_t width, uint16_t height) {
  drawBitmapPart(draw, bitmap, x, y, sourcex, sourcey, width, height);
}

// A block whose rows are shorter than its width is refused: its last row
// would run past the block.
void TV_DrawRGB(DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t bytesperrow,
                const uint8_t *pixels) {
  if (!draw) return;
  if (!inDrawPass(draw)) {
    damage(draw, x, y, int64_t{x} + width, int64_t{y} + height);
    return;
  }
  if (!pixels || bytesperrow < uint32_t{width} * 3) return;
  const ImagePart part{0, 0, draw->originx + x, draw->originy + y, width, height};
  paintRGB(contextOf(draw), part, width, height, pixels, bytesperrow);
}

// ---------------------------------------------------------------------------
// Rulers.

void TV_DrawRuler(DrawHandle *draw, int16_t x, int16_t y, uint16_t length, uint16_t kind, uint16_t unit, uint16_t zoom,
                  uint16_t flags, COORD offset) {
  if (!draw) return;
  if (!inDrawPass(draw)) {
    damageRuler(draw, x, y, length, kind);
    return;
  }
  const RulerRow *row = rulerRow(kind == RULER_CORNER ? TV_UNIT_INCHES : unit);
  if (!row) return;
  drawRuler(draw, x, y, length, kind, *row, zoom, flags, offset);
  cairo_set_antialias(contextOf(draw), CAIRO_ANTIALIAS_DEFAULT);
}
