// The text shaper: runs of text that need shaping (right-to-left scripts,
// scripts with contextual forms) turned into positioned glyphs by HarfBuzz,
// fed with this library's Unicode tables and with font callbacks that
// answer from the output's current font through FreeType, and drawn as one
// text line.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>

#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "disp_internal.h"
#include "textshaper_internal.h"

namespace shaper = talvenor::disp::shaper;
using talvenor::disp::appOf;
using talvenor::disp::clamp32;

namespace {

constexpr int32_t kEm = 10000;  // the unit of offsets and advances, per em
// The size faces are shaped at: 720/64 point at 1,000 dots per inch makes
// one em 10,000 units of 1/64 pixel, so that the engine's 26.6 values are
// already 1/10000 em.
constexpr FT_F26Dot6 kShapingSize = 720;
constexpr FT_UInt kShapingResolution = 1000;
constexpr int32_t kPoint = 25400;  // COORD, for the debug lines

constexpr uint32_t kUnknownScript = TVD_TEXTSHAPE_UNKNOWNSCRIPT;
constexpr uint32_t kUnknownDirection = TVD_TEXTSHAPE_UNKNOWNDIRECTION;
constexpr uint32_t kStrongLeftToRight = 1, kStrongRightToLeft = 2;  // get_bidi

// The display's shaper: the application of the debug lines, the buffer
// made on first use, and the shape it is lent to.
struct Shaper {
  apphandle app;
  hb_buffer_t *buffer;
  TVD_TextShape *owner;
  bool debug;  // taken when a shape is made or built: formatting every line would slow shaping many times
};

// Whether a debug line would be written anywhere: before the application's
// debug settings are read everything goes to standard output.
bool debugOn(apphandle app) {
  return !app || !app->debugready || app->debugfile || TV_FindAppArg(app, "DEBUG") || TV_FindAppArg(app, "DEBUGALERT");
}

Shaper *shaperOf(const TVD_Display *display) { return display ? static_cast<Shaper *>(display->shaper) : nullptr; }

// The property functions' user data is the display.
template <class... Args>
void propertyLine(void *userdata, const char *format, Args... args) {
  const auto *display = static_cast<const TVD_Display *>(userdata);
  const Shaper *s = shaperOf(display);
  apphandle app = appOf(display);
  if (s ? s->debug : debugOn(app)) TV_dprintf(app, format, args...);
}

uint32_t property(std::span<const shaper::UnicodeRange> table, const char *name, uint32_t code, void *userdata) {
  const uint32_t value = shaper::rangeValue(table, code);
  // The name is part of the line so that one format serves every table.
  propertyLine(userdata, "%s %d (%X) ->%d\n", name, static_cast<int>(code), static_cast<unsigned>(code),
               static_cast<int>(value));
  return value;
}

// HarfBuzz's property callbacks answer its enumerations.
template <uint32_t (*Lookup)(hb_unicode_funcs_t *, uint32_t, void *), class Answer>
Answer asEnumeration(hb_unicode_funcs_t *funcs, hb_codepoint_t code, void *userdata) {
  return static_cast<Answer>(Lookup(funcs, code, userdata));
}

// ------------------------------------------------------------ font callbacks

// One glyph at the shaping size: what a load gave, or that it failed.
struct GlyphMetrics {
  int32_t hadvance, vadvance;
  int32_t xbearing, ybearing, width, height;
  uint8_t state;  // kUnknown, kLoaded, kFailed
};
constexpr uint8_t kUnknown = 0, kLoaded = 1, kFailed = 2;

// The metrics of a face's glyphs, kept with HarfBuzz's face of it, which
// lives in the FreeType face's generic slot as long as the face is open:
// the shaping size never changes, so a glyph is loaded once.
struct FaceCache {
  uint32_t count;
  GlyphMetrics glyphs[1];
};
hb_user_data_key_t faceCacheKey;

FaceCache *faceCache(apphandle app, hb_face_t *face, FT_Face ftface) {
  if (auto *cache = static_cast<FaceCache *>(hb_face_get_user_data(face, &faceCacheKey))) return cache;
  const auto count = static_cast<uint32_t>(std::max<FT_Long>(ftface->num_glyphs, 1));
  auto *cache = static_cast<FaceCache *>(TV_MAlloc(app, sizeof(FaceCache) + (count - 1) * sizeof(GlyphMetrics)));
  if (!cache) return nullptr;
  cache->count = count;
  if (!hb_face_set_user_data(face, &faceCacheKey, cache, TV_MFree, false)) {
    TV_MFree(cache);
    return nullptr;
  }
  return cache;
}

// The callbacks' font data: the output, its face and font data, and the
// face's metrics.
struct FontContext {
  TVD_Output *output;
  FT_Face face;
  fontdata *data;
  apphandle app;
  bool debug;
  FaceCache *cache;
};

FontContext *contextOf(void *fontData) { return static_cast<FontContext *>(fontData); }

template <class... Args>
void fontLine(const FontContext &c, const char *format, Args... args) {
  if (c.debug) TV_dprintf(c.app, format, args...);
}

GlyphMetrics loadGlyph(FT_Face face, uint32_t glyph) {
  GlyphMetrics m{};
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) {
    m.state = kFailed;
    return m;
  }
  const FT_GlyphSlot slot = face->glyph;
  m.hadvance = static_cast<int32_t>(slot->advance.x);
  m.vadvance = static_cast<int32_t>(slot->advance.y);
  m.xbearing = static_cast<int32_t>(slot->metrics.horiBearingX);
  m.ybearing = static_cast<int32_t>(slot->metrics.horiBearingY);
  m.width = static_cast<int32_t>(slot->metrics.width);
  m.height = static_cast<int32_t>(-slot->metrics.height);  // HarfBuzz's extents grow downward from the top
  m.state = kLoaded;
  return m;
}

GlyphMetrics metricsOf(const FontContext &c, uint32_t glyph) {
  if (!c.cache || glyph >= c.cache->count) return loadGlyph(c.face, glyph);
  GlyphMetrics &kept = c.cache->glyphs[glyph];
  if (kept.state == kUnknown) kept = loadGlyph(c.face, glyph);
  return kept;
}

hb_bool_t nominalGlyph(hb_font_t *font, void *fontData, hb_codepoint_t code, hb_codepoint_t *glyph, void *userdata) {
  return tvd_fc_hb_font_get_glyph(font, fontData, code, 0, glyph, userdata);
}

hb_bool_t variationGlyph(hb_font_t *font, void *fontData, hb_codepoint_t code, hb_codepoint_t variation,
                         hb_codepoint_t *glyph, void *userdata) {
  return tvd_fc_hb_font_get_glyph(font, fontData, code, variation, glyph, userdata);
}

// The callbacks of every shaping, made once. HarfBuzz 6 asks for a glyph
// through the nominal and variation callbacks (the combined one is
// deprecated), and no longer for vertical kerning.
hb_font_funcs_t *fontFuncs() {
  static hb_font_funcs_t *const funcs = [] {
    hb_font_funcs_t *f = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(f, nominalGlyph, nullptr, nullptr);
    hb_font_funcs_set_variation_glyph_func(f, variationGlyph, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advance_func(f, tvd_fc_hb_font_get_glyph_h_advance, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_advance_func(f, tvd_fc_hb_font_get_glyph_v_advance, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_origin_func(f, tvd_fc_hb_font_get_glyph_h_origin, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_origin_func(f, tvd_fc_hb_font_get_glyph_v_origin, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_kerning_func(f, tvd_fc_hb_font_get_glyph_h_kerning, nullptr, nullptr);
    hb_font_funcs_set_glyph_extents_func(f, tvd_fc_hb_font_get_glyph_extents, nullptr, nullptr);
    hb_font_funcs_set_glyph_contour_point_func(f, tvd_fc_hb_font_get_glyph_contour_point, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// The font of one shaping on the context's face: the face sized and its
// transform reset, HarfBuzz's face of it (kept in the FreeType face) and a
// font with the callbacks; NULL when the size cannot be set. `hbface` gets
// the reference the caller destroys after the font.
hb_font_t *shapingFont(FontContext &context, hb_face_t *&hbface, hb_destroy_func_t destroy) {
  FT_Face face = context.face;
  // A face last drawn zoomed or turned keeps its transform: shaping
  // measures it untransformed.
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Set_Char_Size(face, kShapingSize, kShapingSize, kShapingResolution, kShapingResolution) != 0) return nullptr;
  if (context.debug)
    TV_dprintf(context.app, "calling hb_ft_face_create_cached ftface:%X FT_IS_SFNT:%d flags:%d %d\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(face)), FT_IS_SFNT(face) ? 1 : 0,
               static_cast<int>(face->face_flags), static_cast<int>(face->style_flags));
  hbface = hb_ft_face_create_cached(face);
  context.cache = faceCache(context.app, hbface, face);
  hb_font_t *font = hb_font_create(hbface);
  hb_font_set_funcs(font, fontFuncs(), &context, destroy);
  // The size's scale is 16.16: one em comes to 10,000.
  const FT_Size_Metrics &size = face->size->metrics;
  hb_font_set_scale(font, static_cast<int>(int64_t{face->units_per_EM} * size.x_scale >> 16),
                    static_cast<int>(int64_t{face->units_per_EM} * size.y_scale >> 16));
  hb_font_set_ppem(font, size.x_ppem, size.y_ppem);
  return font;
}

// ------------------------------------------------------------ shapes

// The buffer a shape still collects into, or none: it has been built, the
// shaper has ended, or a newer shape took the buffer.
hb_buffer_t *collecting(const TVD_TextShape &shape) {
  const Shaper *s = shaperOf(shape.display);
  return s && s->owner == &shape && shape.buffer ? s->buffer : nullptr;
}

void giveBack(TVD_TextShape &shape) {
  if (Shaper *s = shaperOf(shape.display); s && s->owner == &shape) {
    hb_buffer_clear_contents(s->buffer);
    s->owner = nullptr;
  }
  shape.buffer = nullptr;
}

// Reads one whole number of a command string; false at the end or when the
// string ends inside it.
bool wholeNumber(const uint8_t *&cursor, int32_t &remaining, uint32_t &value) {
  if (TV_GetVNumL(&cursor, &remaining, &value) <= 0) return false;
  return (cursor[-1] & 0x80) == 0;
}

// The glyphs of a shaped buffer, with the characters that give them.
bool takeGlyphs(TVD_TextShape &shape, hb_buffer_t *buffer, const FontContext &c) {
  unsigned count = 0;
  const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  count = std::min<unsigned>(count, TVD_TEXTSHAPE_LIMIT);
  TVD_TextShapeGlyph *glyphs = nullptr;
  if (count) {
    glyphs = static_cast<TVD_TextShapeGlyph *>(TV_MAlloc(c.app, count * sizeof(TVD_TextShapeGlyph)));
    if (!glyphs) return false;
  }
  int64_t total = 0;
  for (unsigned i = 0; i < count; ++i) {
    TVD_TextShapeGlyph &g = glyphs[i];
    g.code = getgindexunicode(c.data, c.face, infos[i].codepoint);
    g.xoffset = positions[i].x_offset;
    g.yoffset = positions[i].y_offset;
    g.xadvance = positions[i].x_advance;
    g.yadvance = positions[i].y_advance;
    total += g.xadvance;
    fontLine(c, "  outputchar %d (%d) offset:%d,%d advance:%d,%d\n", static_cast<int>(infos[i].codepoint),
             static_cast<int>(g.code), g.xoffset, g.yoffset, g.xadvance, g.yadvance);
  }
  TV_MFree(shape.glyphs);
  shape.glyphs = glyphs;
  shape.glyphcount = static_cast<uint16_t>(count);
  shape.totaladvance = clamp32(total);
  return true;
}

}  // namespace

// =================================================================== start, end

int32_t inittextshaper(TVD_Display *display) {
  if (!display) return 0;
  auto *s = static_cast<Shaper *>(TV_MAlloc(display->app, sizeof(Shaper)));
  if (!s) return 0;
  s->app = display->app;
  s->debug = debugOn(display->app);
  display->shaper = s;
  return 1;
}

void cleanuptextshaper(TVD_Display *display) {
  Shaper *s = shaperOf(display);
  if (!s) return;
  // A run without text made no buffer: HarfBuzz is not loaded for nothing.
  if (s->buffer) hb_buffer_destroy(s->buffer);
  TV_MFree(s);
  display->shaper = nullptr;
}

// =================================================================== properties

hb_unicode_funcs_t *hb_icu2_get_unicode_funcs(void *userdata, void (*destroy)(void *userdata)) {
  // Composition and decomposition stay HarfBuzz's own.
  hb_unicode_funcs_t *funcs = hb_unicode_funcs_create(hb_unicode_funcs_get_default());
  hb_unicode_funcs_set_general_category_func(
      funcs, asEnumeration<hb_icu2_get_general_category, hb_unicode_general_category_t>, userdata, destroy);
  hb_unicode_funcs_set_combining_class_func(
      funcs, asEnumeration<hb_icu2_get_combining_class, hb_unicode_combining_class_t>, userdata, nullptr);
  hb_unicode_funcs_set_script_func(funcs, asEnumeration<hb_icu2_get_script, hb_script_t>, userdata, nullptr);
  hb_unicode_funcs_set_mirroring_func(funcs, hb_icu2_get_mirroring, userdata, nullptr);
  // East Asian width is no longer asked for: its setter is deprecated.
  return funcs;
}

uint32_t hb_icu2_get_general_category(hb_unicode_funcs_t *, uint32_t code, void *userdata) {
  return property(shaper::general_category_data, "get_general_category", code, userdata);
}

uint32_t hb_icu2_get_combining_class(hb_unicode_funcs_t *, uint32_t code, void *userdata) {
  return property(shaper::combining_class_data, "get_combining_class", code, userdata);
}

uint32_t hb_icu2_get_script(hb_unicode_funcs_t *, uint32_t code, void *userdata) {
  return property(shaper::unicode_script_data, "get_script", code, userdata);
}

uint32_t hb_icu2_get_eastasian_width(hb_unicode_funcs_t *, uint32_t code, void *userdata) {
  return property(shaper::eastasian_width_data, "get_eastasian_width", code, userdata);
}

uint32_t hb_icu2_get_mirroring(hb_unicode_funcs_t *, uint32_t code, void *userdata) {
  uint32_t mirror = 0;
  if (!shaper::mirrorOf(code, mirror)) {
    propertyLine(userdata, "get_mirroring %d (%X) no mirror\n", static_cast<int>(code), static_cast<unsigned>(code));
    return code;
  }
  propertyLine(userdata, "get_mirroring %d (%X) ->%d\n", static_cast<int>(code), static_cast<unsigned>(code),
               static_cast<int>(mirror));
  return mirror;
}

uint32_t get_bidi(TVD_Display *display, uint32_t code) {
  return property(shaper::bidi_class_data, "get_bidi", code, display);
}

// =================================================================== font callbacks

int tvd_fc_hb_font_get_glyph(hb_font_t *, void *fontData, uint32_t code, uint32_t variation, uint32_t *glyph, void *) {
  FontContext *c = contextOf(fontData);
  if (!c || !c->data || !glyph) return 0;
  const struct fontdata &data = *c->data;
  if (code < TVD_WIDTHTABLE_SIZE && data.overlay && data.overlay[code]) {
    fontLine(*c, "get_glyph cmapoverlay %d", static_cast<int>(code));
    code = data.overlay[code];
    fontLine(*c, " -> %d\n", static_cast<int>(code));
  }
  if (code & TVD_GINDEXCODE) {
    *glyph = code & ~TVD_GINDEXCODE;
  } else if (data.codetable) {
    fontLine(*c, "get_glyph cmaparray\n");
    *glyph = getcharindex(&data, code);
  } else {
    *glyph = FT_Get_Char_Index(c->face, code);
  }
  fontLine(*c, "get_glyph %d (variation:%d)-> %d\n", static_cast<int>(code), static_cast<int>(variation),
           static_cast<int>(*glyph));
  return 1;
}

int32_t tvd_fc_hb_font_get_glyph_h_advance(hb_font_t *, void *fontData, uint32_t glyph, void *) {
  FontContext *c = contextOf(fontData);
  if (!c) return 0;
  const GlyphMetrics m = metricsOf(*c, glyph);
  const int32_t advance = m.state == kLoaded ? m.hadvance : 0;
  fontLine(*c, "get_glyph_h_advance %d: %d\n", static_cast<int>(glyph), advance);
  return advance;
}

int32_t tvd_fc_hb_font_get_glyph_v_advance(hb_font_t *, void *fontData, uint32_t glyph, void *) {
  FontContext *c = contextOf(fontData);
  if (!c) return 0;
  const GlyphMetrics m = metricsOf(*c, glyph);
  const int32_t advance = m.state == kLoaded ? m.vadvance : 0;
  fontLine(*c, "get_glyph_v_advance %d: %d\n", static_cast<int>(glyph), advance);
  return advance;
}

int tvd_fc_hb_font_get_glyph_h_origin(hb_font_t *, void *fontData, uint32_t glyph, int32_t *x, int32_t *y, void *) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (FontContext *c = contextOf(fontData))
    fontLine(*c, "get_glyph_h_origin %d  %d,%d\n", static_cast<int>(glyph), 0, 0);
  return 1;
}

int tvd_fc_hb_font_get_glyph_v_origin(hb_font_t *, void *fontData, uint32_t glyph, int32_t *x, int32_t *y, void *) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (FontContext *c = contextOf(fontData))
    fontLine(*c, "get_glyph_v_origin %d  %d,%d\n", static_cast<int>(glyph), 0, 0);
  return 1;
}

int32_t tvd_fc_hb_font_get_glyph_h_kerning(hb_font_t *, void *fontData, uint32_t left, uint32_t right, void *) {
  FontContext *c = contextOf(fontData);
  if (!c) return 0;
  FT_Vector kern{0, 0};
  if (FT_Get_Kerning(c->face, left, right, FT_KERNING_DEFAULT, &kern) != 0) kern = {0, 0};
  fontLine(*c, "get_h_kerning %d %d: %d\n", static_cast<int>(left), static_cast<int>(right), static_cast<int>(kern.x));
  return static_cast<int32_t>(kern.x);
}

int32_t tvd_fc_hb_font_get_glyph_v_kerning(hb_font_t *, void *fontData, uint32_t top, uint32_t bottom, void *) {
  FontContext *c = contextOf(fontData);
  if (!c) return 0;
  FT_Vector kern{0, 0};
  if (FT_Get_Kerning(c->face, top, bottom, FT_KERNING_DEFAULT, &kern) != 0) kern = {0, 0};
  fontLine(*c, "get_v_kerning %d %d: %d\n", static_cast<int>(top), static_cast<int>(bottom), static_cast<int>(kern.y));
  return static_cast<int32_t>(kern.y);
}

int tvd_fc_hb_font_get_glyph_extents(hb_font_t *, void *fontData, uint32_t glyph, hb_glyph_extents_t *extents, void *) {
  FontContext *c = contextOf(fontData);
  if (!c || !extents) return 1;
  const GlyphMetrics m = metricsOf(*c, glyph);
  if (m.state == kLoaded) *extents = {m.xbearing, m.ybearing, m.width, m.height};
  fontLine(*c, "get_glyph_extents %d: bearing:%d,%d dimensions:%d,%d\n", static_cast<int>(glyph), extents->x_bearing,
           extents->y_bearing, extents->width, extents->height);
  return 1;
}

int tvd_fc_hb_font_get_glyph_contour_point(hb_font_t *, void *fontData, uint32_t, unsigned int, int32_t *, int32_t *,
                                           void *) {
  if (FontContext *c = contextOf(fontData)) fontLine(*c, "get_contour_point\n");
  return 0;
}

hb_font_t *TVD_TestShapingFont(TVD_Output *output) {
  if (!output || !currentfont(output) || !output->glyphdata || !output->glyphdata->fontdata) return nullptr;
  auto face = static_cast<FT_Face>(getftface(output->display, output->glyphdata->entry));
  if (!face) return nullptr;
  auto *context = static_cast<FontContext *>(TV_MAlloc(output->app, sizeof(FontContext)));
  if (!context) return nullptr;
  *context = {output, face, output->glyphdata->fontdata, output->app, debugOn(output->app), nullptr};
  hb_face_t *hbface = nullptr;
  hb_font_t *font = shapingFont(*context, hbface, TV_MFree);
  hb_face_destroy(hbface);  // the font holds the face
  if (!font) TV_MFree(context);
  return font;
}

// =================================================================== shapes

TVD_TextShape *TVD_CreateTextShape(TVD_Display *display) {
  Shaper *s = shaperOf(display);
  if (!s) return nullptr;
  s->debug = debugOn(display->app);
  if (!s->buffer) {
    hb_buffer_t *buffer = hb_buffer_create();
    if (!hb_buffer_allocation_successful(buffer)) {
      hb_buffer_destroy(buffer);
      return nullptr;
    }
    hb_unicode_funcs_t *funcs = hb_icu2_get_unicode_funcs(display, nullptr);
    hb_buffer_set_unicode_funcs(buffer, funcs);
    hb_unicode_funcs_destroy(funcs);  // the buffer holds it
    s->buffer = buffer;
  }
  auto *shape = static_cast<TVD_TextShape *>(TV_MAlloc(display->app, sizeof(TVD_TextShape)));
  if (!shape) return nullptr;
  // One shape collects at a time: a newer one takes the buffer, and the
  // older one's characters are gone.
  if (s->owner) s->owner->count = 0;
  hb_buffer_clear_contents(s->buffer);
  hb_buffer_set_content_type(s->buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
  s->owner = shape;
  shape->display = display;
  shape->buffer = s->buffer;
  shape->script = kUnknownScript;
  shape->direction = kUnknownDirection;
  shape->advanceunit = kEm;
  return shape;
}

int32_t TVD_AddTextShapeChar(TVD_TextShape *shape, uint32_t code) {
  if (!shape) return 0;
  hb_buffer_t *buffer = collecting(*shape);
  // The cluster number is 16 bits: a longer run stops taking characters.
  if (!buffer || shape->count >= TVD_TEXTSHAPE_LIMIT) return 1;
  if (shape->script == kUnknownScript) {
    const uint32_t script = hb_icu2_get_script(nullptr, code, shape->display);
    if (script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_COMMON && script != HB_SCRIPT_UNKNOWN)
      shape->script = script;
  }
  if (shape->direction == kUnknownDirection) {
    const uint32_t bidi = get_bidi(shape->display, code);
    if (bidi == kStrongRightToLeft) shape->direction = TVD_TEXTSHAPE_RIGHTTOLEFT;
    if (bidi == kStrongLeftToRight) shape->direction = TVD_TEXTSHAPE_LEFTTORIGHT;
  }
  hb_buffer_add(buffer, code, shape->count);
  unsigned length = 0;
  hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &length);
  if (length) infos[length - 1].mask = 1;
  ++shape->count;
  return 1;
}

int32_t TVD_AddTextShapeCStr(TVD_TextShape *shape, const uint8_t *string, int32_t length) {
  if (!shape) return 0;
  const uint8_t *cursor = string;
  int32_t remaining = string ? length : 0;
  while (remaining > 0) {
    uint32_t value = 0;
    if (*cursor == 0) {
      // A command: its code, value, payload length and payload.
      ++cursor;
      --remaining;
      uint32_t code = 0, payload = 0;
      if (!wholeNumber(cursor, remaining, code) || !wholeNumber(cursor, remaining, value) ||
          !wholeNumber(cursor, remaining, payload) || payload > static_cast<uint32_t>(remaining))
        break;
      cursor += payload;
      remaining -= static_cast<int32_t>(payload);
      continue;
    }
    // A number cut by the end of the string is no character.
    if (!wholeNumber(cursor, remaining, value)) break;
    TVD_AddTextShapeChar(shape, value);
  }
  return 1;
}

int32_t TVD_BuildTextShape(TVD_Output *output, TVD_TextShape *shape) {
  if (!output || !shape || !currentfont(output) || !output->glyphdata) return 0;
  Shaper *s = shaperOf(shape->display);
  glyphdata &current = *output->glyphdata;
  auto face = static_cast<FT_Face>(getftface(output->display, current.entry));
  if (!s || !face || !current.fontdata) return 0;
  s->debug = debugOn(output->app);
  hb_buffer_t *buffer = collecting(*shape);
  if (!buffer) {
    // Built already, or emptied by a newer shape: no characters to shape.
    if (shape->buffer) {
      shape->buffer = nullptr;
      shape->glyphcount = 0;
      shape->totaladvance = 0;
    }
    return 1;
  }
  hb_face_t *hbface = nullptr;
  FontContext context{output, face, current.fontdata, output->app, s->debug, nullptr};
  hb_font_t *font = shapingFont(context, hbface, nullptr);
  if (!font) return 0;
  if (shape->direction != kUnknownDirection)
    hb_buffer_set_direction(buffer,
                            shape->direction == TVD_TEXTSHAPE_RIGHTTOLEFT ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (shape->script != kUnknownScript) hb_buffer_set_script(buffer, static_cast<hb_script_t>(shape->script));
  if (shape->language[0]) hb_buffer_set_language(buffer, hb_language_from_string(shape->language, -1));
  // HarfBuzz shapes no buffer without a direction: it guesses what the run
  // left open, while the shape's own fields stay unknown.
  hb_buffer_guess_segment_properties(buffer);
  if (shape->count) hb_shape(font, buffer, nullptr, 0);
  const bool taken = takeGlyphs(*shape, buffer, context);
  hb_font_destroy(font);
  hb_face_destroy(hbface);
  // Out of memory leaves the shape without glyphs; its characters are
  // shaped already and go with the buffer either way.
  giveBack(*shape);
  return taken ? 1 : 0;
}

int32_t TVD_DrawTextShape(TVD_Output *output, TVD_TextShape *shape, COORD x, COORD y) {
  if (!output || !shape || !currentfont(output) || !output->glyphdata) return 0;
  TVD_BeginTextLine(output);
  const glyphdata &current = *output->glyphdata;
  const COORD size = current.size;
  const COORD width = TV_MuluDivuCOORD(size, current.width, kEm);
  if (debugOn(output->app))
    TV_dprintf(output->app, "TVD_DrawTextShape shape:%f,%f text:%f,%f\n", double(x) / kPoint, double(y) / kPoint,
               double(width) / kPoint, double(size) / kPoint);
  const bool debug = debugOn(output->app);
  for (uint32_t i = 0; i < shape->glyphcount && shape->glyphs; ++i) {
    const TVD_TextShapeGlyph &g = shape->glyphs[i];
    // Offsets and advances are signed (marks sit back over their letter),
    // and HarfBuzz's y grows upward where the page's grows downward.
    const COORD dx = TV_MulsDivsCOORD(width, g.xadvance, kEm);
    const COORD dy = -TV_MulsDivsCOORD(size, g.yadvance, kEm);
    const COORD ox = TV_MulsDivsCOORD(width, g.xoffset, kEm);
    const COORD oy = -TV_MulsDivsCOORD(size, g.yoffset, kEm);
    if (debug)
      TV_dprintf(output->app, "TVD_DrawTextShape char %d advance:%f,%f\n", static_cast<int>(g.code),
                 double(dx) / kPoint, double(dy) / kPoint);
    TVD_OutputChar(output, clamp32(int64_t{x} + ox), clamp32(int64_t{y} + oy), g.code, dx);
    x = clamp32(int64_t{x} + dx);
    y = clamp32(int64_t{y} + dy);
  }
  TVD_EndTextLine(output);
  return 1;
}

uintptr_t TVD_GetTextShapeAttrTag(TVD_TextShape *shape, uint32_t tag) {
  if (!shape) return 0;
  if (tag == TVD_TEXTSHAPE_TOTALADVANCE) return static_cast<uintptr_t>(static_cast<intptr_t>(shape->totaladvance));
  if (tag == TVD_TEXTSHAPE_ADVANCEUNIT) return static_cast<uintptr_t>(shape->advanceunit);
  return 0;
}

int32_t TVD_GetTextShapeCSTRH(apphandle, TVD_TextShape *shape, CommandStringBuilder *builder) {
  if (!shape || !builder || !shape->glyphs || !shape->glyphcount) return 0;
  for (uint32_t i = 0; i < shape->glyphcount; ++i)
    if (!TV_AddCommandVNUM(builder, shape->glyphs[i].code)) return 0;
  return 1;
}

void TVD_FreeTextShape(TVD_TextShape *shape) {
  if (!shape) return;
  giveBack(*shape);
  TV_MFree(shape->glyphs);
  TV_MFree(shape);
}
