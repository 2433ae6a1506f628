// The glyphs of a composed frame as a peer draws them: each line's
// characters from its start point, each at the advance of the same face's
// glyph (unhinted), a space widened by the line's word spacing and every
// glyph by its glyph spacing. Where a point lands
// on the device is the caller's: the benchmarks that draw the same text
// through cairo compare their pictures with this system's.
#ifndef TALVENOR_BENCH_FRAME_GLYPHS_H
#define TALVENOR_BENCH_FRAME_GLYPHS_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <string>
#include <vector>

#include "text_article.h"

namespace talvenor::bench {

struct Glyph {
  FT_UInt index;
  double x, y;
};

// The characters of a container's text from `start` to `end`, offsets in
// the container's part of the text.
inline std::u32string charactersOf(Article *article, Container *container, uint32_t start, uint32_t end) {
  talvenor::vlm::settleOffsets(article, container);
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
  const uint8_t *cursor = data + 4 + container->textstart + start;
  auto left = static_cast<int32_t>(end - start);
  std::u32string out;
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (item.character) out.push_back(static_cast<char32_t>(item.character));
  TV_MHUnlock(article->text);
  return out;
}

// The glyphs of the container's lines at `pixelSize` (12-point type),
// `toDevice(x, y, point)` writing where the page point (x, y) lands into
// point[2]. A line's start and baseline are points of the page already
// (the frame's place included). `kern`, when given, answers the pixels a
// pair of characters is kerned by, as composition kerned them.
template <class ToDevice>
std::vector<Glyph> frameGlyphs(FT_Face face, Article *article, Container *container, double pixelSize,
                               ToDevice toDevice, const std::function<double(char32_t, char32_t)> &kern = {}) {
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize * 64), 72, 72);
  std::vector<Glyph> out;
  if (!container || container->linecount <= 0) return out;
  const auto *entries = static_cast<const LineEntry *>(TV_MHLock(container->lines));
  const double perCoord = pixelSize / (12.0 * kPoint);
  for (int32_t i = 0; i < container->linecount; ++i) {
    const LineEntry &e = entries[i];
    const COORD baseline = e.baseline ? e.baseline : e.linebox.bottom - 3 * kPoint;
    int32_t start[2] = {0, 0};
    toDevice(e.x, baseline, start);
    double x = start[0];
    char32_t previous = 0;
    for (char32_t c : charactersOf(article, container, e.start, e.end)) {
      if (kern && previous) x += kern(previous, c);
      previous = c;
      const FT_UInt index = FT_Get_Char_Index(face, c);
      out.push_back({index, x, static_cast<double>(start[1])});
      // The unhinted advance, as composition measures: a hinted one, rounded
      // to the pixel, drifts along a line.
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0) x += face->glyph->linearHoriAdvance / 65536.0;
      if (c == U' ') x += e.wordextra * perCoord;
      x += e.glyphextra * perCoord;  // justification spreads half the gap between the glyphs
    }
  }
  TV_MHUnlock(container->lines);
  return out;
}

}  // namespace talvenor::bench

#endif
