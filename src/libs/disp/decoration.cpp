// Screen decorations and small outputs: what a document window shows beside
// the document (the pasteboard, page edges with their drop shadow, the page
// grid, guides, icons and the selection handles of objects), EPS data placed
// on vector outputs, and the small setters of fill and stroke colours and of
// a dotted stroke that other areas use without building a command string.
// Decorations paint the tile raster in device pixels after the page content
// of the same tile and strip; handles go onto the window itself, inverted,
// so that the program can take them away by drawing them again.
#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

namespace disp = talvenor::disp;

constexpr int32_t kShadow = 3;  // the drop shadow's thickness in pixels
constexpr uint16_t kFull = 10000;
constexpr int32_t kThousand = 1000;

struct Pixel {
  int32_t x, y;
};

Pixel pixelOf(const TVD_Output &o, COORD x, COORD y) {
  Pixel p{};
  TV_ApplyTM2D(o.transform, &p.x, &p.y, x, y);
  return p;
}

// A pen of the tile raster for a colour 0x00RRGGBB; false without a raster.
bool penOf(TVD_Output &o, uint32_t color, zz_pen &pen) {
  return get_pen_from_8bit_rgb(&o, static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                               static_cast<uint8_t>(color), &pen) != 0;
}

using disp::clamp32;

int32_t plus(int32_t a, int64_t b) { return clamp32(a + b); }

// ---------------------------------------------------------------- page borders

CBBox unionOf(std::span<const CBBox> boxes) {
  CBBox u = boxes.front();
  for (const CBBox &b : boxes.subspan(1)) {
    u.left = std::min(u.left, b.left);
    u.top = std::min(u.top, b.top);
    u.right = std::max(u.right, b.right);
    u.bottom = std::max(u.bottom, b.bottom);
  }
  return u;
}

// Everything of the raster outside the page's columns and rows. A page
// that lies wholly left of or above the raster still leaves the rest to the
// pasteboard.
void paintPasteboard(TVD_Output &o, Pixel p0, Pixel p1, const zz_pen &pen) {
  const int32_t width = o.tileraster->width, height = o.tileraster->height;
  if (p0.x > 0) zz_raster_fillbox(&o, 0, 0, p0.x - 1, height - 1, &pen);
  if (p1.x < width - 1) zz_raster_fillbox(&o, plus(p1.x, 1), 0, width - 1, height - 1, &pen);
  if (p0.y > 0) zz_raster_fillbox(&o, 0, 0, width - 1, p0.y - 1, &pen);
  if (p1.y < height - 1) zz_raster_fillbox(&o, 0, plus(p1.y, 1), width - 1, height - 1, &pen);
}

// Below the page and, on the side away from the light, beside it; a spread
// casts it on both sides.
void paintShadow(TVD_Output &o, Pixel p0, Pixel p1, int16_t side, bool spread, const zz_pen &pen) {
  const auto band = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    zz_raster_fillbox(&o, clamp32(x0), clamp32(y0), clamp32(x1), clamp32(y1), &pen);
  };
  const int64_t x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
  if (side == 0 && !spread) {
    band(x0 + 2, y1 + 1, x1 - 2, y1 + kShadow);
  } else if (side == 0) {
    band(x0 - kShadow, y0 + kShadow, x0 - 1, y1 + kShadow);
    band(x0, y1 + 1, x1, y1 + kShadow);
    band(x1 + 1, y0 + kShadow, x1 + kShadow, y1 + kShadow);
  } else if (side == -1) {
    band(x0 - kShadow, y0 + kShadow, x0 - 1, y1 + kShadow);
    band(x0, y1 + 1, x1 - kShadow, y1 + kShadow);
  } else {
    band(x1 + 1, y0 + kShadow, x1 + kShadow, y1 + kShadow);
    band(x0 + kShadow, y1 + 1, x1, y1 + kShadow);
  }
}

// The frame of a box in pixels.
void outline(TVD_Output &o, const CBBox &box, const zz_pen &pen) {
  const Pixel a = pixelOf(o, box.left, box.top), b = pixelOf(o, box.right, box.bottom);
  zz_raster_strokebox(&o, a.x, a.y, b.x, b.y, &pen);
}

// ---------------------------------------------------------------------- guides

template <class Fill>
void drawGuides(TVD_Output &o, std::span<const COORD> positions, uint32_t color, Fill fill) {
  zz_pen pen{};
  if (positions.empty() || !penOf(o, color, pen)) return;
  for (const COORD p : positions) fill(p, pen);
}

// A guide runs between its two end pixels, not over them: one whose ends
// are next to each other, or the wrong way round, has no pixel to fill.
bool between(int32_t start, int32_t end) { return int64_t(start) + 1 <= int64_t(end) - 1; }

// ---------------------------------------------------------------------- handles

// A line of a handle. A line whose two ends meet is the one pixel there: the
// draw context strokes no line of length 0.
void line(DrawHandle *draw, int32_t hx, int32_t hy, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const auto at = [](int32_t base, int32_t offset) { return static_cast<int16_t>(base + offset); };
  if (x0 == x1 && y0 == y1) {
    TV_DrawFilledBoxXY(draw, at(hx, x0), at(hy, y0), at(hx, x0), at(hy, y0));
    return;
  }
  TV_DrawMoveTo(draw, at(hx, x0), at(hy, y0));
  TV_DrawLineTo(draw, at(hx, x1), at(hy, y1));
}

struct Segment {
  int8_t x0, y0, x1, y1;
};

// clang-format off
constexpr Segment kCross[] = {{0, 0, -3, -3}, {1, 1, 3, 3}, {-1, 1, -3, 3}, {1, -1, 3, -3}};
constexpr Segment kWhirl[] = {
    {0, -2, 1, -1}, {2, 0, 1, 1},  {0, 2, -1, 1}, {-2, 0, -1, -1},
    {0, -3, 2, -1}, {3, 0, 1, 2},  {0, 3, -2, 1}, {-3, 0, -1, -2},
    {0, -4, 3, -1}, {4, 0, 1, 3},  {0, 4, -3, 1}, {-4, 0, -1, -3}};
constexpr Segment kDiamond[] = {{0, -2, 0, -2}, {-1, -1, 1, -1}, {-2, 0, 2, 0}, {-1, 1, 1, 1}, {0, 2, 0, 2}};
// clang-format on

void lines(DrawHandle *draw, int32_t hx, int32_t hy, std::span<const Segment> segments) {
  for (const Segment &s : segments) line(draw, hx, hy, s.x0, s.y0, s.x1, s.y1);
}

// A square of `size` pixels centred on the handle point.
void square(DrawHandle *draw, int32_t hx, int32_t hy, int32_t size, bool filled) {
  const auto x = static_cast<int16_t>(hx - size / 2), y = static_cast<int16_t>(hy - size / 2);
  const auto side = static_cast<uint16_t>(size);
  if (filled)
    TV_DrawFilledBoxWH(draw, x, y, side, side);
  else
    TV_DrawBoxWH(draw, x, y, side, side);
}

void drawHandleKind(DrawHandle *draw, uint16_t kind, int16_t hx, int16_t hy) {
  switch (kind) {
    case TVD_HANDLE_SQUARE: square(draw, hx, hy, 5, false); break;
    case TVD_HANDLE_FILLEDSQUARE: square(draw, hx, hy, 5, true); break;
    case TVD_HANDLE_CROSS: lines(draw, hx, hy, kCross); break;
    case TVD_HANDLE_CIRCLE: TV_DrawEllipse(draw, hx, hy, 2, 2); break;
    case TVD_HANDLE_DISC: TV_DrawFilledEllipse(draw, hx, hy, 2, 2); break;
    case TVD_HANDLE_BIGSQUARE: square(draw, hx, hy, 7, false); break;
    case TVD_HANDLE_FILLEDBIGSQUARE: square(draw, hx, hy, 7, true); break;
    case TVD_HANDLE_WHIRL: lines(draw, hx, hy, kWhirl); break;
    case TVD_HANDLE_DIAMOND: lines(draw, hx, hy, kDiamond); break;
    case TVD_HANDLE_DOT: square(draw, hx, hy, 3, true); break;
    default: break;
  }
}

bool hasWindow(const TVD_Output &o) { return o.kind == TVD_OUTPUT_SCREEN && o.window; }

// The square frames of a handle group, in pixels of the draw handle they
// were placed for. A thousand selected objects have eight thousand
// handles: painting each on its own costs the window a pass a handle.
struct HandleGroup {
  int32_t depth = 0;
  DrawHandle *draw = nullptr;
  std::vector<WinRect> frames;
};

HandleGroup *handleGroupOf(const TVD_Output &o) { return static_cast<HandleGroup *>(o.handlegroup); }

// The frames gathered, drawn as the handle kinds are: inverted, solid.
void drawFrames(HandleGroup &group) {
  if (group.frames.empty() || !group.draw) return;
  DrawHandle *draw = group.draw;
  const int16_t previous = TV_SetDrawMode(draw, DRAWMODE_INVERT);
  TV_SetForePen(draw, 0);
  TV_SetLineStyle(draw, 0xFFFF);
  TV_DrawBoxFramesXY(draw, group.frames.data(), static_cast<int32_t>(group.frames.size()));
  TV_SetDrawMode(draw, previous);
  group.frames.clear();
}

// Gathers a square frame handle; false when it is to be drawn at once (no
// group, another kind, no room).
bool gathered(TVD_Output &o, DrawHandle *draw, uint16_t kind, int32_t hx, int32_t hy) {
  HandleGroup *group = handleGroupOf(o);
  if (!group || (kind != TVD_HANDLE_SQUARE && kind != TVD_HANDLE_BIGSQUARE)) return false;
  if (group->draw != draw) drawFrames(*group);
  group->draw = draw;
  const int32_t size = kind == TVD_HANDLE_SQUARE ? 5 : 7;
  // Placed as square() places it; one whose far edge passes the 16-bit
  // range draws at once.
  const auto x = static_cast<int16_t>(hx - size / 2), y = static_cast<int16_t>(hy - size / 2);
  if (x + size - 1 > INT16_MAX || y + size - 1 > INT16_MAX) return false;
  const WinRect frame{x, y, static_cast<int16_t>(x + size - 1), static_cast<int16_t>(y + size - 1)};
  try {
    group->frames.push_back(frame);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------- colours

// Process CMYK with the model values and the inks both the components; the
// colour's own tint stays.
void setProcessColor(TVD_ColorAttr &color, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  color.model = TVD_MODEL_CMYK;
  const int32_t values[4] = {c, m, y, k};
  std::copy(values, values + 4, color.model_values.values);
  color.c = c;
  color.m = m;
  color.y = y;
  color.k = k;
  color.definitiontint = kFull;
}

TVD_StrokeAttr *strokeOf(TVD_Output *output, uint16_t stroke) {
  return output && stroke <= 1 ? &output->gstate.textpaint.strokes[stroke] : nullptr;
}

// One grid point: the point and its arms, each pixel clipped by the raster.
void plotCross(TVD_Output &o, Pixel p, int16_t arm, const zz_pen &pen) {
  zz_raster_plotpixel(&o, p.x, p.y, &pen);
  for (int32_t i = 1; i <= arm; ++i) {
    zz_raster_plotpixel(&o, plus(p.x, -i), p.y, &pen);
    zz_raster_plotpixel(&o, plus(p.x, i), p.y, &pen);
    zz_raster_plotpixel(&o, p.x, plus(p.y, -i), &pen);
    zz_raster_plotpixel(&o, p.x, plus(p.y, i), &pen);
  }
}

}  // namespace

// ================================================================ tile raster

int32_t TVD_DrawPageBorders(TVD_Output *output, int16_t count, const CBBox *boxes, uint32_t pagecolor,
                            uint32_t bordercolor, int16_t shadowside, uint32_t shadowcolor, uint32_t pasteboardcolor) {
  if (!output || !output->tileraster) return 0;
  TVD_Output &o = *output;
  zz_pen page{}, border{}, shadow{}, pasteboard{};
  penOf(o, pagecolor, page);
  // Without pages the window shows an empty page colour.
  if (!boxes || count <= 0) {
    zz_raster_fillbox(&o, 0, 0, o.tileraster->width - 1, o.tileraster->height - 1, &page);
    return 1;
  }
  penOf(o, bordercolor, border);
  penOf(o, shadowcolor, shadow);
  penOf(o, pasteboardcolor, pasteboard);
  const std::span<const CBBox> pages(boxes, static_cast<size_t>(count));
  const CBBox area = unionOf(pages);
  const Pixel p0 = pixelOf(o, area.left, area.top), p1 = pixelOf(o, area.right, area.bottom);
  zz_raster_fillbox(&o, p0.x, p0.y, p1.x, p1.y, &page);
  zz_raster_strokebox(&o, p0.x, p0.y, p1.x, p1.y, &border);
  paintPasteboard(o, p0, p1, pasteboard);
  paintShadow(o, p0, p1, shadowside, count > 1, shadow);
  // The union's frame holds the first page's outer edges; the others show
  // where the pages of a spread meet.
  for (const CBBox &box : pages.subspan(1)) outline(o, box, border);
  return 1;
}

// Only x is tested against the raster; the pixels themselves are clipped
// by the raster calls, which keeps crosses whole at the top and bottom.
// A window's mapping neither turns nor slants: a column's pixel then
// depends on x alone and a row's on y alone, so each is mapped once, and
// rows whose crosses miss the raster (most of a page when a scroll draws
// a strip) are passed over.
int32_t TVD_DrawPageGrid(TVD_Output *output, COORD x0, COORD y0, COORD dx, COORD dy, COORD x1, COORD y1, uint32_t color,
                         int16_t arm) {
  if (!output) return 0;
  TVD_Output &o = *output;
  zz_pen pen{};
  // A step of nothing would never reach the far corner.
  if (dx <= 0 || dy <= 0 || !o.tileraster || !penOf(o, color, pen)) return 1;
  const int32_t width = o.tileraster->width, height = o.tileraster->height;
  if (o.transform && o.transform->b == 0 && o.transform->c == 0) {
    std::vector<int32_t> columns;
    for (int64_t x = x0; x < x1; x += dx) {
      const int32_t column = pixelOf(o, static_cast<COORD>(x), 0).x;
      if (column >= 0 && column < width) columns.push_back(column);
    }
    const int64_t reach = std::max<int64_t>(arm, 0);
    for (int64_t y = y0; y < y1 && !columns.empty(); y += dy) {
      const int32_t row = pixelOf(o, 0, static_cast<COORD>(y)).y;
      if (row + reach < 0 || row - reach >= height) continue;
      for (const int32_t column : columns) plotCross(o, {column, row}, arm, pen);
    }
    return 1;
  }
  for (int64_t y = y0; y < y1; y += dy) {
    for (int64_t x = x0; x < x1; x += dx) {
      const Pixel p = pixelOf(o, static_cast<COORD>(x), static_cast<COORD>(y));
      if (p.x < 0 || p.x >= width) continue;
      plotCross(o, p, arm, pen);
    }
  }
  return 1;
}

int32_t TVD_DrawPageHGuides(TVD_Output *output, const COORD *positions, int16_t count, COORD extent, uint32_t color) {
  if (!output) return 0;
  if (!positions || count <= 0) return 1;
  TVD_Output &o = *output;
  const int32_t end = pixelOf(o, extent, positions[0]).x;
  drawGuides(o, {positions, static_cast<size_t>(count)}, color, [&](COORD p, const zz_pen &pen) {
    const Pixel start = pixelOf(o, 0, p);
    if (between(start.x, end)) zz_raster_fillbox(&o, start.x + 1, start.y, end - 1, start.y, &pen);
  });
  return 1;
}

int32_t TVD_DrawPageVGuides(TVD_Output *output, const COORD *positions, int16_t count, COORD extent, uint32_t color) {
  if (!output) return 0;
  if (!positions || count <= 0) return 1;
  TVD_Output &o = *output;
  const int32_t end = pixelOf(o, positions[0], extent).y;
  drawGuides(o, {positions, static_cast<size_t>(count)}, color, [&](COORD p, const zz_pen &pen) {
    const Pixel start = pixelOf(o, p, 0);
    if (between(start.y, end)) zz_raster_fillbox(&o, start.x, start.y + 1, start.x, end - 1, &pen);
  });
  return 1;
}

int32_t TVD_DrawIcon(TVD_Output *output, uint16_t id, int32_t color, int16_t hotx, int16_t hoty, COORD x, COORD y) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (o.kind != TVD_OUTPUT_SCREEN || !o.tileraster) return 1;
  RsrcIconImage *image = TV_GetIconItem(o.app, TV_GetIcon(o.app, id));
  const auto *pixels = reinterpret_cast<const uint8_t *>(TV_GetIconItemAttr(image, ICONITEMATTR_Pixels));
  if (!pixels) return 1;
  const auto width = static_cast<uint16_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Width));
  const auto height = static_cast<uint16_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Height));
  // Rows of four bytes a pixel; an icon too wide for that has no row size.
  if (width > UINT16_MAX / 4) return 1;
  const auto rowbytes = static_cast<uint16_t>(width * 4);
  const Pixel p = pixelOf(o, x, y);
  const int32_t left = plus(p.x, -hotx), top = plus(p.y, -hoty);
  if (color == TVD_ICON_OWNCOLORS)
    zz_raster_iconfill(&o, left, top, width, height, rowbytes, pixels);
  else
    zz_raster_templatefill(&o, left, top, width, height, rowbytes, pixels, static_cast<uint32_t>(color));
  return 1;
}

// ===================================================================== window

int32_t TVD_DrawHandle(TVD_Output *output, uint16_t kind, COORD x, COORD y) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (!hasWindow(o)) return 1;
  DrawHandle *draw = disp::screenDrawHandle(o);
  const Pixel p = pixelOf(o, x, y);
  if (gathered(o, draw, kind, p.x, p.y)) return 1;
  const int16_t previous = TV_SetDrawMode(draw, DRAWMODE_INVERT);
  TV_SetForePen(draw, 0);
  TV_SetLineStyle(draw, 0xFFFF);
  drawHandleKind(draw, kind, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
  TV_SetDrawMode(draw, previous);
  return 1;
}

int32_t TVD_BeginHandleGroup(TVD_Output *output) {
  if (!output) return 0;
  HandleGroup *group = handleGroupOf(*output);
  if (!group) {
    group = new (std::nothrow) HandleGroup;
    // Without room the handles draw one by one, as they would anyway.
    if (!group) return 1;
    output->handlegroup = group;
  }
  ++group->depth;
  return 1;
}

int32_t TVD_EndHandleGroup(TVD_Output *output) {
  if (!output) return 0;
  HandleGroup *group = handleGroupOf(*output);
  if (!group || --group->depth > 0) return 1;
  drawFrames(*group);
  disp::dropHandleGroup(*output);
  return 1;
}

void disp::dropHandleGroup(TVD_Output &output) {
  delete handleGroupOf(output);
  output.handlegroup = nullptr;
}

int32_t TVD_DrawCBBoxHandles(TVD_Output *output, uint16_t kind, const CBBox *box) {
  if (!output) return 0;
  if (!hasWindow(*output) || !box) return 1;
  const auto middle = [](COORD a, COORD b) { return static_cast<COORD>((int64_t(a) + b) >> 1); };
  const COORD cx = middle(box->left, box->right), cy = middle(box->top, box->bottom);
  const COORD points[8][2] = {{box->left, box->top},     {cx, box->top},    {box->right, box->top},   {box->right, cy},
                              {box->right, box->bottom}, {cx, box->bottom}, {box->left, box->bottom}, {box->left, cy}};
  for (const auto &point : points) TVD_DrawHandle(output, kind, point[0], point[1]);
  return 1;
}

// ========================================================================= EPS

int32_t TVD_OutputEPS(TVD_Output *output, COORD x, COORD y, int16_t xscale, int16_t yscale, const CBBox *box,
                      int32_t ignored, const void *data, uint32_t length) {
  return TVD_OutputEPSL(output, x, y, int32_t{xscale} * kThousand, int32_t{yscale} * kThousand, box, ignored, data,
                        length);
}

// Raster outputs draw the EPS preview themselves. The data goes out also
// during a gathering pass: drivers may gather what the EPS needs.
int32_t TVD_OutputEPSL(TVD_Output *output, COORD x, COORD y, int32_t xscale, int32_t yscale, const CBBox *box, int32_t,
                       const void *data, uint32_t length) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if ((o.kind != TVD_OUTPUT_POSTSCRIPT && o.kind != TVD_OUTPUT_PDF) || !data) return 1;
  const int32_t scales[2] = {xscale, yscale};
  const int16_t shortScales[2] = {static_cast<int16_t>(xscale / kThousand), static_cast<int16_t>(yscale / kThousand)};
  const Pixel device = pixelOf(o, x, y);
  const int32_t position[2] = {device.x, device.y};
  const int32_t rotation[2] = {o.rotatex, o.rotatey};
  return disp::DriverCommand(o, "TVD_OutputEPSL")
      .add(DRVTAG_Data, disp::word(data))
      .add(DRVTAG_DataLength, length)
      .add(DRVTAG_EPSBox, disp::word(box))
      .add(DRVTAG_LScale, disp::word(scales))
      .add(DRVTAG_Scale, disp::word(shortScales))
      .add(DRVTAG_Position, disp::word(position))
      .add(DRVTAG_Rotation, disp::word(rotation))
      .send(TVD_CMD_SENDEPS, MODSUB_PRINTER_POSTSCRIPT);
}

// ====================================================================== paint

void setoutputfillcolorCMYK(TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  if (output) setProcessColor(output->gstate.textpaint.fill.colors[0], c, m, y, k);
}

void setoutputstrokecolorCMYK(TVD_Output *output, uint16_t stroke, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  if (TVD_StrokeAttr *s = strokeOf(output, stroke)) setProcessColor(s->fill.colors[0], c, m, y, k);
}

// One-point dashes with one-point gaps, from the start.
void setoutputstrokedash(TVD_Output *output, uint16_t stroke) {
  TVD_StrokeAttr *s = strokeOf(output, stroke);
  if (!s) return;
  constexpr uint32_t kPoint = 25400;
  const uint32_t numbers[] = {0, 2, kPoint, kPoint};
  int32_t length = 0;
  for (const uint32_t n : numbers) length += TV_MakeVNUM(s->dash + length, n);
  s->style = TVD_STROKE_DASHES;
  s->dashlength = length;
}
