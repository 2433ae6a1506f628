/* TalvenorDisp_shape.h: span shapes: boxes, the span records of a region of
 * device pixels, transformed boxes and the walks over them. Programs and plug-
 * ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_SHAPE_H
#define TALVENOR_DISP_SHAPE_H

#include "TalvenorDisp_base.h"

/* A box {left, top, right, bottom}; an empty one holds the largest
 * coordinate in left and top and the smallest in right and bottom. */
struct CBBox {
  COORD left, top, right, bottom;
};

/* The same box in 32-bit device or document units: path boxes and the boxes
 * of the drawing commands. */
typedef struct CBBox LBBox;

/* Values of one row: spans as pairs (x1, x2) of inclusive pixels, sorted and
 * disjoint; while a shape is built from a path, the row's edge crossings. */
struct TVD_SpanList {
  int32_t *values; /* NULL when none was allocated */
  int32_t count;   /* values in use */
  int32_t spare;   /* further values the array has room for */
};

/* One record of a shape: every row from firstrow to lastrow (inclusive)
 * holds the same spans. runs holds horizontal edges while a shape is built
 * from a path and is empty in a finished shape. */
struct TVD_Scanline {
  struct TVD_Scanline *next;
  struct TVD_SpanList spans;
  struct TVD_SpanList runs;
  int32_t firstrow, lastrow;
};

/* A region of device pixels: records in increasing row order, rows without
 * a record empty. The rectangle is inclusive and all 0 for an empty shape;
 * every allocation of the shape is made on app. */
struct TVD_Shape {
  struct TVD_Scanline *first; /* NULL when empty */
  apphandle app;
  int32_t x1, y1, x2, y2;
};

/* A transformed box: the images of (left, top), (right, top),
 * (right, bottom) and (left, bottom), in that cyclic order. */
struct TVD_QuadCorner {
  int32_t x, y;
};
struct TVD_Quad {
  struct TVD_QuadCorner corners[4];
};

/* Called for each segment of an integer path walk; 0 ends the walk. */
typedef int16_t (*TVD_IntSegmentFunc)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *userdata);

/* Called for each run of rows first to last with the pixels x1 to x2. */
typedef void (*TVD_RunFunc)(void *userdata, int32_t x1, int32_t first, int32_t x2, int32_t last);

/* The amount of TVD_ExpandShape that reaches as far as the plane goes, and
 * the far ends it gives. */
#define TVD_EXPAND_INFINITE 2147483647
#define TVD_SHAPE_FARLEFT (-2147483632)
#define TVD_SHAPE_FARRIGHT 2147483632

#endif
