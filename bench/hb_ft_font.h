// The peer the shaping benchmarks time: a face opened with FreeType at one
// size, its font made by HarfBuzz's own FreeType functions, and one buffer
// that every round refills.
#ifndef TALVENOR_BENCH_HB_FT_FONT_H
#define TALVENOR_BENCH_HB_FT_FONT_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdint>

namespace talvenor::bench {

class HarfBuzzFont {
 public:
  // The size in 1/64 point at `dpi`; `loadFlags` as FreeType takes them
  // (negative: HarfBuzz's own default).
  HarfBuzzFont(const char *path, FT_F26Dot6 size, FT_UInt dpi, int loadFlags = -1) {
    FT_Init_FreeType(&library_);
    if (FT_New_Face(library_, path, 0, &face_) != 0) face_ = nullptr;
    if (!face_) return;
    FT_Set_Char_Size(face_, size, size, dpi, dpi);
    font_ = hb_ft_font_create_referenced(face_);
    if (loadFlags >= 0) hb_ft_font_set_load_flags(font_, loadFlags);
    buffer_ = hb_buffer_create();
  }
  ~HarfBuzzFont() {
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  HarfBuzzFont(const HarfBuzzFont &) = delete;
  HarfBuzzFont &operator=(const HarfBuzzFont &) = delete;

  bool ready() const { return font_ != nullptr; }

  // The buffer emptied for the next run of text.
  hb_buffer_t *emptyBuffer() {
    hb_buffer_clear_contents(buffer_);
    return buffer_;
  }

  // Shapes what the buffer holds: the sum of the glyphs' x advances.
  int64_t shapedAdvance() {
    hb_shape(font_, buffer_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer_, &count);
    int64_t advance = 0;
    for (unsigned i = 0; i < count; ++i) advance += positions[i].x_advance;
    return advance;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  hb_font_t *font_ = nullptr;
  hb_buffer_t *buffer_ = nullptr;
};

}  // namespace talvenor::bench

#endif
