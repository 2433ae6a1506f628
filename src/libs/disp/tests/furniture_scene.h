// A document window's furniture as the furniture tests draw it: a spread of
// two pages on the pasteboard with its shadow, the grid, guides, an icon and
// selection handles, one point a pixel; the same scene on the window of the
// host without a display and on a GTK window under Xvfb.
#ifndef TALVENOR_DISP_TESTS_FURNITURE_SCENE_H
#define TALVENOR_DISP_TESTS_FURNITURE_SCENE_H

#include <utility>

#include "TalvenorDisp.h"

namespace scene {

constexpr COORD kPoint = 25400;
constexpr uint32_t kPage = 0xFAFAF0, kBorder = 0x000000, kShadow = 0x606060, kPasteboard = 0xC0C0D0;
constexpr uint32_t kGrid = 0x0000FF, kGuide = 0xFF00FF, kIconColour = 0xFF0000;
constexpr uint16_t kIcon = 4711;

// An icon of 4 by 3 pixels whose shape is an L of green pixels, the others
// transparent, added to a resource handle under kIcon.
inline bool addIcon(RsrcHandle *rsrc) {
  RsrcIcon *icon = addrsrc_icon(rsrc, kIcon);
  if (!icon) return false;
  uint8_t pixels[3][4][4] = {};
  for (const auto &[x, y] : {std::pair{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}) {
    pixels[y][x][1] = 255;
    pixels[y][x][3] = 255;
  }
  return addrsrc_iconitem(rsrc, icon, 32, 4, 3, 72, 72, &pixels[0][0][0]) != nullptr;
}

// Into the output's tile: pages from (40, 30) to (240, 230) meeting at
// x 140, the grid every 20 pixels from (50, 40) with arms of 2, a guide
// along row 100 to x 300 and one down column 300 to y 300, and the icon
// in red with its corner at (330, 250).
inline void paintFurniture(TVD_Output *o) {
  const CBBox pages[] = {{40 * kPoint, 30 * kPoint, 140 * kPoint, 230 * kPoint},
                         {140 * kPoint, 30 * kPoint, 240 * kPoint, 230 * kPoint}};
  TVD_DrawPageBorders(o, 2, pages, kPage, kBorder, 0, kShadow, kPasteboard);
  TVD_DrawPageGrid(o, 50 * kPoint, 40 * kPoint, 20 * kPoint, 20 * kPoint, 240 * kPoint, 230 * kPoint, kGrid, 2);
  const COORD row[] = {100 * kPoint}, column[] = {300 * kPoint};
  TVD_DrawPageHGuides(o, row, 1, 300 * kPoint, kGuide);
  TVD_DrawPageVGuides(o, column, 1, 300 * kPoint, kGuide);
  TVD_DrawIcon(o, kIcon, int32_t(kIconColour), 0, 0, 330 * kPoint, 250 * kPoint);
}

// Onto the window: filled handles at the corners and middles of the box
// from (60, 150) to (120, 200).
inline void drawHandles(TVD_Output *o) {
  const CBBox box{60 * kPoint, 150 * kPoint, 120 * kPoint, 200 * kPoint};
  TVD_DrawCBBoxHandles(o, TVD_HANDLE_FILLEDSQUARE, &box);
}

}  // namespace scene

#endif
