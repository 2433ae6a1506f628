/* TalvenorDisp_raster.h: rasters and pens: the byte rasters of raster outputs,
 * what one drawing operation paints, spans of coverage, colour modes and
 * separations. Programs and plug-ins include TalvenorDisp.h rather than this
 * file. */
#ifndef TALVENOR_DISP_RASTER_H
#define TALVENOR_DISP_RASTER_H

#include "TalvenorDisp_base.h"

/* What a pixel of a raster holds after its optional leading alpha byte. */
#define TVD_RASTER_GREY 0  /* coverage, clip amount or grey level */
#define TVD_RASTER_INDEX 1 /* an index into the raster's pen table */
#define TVD_RASTER_RGB 2
#define TVD_RASTER_CMYK 3
#define TVD_RASTER_BGR 4 /* any higher kind has no channel */

#define TVD_RASTER_PENS 256 /* the pen table of an index raster */

/* What one drawing operation paints: channel values in the order of the
 * raster kind it was made for, and an opacity per channel (255 = opaque);
 * opacity[0] also serves the alpha byte. For index rasters value[0] is the
 * pen index written. */
struct zz_pen {
  uint8_t kind; /* the low byte of the raster kind the pen was made for */
  uint8_t spare;
  uint8_t value[4];
  uint8_t opacity[4];
};

/* A byte raster, row 0 first, rows padded to 4 bytes. */
struct zz_raster {
  uint16_t kind;          /* TVD_RASTER_ */
  uint16_t bytesperpixel; /* channels, plus 1 with an alpha byte */
  uint16_t channels;
  int16_t alpha; /* nonzero: every pixel starts with an alpha byte */
  int32_t width, height;
  int32_t rowbytes;
  struct zz_pen *pens; /* index rasters only: TVD_RASTER_PENS pens */
  uint8_t *data;
};

/* A run of pixels x .. x + length - 1 of one row, covered to 0..255. The
 * layout is the font engine's span record, which the rasteriser hands on
 * unchanged. */
struct TVD_Span {
  int16_t x;
  uint16_t length;
  uint8_t coverage;
};

/* A span filler: composites `count` spans of raster row y. */
typedef void (*TVD_SpanFunc)(int32_t y, int32_t count, const struct TVD_Span *spans, void *userdata);

/* The user data of zz_flatfill. */
struct TVD_FlatFill {
  apphandle app;
  struct zz_raster *raster;
  const struct zz_pen *pen;
};

/* Colour modes of outputs: which plate a colour is separated for. */
#define TVD_COLORMODE_GREY 0  /* grey composite */
#define TVD_COLORMODE_COLOR 1 /* colour composite: colours untouched */
#define TVD_COLORMODE_CYAN 2
#define TVD_COLORMODE_MAGENTA 3
#define TVD_COLORMODE_YELLOW 4
#define TVD_COLORMODE_BLACK 5
#define TVD_COLORMODE_SPOT 6 /* the spot colour named by the plate colour name */

/* Separation modes: 0 prints no separations. */
#define TVD_SEPARATION_NONE 0
#define TVD_SEPARATION_SPOTSONPROCESS 2 /* spot colours also print on the process plates */
#define TVD_SEPARATION_BYNAME 3         /* any colour named as the plate colour prints on the spot plate */

#define TVD_TONETABLE_SIZE 256

#endif
