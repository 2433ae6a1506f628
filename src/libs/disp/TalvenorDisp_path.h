/* TalvenorDisp_path.h: paths: the path record, its element types and sizes,
 * and the callbacks of path walks. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_PATH_H
#define TALVENOR_DISP_PATH_H

#include "TalvenorDisp_base.h"

/* Element types of a TVD_Path and of the 32-bit path layout; readers mask
 * the type word with TVD_PATH_TYPEMASK. */
#define TVD_PATH_MOVETO 1
#define TVD_PATH_LINETO 2
#define TVD_PATH_CURVETO 3
#define TVD_PATH_CLOSEPATH 6
#define TVD_PATH_TYPEMASK 0x1F

/* Element sizes in bytes: type word, two bytes of nothing, coordinates. */
#define TVD_PATH_POINTSIZE 20 /* moveto, lineto: two doubles */
#define TVD_PATH_CURVESIZE 52 /* curveto: six doubles */
#define TVD_PATH_CLOSESIZE 2
#define TVD_OLDPATH_POINTSIZE 12 /* the same in the 32-bit layout */
#define TVD_OLDPATH_CURVESIZE 28
#define TVD_OLDPATH_OTHERSIZE 2
/* A path that buildoldpath made is followed by a zero type word, outside its
 * byte length, so that a walk given too large an element count stops there. */
#define TVD_OLDPATH_ENDSIZE 2

/* The box of a record that holds no point yet: its minimum above its maximum. */
#define TVD_PATH_EMPTYMIN 2147483647.0
#define TVD_PATH_EMPTYMAX -2147483647.0

/* A path: the elements packed back to back in native byte order in a
 * relocatable block, and the box of every coordinate stored (control
 * points included). A record made by buildoldpath holds the 32-bit layout
 * and keeps no box. */
struct TVD_Path {
  uint32_t length; /* element bytes in use */
  int32_t count;   /* elements */
  double minx, miny, maxx, maxy;
  MHandle elements;
};

/* Called for each straight segment of a walk; 0 ends the walk. */
typedef int16_t (*TVD_SegmentFunc)(double x0, double y0, double x1, double y1, void *userdata);

/* The segment callback of TVD_ProcessPathF: the element that made the
 * segment (TVD_PATH_LINETO, _CURVETO or _CLOSEPATH) and its byte offset from
 * the start of the path, beside the caller's user value. */
struct TVD_ProcessPathInfo {
  uintptr_t userdata;
  uint16_t type;
  uint32_t offset;
};

/* Called for each segment of a 32-bit path walk; 0 ends the walk. */
typedef int16_t (*TVD_ProcessPathFunc)(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                       struct TVD_ProcessPathInfo *info);

/* Fixed-point sines and cosines: the library's own table holds
 * round(cos(k/8 degree) * 65535) for k = 0 to TVD_COSTABLE_LAST. */
#define TVD_COSTABLE_LAST 720

#endif
