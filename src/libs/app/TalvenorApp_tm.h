/* TalvenorApp_tm.h: the framework's matrices: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_TM_H
#define TALVENOR_APP_TM_H

#include "TalvenorApp_base.h"

/* An affine 2D transformation: a point (x, y) maps to
 * x' = a*x + c*y + tx, y' = b*x + d*y + ty. Where the six values travel as an
 * array they stand in the order a, b, c, d, tx, ty. Integer results are
 * rounded as floor(v + 0.5). */
struct TM2D {
  apphandle app; /* whose memory holds the matrix; clones come from it too */
  double a, b, c, d;
  double tx, ty;
};
typedef struct TM2D TM2D;

#endif
