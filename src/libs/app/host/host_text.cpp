// Text for both backends: pango lays it out and draws it on the cairo context
// of a draw cycle, whether GTK brought the context or the no-display backend
// made it on an image surface. The font map and its contexts are the
// process's, made on first use and kept: fonts are found and cached once,
// and text can be measured before any backend runs.
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "host_internal.h"

namespace talvenor::host {

namespace {

constexpr double kTextResolution = 72;
// What fontconfig makes of a family it does not have, said outright.
constexpr const char *kInterfaceFace = "sans-serif";

struct TextEngine {
  PangoFontMap *fontMap = nullptr;
  PangoContext *measuring = nullptr;  // never tied to a context: the same metrics everywhere
  PangoContext *drawing = nullptr;    // follows the context of each draw
};

// Grey anti-aliasing without hinting: glyphs land where the metrics say on
// any surface, so that measuring and drawing agree and the backends match.
void setTextOptions(PangoContext *context) {
  pango_cairo_context_set_resolution(context, kTextResolution);
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

TextEngine *textEngine() {
  static TextEngine engine;
  if (engine.drawing) return &engine;
  if (!engine.fontMap) engine.fontMap = pango_cairo_font_map_new();
  if (!engine.fontMap) return nullptr;
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(engine.fontMap), kTextResolution);
  if (!engine.measuring) engine.measuring = pango_font_map_create_context(engine.fontMap);
  if (!engine.measuring) return nullptr;
  setTextOptions(engine.measuring);
  engine.drawing = pango_font_map_create_context(engine.fontMap);
  if (!engine.drawing) return nullptr;
  setTextOptions(engine.drawing);
  return &engine;
}

bool usable(const TextFont &font, const char *text) { return text && font.size > 0 && font.size <= kMaxTextSize; }

// The fixed metric tests give the no-display backend; a width of 0 is none.
struct FixedMetric {
  double characterWidth = 0, height = 0;
};

FixedMetric &fixedMetric() {
  static FixedMetric metric;
  return metric;
}

bool measuresFixed() { return fixedMetric().characterWidth > 0 && ActiveBackend() == Backend::NoDisplay; }

double characterCount(const std::string &text) {
  return static_cast<double>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Lines of the fixed metric: as many whole characters a line as the width
// holds, at least one.
TextExtent fixedExtent(const std::string &text, double width) {
  const FixedMetric &metric = fixedMetric();
  const double characters = characterCount(text);
  const double perLine = width > 0 ? std::max(1.0, std::floor(width / metric.characterWidth)) : characters;
  const double lines = std::max(1.0, std::ceil(characters / perLine));
  return {std::min(characters, perLine) * metric.characterWidth, lines * metric.height};
}

// The text to lay out: up to a zero byte and the length limit, cut after a
// whole character, with what is not UTF-8 made replacement characters.
std::string cleanText(const char *text, size_t length) {
  size_t size = strnlen(text, std::min(length, kMaxTextLength));
  if (size == kMaxTextLength && length > kMaxTextLength)
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  if (g_utf8_validate(text, static_cast<gssize>(size), nullptr)) return {text, size};
  gchar *valid = g_utf8_make_valid(text, static_cast<gssize>(size));
  std::string made(valid);
  g_free(valid);
  return made;
}

struct LayoutRelease {
  void operator()(PangoLayout *layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutRelease>;

Layout makeLayout(PangoContext *context, const TextFont &font, const std::string &text) {
  Layout layout(pango_layout_new(context));
  PangoFontDescription *description = pango_font_description_new();
  pango_font_description_set_family(description, font.family && *font.family ? font.family : kInterfaceFace);
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

PangoRectangle lineBox(PangoLayout *layout) {
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  return logical;
}

double pixels(int units) { return static_cast<double>(units) / PANGO_SCALE; }

// A layout for drawing on `cr`; NULL when there is nothing to draw.
Layout layoutFor(cairo_t *cr, const TextFont &font, const char *text, size_t length) {
  if (!cr || !usable(font, text)) return nullptr;
  TextEngine *engine = textEngine();
  if (!engine) return nullptr;
  const std::string clean = cleanText(text, length);
  if (clean.empty()) return nullptr;
  pango_cairo_update_context(cr, engine->drawing);
  return makeLayout(engine->drawing, font, clean);
}

void show(cairo_t *cr, PangoLayout *layout, double x, double top) {
  cairo_new_path(cr);
  cairo_move_to(cr, x, top);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
}

}  // namespace

TextExtent MeasureText(const TextFont &font, const char *text, size_t length) {
  if (!usable(font, text)) return {};
  const std::string clean = cleanText(text, length);
  if (clean.empty()) return {};
  if (measuresFixed()) return fixedExtent(clean, 0);
  TextEngine *engine = textEngine();
  if (!engine) return {};
  const PangoRectangle box = lineBox(makeLayout(engine->measuring, font, clean).get());
  return {pixels(box.width), pixels(box.height)};
}

TextExtent MeasureWrappedText(const TextFont &font, const char *text, size_t length, double width) {
  if (!usable(font, text) || !(width > 0 && width <= kMaxCoordinate * 4.0)) return {};
  const std::string clean = cleanText(text, length);
  if (clean.empty()) return {};
  if (measuresFixed()) return fixedExtent(clean, width);
  TextEngine *engine = textEngine();
  if (!engine) return {};
  const Layout layout = makeLayout(engine->measuring, font, clean);
  pango_layout_set_single_paragraph_mode(layout.get(), FALSE);
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  const PangoRectangle box = lineBox(layout.get());
  return {pixels(box.width), pixels(box.height)};
}

void test::SetTextMetric(double characterWidth, double height) {
  fixedMetric() = characterWidth > 0 ? FixedMetric{characterWidth, std::max(0.0, height)} : FixedMetric{};
}

void DrawTextLine(cairo_t *cr, const TextFont &font, double x, double bottom, const char *text, size_t length) {
  const Layout layout = layoutFor(cr, font, text, length);
  if (!layout) return;
  const PangoRectangle box = lineBox(layout.get());
  show(cr, layout.get(), x, bottom - pixels(box.y + box.height));
}

void DrawTextInBox(cairo_t *cr, const TextFont &font, double x, double y, double width, double height, TextAlign align,
                   const char *text, size_t length) {
  if (!(width > 0 && height > 0 && width <= kMaxCoordinate * 4.0)) return;
  const Layout layout = layoutFor(cr, font, text, length);
  if (!layout) return;
  pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_MIDDLE);
  pango_layout_set_alignment(layout.get(), align == TextAlign::Right    ? PANGO_ALIGN_RIGHT
                                           : align == TextAlign::Centre ? PANGO_ALIGN_CENTER
                                                                        : PANGO_ALIGN_LEFT);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  show(cr, layout.get(), x, y);
  cairo_restore(cr);
}

}  // namespace talvenor::host
