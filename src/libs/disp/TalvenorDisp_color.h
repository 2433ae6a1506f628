/* TalvenorDisp_color.h: colour profiles and transforms. Programs and plug-ins
 * include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_COLOR_H
#define TALVENOR_DISP_COLOR_H

#include "TalvenorDisp_base.h"

/* Pixel formats of the library's own beside the colour engine's words. */
#define TVD_FORMAT_CHANNELS 0            /* the profile's channels, one byte each */
#define TVD_FORMAT_CHANNELSEXTRA 0x10000 /* the same with an extra byte, swapped: BGRA for three */

/* A profile shared by name: the node's name is what it was opened by,
 * "Custom" for one made from memory. */
struct TVD_ColorProfile {
  struct TVD_Display *display;
  uint16_t usecount;
  uint16_t channels;
  void *profile; /* the colour engine's profile */
  uint32_t iccsize;
  uint8_t *iccdata;    /* one spare byte at the end; or NULL */
  uint32_t colorspace; /* ICC colour-space signature */
};

struct TVD_ColorTransform {
  struct TVD_Display *display;
  uint16_t usecount;
  uint32_t sourceformat, destinationformat;
  struct TVD_ColorProfile *source, *destination; /* cleared when the profile ends */
  void *transform;                               /* the colour engine's transform */
};

#endif
