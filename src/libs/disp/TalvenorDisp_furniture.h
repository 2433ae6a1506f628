/* TalvenorDisp_furniture.h: screen furniture: quick strokes, selection handles
 * and icons. Programs and plug-ins include TalvenorDisp.h rather than this
 * file. */
#ifndef TALVENOR_DISP_FURNITURE_H
#define TALVENOR_DISP_FURNITURE_H

#include "TalvenorDisp_base.h"

/* What the segments of a quick stroke remember between them: the last end
 * point drawn to, in pixels, and whether the next segment is the first. */
struct TVD_QuickStroke {
  struct TVD_Output *output;
  int32_t lastx, lasty;
  int16_t first;
};

/* Selection handle kinds of TVD_DrawHandle: squares of 5, 7 and 3 pixels
 * outlined or filled, circles, a cross, a whirl and a diamond. */
#define TVD_HANDLE_SQUARE 0
#define TVD_HANDLE_FILLEDSQUARE 1
#define TVD_HANDLE_CROSS 2
#define TVD_HANDLE_CIRCLE 3
#define TVD_HANDLE_DISC 4
#define TVD_HANDLE_BIGSQUARE 5
#define TVD_HANDLE_FILLEDBIGSQUARE 6
#define TVD_HANDLE_WHIRL 7
#define TVD_HANDLE_DIAMOND 8
#define TVD_HANDLE_DOT 9

/* The colour of TVD_DrawIcon that keeps the icon's own colours. */
#define TVD_ICON_OWNCOLORS (-1)

#endif
