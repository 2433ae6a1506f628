// Characters drawn large or in cells into a requester's drawing areas, as
// the character selector and the kern dialog show them: through a screen
// output of the requester, on paper, with dashed guides of the interface.
#include <algorithm>

#include "common/global.h"
#include "paint/paint.h"
#include "text/text.h"

namespace talvenor::vlm {

namespace {
constexpr uint16_t kFullWidth = 10000;
constexpr int32_t kPerEm = 10000;  // the font's widths are ten-thousandths of an em
}  // namespace

TVD_Output *openGlyphArea(WindowHandle *requester, uint16_t id) {
  auto *handle = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, id, CTRLATTR_DrawHandle));
  if (!handle) return nullptr;
  return TVD_OpenOutput(gd->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, requester, OUTATTR_Target, handle, TAG_END);
}

void redrawGlyphArea(TVD_Output *output) {
  auto *handle = output ? reinterpret_cast<DrawHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Target)) : nullptr;
  if (!handle) return;
  const auto width = static_cast<int16_t>(TV_GetDrawAttr(handle, DRAWATTR_Width));
  const auto height = static_cast<int16_t>(TV_GetDrawAttr(handle, DRAWATTR_Height));
  if (width > 0 && height > 0)
    TV_DrawDamage(handle, 0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1));
}

bool beginGlyphArea(TVD_Output *output, int32_t *width, int32_t *height) {
  auto *handle = output ? reinterpret_cast<DrawHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Target)) : nullptr;
  if (!handle) return false;
  *width = static_cast<int32_t>(TV_GetDrawAttr(handle, DRAWATTR_Width));
  *height = static_cast<int32_t>(TV_GetDrawAttr(handle, DRAWATTR_Height));
  if (*width <= 0 || *height <= 0) return false;
  // Drawn in the area's own draw cycle, which brackets the drawing; at
  // other times the tile's copy only damages the area.
  if (!TVD_BeginTileOutput(output, TAG_END)) return false;
  if (!TVD_BeginStripOutput(output)) {
    TVD_EndTileOutput(output);
    return false;
  }
  const CBBox whole{0, 0, glyphCoordX(output, *width), glyphCoordY(output, *height)};
  VLM_SetWhiteFill(output);
  TVD_FillCBBox(output, &whole);
  return true;
}

void endGlyphArea(TVD_Output *output) {
  TVD_EndStripOutput(output, nullptr);
  TVD_EndTileOutput(output);
}

COORD glyphCoordX(TVD_Output *output, int32_t pixels) {
  return static_cast<COORD>(int64_t{pixels} * TVD_COORD_PER_INCH / std::max<int32_t>(1, output->xresolution));
}

COORD glyphCoordY(TVD_Output *output, int32_t pixels) {
  return static_cast<COORD>(int64_t{pixels} * TVD_COORD_PER_INCH / std::max<int32_t>(1, output->yresolution));
}

uint8_t *setGlyphLook(TVD_Output *output, const TextAttributes *attributes, COORD size, uint32_t *length) {
  TextAttributes sized = *attributes;
  sized.typeSize = size;
  sized.typeWidth = kFullWidth;
  uint8_t *look = VLM_BuildTextAttr(&sized, length);
  if (look) TVD_SetOutputAttr(output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, *length, TAG_END);
  return look;
}

COORD glyphAdvance(TVD_Output *output, uint32_t code, COORD size) {
  return static_cast<COORD>(int64_t{TVD_GetCharWidth(output, code)} * size / kPerEm);
}

void drawGlyph(TVD_Output *output, COORD x, COORD y, uint32_t code, COORD advance) {
  if (!TVD_BeginTextLine(output)) return;
  TVD_OutputChar(output, x, y, code, advance);
  TVD_EndTextLine(output);
}

void drawGlyphGuide(TVD_Output *output, COORD x1, COORD y1, COORD x2, COORD y2) {
  TVD_Newpath(output);
  TVD_Moveto(output, x1, y1);
  TVD_Lineto(output, x2, y2);
  VLM_DrawUIStroke(output);
}

}  // namespace talvenor::vlm
