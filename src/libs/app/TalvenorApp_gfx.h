/* TalvenorApp_gfx.h: drawing on windows: templates, display bitmaps,
 * rulers and the interface font's names.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_GFX_H
#define TALVENOR_APP_GFX_H

#include "TalvenorApp_base.h"

/* The name TV_OpenFont takes for the interface font (any case), and the
 * name the font then has. */
#define DRAWFONT_INTERFACE "talvenor"
#define DRAWFONT_INTERFACENAME "Lucida Grande Regular"

/* A one-byte-per-pixel mask: pixels 0 or 1, rows from the top. */
struct DrawTemplate {
  apphandle app;
  uint16_t width, height;
  uint16_t bytesperrow; /* the width */
  uint8_t *pixels;
};

/* A 24-bit RGB off-screen image: red, green, blue bytes, rows from the top. */
struct DisplayBitmap {
  apphandle app;      /* left empty */
  uint32_t uservalue; /* DBMATTR_UserValue */
  uint16_t width, height;
  uint16_t bytesperrow; /* width x 3 */
  uint8_t *pixels;
};

/* A line of TV_DrawLineSegments, from (x1, y1) to (x2, y2). */
struct DrawSegment {
  int16_t x1, y1, x2, y2;
};

/* Attributes of TV_GetDisplayBitmapAttr; only the first can be set. */
#define DBMATTR_UserValue (TAG_USER + 0x01)
#define DBMATTR_BytesPerPixel (TAG_USER + 0x02) /* 3 */
#define DBMATTR_Width (TAG_USER + 0x03)
#define DBMATTR_Height (TAG_USER + 0x04)
#define DBMATTR_BitsPerPixel (TAG_USER + 0x05) /* 24 */

/* Kinds of TV_DrawRuler, and the flag that writes its numbers negated. */
#define RULER_HORIZONTAL 1
#define RULER_VERTICAL 2
#define RULER_CORNER 3
#define RULERFLAG_NEGATE 0x8000
#define RULER_DEPTH 16 /* pixels across a ruler strip */

#endif
