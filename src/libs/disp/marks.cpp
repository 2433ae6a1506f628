// Printer marks and thumbnail frames: what a raster printer draws itself,
// having no page description of its own: crop marks, registration targets
// and a tint or colour bar around each tile, and each thumbnail's frame,
// shadow and label. Both are drawn with the output's own paths and paint,
// in document units; the marks are divided by the output's scale so that
// they keep their size on paper, and every strip draws them whole: the
// rasteriser keeps only the rows that fall inside it.
#include <algorithm>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::clamp32;

constexpr uint16_t kFull = 10000;
constexpr uint16_t kTintStep = 1000;
constexpr int kStripPatches = 10;
constexpr double kScaleOne = TVD_SCALE_ONE;
// The bar's step, patch and margin at 100 %: 16, 14 and 8 points.
constexpr double kStep = 406400, kPatch = 355600, kMargin = 203200;
constexpr int32_t kHairline = 12700;  // half a point
constexpr int32_t kSurround = 76200;  // the white ground under a hairline
constexpr int32_t kFrame = 8466;
constexpr int32_t kShadowWidth = 152400;
constexpr int32_t kShadowOffset = 76200;
constexpr int32_t kFullTurn = 360000;
constexpr int32_t kLabelSize = 1828800;  // 72 points
constexpr int32_t kLabelGap = 609600;    // a third of an inch
constexpr int64_t kKernUnits = 10000;
constexpr int64_t kWidthUnits = 11000;

// The paint an output starts with: black fill, solid black half-point stroke.
const TVD_Paint &startingPaint() {
  static const TVD_Paint paint = [] {
    TVD_GraphicsState state;
    defaulttextattributes(nullptr, &state);
    return state.textpaint;
  }();
  return paint;
}

TVD_FillAttr &fillOf(TVD_Output &o) { return o.gstate.textpaint.fill; }
TVD_StrokeAttr &strokeOf(TVD_Output &o) { return o.gstate.textpaint.strokes[0]; }
void setFillTint(TVD_Output &o, uint16_t tint) { fillOf(o).colors[0].tint = tint; }
void setStrokeTint(TVD_Output &o, uint16_t tint) { strokeOf(o).fill.colors[0].tint = tint; }

// The fill and the first stroke as the drawing found them, given back at its end.
class SavedPaint {
 public:
  explicit SavedPaint(TVD_Output &o) : o_(o), fill_(fillOf(o)), stroke_(strokeOf(o)) {}
  ~SavedPaint() {
    fillOf(o_) = fill_;
    strokeOf(o_) = stroke_;
  }
  SavedPaint(const SavedPaint &) = delete;
  SavedPaint &operator=(const SavedPaint &) = delete;

 private:
  TVD_Output &o_;
  TVD_FillAttr fill_;
  TVD_StrokeAttr stroke_;
};

void resetFill(TVD_Output &o) { fillOf(o) = startingPaint().fill; }
void resetStroke(TVD_Output &o) { strokeOf(o) = startingPaint().strokes[0]; }

// ----------------------------------------------------------------- drawing

void moveTo(TVD_Output &o, int64_t x, int64_t y) { TVD_Moveto(&o, clamp32(x), clamp32(y)); }
void lineTo(TVD_Output &o, int64_t x, int64_t y) { TVD_Lineto(&o, clamp32(x), clamp32(y)); }

void addLine(TVD_Output &o, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  moveTo(o, x0, y0);
  lineTo(o, x1, y1);
}

// A move to the centre, then the whole circle: the line the arc joins on
// with runs from the centre to the circle's right, under a target's
// horizontal line.
void addCircle(TVD_Output &o, int64_t cx, int64_t cy, int64_t radius) {
  moveTo(o, cx, cy);
  TVD_Arcto(&o, clamp32(cx), clamp32(cy), clamp32(radius), clamp32(radius), 0, kFullTurn);
}

// The rectangle with the corners (x0, y0) and (x1, y1), filled.
void fillRectangle(TVD_Output &o, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  TVD_Newpath(&o);
  moveTo(o, x0, y0);
  lineTo(o, x1, y0);
  lineTo(o, x1, y1);
  lineTo(o, x0, y1);
  TVD_Closepath(&o);
  TVD_Fill(&o);
}

void strokeAt(TVD_Output &o, uint16_t tint) {
  setStrokeTint(o, tint);
  TVD_Stroke(&o);
}

void strokeWith(TVD_Output &o, int32_t weight, uint16_t tint) {
  strokeOf(o).weight = weight;
  strokeAt(o, tint);
}

// ----------------------------------------------------------------- marks

// The marks' sizes in document units at the output's scale, which keep
// their size on paper.
struct MarkSizes {
  int64_t step, patch, margin, offset, length;
};

MarkSizes sizesAt(const TVD_Output &o) {
  const double scale = o.scalex;
  const auto atScale = [scale](double size) { return int64_t{TV_DoubleToCoord(size * kScaleOne / scale)}; };
  return {atScale(kStep), atScale(kPatch), atScale(kMargin), atScale(o.markoffset), atScale(o.marklength)};
}

// Ten patches going up from (x, y) in the current fill colour, from 100 %
// down to 10 %.
void draw_color_strip(TVD_Output &o, int64_t x, int64_t y, int64_t w, int64_t h, int64_t step) {
  uint16_t tint = kFull;
  for (int i = 0; i < kStripPatches; ++i, tint = static_cast<uint16_t>(tint - kTintStep), y -= step) {
    setFillTint(o, tint);
    fillRectangle(o, x, y, x + w - 1, y - h + 1);
  }
}

void fillInks(TVD_Output &o, uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t tint) {
  setoutputfillcolorCMYK(&o, c, m, y, k);
  setFillTint(o, tint);
}

// A grey composite or a spot plate gets one strip in its own ink.
void drawGreyBar(TVD_Output &o, const MarkSizes &s, int64_t x0, int64_t y0) {
  const int64_t d = s.step - s.patch;
  make_coloredit_printable(&o, &fillOf(o).colors[0]);
  setFillTint(o, 0);
  fillRectangle(o, x0 - d, y0 + d, x0 + s.patch + d - 1, y0 - 10 * s.step - d + 1);
  draw_color_strip(o, x0, y0, s.patch, s.patch, s.step);
}

// Strips of the four inks in two columns, and under them the patches of
// the ink mixes.
void drawColourBars(TVD_Output &o, const MarkSizes &s, int64_t x0, int64_t y0) {
  const int64_t a = s.step, f = s.patch, d = a - f, half = a >> 1;
  fillInks(o, 0, 0, 0, kFull, 0);
  fillRectangle(o, x0 - d, y0 + d, x0 - d + 2 * a - 1, y0 - d - 27 * a - half + 1);
  struct Strip {
    uint16_t c, m, y, k;
    int64_t x, y0;
  };
  const Strip strips[] = {{0, 0, 0, kFull, x0, y0},
                          {kFull, 0, 0, 0, x0 + a, y0},
                          {0, kFull, 0, 0, x0, y0 - 11 * a},
                          {0, 0, kFull, 0, x0 + a, y0 - 11 * a}};
  for (const Strip &strip : strips) {
    fillInks(o, strip.c, strip.m, strip.y, strip.k, kFull);
    draw_color_strip(o, strip.x, strip.y0, f, f, a);
  }
  struct Patch {
    uint16_t c, m, y, k, tint;
  };
  const Patch patches[] = {{kFull, kFull, kFull, 0, 5000}, {0, 0, 0, kFull, 5000},
                           {kFull, kFull, 0, 0, kFull},    {kFull, 0, kFull, 0, kFull},
                           {0, kFull, kFull, 0, kFull},    {kFull, kFull, kFull, 0, kFull}};
  int64_t y = y0 - 22 * a - half;
  for (const Patch &patch : patches) {
    fillInks(o, patch.c, patch.m, patch.y, patch.k, patch.tint);
    fillRectangle(o, x0, y, x0 + f - 1, y - f + 1);
    y -= a;
  }
}

// Four crop marks at one edge, `inward` the direction from that edge into
// the tile (1 down from the top, -1 up from the bottom): a hairline on a
// white surround.
void drawCropMarks(TVD_Output &o, const MarkSizes &s, int64_t left, int64_t right, int64_t edge, int inward) {
  const int64_t off = s.offset, len = s.length, out = -inward;
  TVD_Newpath(&o);
  addLine(o, left - off, edge, left - off - len, edge);
  addLine(o, left, edge + out * off, left, edge + out * (off + len));
  addLine(o, right + off, edge, right + off + len, edge);
  addLine(o, right, edge + out * off, right, edge + out * (off + len));
  strokeWith(o, kSurround, 0);
  strokeWith(o, kHairline, kFull);
}

// A registration target: a white square, a crosshair and a circle, and a
// black disc in the middle crossed in white. `near` and `far` are the
// square's rows nearest to and farthest from the tile.
void drawTarget(TVD_Output &o, const MarkSizes &s, int64_t cx, int64_t cy, int64_t near, int64_t far,
                int64_t groundNear, int64_t groundFar) {
  const int64_t m = s.length, q = (m + 1) >> 1, xs = cx - q, r1 = m / 3, r2 = r1 >> 1;
  setFillTint(o, 0);
  fillRectangle(o, xs, groundNear, xs + m - 1, groundFar);
  TVD_Newpath(&o);
  addLine(o, xs, cy, xs + m, cy);
  addLine(o, cx, near, cx, far);
  addCircle(o, cx, cy, r1);
  strokeAt(o, kFull);
  TVD_Newpath(&o);
  addCircle(o, cx, cy, r2);
  setFillTint(o, kFull);
  TVD_Fill(&o);
  TVD_Newpath(&o);
  addLine(o, cx - r2, cy, cx + r2, cy);
  addLine(o, cx, cy - r2, cx, cy + r2);
  strokeAt(o, 0);
}

void drawMarks(TVD_Output &o, const MarkSizes &s) {
  SavedPaint saved(o);
  resetFill(o);
  resetStroke(o);
  const int64_t left = o.tileleft, top = o.tiletop, right = o.tileright, bottom = o.tilebottom;
  const int64_t x0 = right + s.margin, y0 = bottom - s.margin;
  if (o.colormode == TVD_COLORMODE_GREY || o.colormode == TVD_COLORMODE_SPOT)
    drawGreyBar(o, s, x0, y0);
  else
    drawColourBars(o, s, x0, y0);

  resetFill(o);
  resetStroke(o);
  strokeOf(o).weight = kHairline;
  make_coloredit_printable(&o, &strokeOf(o).fill.colors[0]);
  make_coloredit_printable(&o, &fillOf(o).colors[0]);
  const int64_t off = s.offset, m = s.length, cx = (left + right) >> 1, t = ((m + 1) >> 1) + off;
  drawCropMarks(o, s, left, right, top, 1);
  drawTarget(o, s, cx, top - t, top - off, top - off - m, top - off, top - off - m + 1);
  drawCropMarks(o, s, left, right, bottom, -1);
  drawTarget(o, s, cx, bottom + t, bottom + off, bottom + off + m, bottom + off + 1, bottom + off + m);
}

// --------------------------------------------------------------- thumbnails

// The label's width at the label size: widths are in 1/11,000 of the size,
// kerning in 1/10,000.
int64_t labelWidth(TVD_Output &o, const unsigned char *label, int64_t e) {
  int64_t width = 0;
  for (uint32_t previous = 0; *label; previous = *label++) {
    if (const int16_t kern = TVD_GetKernAmount(&o, previous, *label)) width += kern * e / kKernUnits;
    width += TVD_GetCharWidth(&o, *label) * e / kWidthUnits;
  }
  return width;
}

// The label centred under the frame, a third of an inch below it, in the
// text attributes an output starts with at 72 points.
void drawLabel(TVD_Output &o, int64_t w, int64_t h) {
  const auto *label = reinterpret_cast<const unsigned char *>(o.thumblabel);
  closecurrentfont(&o);
  defaulttextattributes(o.display, &o.gstate);
  o.gstate.typesize = kLabelSize;
  TVD_BeginTextLine(&o);
  const int64_t e = int64_t{o.gstate.typesize} * o.gstate.typewidth / kFull;
  int64_t x = (w >> 1) - (labelWidth(o, label, e) >> 1);
  const int64_t y = h + o.gstate.typesize + kLabelGap;
  for (uint32_t previous = 0; *label; previous = *label++) {
    if (const int16_t kern = TVD_GetKernAmount(&o, previous, *label)) x += kern * e / kKernUnits;
    const int64_t advance = TVD_GetCharWidth(&o, *label) * e / kWidthUnits;
    TVD_OutputChar(&o, clamp32(x), clamp32(y), *label, clamp32(advance));
    x += advance;
  }
  TVD_EndTextLine(&o);
  closecurrentfont(&o);
}

}  // namespace

namespace talvenor::disp {

void drawPrinterMarks(TVD_Output &o) {
  if (o.scalex == 0) {
    TV_dprintf(o.app, "drawPrinterMarks: no marks at an output scale of 0\n");
    return;
  }
  drawMarks(o, sizesAt(o));
}

// In the thumbnail's own coordinates: the page's size is its cell's.
void drawThumbnailFrame(TVD_Output &o) {
  const int64_t w = int64_t{o.cellleft} - o.cellright, h = int64_t{o.celltop} - o.cellbottom;
  const TVD_StrokeAttr saved = strokeOf(o);
  resetStroke(o);
  make_coloredit_printable(&o, &strokeOf(o).fill.colors[0]);
  TVD_Newpath(&o);
  moveTo(o, kShadowOffset, h + kShadowOffset);
  lineTo(o, w + kShadowOffset, h + kShadowOffset);
  lineTo(o, w + kShadowOffset, kShadowOffset);
  strokeWith(o, kShadowWidth, 5000);
  TVD_Newpath(&o);
  moveTo(o, 0, 0);
  lineTo(o, w, 0);
  lineTo(o, w, h);
  lineTo(o, 0, h);
  TVD_Closepath(&o);
  strokeWith(o, kFrame, kFull);
  if (o.thumblabel && o.thumblabel[0]) drawLabel(o, w, h);
  strokeOf(o) = saved;
}

}  // namespace talvenor::disp
