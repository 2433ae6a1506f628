/* TalvenorDisp_halftone.h: halftone screens and dithering: spot functions,
 * dither kinds and the threshold matrices of each ink. Programs and plug-ins
 * include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_HALFTONE_H
#define TALVENOR_DISP_HALFTONE_H

#include "TalvenorDisp_base.h"

/* A spot function: the dot's height at (x, y), each -1 to 1 across the cell. */
typedef double (*TVD_SpotFunc)(double x, double y);

/* The spot function table: by name, ended by an empty pair. */
struct TVD_SpotFunction {
  const char *name;
  TVD_SpotFunc function;
};
TVDISPAPI const struct TVD_SpotFunction _spotfunctable[];

#define TVD_SCREENCELL_LIMIT 32767 /* a screen cell holds fewer pixels */

/* Dither kinds of raster outputs. */
#define TVD_DITHER_NONE 0
#define TVD_DITHER_ORDERED 1 /* and 2 */
#define TVD_DITHER_SCREEN 3  /* and 4 */
#define TVD_DITHER_DIFFUSION 5

/* One ink's halftone: a threshold matrix of cell width x cell height
 * bytes, row by row; NULL when the cell could not be made. The ordered
 * dithers share constant matrices. */
struct TVD_Screen {
  TVD_SpotFunc spot;
  int32_t angle;      /* thousandths of a degree */
  uint16_t frequency; /* hundredths of a line per inch, 100 at least */
  uint16_t spare[2];
  uint16_t cellwidth, cellheight;
  int16_t cellsize;
  const uint8_t *matrix;
};

/* The error-diffusion entry points. */
typedef int32_t (*TVD_DitherFunc)(struct TVD_Output *output);

#endif
