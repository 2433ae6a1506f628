/* TalvenorDisp_stroke.h: strokes: caps, joins, dashes, line-end shapes and the
 * point lists of the stroker. Programs and plug-ins include TalvenorDisp.h
 * rather than this file. */
#ifndef TALVENOR_DISP_STROKE_H
#define TALVENOR_DISP_STROKE_H

#include "TalvenorDisp_base.h"

/* Stroke attribute values: caps, joins, styles and line-end kinds. */
#define TVD_CAP_BUTT 1
#define TVD_CAP_ROUND 2
#define TVD_CAP_SQUARE 3
#define TVD_JOIN_MITER 1
#define TVD_JOIN_ROUND 2
#define TVD_JOIN_BEVEL 3
#define TVD_STROKE_SOLID 1
#define TVD_STROKE_BITS 2   /* dash data: VNUM bit count, then a 16-bit pattern, high byte first */
#define TVD_STROKE_DASHES 3 /* dash data: VNUM phase, VNUM count, count VNUM lengths (COORD) */
#define TVD_LINEEND_NAMED 1 /* the data is the name of a row of _linearrowtable */
#define TVD_LINEEND_NONE 2
#define TVD_LINEEND_ROUND 3
#define TVD_LINEEND_ARROW 4

/* Points in device units, as the stroker flattens a subpath: the head of a
 * TVD_Path with a closed flag in place of the byte length. The memory holds
 * `count` pairs of doubles x, y from its first byte and may hold more room
 * after them; the box is that of every point stored. */
struct TVD_PointList {
  uint16_t closed; /* 1 when the subpath was closed by a closepath */
  uint32_t count;
  double minx, miny, maxx, maxy;
  MHandle points;
};

/* A line-end shape: its length along the line for a line width, and its
 * outline appended to a point list for the end point (x, y) and the vector
 * (nx, ny) across the line, the width times (F.y, -F.x) for the unit vector
 * F pointing out of the line. */
typedef float (*TVD_LineEndLength)(float width);
typedef int32_t (*TVD_LineEndOutline)(struct TVD_PointList *list, double x, double y, double nx, double ny, float width,
                                      float tolerance);

struct TVD_LineArrow {
  const char *name; /* NULL in the row that ends the table */
  TVD_LineEndLength getlen;
  TVD_LineEndOutline capline;
};

#define TVD_LINEARROWS 15 /* rows of _linearrowtable before its end row */

/* The fifteen line-end shapes by row: 0 "Flat", 1 "Round", 2 "Arrow", ...
 * Rows are fixed: files and drivers name them. */
TVDISPAPI const struct TVD_LineArrow _linearrowtable[TVD_LINEARROWS + 1];

#define TVD_DASHES 32

/* Dash data converted to device units: lengths[0] is drawn, lengths[1] a
 * gap, and so on; the list repeats with the roles alternating on. */
struct TVD_DashRecord {
  float phase;
  uint32_t count;
  float lengths[TVD_DASHES];
};

#endif
