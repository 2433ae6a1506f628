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
#include <utility>
#include <vector>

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

// The height of a measured layout. Where fontconfig gives no font at all
// (a machine or test without fonts), pango shows the text as boxes of its
// own but may report the line's height from memory it never set: a label
// then measured a million pixels high and took a window's whole view. A
// line holding a run without a font is as high as pango's own boxes, or
// as the tallest run that has a font.
int measuredHeight(PangoLayout *layout, const PangoRectangle &box) {
  bool fontless = false;
  for (GSList *line = pango_layout_get_lines_readonly(layout); line && !fontless; line = line->next)
    for (GSList *run = static_cast<PangoLayoutLine *>(line->data)->runs; run && !fontless; run = run->next)
      fontless = !static_cast<PangoGlyphItem *>(run->data)->item->analysis.font;
  if (!fontless) return box.height;
  int height = 0;
  for (GSList *line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    int tallest = PANGO_UNKNOWN_GLYPH_HEIGHT * PANGO_SCALE;
    for (GSList *run = static_cast<PangoLayoutLine *>(line->data)->runs; run; run = run->next) {
      const auto *glyphs = static_cast<PangoGlyphItem *>(run->data);
      if (!glyphs->item->analysis.font) continue;
      PangoRectangle logical{};
      pango_glyph_string_extents(glyphs->glyphs, glyphs->item->analysis.font, nullptr, &logical);
      tallest = std::max(tallest, logical.height);
    }
    height += tallest;
  }
  return height;
}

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

// The drawing context follows the transform and the surface's font
// options of each draw. Pango counts every update as a change, which lays
// out again every layout made on the context; the update is made only when
// one of the two differs from the last draw's.
class ContextFollower {
 public:
  ContextFollower() : options_(cairo_font_options_create()), probe_(cairo_font_options_create()) {}
  ~ContextFollower() {
    cairo_font_options_destroy(options_);
    cairo_font_options_destroy(probe_);
  }
  ContextFollower(const ContextFollower &) = delete;
  ContextFollower &operator=(const ContextFollower &) = delete;

  void follow(cairo_t *cr, PangoContext *context) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_surface_get_font_options(cairo_get_target(cr), probe_);
    if (followed_ == context && std::memcmp(&matrix, &matrix_, sizeof matrix) == 0 &&
        cairo_font_options_equal(probe_, options_))
      return;
    pango_cairo_update_context(cr, context);
    followed_ = context;
    matrix_ = matrix;
    std::swap(options_, probe_);
  }

 private:
  cairo_font_options_t *options_, *probe_;
  PangoContext *followed_ = nullptr;
  cairo_matrix_t matrix_{};
};

void followContext(cairo_t *cr, PangoContext *context) {
  static ContextFollower follower;
  follower.follow(cr, context);
}

// Lines drawn as they stand come back with the same texts redraw after
// redraw (ruler numbers, labels): their layouts are kept and shaped once
// while the drawing context stays as it was. A change of the context makes
// every kept layout stale, and they are made again.
class LineLayouts {
 public:
  PangoLayout *find(cairo_t *cr, const TextFont &font, const char *text, size_t length) {
    if (!cr || !usable(font, text)) return nullptr;
    TextEngine *engine = textEngine();
    if (!engine) return nullptr;
    followContext(cr, engine->drawing);
    const guint serial = pango_context_get_serial(engine->drawing);
    if (serial != serial_) {
      kept_.clear();
      serial_ = serial;
    }
    const std::string clean = cleanText(text, length);
    if (clean.empty()) return nullptr;
    const char *family = font.family && *font.family ? font.family : kInterfaceFace;
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept &k) {
      return k.size == font.size && k.text == clean && k.family == family;
    });
    if (found != kept_.end()) return found->layout.get();
    // The oldest goes first; a view's rulers use a few dozen.
    if (kept_.size() >= kMostKept) kept_.erase(kept_.begin());
    kept_.push_back({clean, family, font.size, makeLayout(engine->drawing, font, clean)});
    return kept_.back().layout.get();
  }

 private:
  static constexpr size_t kMostKept = 256;
  struct Kept {
    std::string text, family;
    double size;
    Layout layout;
  };
  std::vector<Kept> kept_;
  guint serial_ = 0;
};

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
  const Layout layout = makeLayout(engine->measuring, font, clean);
  const PangoRectangle box = lineBox(layout.get());
  return {pixels(box.width), pixels(measuredHeight(layout.get(), box))};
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
  return {pixels(box.width), pixels(measuredHeight(layout.get(), box))};
}

void test::SetTextMetric(double characterWidth, double height) {
  fixedMetric() = characterWidth > 0 ? FixedMetric{characterWidth, std::max(0.0, height)} : FixedMetric{};
}

void DrawTextLine(cairo_t *cr, const TextFont &font, double x, double bottom, const char *text, size_t length) {
  static LineLayouts kept;
  PangoLayout *layout = kept.find(cr, font, text, length);
  if (!layout) return;
  const PangoRectangle box = lineBox(layout);
  show(cr, layout, x, bottom - pixels(box.y + box.height));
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
