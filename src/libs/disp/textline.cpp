// Text lines: characters of equal attributes gathered into lines, rendered
// from the glyph data on raster outputs and sent as FillText and StrokeText
// to vector outputs, with their reverse box, shadow and underlines.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;
using talvenor::disp::clamp32;
using talvenor::disp::DriverCommand;
using talvenor::disp::isVector;
using talvenor::disp::word;

namespace {

constexpr uint32_t kSpace = 0x0020;
constexpr uint32_t kKernCommand = 70;
constexpr uint32_t kKernValue = 1;
constexpr uint32_t kStyleValue = 16;  // what the bold, italic and small-caps commands carry
constexpr uint32_t kSmallCapsWidth = 10000;
constexpr uint32_t kSmallCapsHeight = 8000;
constexpr uint32_t kDriverSubtype = 4;  // the drivers that take painting commands
constexpr int64_t kEm = 10000;          // decoration amounts are 1/10000 em
// A character's number below this takes one byte; an entry takes at most
// a kern command (the byte 0, code, value, length, amount) and a number.
constexpr uint32_t kOneByte = 0x80;
constexpr size_t kMostEntryBytes = 4 + 2 * VNUM_MAXBYTES;

bool isSpecial(const TVD_Output &o) { return o.kind == TVD_OUTPUT_SPECIAL; }

// A decoration amount (1/10000 em) of a length: 64 bits, as a large type
// size times an amount does not fit 32.
int64_t emPart(int64_t amount, int64_t length) { return amount * length / kEm; }

// The type size scaled by the type width: the em that horizontal amounts
// count in.
int64_t widthEm(const TVD_GraphicsState &s) { return emPart(s.typewidth, s.typesize); }

void emptyLine(TVD_TextLine &line) {
  unuseglyphdata(line.glyphdata);
  line.glyphdata = nullptr;
  line.count = 0;
}

// A path the line's decorations paint, opened and closed as the output's
// paths are, except on measuring outputs, which only collect.
template <class Build>
void decorationPath(TVD_Output &o, Build build) {
  const bool brackets = !isSpecial(o);
  if (brackets) {
    TVD_BeginSubPath(&o);
    TVD_Newpath(&o);
  }
  build();
  if (brackets) TVD_EndSubPath(&o);
}

void paintReverse(TVD_Output &o, TVD_TextLine &line) {
  TVD_GraphicsState &s = line.state;
  const int64_t width = widthEm(s), size = s.typesize;
  const int16_t *margin = s.reversevalues;  // left, top, right, bottom
  const COORD left = clamp32(line.startx - emPart(margin[0], width));
  const COORD top = clamp32(line.baseline - emPart(margin[1], size));
  const COORD right = clamp32(line.endx + emPart(margin[2], width));
  const COORD bottom = clamp32(line.baseline + emPart(margin[3], size));
  decorationPath(o, [&] {
    TVD_Moveto(&o, left, top);
    TVD_Lineto(&o, right, top);
    TVD_Lineto(&o, right, bottom);
    TVD_Lineto(&o, left, bottom);
    TVD_Closepath(&o);
  });
  TVD_Paint &block = (s.styleflags & TVD_STYLE_OUTLINE) ? s.outlinepaint : s.textpaint;
  if (block.filled) fillpath(&o, &block.fill, block.screens);
  if (block.stroked) strokepath(&o, &block.strokes[0], block.screens);
}

// A shadow at an angle of its own needs the face turned by it; otherwise
// the line's own glyph data serves.
glyphdata *shadowGlyphData(TVD_Output &o, TVD_TextLine &line) {
  const TVD_GraphicsState &s = line.state;
  if (s.shadowvalue3 == 0 && s.shadowvalue4 == 0) {
    useglyphdata(line.glyphdata);
    return line.glyphdata;
  }
  glyphedit request;
  if (!buildglyphedit(&o, &request, &s, 1)) return nullptr;
  request.angle1 = clamp32(int64_t{request.angle1} - s.shadowvalue3);
  request.angle2 = clamp32(int64_t{request.angle2} - s.shadowvalue4);
  return createglyphdata(&o, &request);
}

void paintShadow(TVD_Output &o, TVD_TextLine &line) {
  glyphdata *data = shadowGlyphData(o, line);
  if (!data) return;
  TVD_GraphicsState &s = line.state;
  const COORD dx = clamp32(emPart(s.shadowvalue1, widthEm(s)));
  const COORD dy = clamp32(emPart(s.shadowvalue2, s.typesize));
  drawtextline(&o, &s.shadowpaint, data, dx, dy);
  unuseglyphdata(data);
}

void paintUnderlines(TVD_Output &o, TVD_TextLine &line) {
  TVD_Paint &block = line.state.underlinepaint;
  const int64_t position = line.baseline + emPart(line.state.underlinevalue, line.state.typesize);
  const int count = std::min<int>(block.strokecount, TVD_STROKES);
  for (int i = 0; i < count; ++i) {
    TVD_StrokeAttr &stroke = block.strokes[i];
    const COORD y = clamp32(position + stroke.offset);
    decorationPath(o, [&] {
      TVD_Moveto(&o, line.startx, y);
      TVD_Lineto(&o, line.endx, y);
    });
    strokepath(&o, &stroke, block.screens);
  }
}

// ---------------------------------------------------------- vector outputs

// One command of the text attributes: its code, its value and what `add`
// appends inside it.
template <class Add>
bool attributeCommand(CommandStringBuilder *builder, uint32_t code, uint32_t value, Add add) {
  if (!TV_StartCommand(builder, code, value)) return false;
  const bool added = add();
  return TV_EndCommand(builder) && added;
}

// A kern amount as TV_MakeSVNUM writes it (the magnitude in 7-bit groups,
// most significant first, 6 bits in the first byte beside the sign), made
// here: a line has one after most of its characters, and the call for each
// cost more than the bytes.
size_t putKernAmount(uint8_t *out, int32_t number) {
  constexpr uint8_t kMore = 0x80, kSign = 0x40, kGroup = 0x7F;
  const uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  size_t length = 1;
  while (length < VNUM_MAXBYTES && magnitude >> (6 + 7 * (length - 1)) != 0) ++length;
  for (size_t i = 0; i < length; ++i) {
    const auto group = static_cast<uint8_t>((magnitude >> (7 * (length - 1 - i))) & kGroup);
    out[i] = i + 1 < length ? group | kMore : group;
  }
  if (number < 0) out[0] |= kSign;
  return length;
}

// The bytes of a line's characters and kern commands, as the builder
// makes them, into `bytes` (room for kMostEntryBytes an entry); their
// count.
size_t encodeCharacters(const fontdata &tables, const TVD_TextLine &line, uint8_t *bytes) {
  static_assert(kKernCommand < kOneByte && kKernValue < kOneByte && VNUM_MAXBYTES < kOneByte,
                "a kern command's code, value and length take one byte each");
  const uint32_t count = std::min<uint32_t>(line.count, TVD_TEXTLINE_SIZE);
  size_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const TVD_TextLineEntry &entry = line.entries[i];
    if (i > 0 && entry.position != 0) {
      bytes[used] = 0;
      bytes[used + 1] = static_cast<uint8_t>(kKernCommand);
      bytes[used + 2] = static_cast<uint8_t>(kKernValue);
      const size_t length = putKernAmount(bytes + used + 4, entry.position);
      bytes[used + 3] = static_cast<uint8_t>(length);
      used += 4 + length;
    }
    // Only a symbol face has an overlay: the others' codes stand as they are.
    const auto code = tables.overlay ? font::throughOverlay(tables, static_cast<uint32_t>(entry.code))
                                     : static_cast<uint32_t>(entry.code);
    if (code < kOneByte)
      bytes[used++] = static_cast<uint8_t>(code);
    else
      used += static_cast<size_t>(TV_MakeVNUM(bytes + used, code));
  }
  return used;
}

// The commands a text line's string starts with (its face's attributes,
// its paint and screens) depend on those alone, and the lines of a page
// mostly share them: the bytes made for the last of them serve while they
// stay the same, compared field by field for the face and byte by byte
// for the paint. The string of the line is made in a buffer kept here.
class LineStrings {
 public:
  // The whole string of a line; empty when its face's attributes cannot
  // be written or memory ran out. Valid until the next call.
  std::span<const uint8_t> make(TVD_Output &o, glyphdata &data, const TVD_TextLine &line, const TVD_FillAttr *fill,
                                const TVD_StrokeAttr *stroke, const TVD_ScreenAttr *screens) {
    if (!data.display || !data.entry || !data.fontdata) return {};
    try {
      if (!same(o, data, fill, stroke, screens) && !remake(o, data, fill, stroke, screens)) return {};
      const size_t most = start_.size() + size_t{TVD_TEXTLINE_SIZE} * kMostEntryBytes;
      if (line_.size() < most) line_.resize(most);
    } catch (const std::bad_alloc &) {
      valid_ = false;
      return {};
    }
    std::memcpy(line_.data(), start_.data(), start_.size());
    const size_t characters = encodeCharacters(*data.fontdata, line, line_.data() + start_.size());
    return {line_.data(), start_.size() + characters};
  }

 private:
  static std::span<const uint8_t> paintOf(const TVD_FillAttr *fill, const TVD_StrokeAttr *stroke) {
    if (fill) return {reinterpret_cast<const uint8_t *>(fill), sizeof *fill};
    if (stroke) return {reinterpret_cast<const uint8_t *>(stroke), sizeof *stroke};
    return {};
  }
  static std::span<const uint8_t> screensOf(const TVD_ScreenAttr *screens) {
    return {reinterpret_cast<const uint8_t *>(screens), sizeof *screens * TVD_SCREENS};
  }
  static bool equal(const std::vector<uint8_t> &kept, std::span<const uint8_t> bytes) {
    return kept.size() == bytes.size() && std::memcmp(kept.data(), bytes.data(), bytes.size()) == 0;
  }

  bool same(TVD_Output &o, glyphdata &data, const TVD_FillAttr *fill, const TVD_StrokeAttr *stroke,
            const TVD_ScreenAttr *screens) {
    return valid_ && app_ == o.app && filled_ == (fill != nullptr) && stroked_ == (stroke != nullptr) &&
           size_ == data.size && width_ == data.width && angle1_ == data.angle1 && angle2_ == data.angle2 &&
           synthetic_ == data.synthetic && smallcapskind_ == data.smallcapskind &&
           smallcapscase_ == data.smallcapscase &&
           name_ == font::downloadNameOf(*data.display, *data.entry, *data.fontdata) &&
           equal(paint_, paintOf(fill, stroke)) && equal(screens_, screensOf(screens));
  }

  bool remake(TVD_Output &o, glyphdata &data, const TVD_FillAttr *fill, const TVD_StrokeAttr *stroke,
              const TVD_ScreenAttr *screens) {
    valid_ = false;
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder) return false;
    const bool attributes = buildtextattr(o.app, builder, &data) != 0;
    if (fill) tvd_buildfill(&o, builder, fill);
    if (stroke) tvd_buildstroke(&o, builder, stroke);
    tvd_buildscreen(&o, builder, screens);
    if (!attributes) {
      TV_AbortCommandString(builder);
      return false;
    }
    uint32_t length = 0;
    uint8_t *string = TV_EndCommandString(builder, &length);
    if (!string) return false;
    try {
      start_.assign(string, string + length);
    } catch (const std::bad_alloc &) {
      TV_MFree(string);
      return false;
    }
    TV_MFree(string);
    const std::span<const uint8_t> paint = paintOf(fill, stroke), kept = screensOf(screens);
    paint_.assign(paint.begin(), paint.end());
    screens_.assign(kept.begin(), kept.end());
    name_ = font::downloadNameOf(*data.display, *data.entry, *data.fontdata);
    app_ = o.app;
    filled_ = fill != nullptr;
    stroked_ = stroke != nullptr;
    size_ = data.size;
    width_ = data.width;
    angle1_ = data.angle1;
    angle2_ = data.angle2;
    synthetic_ = data.synthetic;
    smallcapskind_ = data.smallcapskind;
    smallcapscase_ = data.smallcapscase;
    valid_ = true;
    return true;
  }

  bool valid_ = false;
  apphandle app_ = nullptr;
  bool filled_ = false, stroked_ = false;
  int32_t size_ = 0, angle1_ = 0, angle2_ = 0;
  uint16_t width_ = 0;
  uint32_t synthetic_ = 0;
  uint8_t smallcapskind_ = 0, smallcapscase_ = 0;
  std::string name_;
  std::vector<uint8_t> paint_, screens_, start_, line_;
};

// A FillText (fill given) or StrokeText (stroke given) of the line, with
// the box it spans along its baseline. A driver that sends text of its own
// while it takes a line gets that line's string made apart.
void sendTextCommand(TVD_Output &o, const TVD_Paint &block, glyphdata &data, const TVD_TextLine &line, COORD dx,
                     COORD dy, const TVD_FillAttr *fill, const TVD_StrokeAttr *stroke) {
  thread_local LineStrings strings;
  thread_local bool sending = false;
  LineStrings own;
  LineStrings &maker = sending ? own : strings;
  const std::span<const uint8_t> string = maker.make(o, data, line, fill, stroke, block.screens);
  if (string.empty()) return;
  const TVD_TextCommand record{clamp32(int64_t{dx} + line.startx), clamp32(int64_t{dy} + line.baseline),
                               clamp32(int64_t{dx} + line.endx), static_cast<int32_t>(string.size()), string.data()};
  struct Sending {
    bool &flag;
    const bool outer = !flag;
    explicit Sending(bool &f) : flag(f) { flag = true; }
    ~Sending() {
      if (outer) flag = false;
    }
  } scope(sending);
  DriverCommand(o, "drawtextline")
      .add(DRVTAG_TextLine, word(&record))
      .send(fill ? TVD_CMD_FILLTEXT : TVD_CMD_STROKETEXT, kDriverSubtype);
}

// ---------------------------------------------------------- raster outputs

// Whether a block draws anything on the current plate.
bool printable(TVD_Output &o, TVD_Paint &block) {
  return (block.filled && is_filledit_printable(&o, &block.fill)) ||
         (block.stroked && is_filledit_printable(&o, &block.strokes[0].fill));
}

// Cached coverage serves only a plain solid fill of the glyph as the face
// renders it.
uint32_t drawFlags(const TVD_Output &o, const TVD_Paint &block, const glyphdata &data) {
  uint32_t flags = o.renderclass;
  const bool graded = block.filled && (block.fill.style == TVD_FILL_LINEAR || block.fill.style == TVD_FILL_RADIAL);
  if (block.stroked || graded || (data.synthetic & (TVD_FONTSTYLE_BOLD | TVD_FONTSTYLE_ITALIC)))
    flags &= ~uint32_t{TVD_DRAWCHAR_BITMAP};
  return flags;
}

void drawRasterLine(TVD_Output &o, TVD_Paint &block, glyphdata &data, const TVD_TextLine &line, COORD dx, COORD dy) {
  if (!printable(o, block)) return;
  if (!isSpecial(o)) set_pen_from_coloredit(&o, &block.fill.colors[0], &block.fill);
  const uint32_t flags = drawFlags(o, block, data);
  const COORD y = clamp32(int64_t{dy} + line.baseline);
  for (uint32_t i = 0; i < std::min<uint32_t>(line.count, TVD_TEXTLINE_SIZE); ++i) {
    const TVD_TextLineEntry &entry = line.entries[i];
    if (static_cast<uint32_t>(entry.code) == kSpace) continue;
    drawchar(&o, &block, &data, clamp32(int64_t{dx} + entry.position), y, static_cast<uint32_t>(entry.code), flags);
  }
}

// ---------------------------------------------------------------- drawchar

// Coverage rows top first and without padding, whatever the engine's pitch
// and depth; 1-bit glyphs (embedded bitmaps) become full coverage.
void copyCoverage(const FT_Bitmap &bitmap, uint8_t *out) {
  const uint32_t width = bitmap.width;
  for (uint32_t row = 0; row < bitmap.rows; ++row) {
    const int64_t pitch = bitmap.pitch;
    const int64_t from = pitch >= 0 ? int64_t{row} * pitch : (int64_t{bitmap.rows} - 1 - row) * -pitch;
    const uint8_t *source = bitmap.buffer + from;
    uint8_t *target = out + size_t{row} * width;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(target, source, width);
    } else {
      for (uint32_t x = 0; x < width; ++x) target[x] = (source[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
    }
  }
}

bool fitsInt16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// The glyph rendered at the device point, drawn and kept in the glyph
// data's cache under the code the caller gave.
void drawRendered(TVD_Output &o, glyphdata &data, FT_GlyphSlot slot, const int32_t device[2], uint32_t code) {
  const FT_Bitmap &bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  if (bitmap.width > UINT16_MAX || bitmap.rows > UINT16_MAX || (bitmap.rows && !bitmap.buffer)) return;
  const auto width = static_cast<uint16_t>(bitmap.width), rows = static_cast<uint16_t>(bitmap.rows);
  // The engine counts y upwards from the translated origin.
  const COORD left = slot->bitmap_left;
  const COORD top = clamp32(2 * int64_t{device[1]} - slot->bitmap_top);
  const int64_t xoffset = int64_t{device[0]} - slot->bitmap_left, yoffset = int64_t{slot->bitmap_top} - device[1];
  ftglyph *cached =
      fitsInt16(xoffset) && fitsInt16(yoffset) ? addftglyph(o.display, &data, code, width, rows) : nullptr;
  std::vector<uint8_t> own;
  uint8_t *coverage = nullptr;
  if (cached) {
    cached->xoffset = static_cast<int16_t>(xoffset);
    cached->yoffset = static_cast<int16_t>(yoffset);
    coverage = TVD_FTGLYPH_COVERAGE(cached);
  } else {
    own.resize(size_t{width} * rows);
    coverage = own.data();
  }
  copyCoverage(bitmap, coverage);
  zz_raster_glyphfill(&o, left, top, width, rows, width, coverage);
}

// Glyph outlines in device units on an identity transform: the engine's
// 26.6 units from the device point, y turned downwards. `scale` brings
// engine pixels to device units where the engine renders at a lower
// resolution than the output's.
class OutlinePath {
 public:
  struct Scale {
    double x = 1, y = 1;
  };
  OutlinePath(TVD_Output &o, const int32_t device[2], Scale scale)
      : o_(o), x_(device[0]), y_(device[1]), scale_(scale) {}

  void add(const FT_Outline &outline) {
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
      const int last = outline.contours[c];
      if (last < first || last >= outline.n_points) return;
      addContour(outline, first, last);
      first = last + 1;
    }
  }

 private:
  struct P {
    int64_t x, y;
  };

  P device(const FT_Vector &v) const {
    if (scale_.x == 1 && scale_.y == 1) return {v.x / 64 + x_, y_ - v.y / 64};
    return {static_cast<int64_t>(std::trunc(double(v.x) * scale_.x / 64)) + x_,
            y_ - static_cast<int64_t>(std::trunc(double(v.y) * scale_.y / 64))};
  }
  void moveto(P p) { TVD_Moveto(&o_, clamp32(p.x), clamp32(p.y)); }
  void lineto(P p) { TVD_Lineto(&o_, clamp32(p.x), clamp32(p.y)); }
  void curveto(P a, P b, P c) {
    TVD_Curveto(&o_, clamp32(a.x), clamp32(a.y), clamp32(b.x), clamp32(b.y), clamp32(c.x), clamp32(c.y));
  }

  // A quadratic segment as a cubic, its control points two thirds of the
  // way to the quadratic one.
  void quadto(P from, P control, P to) {
    curveto({from.x + 2 * (control.x - from.x) / 3, from.y + 2 * (control.y - from.y) / 3},
            {to.x + 2 * (control.x - to.x) / 3, to.y + 2 * (control.y - to.y) / 3}, to);
  }

  void addContour(const FT_Outline &outline, int first, int last) {
    // Points past the contour's end are its start: that closes it, and a
    // contour ending in control points reads nothing beyond itself.
    const auto point = [&](int i) { return device(outline.points[i > last ? first : i]); };
    const auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i > last ? first : i]); };
    P current = point(first);
    moveto(current);
    for (int i = first + 1; i <= last; ++i) {
      switch (tag(i)) {
        case FT_CURVE_TAG_CUBIC:
          curveto(point(i), point(i + 1), point(i + 2));
          current = point(i + 2);
          i += 2;
          break;
        case FT_CURVE_TAG_CONIC: {
          const P control = point(i);
          P to = point(i + 1);
          if (tag(i + 1) == FT_CURVE_TAG_CONIC && i + 1 <= last) {
            to = {(control.x + to.x) / 2, (control.y + to.y) / 2};
          } else {
            ++i;
          }
          quadto(current, control, to);
          current = to;
          break;
        }
        default: current = point(i); lineto(current);
      }
    }
    TVD_Closepath(&o_);
  }

  TVD_Output &o_;
  int64_t x_, y_;
  Scale scale_;
};

// A special output measures with the engine at a fraction of its own
// resolution (the glyph sizes stay those of the type): the outlines come in
// pixels of that resolution and are scaled up to the output's device units,
// or a measured or converted glyph would shrink to that fraction of its size
// while keeping its place. Other raster outputs render at their resolution.
OutlinePath::Scale engineScale(const TVD_Output &o, const glyphdata &data) {
  if (!isSpecial(o) || !data.enginexresolution || !data.engineyresolution) return {};
  return {double(o.xresolution) / data.enginexresolution, double(o.yresolution) / data.engineyresolution};
}

// The glyph's outline filled and stroked as the block asks, on an identity
// transform, as its points are device units already.
void drawOutline(TVD_Output &o, TVD_Paint &block, const glyphdata &data, FT_GlyphSlot slot, const int32_t device[2]) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  TM2D *identity = TV_CreateTM2D(o.app);
  if (!identity) return;
  TM2D *saved = o.transform;
  o.transform = identity;
  if (!isSpecial(o)) TVD_Newpath(&o);
  OutlinePath(o, device, engineScale(o, data)).add(slot->outline);
  if (!isSpecial(o)) {
    if (block.filled) raster_fillpath(&o, &block.fill);
    if (block.stroked) raster_strokepath(&o, &block.strokes[0]);
  }
  o.transform = saved;
  TV_FreeTM2D(identity);
}

// A line keeps the state its first character was sent in. The paints of
// the underline, the outline, the reverse box and the shadow are read only
// for a line whose style shows that effect, and they are most of the
// state's bytes: a line of plain text, most lines, is spared their copy
// (the rest of the state is copied whole, whatever it holds).
void keepLineState(TVD_GraphicsState &kept, const TVD_GraphicsState &state) {
  constexpr uint32_t kEffects = TVD_STYLE_UNDERLINE | TVD_STYLE_OUTLINE | TVD_STYLE_REVERSE | TVD_STYLE_SHADOW;
  if (state.styleflags & kEffects) {
    kept = state;
    return;
  }
  constexpr size_t kPaint = sizeof(TVD_Paint);
  constexpr size_t kSkipped[] = {offsetof(TVD_GraphicsState, underlinepaint), offsetof(TVD_GraphicsState, outlinepaint),
                                 offsetof(TVD_GraphicsState, reversepaint), offsetof(TVD_GraphicsState, shadowpaint)};
  static_assert(kSkipped[0] + kPaint <= kSkipped[1] && kSkipped[1] + kPaint <= kSkipped[2] &&
                    kSkipped[2] + kPaint <= kSkipped[3] && kSkipped[3] + kPaint <= sizeof(TVD_GraphicsState),
                "the effect paints in their order");
  auto *to = reinterpret_cast<unsigned char *>(&kept);
  const auto *from = reinterpret_cast<const unsigned char *>(&state);
  size_t at = 0;
  for (const size_t skipped : kSkipped) {
    std::memcpy(to + at, from + at, skipped - at);
    at = skipped + kPaint;
  }
  std::memcpy(to + at, from + at, sizeof state - at);
}

}  // namespace

// ------------------------------------------------------------- interface

namespace talvenor::disp {

void freeTextLine(TVD_Output &output) {
  if (!output.textline) return;
  emptyLine(*output.textline);
  TV_MFree(output.textline);
  output.textline = nullptr;
}

}  // namespace talvenor::disp

int32_t TVD_BeginTextLine(TVD_Output *output) {
  if (!output) return 0;
  if (!output->textline) {
    output->textline = static_cast<TVD_TextLine *>(TV_MAlloc(output->app, sizeof(TVD_TextLine)));
    if (!output->textline) return 0;
    output->textline->glyphdata = nullptr;
  }
  emptyLine(*output->textline);
  return 1;
}

void TVD_OutputChar(TVD_Output *output, COORD x, COORD y, uint32_t code, COORD advance) {
  if (!output) return;
  TVD_Output &o = *output;
  // Every glyph asks: the current font that is there is taken without a
  // call.
  const auto hasFont = [&o] { return o.glyphdata || currentfont(&o); };
  if (!o.enabled) {
    // A gathering pass only learns which characters the job's fonts need.
    if (!isVector(o) || !hasFont()) return;
    const glyphdata &data = *o.glyphdata;
    if ((data.synthetic & TVD_FONTSTYLE_SMALLCAPS) && font::drawnAsSmallCapital(data.smallcapscase, code))
      code = TV_MakeUnicodeUpper(code);
    usescharacter(&o, data.fontdata, code);
    return;
  }
  if (!o.textline || !hasFont()) return;
  TVD_TextLine &line = *o.textline;
  uint32_t used = code;
  const uint16_t width = getcharwidth(o.glyphdata, code, &used);
  TV_dprintf(o.app, "TVD_OutputChar #2 %d (%d) width:%d (%d)\n", static_cast<int>(code), static_cast<int>(used),
             static_cast<int>(width), 10000);
  const bool vector = isVector(o);
  if (line.count > 0 && !o.textchanged && y == line.baseline && line.count < TVD_TEXTLINE_SIZE) {
    line.entries[line.count++] = {vector ? clamp32(int64_t{x} - line.endx) : x, static_cast<int32_t>(used)};
    line.endx = clamp32(int64_t{x} + advance);
    return;
  }
  if (line.count > 0) sendtextline(&o);
  keepLineState(line.state, o.gstate);
  line.startx = x;
  line.baseline = y;
  line.entries[0] = {vector ? 0 : x, static_cast<int32_t>(used)};
  line.count = 1;
  line.endx = clamp32(int64_t{x} + advance);
  line.glyphdata = o.glyphdata;
  useglyphdata(line.glyphdata);
  o.textchanged = 0;
}

int32_t TVD_EndTextLine(TVD_Output *output) {
  if (!output || !output->textline || !output->enabled || output->textline->count == 0) return 0;
  sendtextline(output);
  return 1;
}

void sendtextline(TVD_Output *output) {
  if (!output || !output->textline || output->textline->count == 0) return;
  TVD_Output &o = *output;
  TVD_TextLine &line = *o.textline;
  const bool raster = !isSpecial(o) && !isVector(o);
  if (raster) savegstate(&o);
  TVD_GraphicsState &s = line.state;
  if (s.styleflags & TVD_STYLE_REVERSE) paintReverse(o, line);
  if (s.styleflags & TVD_STYLE_SHADOW) paintShadow(o, line);
  if (s.styleflags & TVD_STYLE_UNDERLINE) paintUnderlines(o, line);
  TVD_Paint &block = (s.styleflags & TVD_STYLE_OUTLINE)   ? s.outlinepaint
                     : (s.styleflags & TVD_STYLE_REVERSE) ? s.reversepaint
                                                          : s.textpaint;
  drawtextline(&o, &block, line.glyphdata, 0, 0);
  emptyLine(line);
  if (raster) restoregstate(&o);
}

void drawtextline(TVD_Output *output, TVD_Paint *block, glyphdata *data, COORD dx, COORD dy) {
  if (!output || !output->textline || !block || !data) return;
  TVD_Output &o = *output;
  const TVD_TextLine &line = *o.textline;
  if (!isVector(o)) {
    drawRasterLine(o, *block, *data, line, dx, dy);
    return;
  }
  if (block->filled == 1) sendTextCommand(o, *block, *data, line, dx, dy, &block->fill, nullptr);
  if (block->stroked == 1) sendTextCommand(o, *block, *data, line, dx, dy, nullptr, &block->strokes[0]);
}

void drawchar(TVD_Output *output, TVD_Paint *block, glyphdata *data, COORD x, COORD y, uint32_t code, uint32_t flags) {
  if (!output || !block || !data || !data->entry || !data->fontdata) return;
  TVD_Output &o = *output;
  int32_t device[2] = {0, 0};
  TVD_ApplyTM2D(&o, device, x, y);
  auto face = static_cast<FT_Face>(getftface(o.display, data->entry));
  if (!face) return;
  const bool bitmap = (flags & TVD_DRAWCHAR_BITMAP) != 0;
  if (bitmap) {
    if (const ftglyph *cached = findftglyph(o.display, data, code)) {
      zz_raster_glyphfill(&o, clamp32(int64_t{device[0]} - cached->xoffset),
                          clamp32(int64_t{device[1]} - cached->yoffset), cached->width, cached->rows, cached->width,
                          TVD_FTGLYPH_COVERAGE(cached));
      return;
    }
  }
  FT_Matrix matrix{data->matrix[0], data->matrix[1], data->matrix[2], data->matrix[3]};
  FT_Vector translation{FT_Pos{device[0]} * 64, FT_Pos{device[1]} * 64};
  FT_Set_Transform(face, &matrix, bitmap ? &translation : nullptr);
  uint32_t drawn = code;
  FT_Error sized = 0;
  if ((data->synthetic & TVD_FONTSTYLE_SMALLCAPS) && font::drawnAsSmallCapital(data->smallcapscase, code)) {
    drawn = TV_MakeUnicodeUpper(code);
    sized = FT_Set_Char_Size(face, data->smallcapsxsize, data->smallcapsysize, data->enginexresolution,
                             data->engineyresolution);
  } else {
    sized = FT_Set_Char_Size(face, data->xsize, data->ysize, data->enginexresolution, data->engineyresolution);
  }
  const uint32_t glyph = font::glyphIndexOf(*data->fontdata, face, font::throughOverlay(*data->fontdata, drawn));
  const FT_Int32 load = bitmap ? FT_LOAD_RENDER : FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
  const bool loaded = !sized && !FT_Load_Glyph(face, glyph, load);
  // The face is shared: the next user sets its own transform.
  if (loaded && bitmap) drawRendered(o, *data, face->glyph, device, code);
  if (loaded && !bitmap) drawOutline(o, *block, *data, face->glyph, device);
  FT_Set_Transform(face, nullptr, nullptr);
}

int32_t buildtextattr(apphandle, CommandStringBuilder *builder, glyphdata *data) {
  if (!builder || !data || !data->display || !data->entry || !data->fontdata) return 0;
  const char *name = font::downloadNameOf(*data->display, *data->entry, *data->fontdata);
  const auto vnum = [&](uint32_t n) { return TV_AddCommandVNUM(builder, n) != 0; };
  bool ok = attributeCommand(builder, TEXT_TYPEFONT, 0, [&] {
    return TV_AddCommandDATA(builder, name, static_cast<uint32_t>(std::strlen(name))) != 0;
  });
  ok = attributeCommand(builder, TEXT_TYPESIZE, 0, [&] { return vnum(static_cast<uint32_t>(data->size)); }) && ok;
  ok = attributeCommand(builder, TEXT_TYPEWIDTH, 0, [&] { return vnum(data->width); }) && ok;
  ok = attributeCommand(builder, TEXT_ROTATE, 0,
                        [&] {
                          const bool first = TV_AddCommandSVNUM(builder, data->angle1) != 0;
                          return data->angle2 == data->angle1 ? first
                                                              : TV_AddCommandSVNUM(builder, data->angle2) != 0 && first;
                        }) &&
       ok;
  ok = attributeCommand(builder, TEXT_BOLD, kStyleValue,
                        [&] { return vnum((data->synthetic & TVD_FONTSTYLE_BOLD) ? 1 : 0); }) &&
       ok;
  ok = attributeCommand(builder, TEXT_ITALIC, kStyleValue,
                        [&] { return vnum((data->synthetic & TVD_FONTSTYLE_ITALIC) ? 2 : 0); }) &&
       ok;
  ok = attributeCommand(builder, TEXT_SMALLCAPS, kStyleValue,
                        [&] {
                          if (!(data->synthetic & TVD_FONTSTYLE_SMALLCAPS)) return vnum(0);
                          return vnum(data->smallcapskind) && vnum(kSmallCapsWidth) && vnum(kSmallCapsHeight) &&
                                 vnum(data->smallcapscase);
                        }) &&
       ok;
  return ok ? 1 : 0;
}

int32_t buildtextchars(CommandStringBuilder *builder, glyphdata *data, const TVD_TextLine *line) {
  if (!builder || !data || !data->fontdata || !line) return 0;
  // The characters and their kern commands are encoded here and added at
  // once: a line is hundreds of them, each a command of its own through
  // the builder otherwise. The bytes are the builder's.
  uint8_t bytes[TVD_TEXTLINE_SIZE * kMostEntryBytes];
  const size_t used = encodeCharacters(*data->fontdata, *line, bytes);
  return TV_AddCommandDATA(builder, bytes, static_cast<uint32_t>(used)) ? 1 : 0;
}
