/* TalvenorApp_coord.h: the framework's support functions: types and constants.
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

/* Items of the framework's wider tag lists: a get list's items carry four
 * data words (value, buffer size, length out, buffer), a set list's three.
 * The last data word holds the control data of TAG_MORE and TAG_SKIP. */
struct GetTagItem {
  uint32_t gti_Tag;
  uintptr_t gti_Data[4];
};
struct SetTagItem {
  uint32_t sti_Tag;
  uintptr_t sti_Data[3];
};

#endif
