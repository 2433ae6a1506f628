// Fills on a PDF page: the paint of filled paths, text runs and line ends
// as colour operators, with the resource objects they need written into
// the file at their first use: extended graphics states for opacity,
// Separation colour spaces for spot colours, 8 x 8 tiling patterns and
// axial or radial shadings. What PDF cannot paint directly (shape
// gradients, patterned gradients) is drawn into a 300 dpi image.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"
#include "pdf/pdf.h"

using talvenor::vlm::tagItem;
using talvenor::vlm::tagValue;

namespace {

namespace paint = talvenor::vlm::pdfpaint;

// Tints, opacities and colour components are whole numbers from 0 to 10000; dividing by this gives
// the 0 to 1 range that PDF operators take.
constexpr int32_t kFull = 10000;
// 72 points of 25400 units make the 1828800 units of kUnitsPerInch, so the two constants must
// agree.
constexpr int32_t kUnitsPerPoint = 25400;
constexpr uint8_t kSolidRow = 0xFF;
constexpr int32_t kImageDpi = 300;
constexpr int32_t kUnitsPerInch = 1828800;
// At kImageDpi this is 12192 * 300 / 1828800 = 2 pixels on each side.
constexpr int32_t kImageMargin = 12192;  // 1/150 inch around a fill drawn as an image
constexpr uint16_t kCloseCurve = 7;      // a curve back to the subpath's start, then a close
// A 4-byte head and four 4-byte coordinates: two control points. The end point isn't stored, as it
// is the start of the subpath.
constexpr uint32_t kCloseCurveSize = 20;

using paint::pathValue;

std::string real(double value) { return paint::realText(value); }
std::string fixed(double value) { return paint::fixedText(value); }

// Eight full rows mean a plain fill; one row with any bit cleared makes it a pattern.
bool hasPattern(const FillEdit &fill) {
  return !std::all_of(std::begin(fill.pattern), std::end(fill.pattern), [](uint8_t row) { return row == kSolidRow; });
}

bool gradient(const FillEdit &fill) { return fill.style == TVD_FILL_LINEAR || fill.style == TVD_FILL_RADIAL; }

// What a colour's fill or stroke state is found by: its opacity.
std::string opacityKey(const ColorEdit &color) {
  // Blends other than FSBLEND_SOLID count as fully opaque. opacityState applies the same rule to
  // the value it writes, so key and object can't disagree.
  return std::to_string(color.blend == FSBLEND_SOLID ? color.blendamount : kFull);
}

// Multiplies in 64 bits before dividing, so large values don't overflow on the way. The result is
// cut, not rounded: 3333 by 5000 gives 1666.
int32_t scaled(int64_t value, int64_t by) { return static_cast<int32_t>(value * by / kFull); }

// A resource entry of a list, made with its object; NULL when memory ran
// out.
PDFResource *newResource(PDFWriter *writer, std::vector<PDFResource> &list, std::string key) {
  // The object is only reserved here; the caller has to write its contents.
  PDFObjectRef *object = pdf_createobj(writer);
  if (!object) return nullptr;
  try {
    // Numbers start at 1 and equal the list position plus one, which outputRepeatedFill relies on
    // to find an entry again. Adding an entry can move the others, so a returned pointer holds
    // only until the next one is added to that list.
    list.push_back({static_cast<uint32_t>(list.size() + 1), object, nullptr, 0, std::move(key)});
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  return &list.back();
}

PDFResource *findResource(std::vector<PDFResource> &list, const std::string &key) {
  for (PDFResource &entry : list)
    if (entry.key == key) return &entry;
  return nullptr;
}

// A name object's text: blanks, bytes outside printable ASCII and the
// delimiters as #XX.
std::string escapedName(const char *name) {
  std::string out;
  for (const char *at = name; *at; ++at) {
    // The cast keeps bytes from 0x80 up positive, so they print as two hex digits and fit the
    // four-byte buffer. "Dark Red" becomes "Dark#20Red".
    const auto byte = static_cast<unsigned char>(*at);
    if (byte < '!' || byte >= 0x7F || std::strchr("#%()/<>[]{}", byte)) {
      char hex[4];
      TV_sprintf(hex, sizeof hex, "#%2X", static_cast<uint32_t>(byte));
      out += hex;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

const char *spaceName(uint16_t space) {
  switch (space) {
    case PDFSPACE_GRAY: return "DeviceGray";
    case PDFSPACE_RGB: return "DeviceRGB";
    default: return "DeviceCMYK";
  }
}

// The components of a colour, / 10000, each after a blank.
std::string componentList(const paint::DeviceColor &color) {
  std::string text;
  // The leading blank lets the text follow an opening bracket directly; paint::operands is the
  // variant without it.
  for (int i = 0; i < color.count; ++i) text.append(" ").append(real(color.values[i] / double(kFull)));
  return text;
}

// ------------------------------------------------------------ spot colours

// The tint transform of a Separation: tint 0 the alternate space's white,
// 1 the full colour.
std::string tintProgram(const ColorEdit &color, uint16_t space) {
  if (space == PDFSPACE_RGB) {
    // The null writer skips the grey conversion in deviceColor, and kFull asks for the undiluted
    // colour, since the program itself applies the tint.
    const paint::DeviceColor full = paint::deviceColor(nullptr, color, PDFSPACE_RGB, kFull);
    std::string program = "{";
    for (int i = 0; i < 3; ++i) {
      const double ink = 1.0 - full.values[i] / double(kFull);
      // Each component is 1 - tint * ink, so tint 0 gives 1, which is white. With a full value of
      // 2000 the ink is 0.8, and tint 0.5 gives 0.6. The dup and exch keep the tint on top of the
      // stack for the next component; the last one uses it up.
      program.append(i < 2 ? "dup " : "").append(fixed(ink)).append(" mul 1 exch sub").append(i < 2 ? " exch " : "");
    }
    return program + "}";
  }
  if (space == PDFSPACE_GRAY) return '{' + fixed(color.process[3] / double(kFull)) + " mul 1 exch sub}";
  const auto c = [&](int i) { return fixed(color.process[i] / double(kFull)); };
  // Ink amounts grow with the tint, so they are plain products. Each step leaves its product below
  // the tint, and the last multiplication consumes the tint, leaving the four values in order.
  return "{dup " + c(0) + " mul exch dup " + c(1) + " mul exch dup " + c(2) + " mul exch " + c(3) + " mul}";
}

PDFResource *separationSpace(PDFWriter *writer, const ColorEdit &color) {
  char name[256] = "";
  if (!talvenor::vlm::nativeName(color.name, name, sizeof name)) name[0] = '\0';
  // Spot colours are matched by name alone and without regard to case. The first colour with a
  // name therefore sets the tint transform for later fills that use the same name.
  for (PDFResource &entry : writer->colorspaces)
    if (TV_stricmp(entry.key.c_str(), name) == 0) return &entry;
  PDFResource *space = newResource(writer, writer->colorspaces, name);
  PDFObjectRef *function = space ? pdf_createobj(writer) : nullptr;
  if (!function) return nullptr;
  // The alternate space follows the colour's model. The range, the tint program and the space name
  // below must all come from this one value, or the number of outputs won't fit.
  const uint16_t alternate = paint::familyOf(color);
  pdf_beginobj(writer, function, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/FunctionType 4");
  pdf_writeline(writer, "/Domain [0.0 1.0]");
  pdf_writeline(writer, alternate == PDFSPACE_RGB    ? "/Range [0.0 1.0 0.0 1.0 0.0 1.0]"
                        : alternate == PDFSPACE_GRAY ? "/Range [0.0 1.0]"
                                                     : "/Range [0.0 1.0 0.0 1.0 0.0 1.0 0.0 1.0]");
  pdf_endobj_stringstream(writer, function, tintProgram(color, alternate).c_str());
  pdf_beginobj(writer, space->object, PDFOBJ_ARRAY);
  // The array refers to the function by object number, so viewers without the ink compute a
  // substitute colour in the alternate space.
  pdf_writelinef(writer, "/Separation /%s /%s %u %u R", escapedName(name).c_str(), spaceName(alternate),
                 function->number, static_cast<uint32_t>(function->generation));
  pdf_endobj(writer, space->object, PDFOBJ_ARRAY);
  return space;
}

// ------------------------------------------------------------ tiling patterns

std::string patternKey(const FillEdit &fill, const ColorEdit &color) {
  std::string key;
  // The key is made of raw bytes, zeros included, which std::string compares correctly. Two fills
  // share a tile only if each of these fields matches exactly.
  auto add = [&key](const void *bytes, size_t count) { key.append(static_cast<const char *>(bytes), count); };
  add(&fill.style, sizeof fill.style);
  add(&color.tint, sizeof color.tint);
  add(&color.spot, sizeof color.spot);
  add(&color.model, sizeof color.model);
  add(&color.definitiontint, sizeof color.definitiontint);
  add(&color.values, sizeof color.values);
  // Opacity is not part of the key, because pdf_outputfill sets it through a graphics state before
  // selecting the pattern.
  add(fill.pattern, sizeof fill.pattern);
  // The palette of a grey or process colour comes from its process values.
  add(color.process, sizeof color.process);
  return key;
}

// Entry 0 white, entry 1 the colour, in the base space's bytes.
std::vector<uint8_t> palette(const PDFWriter *writer, const ColorEdit &color, const paint::DeviceColor &ink) {
  // Scales 0 to 10000 down to 0 to 255 and cuts the fraction, so 5000 gives 127.
  auto byte = [](int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, kFull) * 255 / kFull); };
  if (writer->color && ink.space == PDFSPACE_GRAY)
    return {255, static_cast<uint8_t>(255 - byte(scaled(color.process[3], color.tint)))};
  // White is no ink in CMYK and full light in grey and RGB, hence 0 or 255 for each component of
  // entry 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(ink.count), ink.space == PDFSPACE_CMYK ? 0 : 255);
  for (int i = 0; i < ink.count; ++i) bytes.push_back(byte(ink.values[i]));
  return bytes;
}

PDFResource *tilingPattern(PDFWriter *writer, const FillEdit &fill) {
  const ColorEdit &color = fill.colors[0];
  std::string key = patternKey(fill, color);
  // A known pattern is returned before any object is made, so each distinct tile is written once.
  if (PDFResource *found = findResource(writer->patterns, key)) return found;
  PDFResource *pattern = newResource(writer, writer->patterns, std::move(key));
  PDFObjectRef *image = pattern ? pdf_createobj(writer) : nullptr;
  if (!image) return nullptr;
  // Space 0 lets deviceColor choose from the colour's model, or grey when the writer isn't in
  // colour. A patterned spot colour is thus painted with its device colour, not through a
  // Separation.
  const paint::DeviceColor ink = paint::deviceColor(writer, color, 0, color.tint);
  pdf_beginobj(writer, image, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /XObject");
  pdf_writeline(writer, "/Subtype /Image");
  pdf_writelinef(writer, "/Name /I%u", image->number);
  pdf_writeline(writer, "/Width 8");
  pdf_writeline(writer, "/Height 8");
  pdf_writeline(writer, "/BitsPerComponent 1");
  // Indexed with a highest index of 1: a cleared bit picks palette entry 0, white, and a set bit
  // entry 1, the colour.
  pdf_writestringf(writer, "/ColorSpace [/Indexed /%s 1 ", spaceName(ink.space));
  const std::vector<uint8_t> entries = palette(writer, color, ink);
  pdf_encryption_writehex(writer, image, entries.data(), static_cast<uint32_t>(entries.size()));
  pdf_writeline(writer, "]");
  // The pattern rows go out unchanged as image data, one byte per row of eight one-bit pixels.
  pdf_endobj_binarystream(writer, image, fill.pattern, sizeof fill.pattern);
  PDFObjectRef *object = pattern->object;
  pdf_beginobj(writer, object, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /Pattern");
  pdf_writeline(writer, "/PatternType 1");
  pdf_writeline(writer, "/PaintType 1");
  pdf_writeline(writer, "/TilingType 2");
  pdf_writeline(writer, "/BBox [0 0 7 7]");
  pdf_writeline(writer, "/XStep 6");
  pdf_writeline(writer, "/YStep 6");
  pdf_writelinef(writer, "/Resources <</ProcSet[/PDF/ImageB]/XObject<</I%u %u %u R>> >>", image->number, image->number,
                 static_cast<uint32_t>(image->generation));
  char content[64];
  // The image's unit square is enlarged to 6 by 6, the same as XStep and YStep, so neighbouring
  // tiles meet edge to edge.
  TV_sprintf(content, sizeof content, "6 0 0 6 0 0 cm /I%u Do\n", image->number);
  pdf_endobj_stringstream(writer, object, content);
  return pattern;
}

// ------------------------------------------------------------ gradients

std::string pointText(PDFWriter *writer, int32_t x, int32_t y) {
  int32_t px, py;
  // Document coordinates are first turned into page coordinates, then divided down to points.
  pdf_convertxy(writer, x, y, &px, &py);
  return real(px / double(kUnitsPerPoint)) + " " + real(py / double(kUnitsPerPoint));
}

std::string axisCoords(PDFWriter *writer, const FillEdit &fill, const TagItem *tags) {
  const TagItem *item = tagItem(tags, DRVTAG_GradientCorners);
  if (fill.style == TVD_FILL_LINEAR) {
    if (!item || !item->ti_Data) {
      // Without corners a very short diagonal axis is used, about 0.04 point. It must not be zero,
      // because an axis whose ends coincide paints nothing.
      const std::string end = real(1000.0 / kUnitsPerPoint);
      return "/Coords [0 0 " + end + " " + end + "]";
    }
    const auto *c = reinterpret_cast<const int32_t *>(item->ti_Data);
    // The sum is taken in 64 bits, as two large coordinates could overflow 32.
    const auto middle = [](int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) >> 1); };
    // The axis joins the middles of two opposite sides, the one between corners 0 and 3 and the
    // one between corners 1 and 2. Corners (0,0), (100,0), (100,50), (0,50) give an axis from
    // (0,25) to (100,25) before conversion.
    return "/Coords [" + pointText(writer, middle(c[0], c[6]), middle(c[1], c[7])) + " " +
           pointText(writer, middle(c[2], c[4]), middle(c[3], c[5])) + "]";
  }
  int32_t cx = fill.geometry[0], cy = fill.geometry[1], radius = fill.geometry[2];
  // Centre and radius from the tags replace those of the fill, each on its own, so either one may
  // be given without the other.
  if (const auto *centre = tagValue<const int32_t *>(tags, DRVTAG_GradientCentre)) {
    cx = centre[0];
    cy = centre[1];
  }
  if (const TagItem *extent = tagItem(tags, DRVTAG_GradientRadius)) radius = static_cast<int32_t>(extent->ti_Data);
  const std::string centreText = pointText(writer, cx, cy);
  // Both circles share the centre, the inner one having radius 0. The radius is a length, so it is
  // only scaled to points and not passed through the coordinate conversion.
  return "/Coords [" + centreText + " 0 " + centreText + " " + real(radius / double(kUnitsPerPoint)) + "]";
}

std::string exponentialFunction(const std::string &c0, const std::string &c1) {
  // With exponent 1 this is a straight blend: C0 at 0, C1 at 1 and the even mix at 0.5.
  return "/FunctionType 2\r\n/Domain [0 1]\r\n/N 1\r\n/C0 [" + c0 + "]\r\n/C1 [" + c1 + "]";
}

// The function from the axis to the colour, by the ramp's curve.
void writeRampFunction(PDFWriter *writer, PDFObjectRef *function, uint16_t ramp, const paint::DeviceColor &c0,
                       const paint::DeviceColor &c1) {
  const std::string from = componentList(c0), to = componentList(c1);
  pdf_beginobj(writer, function, PDFOBJ_DICTIONARY);
  if (ramp == FSRAMP_SAW || ramp == FSRAMP_INVSAW) {
    // There and back: the second half runs the same function backwards.
    pdf_writeline(writer, "/FunctionType 3");
    pdf_writeline(writer, "/Domain [0 1]");
    pdf_writeline(writer, "/Bounds [.5]");
    // The second half is fed from 1 back to 0, so 0.25 and 0.75 both reach the inner functions as
    // 0.5 and get the same colour.
    pdf_writeline(writer, "/Encode [0 1 1 0]");
    pdf_writeline(writer, ("/Functions[<<" + exponentialFunction(from, to) + "\r\n>><<" +
                           exponentialFunction(from, to) + "\r\n>>]")
                              .c_str());
    pdf_endobj(writer, function, PDFOBJ_DICTIONARY);
    return;
  }
  // The test depends on the order of the ramp constants: the logarithmic pair must come directly
  // before the sine pair, and the choice of program below relies on this too.
  if (ramp >= FSRAMP_LOG && ramp <= FSRAMP_INVSIN) {
    pdf_writeline(writer, "/FunctionType 4");
    pdf_writeline(writer, "/Domain [0 1]");
    std::string range = "/Range [";
    // PDF requires a range for this function type, with one 0 1 pair per component.
    for (int i = 0; i < c0.count; ++i) range += " 0 1";
    pdf_writeline(writer, (range + "]").c_str());
    // log10(1 + 9t) runs from 0 to 1 as t does; sin(180t) up and back.
    std::string program = ramp <= FSRAMP_INVLOG ? "{9 mul 1 add log " : "{180 mul sin ";
    // The curve value s sits on top of the stack, and each round leaves a finished component
    // beneath it. Going from 10000 to 2000 the change is -0.8, so s = 0.5 gives 0.6.
    for (int i = 0; i < c0.count; ++i) {
      const int32_t difference = c1.values[i] - c0.values[i];
      const std::string start = real(c0.values[i] / double(kFull)), change = real(difference / double(kFull));
      const bool last = i == c0.count - 1;
      // An unchanging component is written as a constant. In the last round s has to be popped, or
      // it would remain as an extra output.
      if (difference == 0)
        program += last ? "pop " + start : start + " exch ";
      else
        program += last ? change + " mul " + start + " add" : "dup " + change + " mul " + start + " add exch ";
    }
    pdf_endobj_stringstream(writer, function, (program + "}\n").c_str());
    return;
  }
  pdf_writeline(writer, exponentialFunction(from, to).c_str());
  pdf_endobj(writer, function, PDFOBJ_DICTIONARY);
}

// The space both colours of a gradient are written in.
uint16_t gradientSpace(const PDFWriter *writer, const ColorEdit &a, const ColorEdit &b) {
  // deviceColor returns grey for such a writer whatever space is asked for, so the shading's
  // colour space has to say grey as well.
  if (!writer->color) return PDFSPACE_GRAY;
  const uint16_t first = paint::familyOf(a), second = paint::familyOf(b);
  // Two colours of different families meet in CMYK, as each colour carries process values to build
  // it from.
  return first == second ? first : PDFSPACE_CMYK;
}

// Each gradient fill writes objects of its own: its geometry is the path's.
PDFResource *shadingPattern(PDFWriter *writer, const FillEdit &fill, const TagItem *tags) {
  // All three objects are reserved before anything is written, so the pattern can name the shading
  // and the shading can name the function ahead of their contents.
  PDFResource *pattern = newResource(writer, writer->patterns, "");
  PDFObjectRef *shading = pattern ? pdf_createobj(writer) : nullptr;
  PDFObjectRef *function = shading ? pdf_createobj(writer) : nullptr;
  if (!function) return nullptr;
  pattern->shading = shading;
  pdf_beginobj(writer, pattern->object, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/PatternType 2");
  pdf_writelinef(writer, "/Shading %u %u R", shading->number, static_cast<uint32_t>(shading->generation));
  pdf_endobj(writer, pattern->object, PDFOBJ_DICTIONARY);

  // The inverse ramps differ from the plain ones only in swapping the two colours.
  // writeRampFunction therefore treats both of a pair alike.
  const bool reversed = fill.ramp == FSRAMP_INVLINEAR || fill.ramp == FSRAMP_INVLOG || fill.ramp == FSRAMP_INVSIN ||
                        fill.ramp == FSRAMP_INVSAW;
  const ColorEdit &first = fill.colors[reversed ? 1 : 0], &second = fill.colors[reversed ? 0 : 1];
  const uint16_t space = gradientSpace(writer, first, second);
  const paint::DeviceColor c0 = paint::deviceColor(writer, first, space, first.tint);
  const paint::DeviceColor c1 = paint::deviceColor(writer, second, space, second.tint);
  pdf_beginobj(writer, shading, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, fill.style == TVD_FILL_LINEAR ? "/ShadingType 2" : "/ShadingType 3");
  pdf_writeline(writer, axisCoords(writer, fill, tags).c_str());
  pdf_writelinef(writer, "/ColorSpace /%s", spaceName(space));
  pdf_writelinef(writer, "/Function %u %u R", function->number, static_cast<uint32_t>(function->generation));
  // Extending both ways continues the end colours, so parts of the path beyond the axis or outside
  // the circle are painted too.
  pdf_writeline(writer, "/Extend [true true]");
  pdf_endobj(writer, shading, PDFOBJ_DICTIONARY);
  writeRampFunction(writer, function, fill.ramp, c0, c1);
  return pattern;
}

void selectPattern(PDFWriter *writer, PDFResource *pattern) {
  // When no pattern could be made, nothing is written and the cache stays as it was, so the fill
  // colour set earlier remains in force.
  if (!pattern) return;
  pattern->used = 1;
  // The space is selected only when the content may not have it already. The pattern itself is
  // named each time, because the cache doesn't record which one is current.
  if (writer->fillcache.stale || writer->fillcache.space != PDFSPACE_PATTERN) pdf_bufferstring(writer, "/Pattern cs ");
  writer->fillcache.space = PDFSPACE_PATTERN;
  writer->fillcache.stale = false;
  pdf_bufferlinef(writer, "/P%u scn", pattern->number);
}

// ------------------------------------------------------------ image fills

struct PathBox {
  // The limits start inside out, so the first point sets all four, and left greater than right
  // means that no point was added.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  void add(const uint8_t *at) {
    const int32_t x = pathValue(at), y = pathValue(at + 4);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  bool empty() const { return left > right; }
};

// Walks the elements, closecurves included; false when one is cut short.
template <class Visit>
void walkPath(const uint8_t *path, uint32_t length, Visit visit) {
  uint32_t at = 0;
  while (at + 2 <= length) {
    uint16_t type;
    // The type is copied out byte by byte, as the path data need not be aligned for a 16-bit read.
    std::memcpy(&type, path + at, sizeof type);
    type &= TVD_PATH_TYPEMASK;
    const uint32_t size = type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO ? TVD_OLDPATH_POINTSIZE
                          : type == TVD_PATH_CURVETO                         ? TVD_OLDPATH_CURVESIZE
                          : type == kCloseCurve                              ? kCloseCurveSize
                                                                             : TVD_OLDPATH_OTHERSIZE;
    // An element that runs past the end stops the walk without being visited. The caller isn't
    // told and works with the elements before it.
    if (at + size > length) return;
    visit(type, path + at);
    at += size;
  }
}

// The path drawn on a bitmap output with the fill of the writer's record.
bool drawFillImage(PDFWriter *writer, TVD_Output *output, const uint8_t *path, uint32_t length) {
  if (!TVD_Newpath(output)) return false;
  uint32_t fillLength = 0;
  // The fill is turned back into attribute bytes so that the bitmap output paints it exactly as
  // recorded, including what PDF has no operator for.
  uint8_t *fill = VLM_BuildFillAttr(&writer->fsedit, &fillLength);
  if (fill) TVD_SetOutputAttr(output, OUTATTR_TextAttrs, fill, OUTATTR_TextAttrsLength, fillLength, TAG_END);
  TV_MFree(fill);
  bool drawn = true;
  int32_t startx = 0, starty = 0;
  walkPath(path, length, [&](uint16_t type, const uint8_t *at) {
    // Coordinates start after the 4-byte head, so v(0) and v(1) are the first point's x and y.
    auto v = [at](int i) { return pathValue(at + 4 + 4 * i); };
    switch (type) {
      case TVD_PATH_MOVETO:
        // The start is remembered because a closing curve stores only its control points and must
        // end here.
        startx = v(0), starty = v(1);
        // Once a call has failed, drawn stays false and the remaining elements are walked without
        // drawing.
        drawn = drawn && TVD_Moveto(output, v(0), v(1));
        break;
      case TVD_PATH_LINETO: drawn = drawn && TVD_Lineto(output, v(0), v(1)); break;
      case TVD_PATH_CURVETO: drawn = drawn && TVD_Curveto(output, v(0), v(1), v(2), v(3), v(4), v(5)); break;
      case TVD_PATH_CLOSEPATH: drawn = drawn && TVD_Closepath(output); break;
      case kCloseCurve:
        drawn = drawn && TVD_Curveto(output, v(0), v(1), v(2), v(3), startx, starty) && TVD_Closepath(output);
        break;
      default: break;
    }
  });
  return drawn && TVD_EndSubPath(output) && TVD_Fill(output);
}

// Every bracket the bitmap output needs around the fill, in every strip.
bool renderFillImage(PDFWriter *writer, TVD_Output *output, const uint8_t *path, uint32_t length) {
  if (!TVD_BeginDocumentOutput(output, TAG_END)) return false;
  bool drawn = TVD_BeginTileOutput(output, TAG_END) != 0;
  // Starts with one strip and goes on as long as TVD_EndStripOutput reports another. The path is
  // drawn again for each strip.
  for (int16_t more = drawn ? 1 : 0; drawn && more;) {
    drawn = TVD_BeginStripOutput(output) != 0;
    if (drawn && TVD_BeginPageOutput(output, BRKTAG_Separation, 0, BRKTAG_ColorMode, 1, BRKTAG_Knockout, 0, TAG_END)) {
      if (TVD_BeginObjectOutput(output)) {
        if (TVD_BeginSubObjectOutput(output)) {
          drawn = drawFillImage(writer, output, path, length);
          TVD_EndSubObjectOutput(output);
        } else {
          drawn = false;
        }
        TVD_EndObjectOutput(output);
      } else {
        drawn = false;
      }
      TVD_EndPageOutput(output);
    } else {
      drawn = false;
    }
    if (!TVD_EndStripOutput(output, &more)) drawn = false;
  }
  if (drawn) TVD_EndTileOutput(output);
  TVD_EndDocumentOutput(output);
  return drawn;
}

}  // namespace

// ------------------------------------------------------------ shared paint

namespace talvenor::vlm::pdfpaint {

std::string realText(double value) {
  char buffer[32];
  return pdf_realtoa(buffer, value);
}

std::string fixedText(double value) {
  char buffer[48];
  TV_sprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

int32_t pathValue(const uint8_t *at) {
  int32_t value;
  // A copy rather than a cast, since the address may not be aligned for a 32-bit read.
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t familyOf(const ColorEdit &color) {
  // Both tests rely on the order of the model constants. Any model outside the two ranges counts
  // as CMYK.
  if (color.model >= FSMODEL_BLACK && color.model <= FSMODEL_GRAY) return PDFSPACE_GRAY;
  if (color.model >= FSMODEL_RGB && color.model <= FSMODEL_HSV) return PDFSPACE_RGB;
  return PDFSPACE_CMYK;
}

DeviceColor deviceColor(const PDFWriter *writer, const ColorEdit &color, uint16_t space, int32_t tint) {
  DeviceColor out{};
  int32_t process[4];
  // The tint thins the process inks first, so the grey, black and CMYK results below already
  // include it.
  for (int i = 0; i < 4; ++i) process[i] = scaled(color.process[i], tint);
  // A writer without colour gets grey whatever space was asked for; a null writer skips this and
  // keeps the requested space.
  if (writer && !writer->color) {
    uint16_t grey = 0;
    TVD_CMYKtoGRAY(static_cast<uint16_t>(process[0]), static_cast<uint16_t>(process[1]),
                   static_cast<uint16_t>(process[2]), static_cast<uint16_t>(process[3]), &grey);
    return {PDFSPACE_GRAY, 1, {grey, 0, 0, 0}};
  }
  if (space == 0) space = familyOf(color);
  out.space = space;
  if (space == PDFSPACE_GRAY) {
    out.count = 1;
    // Black ink is turned into lightness: black 6000 at tint 5000 is 3000 of ink, giving 7000 or
    // 0.7.
    out.values[0] = kFull - process[3];
  } else if (space == PDFSPACE_RGB) {
    const int32_t *v = color.values.components;
    uint16_t rgb[3] = {static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2])};
    if (color.model == FSMODEL_HLS)
      TVD_HLStoRGB(v[0], static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), &rgb[0], &rgb[1], &rgb[2]);
    else if (color.model == FSMODEL_HSV)
      TVD_HSVtoRGB(v[0], static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), &rgb[0], &rgb[1], &rgb[2]);
    out.count = 3;
    // Tints work on the distance from white. A value of 2000 with full definition tint and a tint
    // of 5000 goes 8000, 4000, 6000, so half the tint lies halfway to white.
    for (int i = 0; i < 3; ++i) out.values[i] = kFull - scaled(scaled(kFull - rgb[i], color.definitiontint), tint);
  } else {
    out.count = 4;
    std::copy(process, process + 4, out.values);
  }
  return out;
}

void selectSpace(PDFWriter *writer, uint16_t space) {
  PDFFillCache &cache = writer->fillcache;
  // The operator is left out when the content already has this space. Code that changes the fill
  // space by another route has to update the cache or mark it stale.
  if (cache.stale || cache.space != space) pdf_bufferstringf(writer, "/%s cs ", spaceName(space));
  cache.space = space;
  cache.stale = false;
}

std::string operands(const DeviceColor &color) {
  std::string text;
  for (int i = 0; i < color.count; ++i) text.append(i ? " " : "").append(real(color.values[i] / double(kFull)));
  return text;
}

PDFResource *opacityState(PDFWriter *writer, bool stroke, const ColorEdit &color) {
  // Fill and stroke opacity are different PDF keys, /ca and /CA, so each has its own list and
  // numbering.
  std::vector<PDFResource> &list = stroke ? writer->strokestates : writer->fillstates;
  const std::string key = opacityKey(color);
  const uint32_t opacity = color.blend == FSBLEND_SOLID ? color.blendamount : kFull;
  // Colours with the same opacity share one object; an amount of 5000 is written once as half
  // opacity.
  if (PDFResource *found = findResource(list, key)) return found;
  PDFResource *state = newResource(writer, list, key);
  if (!state) return nullptr;
  pdf_beginobj(writer, state->object, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /ExtGState");
  pdf_writelinef(writer, stroke ? "/CA %s" : "/ca %s", real(opacity / double(kFull)).c_str());
  pdf_endobj(writer, state->object, PDFOBJ_DICTIONARY);
  return state;
}

void outputRepeatedFill(PDFWriter *writer, const FillEdit &fill, RepeatedFill &kept) {
  PDFFillCache &cache = writer->fillcache;
  // The stored operators contain no space selection, so they are right only in the space they were
  // recorded in. Comparing the raw bytes of the fill is strict: any difference just means writing
  // it afresh.
  if (kept.valid && !cache.stale && cache.space == kept.space && kept.color == writer->color &&
      std::memcmp(&kept.fill, &fill, sizeof fill) == 0) {
    // The replay skips pdf_outputfill, so the state it names has to be marked as used here.
    writer->fillstates[kept.state - 1].used = 1;
    pdf_bufferdata(writer, kept.bytes.data(), static_cast<uint32_t>(kept.bytes.size()));
    return;
  }
  // Taken before the fill is written, to find out afterwards whether it had to select a space.
  const bool settled = !cache.stale;
  const uint16_t space = cache.space;
  const size_t before = writer->content.size();
  pdf_outputfill(writer, &fill, nullptr);
  const ColorEdit &color = fill.colors[0];
  // Kept only if the space was already settled and stayed the same, so the bytes are just the
  // graphics state and the colour. Patterns, gradients and spot colours name further resources
  // that a replay wouldn't mark as used.
  const PDFResource *state = settled && cache.space == space && !hasPattern(fill) && !gradient(fill) &&
                                     !(writer->color && color.spot) && writer->content.size() > before
                                 ? findResource(writer->fillstates, opacityKey(color))
                                 : nullptr;
  // Cleared first, so that running out of memory below leaves no half-filled record to be
  // replayed.
  kept.valid = false;
  if (!state) return;
  try {
    kept.bytes.assign(writer->content, before);
  } catch (const std::bad_alloc &) {
    return;
  }
  std::memcpy(&kept.fill, &fill, sizeof fill);
  kept.color = writer->color;
  kept.space = space;
  // The number is kept and not a pointer, because the list may move its entries as it grows.
  kept.state = state->number;
  kept.valid = true;
}

}  // namespace talvenor::vlm::pdfpaint

// ------------------------------------------------------------ fills

int32_t pdf_outputfill(PDFWriter *writer, const FillEdit *fill, const TagItem *tags) {
  if (!writer || !fill) return 1;
  const ColorEdit &color = fill->colors[0];
  const bool patterned = hasPattern(*fill);
  // Solid and patterned fills set the opacity state; a plain gradient writes none, so the state
  // already in force applies to it.
  if (!gradient(*fill) || patterned) {
    PDFResource *state = paint::opacityState(writer, false, color);
    if (!state) return 1;
    state->used = 1;
    pdf_bufferlinef(writer, "/Fs%u gs", state->number);
  }
  // The pattern is tested before the gradient, so a patterned gradient passed here becomes a tile
  // in its first colour. pdf_fillpath sends such fills to render_complexfill instead.
  if (patterned) {
    selectPattern(writer, tilingPattern(writer, *fill));
  } else if (gradient(*fill)) {
    selectPattern(writer, shadingPattern(writer, *fill, tags));
  } else if (writer->color && color.spot) {
    PDFResource *space = separationSpace(writer, color);
    if (!space) return 1;
    space->used = 1;
    // The space is named every time, because the cache knows only that some Separation is current
    // and not which. The operand is the tint: 7500 gives 0.75 of the ink.
    pdf_bufferlinef(writer, "/Cs%u cs %s scn", space->number, real(color.tint / double(kFull)).c_str());
    writer->fillcache.space = PDFSPACE_SEPARATION;
    writer->fillcache.stale = false;
  } else {
    const paint::DeviceColor device = paint::deviceColor(writer, color, 0, color.tint);
    // Indexed by the number of components, 1, 3 or 4; the empty entries are counts that
    // deviceColor doesn't return.
    static constexpr const char *kOperators[] = {"", "g", "", "rg", "k"};
    paint::selectSpace(writer, device.space);
    pdf_bufferlinef(writer, "%s %s", paint::operands(device).c_str(), kOperators[device.count]);
  }
  return 1;
}

int16_t pdf_fillpath(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const auto *request = tagValue<const TVD_PathPaint *>(tags, DRVTAG_PathPaint);
  if (!request) return 1;
  FillStrokeEdit &record = writer->fsedit;
  // Paint in the request updates the writer's own record. Without any, the fill left there earlier
  // is used again.
  if (request->paint && request->paintlength)
    VLM_ParseFillStrokeEdit(writer->layoutelement, nullptr, nullptr, &record, nullptr, &record.fill,
                            &record.fill.colors[0], request->paint, request->paintlength);
  const auto *path = static_cast<const uint8_t *>(request->path);
  const FillEdit &fill = record.fill;
  // A solid style stays a vector fill even with a pattern, which becomes a tile. A gradient does
  // so only without a pattern; everything else is drawn as an image.
  if (fill.style == TVD_FILL_SOLID || (gradient(fill) && !hasPattern(fill))) {
    pdf_outputpath(writer, path, request->pathlength);
    pdf_outputfill(writer, &fill, tags);
    // The star selects the even-odd rule, so overlapping subpaths cut holes.
    pdf_bufferline(writer, "f*");
    writer->procset |= PDFPROCSET_PDF;
  } else {
    render_complexfill(writer, path, request->pathlength);
  }
  return 1;
}

int32_t render_complexfill(PDFWriter *writer, const uint8_t *path, uint32_t length) {
  if (!path) return 1;
  PathBox box;
  walkPath(path, length, [&box](uint16_t type, const uint8_t *at) {
    if (type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO) box.add(at + 4);
    // Control points are included along with the end point. A Bezier curve stays within the hull
    // of its points, so the box may be too large but can't cut the curve off.
    if (type == TVD_PATH_CURVETO)
      for (int i = 0; i < 3; ++i) box.add(at + 4 + 8 * i);
    // Two points are enough here, as the curve ends at the subpath's start, which its move has
    // already added.
    if (type == kCloseCurve)
      for (int i = 0; i < 2; ++i) box.add(at + 4 + 8 * i);
  });
  if (box.empty()) return 1;
  const CBBox area{box.left - kImageMargin, box.top - kImageMargin, box.right + kImageMargin,
                   box.bottom + kImageMargin};
  const auto pixels = [](int32_t from, int32_t to) {
    // Widened to 64 bits because the product exceeds 32 even for small fills. A fill one inch wide
    // with its margins gives 304 pixels.
    return static_cast<uint16_t>((int64_t{to} - from) * kImageDpi / kUnitsPerInch);
  };
  TVD_Bitmap *bitmap = TVD_CreateBitmap(writer->app, TVD_BITMAP_RGB, pixels(area.left, area.right),
                                        pixels(area.top, area.bottom), 24, BMATTR_Alpha, 1, TAG_END);
  if (!bitmap) return 1;
  TVD_Output *output =
      TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, bitmap, OUTATTR_XResolution, kImageDpi,
                     OUTATTR_YResolution, kImageDpi, OUTATTR_PageLeft, area.left, OUTATTR_PageTop, area.top,
                     OUTATTR_PageRight, area.right, OUTATTR_PageBottom, area.bottom, TAG_END);
  if (output && renderFillImage(writer, output, path, length)) pdf_outputbm(writer, bitmap, &area);
  // The output draws into the bitmap, so it is closed before the bitmap is freed, whether or not
  // the drawing succeeded.
  if (output) TVD_CloseOutput(output);
  TVD_FreeBitmap(bitmap);
  return 1;
}
