// Blending paint: a whole fill and stroke edit record, a fill, a stroke and
// a colour taken step i of n of the way from one record to another, as the
// copies of a fading Transform series need them. The functions work on the
// parsed records; callers parse before and build after.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

// Where a blend stands: step i of n.
struct BlendStep {
  uint16_t i, n;

  bool atStart() const { return i == 0; }
  bool atEnd() const { return i == n; }
  // The nearer end: a before the integer half of the way, b from there on.
  template <typename T>
  const T &nearer(const T &a, const T &b) const {
    return i < n / 2 ? a : b;
  }
};

// Step 0 copies the first end and step n the second, byte for byte,
// padding included (either end may be the destination); true when the step
// was one of them, or a record is missing.
template <typename T>
bool copiedEnd(T *destination, const T *first, const T *second, BlendStep s) {
  if (!destination || !first || !second) return true;
  if (!s.atStart() && !s.atEnd()) return false;
  std::memmove(destination, s.atStart() ? first : second, sizeof *destination);
  return true;
}

// a + (b - a) x i / n, the product in 64 bits, truncated toward zero.
int32_t interpolate(int32_t a, int32_t b, BlendStep s) {
  if (s.n == 0) return a;
  return saturate(a + (int64_t{b} - a) * s.i / s.n);
}

// The same in single precision, (b - a) x i / n + a, then truncated.
int32_t interpolateFloat(int32_t a, int32_t b, BlendStep s) {
  if (s.n == 0) return a;
  const float value =
      static_cast<float>(int64_t{b} - a) * static_cast<float>(s.i) / static_cast<float>(s.n) + static_cast<float>(a);
  if (!(value > static_cast<float>(INT32_MIN))) return INT32_MIN;
  if (!(value < static_cast<float>(INT32_MAX))) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Amounts, tints and components are 0 to 10,000: ends beyond that are taken
// at the nearer limit, so every blend of them stays within it.
uint16_t amount(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, FS_FULL)); }

uint16_t blendAmount(uint16_t a, uint16_t b, BlendStep s) { return amount(interpolate(amount(a), amount(b), s)); }
uint16_t blendAmountFloat(int32_t a, int32_t b, BlendStep s) {
  return amount(interpolateFloat(amount(a), amount(b), s));
}

// ----------------------------------------------------------------- colour

// A side's share of the blend: its amount with a solid blend, all of it
// without.
uint16_t shareOf(const ColorEdit &color) { return color.blend == FSBLEND_SOLID ? amount(color.blendamount) : FS_FULL; }

void blendShares(ColorEdit &out, const ColorEdit &a, const ColorEdit &b, BlendStep s) {
  if (a.blend == b.blend) {
    out.blend = a.blend;
    if (out.blend != FSBLEND_SOLID) out.blendamount = 0;
  } else {
    out.blend = FSBLEND_SOLID;
  }
  if (out.blend != FSBLEND_SOLID) return;
  out.blendamount = amount(interpolate(shareOf(a), shareOf(b), s));
  if (out.blendamount == FS_FULL) {
    out.blend = FSBLEND_NONE;
    out.blendamount = 0;
  }
}

bool equalNames(const VStr64 &a, const VStr64 &b) {
  const uint32_t length = std::min<uint32_t>(a.length, VSTR_NAMESIZE);
  return a.length == b.length && std::memcmp(a.text, b.text, length) == 0;
}

bool isReference(const ColorEdit &color) { return (color.flags & FSCOLOR_NAMED) != 0; }

// Converts the three values of an RGB, HLS or HSV colour to process values.
void modelToCMYK(uint16_t model, const int32_t *v, uint16_t cmyk[4]) {
  const uint16_t second = amount(v[1]), third = amount(v[2]);
  switch (model) {
    case FSMODEL_RGB: TVD_RGBtoCMYK(amount(v[0]), second, third, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]); break;
    case FSMODEL_HLS: TVD_HLStoCMYK(v[0], second, third, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]); break;
    default: TVD_HSVtoCMYK(v[0], second, third, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]); break;
  }
}

// Native text cut to a fixed field, never inside a character, always ended.
void keepNative(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  size_t length = strnlen(text, size - 1);
  // A UTF-8 sequence cut short would not read back as the name.
  if (length == size - 1 && text[length] != 0)
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(field, text, length);
}

// The first colour of the loaded libraries with exactly these values: the
// four process values in a CMYK library, the RGB values in an RGB one.
bool findLibraryColor(const uint16_t raw[4], ColorEdit &out) {
  uint16_t rgb[3] = {};
  TVD_CMYKtoRGB(raw[0], raw[1], raw[2], raw[3], &rgb[0], &rgb[1], &rgb[2]);
  for (void *node = gd ? TV_FirstNode(gd->colorlibraries) : nullptr; node; node = TV_NextNode(node)) {
    const auto *library = static_cast<const ColorLibrary *>(node);
    const int values = library->colortype == FSMODEL_CMYK ? 4 : library->colortype == FSMODEL_RGB ? 3 : 0;
    if (!values) continue;
    const uint16_t *wanted = values == 4 ? raw : rgb;
    for (void *entry = TV_FirstNode(library->colors); entry; entry = TV_NextNode(entry)) {
      const auto *color = static_cast<const LibraryColor *>(entry);
      if (!std::equal(wanted, wanted + values, color->components)) continue;
      keepNative(out.values.library.id, FS_LIBRARYID, library->id);
      keepNative(out.values.library.name, FS_LIBRARYNAME, color->name);
      return true;
    }
  }
  return false;
}

// Model values from raw (untinted) process values, in the destination's
// model.
void valuesFromProcess(ColorEdit &out, const uint16_t raw[4]) {
  int32_t *v = out.values.components;
  uint16_t first = 0, second = 0, third = 0;
  int32_t hue = 0;
  switch (out.model) {
    case FSMODEL_GRAY:
      // The conversion answers a lightness; a grey colour holds its ink.
      TVD_CMYKtoGRAY(raw[0], raw[1], raw[2], raw[3], &first);
      v[0] = FS_FULL - amount(first);
      break;
    case FSMODEL_RGB:
      TVD_CMYKtoRGB(raw[0], raw[1], raw[2], raw[3], &first, &second, &third);
      v[0] = first, v[1] = second, v[2] = third;
      break;
    case FSMODEL_HLS:
      TVD_CMYKtoHLS(raw[0], raw[1], raw[2], raw[3], &hue, &first, &second);
      v[0] = hue, v[1] = first, v[2] = second;
      break;
    case FSMODEL_HSV:
      TVD_CMYKtoHSV(raw[0], raw[1], raw[2], raw[3], &hue, &first, &second);
      v[0] = hue, v[1] = first, v[2] = second;
      break;
    case FSMODEL_CMYK:
      for (int k = 0; k < 4; ++k) v[k] = raw[k];
      break;
    case FSMODEL_LIBRARY:
      if (findLibraryColor(raw, out)) break;
      out.model = FSMODEL_CMYK;
      for (int k = 0; k < 4; ++k) v[k] = raw[k];
      break;
    default: break;
  }
}

// Two colours of one model blend in that model.
void blendInModel(ColorEdit &out, const ColorEdit &a, const ColorEdit &b, BlendStep s) {
  int32_t *v = out.values.components;
  const int32_t *va = a.values.components, *vb = b.values.components;
  out.model = a.model;
  switch (out.model) {
    case FSMODEL_GRAY: v[0] = blendAmountFloat(va[0], vb[0], s); break;
    case FSMODEL_RGB:
    case FSMODEL_HLS:
    case FSMODEL_HSV: {
      // A hue is an angle, not an amount.
      v[0] = out.model == FSMODEL_RGB ? blendAmountFloat(va[0], vb[0], s) : interpolateFloat(va[0], vb[0], s);
      v[1] = blendAmountFloat(va[1], vb[1], s);
      v[2] = blendAmountFloat(va[2], vb[2], s);
      uint16_t cmyk[4] = {};
      modelToCMYK(out.model, v, cmyk);
      for (int k = 0; k < 4; ++k) out.process[k] = amount(uint32_t{cmyk[k]} * out.definitiontint / FS_FULL);
      break;
    }
    case FSMODEL_CMYK:
      for (int k = 0; k < 4; ++k) v[k] = blendAmountFloat(va[k], vb[k], s);
      break;
    default: break;
  }
}

// Colours of two models, or library colours, meet in process values and
// take the model of the nearer end.
void blendThroughProcess(ColorEdit &out, const ColorEdit &a, const ColorEdit &b, BlendStep s) {
  uint16_t raw[4] = {};
  // A definition tint of 0 leaves nothing to take out: the raw values are 0.
  if (out.definitiontint != 0)
    for (int k = 0; k < 4; ++k) raw[k] = amount(uint32_t{out.process[k]} * FS_FULL / out.definitiontint);
  const uint16_t model = s.nearer(a, b).model;
  out.model = model == FSMODEL_BLACK || model == FSMODEL_WHITE ? uint16_t{FSMODEL_GRAY} : model;
  if (out.model == FSMODEL_LIBRARY) std::memset(&out.values, 0, sizeof out.values);
  valuesFromProcess(out, raw);
}

}  // namespace

// ================================================================ blends

void blend_coloredit(ColorEdit *destination, const ColorEdit *first, const ColorEdit *second, uint16_t i, uint16_t n) {
  const BlendStep s{i, n};
  if (copiedEnd(destination, first, second, s)) return;
  const ColorEdit a = *first, b = *second;
  ColorEdit &out = *destination;
  out.tint = blendAmount(a.tint, b.tint, s);
  blendShares(out, a, b, s);
  if (isReference(a) && isReference(b) && equalNames(a.name, b.name)) {
    out.flags |= FSCOLOR_NAMED;
    out.name = a.name;
    return;
  }
  // No longer a style's colour: a definition of its own.
  out.flags = static_cast<uint8_t>((out.flags & ~FSCOLOR_NAMED) | FSCOLOR_DEFINED);
  out.name.length = 0;
  for (int k = 0; k < 4; ++k) out.process[k] = blendAmountFloat(a.process[k], b.process[k], s);
  out.definitiontint = blendAmountFloat(a.definitiontint, b.definitiontint, s);
  if (a.model == b.model && a.model != FSMODEL_LIBRARY)
    blendInModel(out, a, b, s);
  else
    blendThroughProcess(out, a, b, s);
}

namespace {

void takeRamp(FillEdit &out, const FillEdit &from) {
  out.ramp = from.ramp;
  out.rampnamelength = std::min<uint32_t>(from.rampnamelength, FS_NAMESIZE);
  std::memcpy(out.rampname, from.rampname, sizeof out.rampname);
}

// The parameter words of a gradient style: a linear one's angle and its
// relative flag, a radial one's centre and radius, a shape one's distance.
// Other styles have none.
bool takeParameters(FillEdit &out, const FillEdit &from) {
  switch (from.style) {
    case TVD_FILL_LINEAR:
      out.angle = from.angle;
      out.relative = from.relative;
      return true;
    case TVD_FILL_RADIAL: std::copy(from.geometry, from.geometry + 3, out.geometry); return true;
    case TVD_FILL_SHAPE: out.geometry[0] = from.geometry[0]; return true;
    default: return false;
  }
}

void blendColors(FillEdit &out, const FillEdit &a, const FillEdit &b, BlendStep s) {
  for (int k = 0; k < FS_FILLCOLORS; ++k) blend_coloredit(&out.colors[k], &a.colors[k], &b.colors[k], s.i, s.n);
}

void blendSameStyle(FillEdit &out, const FillEdit &a, const FillEdit &b, BlendStep s) {
  out.style = a.style;
  switch (a.style) {
    case TVD_FILL_SOLID: blend_coloredit(&out.colors[0], &a.colors[0], &b.colors[0], s.i, s.n); return;
    case TVD_FILL_LINEAR: out.angle = interpolate(a.angle, b.angle, s); break;
    case TVD_FILL_RADIAL:
      out.geometry[0] = interpolate(a.geometry[0], b.geometry[0], s);
      out.geometry[1] = interpolate(a.geometry[1], b.geometry[1], s);
      break;
    case TVD_FILL_SHAPE: out.geometry[0] = interpolate(a.geometry[0], b.geometry[0], s); break;
    default: return;
  }
  blendColors(out, a, b, s);
  takeRamp(out, s.nearer(a, b));
}

// A solid fill meets a gradient: the gradient's style, ramp and parameters;
// the solid colour blends into both of its colours.
void blendWithSolid(FillEdit &out, const FillEdit &solid, const FillEdit &gradient, bool solidFirst, BlendStep s) {
  out.style = gradient.style;
  takeRamp(out, gradient);
  if (!takeParameters(out, gradient)) return;
  const FillEdit &a = solidFirst ? solid : gradient;
  const FillEdit &b = solidFirst ? gradient : solid;
  const ColorEdit &a2 = solidFirst ? a.colors[0] : a.colors[1];
  const ColorEdit &b2 = solidFirst ? b.colors[1] : b.colors[0];
  blend_coloredit(&out.colors[1], &a2, &b2, s.i, s.n);
  blend_coloredit(&out.colors[0], &a.colors[0], &b.colors[0], s.i, s.n);
}

}  // namespace

void blend_filledit(FillEdit *destination, const FillEdit *first, const FillEdit *second, uint16_t i, uint16_t n) {
  const BlendStep s{i, n};
  if (copiedEnd(destination, first, second, s)) return;
  const FillEdit a = *first, b = *second;
  FillEdit &out = *destination;
  const FillEdit &r = s.nearer(a, b);
  if (a.style == b.style) {
    blendSameStyle(out, a, b, s);
  } else if (a.style == TVD_FILL_SOLID) {
    blendWithSolid(out, a, b, true, s);
  } else if (b.style == TVD_FILL_SOLID) {
    blendWithSolid(out, b, a, false, s);
  } else {
    out.style = r.style;
    out.angle = r.angle;
    out.relative = r.relative;
    std::copy(std::begin(r.geometry), std::end(r.geometry), out.geometry);
    takeRamp(out, r);
    blendColors(out, a, b, s);
  }
  std::memcpy(out.pattern, r.pattern, sizeof out.pattern);
  out.trapping = r.trapping;
  out.trappingamount = r.trappingamount;
}

void blend_strokeedit(StrokeEdit *destination, const StrokeEdit *first, const StrokeEdit *second, uint16_t i,
                      uint16_t n) {
  const BlendStep s{i, n};
  if (copiedEnd(destination, first, second, s)) return;
  const StrokeEdit a = *first, b = *second;
  StrokeEdit &out = *destination;
  out.offset = interpolate(a.offset, b.offset, s);
  out.weight = interpolate(a.weight, b.weight, s);
  out.miterlimit = interpolate(a.miterlimit, b.miterlimit, s);
  blend_filledit(&out.fill, &a.fill, &b.fill, i, n);
  const StrokeEdit &r = s.nearer(a, b);
  out.style = r.style;
  out.dashlength = std::min<uint32_t>(r.dashlength, FS_DASHSIZE);
  std::memcpy(out.dash, r.dash, sizeof out.dash);
  out.cap = r.cap;
  out.join = r.join;
  out.linestart = r.linestart;
  out.linestartnamelength = std::min<uint32_t>(r.linestartnamelength, FS_NAMESIZE);
  std::memcpy(out.linestartname, r.linestartname, sizeof out.linestartname);
  out.lineend = r.lineend;
  out.lineendnamelength = std::min<uint32_t>(r.lineendnamelength, FS_NAMESIZE);
  std::memcpy(out.lineendname, r.lineendname, sizeof out.lineendname);
}

int32_t blend_fillstrokeedit(FillStrokeEdit *destination, const FillStrokeEdit *first, const FillStrokeEdit *second,
                             uint16_t i, uint16_t n) {
  if (!destination || !first || !second) return 0;
  // The destination may be either end: both are read whole before it changes.
  const FillStrokeEdit &a = *first, &b = *second;
  const bool fills = a.filled == 1 && b.filled == 1;
  const bool strokes = a.stroked == 1 && b.stroked == 1;
  if (!fills && !strokes) return 0;
  const BlendStep s{i, n};
  ScreenEdit screens[FS_SCREENS];
  std::copy(std::begin(s.nearer(a, b).screens), std::end(s.nearer(a, b).screens), screens);
  if (fills) blend_filledit(&destination->fill, &a.fill, &b.fill, i, n);
  if (strokes) {
    const uint16_t count = std::min({a.strokecount, b.strokecount, uint16_t{FS_STROKES}});
    for (uint16_t k = 0; k < count; ++k) blend_strokeedit(&destination->strokes[k], &a.strokes[k], &b.strokes[k], i, n);
    destination->strokecount = count;
  }
  std::copy(std::begin(screens), std::end(screens), destination->screens);
  return i;
}
