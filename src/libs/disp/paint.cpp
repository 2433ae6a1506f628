// Painting on every output: fills, strokes and clips of the current path.
// Measuring outputs paint nothing; raster outputs render into their tile
// raster (rasterpaint.cpp) and keep their clips as a stack of clip rasters;
// vector outputs hand each operation to the printer driver or the PDF
// callback as one command, the path in the 32-bit layout and the paint as a
// command string, with the geometry of gradients in device units.
#include <algorithm>
#include <cstdint>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::clamp32;
using talvenor::disp::DriverCommand;
using talvenor::disp::isVector;
using talvenor::disp::word;

// The printer drivers that take painting commands: the PostScript ones.
constexpr uint32_t kPostScript = 4;

constexpr int64_t kFullTurn = 360000;
constexpr int64_t kHalfTurn = 180000;
constexpr int64_t kQuarterTurn = 90000;

// A gathering pass walks the pages for their count alone.
bool paintsNothing(const TVD_Output &o) { return o.kind == TVD_OUTPUT_SPECIAL || !o.enabled; }

// A paint command string, freed with this; none when memory ran out.
class PaintString {
 public:
  template <class Build>
  explicit PaintString(Build build) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder) return;
    build(builder);
    bytes_ = TV_EndCommandString(builder, &length_);
  }
  ~PaintString() { TV_MFree(bytes_); }
  PaintString(const PaintString &) = delete;
  PaintString &operator=(const PaintString &) = delete;

  bool made() const { return bytes_ != nullptr; }
  uint32_t length() const { return length_; }
  const uint8_t *bytes() const { return bytes_; }

 private:
  uint8_t *bytes_ = nullptr;
  uint32_t length_ = 0;
};

// The document path in the output's 32-bit path, its elements locked while
// this lives; not made when memory ran out.
class OldPath {
 public:
  explicit OldPath(TVD_Output &o) : path_(o.oldpath), made_(buildoldpath(o.app, o.documentpath, o.oldpath) != 0) {
    if (made_) data_ = TV_MHLock(path_->elements);
  }
  ~OldPath() {
    if (made_) TV_MHUnlock(path_->elements);
  }
  OldPath(const OldPath &) = delete;
  OldPath &operator=(const OldPath &) = delete;

  bool made() const { return made_; }
  uint32_t length() const { return path_->length; }
  const void *data() const { return data_; }

 private:
  TVD_Path *path_;
  bool made_;
  const void *data_ = nullptr;
};

// FillPath or StrokePath with the path and paint, and for fills the device
// box and the gradient's geometry.
int32_t sendFill(TVD_Output &o, const TVD_FillAttr &fill, const TVD_ScreenAttr *screens) {
  const PaintString paint([&](CommandStringBuilder *builder) {
    tvd_buildfill(&o, builder, &fill);
    tvd_buildscreen(&o, builder, screens);
  });
  if (!paint.made()) return 0;
  const OldPath path(o);
  if (!path.made()) return 0;
  const TVD_PathPaint record{path.length(), path.data(), paint.length(), paint.bytes()};
  const LBBox box = talvenor::disp::deviceBox(o);
  DriverCommand command(o, "fillpath");
  command.add(DRVTAG_PathPaint, word(&record)).add(DRVTAG_PathBox, word(&box));
  int32_t centre[2] = {};
  int32_t corners[8] = {};
  if (fill.style == TVD_FILL_RADIAL) {
    talvenor::disp::radialCentre(o, box, fill.geometry[0], fill.geometry[1], centre);
    command
        .add(DRVTAG_GradientRadius,
             static_cast<uint32_t>(calcmaxdistancefrompointtobbox(&o, centre[0], centre[1], &box)))
        .add(DRVTAG_GradientCentre, word(centre));
  } else if (fill.style == TVD_FILL_LINEAR) {
    const int32_t angle = talvenor::disp::gradientAngle(o, fill.angle, fill.relative);
    const int32_t extent = calcpathbboxangleF(&o, angle, corners);
    command.add(DRVTAG_GradientAngle, static_cast<uint32_t>(angle))
        .add(DRVTAG_GradientCorners, word(corners))
        .add(DRVTAG_GradientExtent, static_cast<uint32_t>(extent));
  }
  return command.send(TVD_CMD_FILLPATH, kPostScript);
}

int32_t sendStroke(TVD_Output &o, TVD_StrokeAttr &stroke, const TVD_ScreenAttr *screens) {
  const PaintString paint([&](CommandStringBuilder *builder) {
    tvd_buildstroke(&o, builder, &stroke);
    tvd_buildscreen(&o, builder, screens);
  });
  if (!paint.made()) return 0;
  zz_path_shorten_for_arrow(&o, o.documentpath, &stroke);
  const OldPath path(o);
  if (!path.made()) return 0;
  const TVD_PathPaint record{path.length(), path.data(), paint.length(), paint.bytes()};
  return DriverCommand(o, "strokepath").add(DRVTAG_PathPaint, word(&record)).send(TVD_CMD_STROKEPATH, kPostScript);
}

int32_t sendClip(TVD_Output &o, bool begin) {
  if (!begin) return DriverCommand(o, "TVD_Clip").send(TVD_CMD_ENDCLIP, kPostScript);
  const OldPath path(o);
  if (!path.made()) return 0;
  return DriverCommand(o, "TVD_Clip")
      .add(DRVTAG_Data, word(path.data()))
      .add(DRVTAG_DataLength, path.length())
      .send(TVD_CMD_BEGINCLIP, kPostScript);
}

// Every begin saves the clip in force, none included, so that its end
// brings back exactly that: also after an inner begin whose raster could
// not be made, and whatever nests inside it. An end without a begin finds
// nothing saved and leaves no clip.
int32_t rasterClip(TVD_Output &o, bool begin) {
  if (begin) {
    if (!TV_PushStack(o.rasterstack, &o.clipraster)) return 0;
    return talvenor::disp::buildClipRaster(o) ? 1 : 0;
  }
  zz_raster_free(o.clipraster);
  o.clipraster = nullptr;
  void *previous = nullptr;
  if (TV_PopStack(o.rasterstack, &previous)) o.clipraster = static_cast<zz_raster *>(previous);
  return 1;
}

}  // namespace

namespace talvenor::disp {

LBBox deviceBox(const TVD_Output &output) {
  const TVD_Path *p = output.devicepath;
  if (!p) return {0, 0, 0, 0};
  return {TV_DoubleToCoord(p->minx), TV_DoubleToCoord(p->miny), TV_DoubleToCoord(p->maxx), TV_DoubleToCoord(p->maxy)};
}

int32_t gradientAngle(const TVD_Output &output, int32_t angle, uint8_t relative) {
  int64_t a = angle;
  if (relative & 1) a += output.rotatey;
  if (output.mirror) a = kHalfTurn - a;
  if (output.orientation == 1) a += kQuarterTurn;
  a %= kFullTurn;
  return static_cast<int32_t>(a < 0 ? a + kFullTurn : a);
}

void radialCentre(const TVD_Output &output, const LBBox &box, int32_t dx, int32_t dy, int32_t *centre) {
  COORD x = 0, y = 0;
  TV_DeltaApplyTM2D(output.transform, &x, &y, dx, dy);
  centre[0] = clamp32(((int64_t(box.left) + box.right) >> 1) + x);
  centre[1] = clamp32(((int64_t(box.top) + box.bottom) >> 1) + y);
}

}  // namespace talvenor::disp

int32_t fillpath(TVD_Output *output, TVD_FillAttr *fill, TVD_ScreenAttr *screens) {
  if (!output || !fill) return 0;
  TVD_Output &o = *output;
  if (paintsNothing(o)) return 1;
  if (isVector(o)) return sendFill(o, *fill, screens);
  if (is_filledit_printable(&o, fill)) raster_fillpath(&o, fill);
  return 1;
}

int32_t strokepath(TVD_Output *output, TVD_StrokeAttr *stroke, TVD_ScreenAttr *screens) {
  if (!output || !stroke) return 0;
  TVD_Output &o = *output;
  if (paintsNothing(o)) return 1;
  if (isVector(o)) return sendStroke(o, *stroke, screens);
  if (is_filledit_printable(&o, &stroke->fill)) raster_strokepath(&o, stroke);
  return 1;
}

int16_t TVD_Fill(TVD_Output *output) {
  if (!output) return 0;
  return static_cast<int16_t>(fillpath(output, &output->gstate.textpaint.fill, output->gstate.textpaint.screens));
}

int16_t TVD_FillCBBox(TVD_Output *output, const CBBox *box) {
  if (!output || !box) return 0;
  if (!TVD_Newpath(output) || !TVD_Moveto(output, box->left, box->top) || !TVD_Lineto(output, box->right, box->top) ||
      !TVD_Lineto(output, box->right, box->bottom) || !TVD_Lineto(output, box->left, box->bottom) ||
      !TVD_Closepath(output))
    return 0;
  return TVD_Fill(output);
}

int16_t TVD_Stroke(TVD_Output *output) {
  if (!output) return 0;
  return static_cast<int16_t>(
      strokepath(output, &output->gstate.textpaint.strokes[0], output->gstate.textpaint.screens));
}

int16_t TVD_Clip(TVD_Output *output, int16_t begin) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (paintsNothing(o)) return 1;
  return static_cast<int16_t>(isVector(o) ? sendClip(o, begin != 0) : rasterClip(o, begin != 0));
}
