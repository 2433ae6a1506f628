// The paint of fills and strokes as command strings, for the outputs that
// paint by themselves: the PostScript driver and the PDF writer receive each
// fill and stroke with its colours and screens in the layout that the
// graphics-state parser reads back. Each command is made whole here and
// appended to the caller's string at once, so that a string that cannot
// grow never holds half a command.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::appOf;

constexpr int32_t kLimitFloor = 2000;  // the smallest miter limit drivers are given
constexpr int32_t kUnicodeName = 32;   // bytes of a library colour's id or name in Unicode

// A payload or a run of commands being made.
class Bytes {
 public:
  Bytes &v(uint32_t number) {
    uint8_t encoded[VNUM_MAXBYTES];
    return data({encoded, size_t(TV_MakeVNUM(encoded, number))});
  }
  Bytes &s(int32_t number) {
    uint8_t encoded[VNUM_MAXBYTES];
    return data({encoded, size_t(TV_MakeSVNUM(encoded, number))});
  }
  Bytes &data(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Its length, then its bytes.
  Bytes &block(const Bytes &inner) { return v(inner.size()).data(inner.bytes_); }
  // The byte 0, the code, a value of 0, the payload's length and the payload.
  Bytes &command(uint32_t code, const Bytes &payload) {
    bytes_.push_back(0);
    return v(code).v(0).block(payload);
  }
  Bytes &add(const Bytes &other) { return data(other.bytes_); }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  void appendTo(CommandStringBuilder *builder) const { TV_AddCommandDATA(builder, bytes_.data(), size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// The first `length` bytes of a field, the length kept within it.
template <size_t N, class T>
std::span<const uint8_t> fieldBytes(const T (&field)[N], int32_t length) {
  return {reinterpret_cast<const uint8_t *>(field), static_cast<size_t>(std::clamp<int32_t>(length, 0, N))};
}

// A library colour's id or name: up to 8 bytes of native text, in Unicode.
Bytes unicodeName(apphandle app, const char (&native)[8]) {
  char text[sizeof native + 1] = {};
  std::memcpy(text, native, sizeof native);
  uint8_t unicode[kUnicodeName + 1];
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(app, unicode, sizeof unicode, &length, text, 0)) length = 0;
  return Bytes().data({unicode, static_cast<size_t>(std::clamp(length, 0, kUnicodeName))});
}

// ------------------------------------------------------------------ colours

Bytes colorDefinition(apphandle app, const TVD_ColorAttr &color) {
  Bytes p;
  p.v((color.overprint ? 1u : 0u) | (color.spot ? 2u : 0u));
  p.v(color.c).v(color.m).v(color.y).v(color.k).v(color.definitiontint).v(color.model);
  const int32_t *values = color.model_values.values;
  switch (color.model) {
    case TVD_MODEL_GREY: p.v(values[0]); break;
    case TVD_MODEL_RGB: p.v(values[0]).v(values[1]).v(values[2]); break;
    case TVD_MODEL_HLS:
    case TVD_MODEL_HSV: p.s(values[0]).v(values[1]).v(values[2]); break;
    case TVD_MODEL_CMYK: p.v(values[0]).v(values[1]).v(values[2]).v(values[3]); break;
    case TVD_MODEL_LIBRARY:
      p.block(unicodeName(app, color.model_values.library.id)).block(unicodeName(app, color.model_values.library.name));
      break;
  }
  return p;
}

Bytes colorCommands(apphandle app, const TVD_ColorAttr &color) {
  Bytes out, blend;
  out.command(FSD_STYLETAG_COLOR, Bytes().block(Bytes().data(fieldBytes(color.name, color.namelength))));
  out.command(FSD_COLOR_STYLE, colorDefinition(app, color));
  out.command(FSD_COLOR_TINT, Bytes().v(color.tint));
  blend.v(color.blendtype);
  if (color.blendtype == 2) blend.v(color.blendamount);
  return out.command(FSD_COLOR_BLEND, blend);
}

// -------------------------------------------------------------------- fills

Bytes ramp(const TVD_FillAttr &fill) {
  Bytes inner;
  inner.v(fill.ramp);
  if (fill.ramp == TVD_RAMP_CUSTOM) inner.data(fieldBytes(fill.rampdata, fill.ramplength));
  return Bytes().v(1).block(inner);
}

Bytes fillStyle(const TVD_FillAttr &fill) {
  Bytes p;
  p.v(fill.style);
  switch (fill.style) {
    case TVD_FILL_SHAPE: p.v(2).block(Bytes().v(1).v(fill.geometry[0])).add(ramp(fill)); break;
    case TVD_FILL_RADIAL:
      p.v(2).block(Bytes().v(2).s(fill.geometry[0]).s(fill.geometry[1]));
      p.v(3).block(Bytes().v(1).v(fill.geometry[2])).add(ramp(fill));
      break;
    case TVD_FILL_LINEAR: p.s(fill.angle).v(3).block(Bytes().v(fill.relative)).add(ramp(fill)); break;
  }
  return p;
}

Bytes fillCommands(apphandle app, const TVD_FillAttr &fill) {
  Bytes out, pattern, trapping, colors;
  out.command(FSD_FILL_STYLE, fillStyle(fill));
  pattern.v(fill.patterntype);
  if (fill.patterntype == TVD_PATTERN_BITMAP) pattern.v(8).v(8).data(fill.pattern);
  out.command(FSD_FILL_PATTERN, pattern);
  trapping.v(fill.trapmode);
  if (fill.trapmode == 3 || fill.trapmode == 4) trapping.v(fill.trapamount);
  out.command(FSD_FILL_TRAPPING, trapping);
  // A solid fill has one colour, whatever the second holds.
  const uint32_t count = fill.style == TVD_FILL_SOLID ? 1 : TVD_FILLCOLORS;
  colors.v(count);
  for (uint32_t i = 0; i < count; ++i) colors.block(colorCommands(app, fill.colors[i]));
  return out.command(FSD_COLOR, colors);
}

// ------------------------------------------------------------------ strokes

Bytes lineEnd(uint16_t kind, const uint8_t (&data)[TVD_LINEENDDATA_SIZE], int32_t length) {
  Bytes p;
  p.v(kind);
  if (kind == TVD_LINEEND_NAMED) p.data(fieldBytes(data, length));
  return p;
}

Bytes strokeCommands(apphandle app, const TVD_StrokeAttr &stroke) {
  Bytes out, join;
  out.command(FSD_STROKE_STYLE, Bytes().v(stroke.style).data(fieldBytes(stroke.dash, stroke.dashlength)));
  out.command(FSD_STROKE_WEIGHT, Bytes().v(1).v(stroke.weight));
  out.command(FSD_STROKE_OFFSET, Bytes().v(1).s(stroke.offset));
  join.v(stroke.join);
  if (stroke.join == TVD_JOIN_MITER) join.s(std::max(stroke.miterlimit, kLimitFloor));
  out.command(FSD_STROKE_JOIN, join);
  out.command(FSD_STROKE_LINESTART, lineEnd(stroke.linestart, stroke.linestartdata, stroke.linestartlength));
  out.command(FSD_STROKE_LINEEND, lineEnd(stroke.lineend, stroke.lineenddata, stroke.lineendlength));
  out.command(FSD_STROKE_CAPEND, Bytes().v(stroke.cap));
  return out.add(fillCommands(app, stroke.fill));
}

// ------------------------------------------------------------------ screens

// An entry left to the output writes its commands with empty payloads.
Bytes plateCommands(const TVD_ScreenAttr &screen) {
  Bytes out, frequency, angle, spot;
  if (screen.frequency != TVD_NOTSET) frequency.v(screen.frequency);
  // Angles are signed, as every reader of screens takes them.
  if (screen.angle != TVD_NOTSET) angle.s(screen.angle);
  if (screen.spotkind == 1)
    spot.v(1).data(fieldBytes(screen.spotname, screen.namelength));
  else if (screen.spotkind == 2 || screen.spotkind == 3)
    spot.v(screen.spotkind);
  return out.command(FSD_SCREEN_FREQUENCY, frequency).command(FSD_SCREEN_ANGLE, angle).command(FSD_SCREEN_SPOT, spot);
}

Bytes screenCommand(const TVD_ScreenAttr *screens) {
  Bytes p;
  p.v(TVD_SCREENS);
  for (int i = 0; i < TVD_SCREENS; ++i) p.block(plateCommands(screens[i]));
  return Bytes().command(FSD_SCREEN, p);
}

// Memory that runs out while a command is made leaves the string as it was.
template <class Make>
void append(CommandStringBuilder *builder, Make make) {
  if (!builder) return;
  try {
    make().appendTo(builder);
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace

void tvd_buildfill(TVD_Output *output, CommandStringBuilder *builder, const TVD_FillAttr *fill) {
  if (fill) append(builder, [&] { return fillCommands(appOf(output), *fill); });
}

void tvd_buildstroke(TVD_Output *output, CommandStringBuilder *builder, const TVD_StrokeAttr *stroke) {
  if (stroke) append(builder, [&] { return strokeCommands(appOf(output), *stroke); });
}

void tvd_buildcolor(TVD_Output *output, CommandStringBuilder *builder, const TVD_ColorAttr *color) {
  if (color) append(builder, [&] { return colorCommands(appOf(output), *color); });
}

void tvd_buildscreen(TVD_Output *, CommandStringBuilder *builder, const TVD_ScreenAttr *screens) {
  if (screens) append(builder, [&] { return screenCommand(screens); });
}

void tvd_buildplate(TVD_Output *, CommandStringBuilder *builder, const TVD_ScreenAttr *screen) {
  if (screen) append(builder, [&] { return plateCommands(*screen); });
}
