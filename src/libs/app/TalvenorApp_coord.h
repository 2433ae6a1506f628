/* TalvenorApp_coord.h: document coordinates and angles.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_COORD_H
#define TALVENOR_APP_COORD_H

#include "TalvenorApp_base.h"

/* A document coordinate: 1,828,800 units per inch (25,400 per point,
 * 72,000 per millimetre). */
typedef int32_t COORD;

#define COORD_MAX INT32_MAX
#define COORD_MIN INT32_MIN

/* Angles are thousandths of a degree; sines and cosines are 2.14 fixed
 * point. */
#define ANGLE_FULLTURN 360000
#define ANGLE_QUARTERTURN 90000
#define SINCOS_ONE 16384

#endif
