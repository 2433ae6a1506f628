// Output transforms: turning, scaling and moving what callers draw between
// the brackets, points mapped between document and device, and the screen's
// scroll. PDF and PostScript outputs also receive each change as it was
// given, so that their receiver keeps its own coordinates in step; they are
// never sent the resulting matrix.
#include <cstdlib>
#include <initializer_list>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

namespace disp = talvenor::disp;
using disp::word;

// Both are the denominators of scale factors: 1500 over the first and 1500000 over the second each
// mean one and a half.
constexpr int32_t kThousandths = 1000;
constexpr int32_t kMillionths = TVD_SCALE_ONE;

// The change as a command to an enabled vector output; 1 for every other.
int32_t sendChange(TVD_Output &o, uint32_t command, const char *caller, std::initializer_list<TagItem> pairs) {
  // Callers have already changed the output's own state by now, so 1 here means there was nobody
  // to tell, not that nothing happened.
  if (!o.enabled || (o.kind != TVD_OUTPUT_PDF && o.kind != TVD_OUTPUT_POSTSCRIPT)) return 1;
  disp::DriverCommand change(o, caller);
  for (const TagItem &pair : pairs) change.add(pair.ti_Tag, pair.ti_Data);
  return change.send(command, MODSUB_PRINTER_POSTSCRIPT);
}

// Text is set up again for the new direction. A mirrored tile turns the
// other way round.
void addAngles(TVD_Output &o, int32_t x, int32_t y) {
  // The sign touches the text angles alone; callers pass the unsigned angles to the matrix and the
  // receiver. With rotatex at 5000, a turn of 2000 gives 7000, or 3000 on a mirrored tile.
  closecurrentfont(&o);
  const double sign = o.mirror ? -1 : 1;
  o.rotatex = TV_DoubleToCoord(o.rotatex + sign * x);
  o.rotatey = TV_DoubleToCoord(o.rotatey + sign * y);
}

// Text is set up again at the new size.
void scaleBy(TVD_Output &o, int32_t x, int32_t y, int32_t unit) {
  closecurrentfont(&o);
  // The product is formed as a double because it can pass 32 bits: 1500000 times a scalex of 2000
  // is 3000000000, which over a unit of 1000000 comes back to 3000.
  o.scalex = TV_DoubleToCoord(double(x) * o.scalex / unit);
  o.scaley = TV_DoubleToCoord(double(y) * o.scaley / unit);
}

// The thousandths receivers read beside the millionths.
int16_t thousandthsOf(int32_t millionths) { return static_cast<int16_t>(millionths / kThousandths); }

// Shared body of TVD_ScaleAbout and TVD_LScaleAbout; `unit` tells them apart and also picks the
// tags to send. Unlike the plain scales it has no early return for unit factors, since centre and
// target can still move the drawing; only the text set-up is skipped then.
int32_t scaleAbout(TVD_Output *output, int32_t x, int32_t y, int32_t unit, const COORD (&centre)[2],
                   const COORD (&target)[2], const char *caller) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (x != unit || y != unit) scaleBy(o, x, y, unit);
  // The steps stand in reverse of how they act on a point: centre to the origin, scale, origin to
  // target. With centre 100, target 300 and factor 2, the point 110 lands at 320, so the order
  // must stay.
  TV_TranslateTM2D(o.transform, target[0], target[1]);
  TV_ScaleTM2D(o.transform, x, unit, y, unit);
  TV_TranslateTM2D(o.transform, TV_DoubleToCoord(-double(centre[0])), TV_DoubleToCoord(-double(centre[1])));
  // The thousandths arrive from int16_t parameters, so narrowing them back loses nothing.
  if (unit == kThousandths) {
    const int16_t factors[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return sendChange(o, TVD_CMD_SCALETM, caller,
                      {{DRVTAG_Scale, word(factors)}, {DRVTAG_Position, word(centre)}, {DRVTAG_Target, word(target)}});
  }
  // The division drops the remainder, 1234567 becoming 1234, so the full factors travel beside
  // these.
  const int16_t factors[2] = {thousandthsOf(x), thousandthsOf(y)};
  const int32_t exact[2] = {x, y};
  return sendChange(o, TVD_CMD_SCALETM, caller,
                    {{DRVTAG_Scale, word(factors)},
                     {DRVTAG_LScale, word(exact)},
                     {DRVTAG_Position, word(centre)},
                     {DRVTAG_Target, word(target)}});
}

}  // namespace

// Turns about the origin, adding to the angles already held. Two zero angles return before the
// font is closed, so text need not be set up again.
int32_t TVD_Rotate(TVD_Output *output, int32_t xangle, int32_t yangle) {
  if (!output) return 0;
  if (!xangle && !yangle) return 1;
  TVD_Output &o = *output;
  addAngles(o, xangle, yangle);
  TV_RotateTM2D(o.transform, xangle, kThousandths, yangle, kThousandths, 0, 0);
  const int32_t angles[2] = {xangle, yangle};
  return sendChange(o, TVD_CMD_ROTATETM, "TVD_Rotate", {{DRVTAG_Rotation, word(angles)}});
}

// A centre alone turns nothing, but its receiver still hears of it.
int32_t TVD_RotateAbout(TVD_Output *output, int32_t xangle, int32_t yangle, COORD cx, COORD cy) {
  if (!output) return 0;
  if (!xangle && !yangle && !cx && !cy) return 1;
  TVD_Output &o = *output;
  if (xangle || yangle) {
    addAngles(o, xangle, yangle);
    // The centre matters to the matrix only; the text angles change by the same amount wherever it
    // lies.
    TV_RotateTM2D(o.transform, xangle, kThousandths, yangle, kThousandths, cx, cy);
  }
  const int32_t angles[2] = {xangle, yangle};
  const COORD centre[2] = {cx, cy};
  return sendChange(o, TVD_CMD_ROTATETM, "TVD_RotateAbout",
                    {{DRVTAG_Rotation, word(angles)}, {DRVTAG_Position, word(centre)}});
}

// Multiplies the text scale and the matrix by the same factors, so repeated calls compound: 2000
// twice gives four times the size.
int32_t TVD_Scale(TVD_Output *output, int16_t xscale, int16_t yscale) {
  if (!output) return 0;
  if (xscale == kThousandths && yscale == kThousandths) return 1;
  TVD_Output &o = *output;
  scaleBy(o, xscale, yscale, kThousandths);
  TV_ScaleTM2D(o.transform, xscale, kThousandths, yscale, kThousandths);
  const int16_t factors[2] = {xscale, yscale};
  return sendChange(o, TVD_CMD_SCALETM, "TVD_Scale", {{DRVTAG_Scale, word(factors)}});
}

int32_t TVD_LScale(TVD_Output *output, int32_t xscale, int32_t yscale) {
  if (!output) return 0;
  if (xscale == kMillionths && yscale == kMillionths) return 1;
  TVD_Output &o = *output;
  scaleBy(o, xscale, yscale, kMillionths);
  // The matrix takes the full millionths: 1000500 scales by 1.0005 here, while its thousandths
  // form reads 1000.
  TV_ScaleTM2D(o.transform, xscale, kMillionths, yscale, kMillionths);
  const int16_t factors[2] = {thousandthsOf(xscale), thousandthsOf(yscale)};
  const int32_t exact[2] = {xscale, yscale};
  return sendChange(o, TVD_CMD_SCALETM, "TVD_LScale", {{DRVTAG_Scale, word(factors)}, {DRVTAG_LScale, word(exact)}});
}

int32_t TVD_ScaleAbout(TVD_Output *output, int16_t xscale, int16_t yscale, COORD cx, COORD cy, COORD tx, COORD ty) {
  return scaleAbout(output, xscale, yscale, kThousandths, {cx, cy}, {tx, ty}, "TVD_ScaleAbout");
}

int32_t TVD_LScaleAbout(TVD_Output *output, int32_t xscale, int32_t yscale, COORD cx, COORD cy, COORD tx, COORD ty) {
  return scaleAbout(output, xscale, yscale, kMillionths, {cx, cy}, {tx, ty}, "TVD_LScaleAbout");
}

int32_t TVD_Translate(TVD_Output *output, COORD dx, COORD dy) {
  if (!output) return 0;
  if (!dx && !dy) return 1;
  // Moving changes neither the size nor the direction of text, so the current font stays open.
  TV_TranslateTM2D(output->transform, dx, dy);
  const COORD offset[2] = {dx, dy};
  return sendChange(*output, TVD_CMD_TRANSLATETM, "TVD_Translate", {{DRVTAG_Position, word(offset)}});
}

void TVD_ApplyTM2D(TVD_Output *output, int32_t *point, COORD x, COORD y) {
  // `point` needs room for two values, x then y. With either pointer null nothing is written and
  // the caller's values stay.
  if (output && point) TV_ApplyTM2D(output->transform, &point[0], &point[1], x, y);
}

void TVD_ApplyITM2D(TVD_Output *output, int32_t *point, COORD x, COORD y) {
  if (output && point) TV_InverseApplyTM2D(output->transform, &point[0], &point[1], x, y);
}

int32_t TVD_ScrollOutput(TVD_Output *output, int32_t dx, int32_t dy) {
  if (!output) return 0;
  zz_raster *r = output->tileraster;
  if (output->kind != TVD_OUTPUT_SCREEN || !r || !r->data) return 1;
  // Widening comes before std::abs because the lowest int32_t has no positive 32-bit counterpart.
  // A shift of the full width or more leaves no pixel to keep: on an 800 wide tile 799 scrolls,
  // while 800 or -800 does nothing and still returns 1.
  if (std::abs(int64_t{dx}) >= r->width || std::abs(int64_t{dy}) >= r->height) return 1;
  disp::scrollScreenTile(*output, dx, dy);
  return 1;
}
