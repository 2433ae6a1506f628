/* drawkind_internal.h: the host functions with which filters make objects of
 * the drawing kinds and read and write the elements of path objects (host
 * ids 36, 40, 41, 44 to 49, 52 and 63). Each lives in its kind's file. */
#ifndef VELLUMET_DRAWKIND_INTERNAL_H
#define VELLUMET_DRAWKIND_INTERNAL_H

#include "vellumet_internal.h"

struct Object *Mnew_drawing(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_line(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const struct TagItem *tags);
struct Object *Mnew_ellipse(void *parent, COORD x, COORD y, COORD rx, COORD ry, const struct TagItem *tags);
struct Object *Mnew_grid(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, uint16_t across, uint16_t down,
                         const struct TagItem *tags);
struct Object *Mnew_polygon(void *parent, COORD x, COORD y, COORD rx, COORD ry, int32_t sides,
                            const struct TagItem *tags);
struct Object *Mnew_path(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
int32_t Mwrite_pathdata(void *path, const uint8_t *elements, uint32_t length);
int32_t Mread_pathdata(void *path, MHandle elements, uint32_t *length);
struct Object *Mnew_eps(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_picture(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_textobj(void *parent, int32_t x, int32_t y, const struct TagItem *tags);

#endif
