/* TalvenorDisp_testing.h: seams through which tests stand in for the areas
 * that outputs call and that are not built yet: the printer-driver family
 * of the module loader and the bitmaps. Not for programs. */
#ifndef TALVENOR_DISP_TESTING_H
#define TALVENOR_DISP_TESTING_H

#include "TalvenorDisp.h"

struct TVD_TestNeighbours {
  /* A module call on the printer family, as TV_DoModuleA makes it on the
   * driver of that name; 0 when no driver serves it. */
  uintptr_t (*drivercall)(const char *driver, uint32_t command, uint32_t subtype, void *object, const struct TagItem *tags);
  /* Whether the driver offers a command, as TV_QueryModule answers. */
  int32_t (*driveroffers)(const char *driver, uint32_t command);
  /* A bitmap's colour model, alpha flag and size; 0 when it has none. */
  int32_t (*bitmapformat)(struct TVD_Bitmap *bitmap, uint16_t *colorspace, int16_t *alpha, uint16_t *width, uint16_t *height);
};

/* Installs the stand-ins (NULL removes them); the table must outlive its use. */
TVDISPAPI void TVD_TestSetNeighbours(const struct TVD_TestNeighbours *neighbours);

#endif
