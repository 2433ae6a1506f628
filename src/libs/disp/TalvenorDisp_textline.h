/* TalvenorDisp_textline.h: text lines: characters gathered on one baseline,
 * and what FillText and StrokeText hand the receivers. Programs and plug-ins
 * include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_TEXTLINE_H
#define TALVENOR_DISP_TEXTLINE_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_gstate.h"

/* Characters of equal attributes on one baseline, gathered to be drawn or
 * sent as one unit. An entry's position is the character's document x on
 * raster outputs, and on vector outputs the gap between its x and the end
 * of the character before (0 for the first); its code is the one whose
 * width was taken. */
#define TVD_TEXTLINE_SIZE 256
struct TVD_TextLineEntry {
  int32_t position;
  int32_t code;
};
struct TVD_TextLine {
  struct glyphdata *glyphdata;    /* holding one use while the line holds characters */
  struct TVD_GraphicsState state; /* the output's when the first character came */
  int32_t startx, baseline, endx; /* COORD */
  uint32_t count;                 /* 0 to TVD_TEXTLINE_SIZE */
  struct TVD_TextLineEntry entries[TVD_TEXTLINE_SIZE];
};

/* What FillText and StrokeText hand the driver or the PDF callback under
 * DRVTAG_TextLine: the line's box along its baseline and its command
 * string (the text attributes, the paint, the characters). */
#define TVD_CMD_FILLTEXT (TAG_USER + 0x3F)
#define TVD_CMD_STROKETEXT (TAG_USER + 0x40)
#define DRVTAG_TextLine (TAG_USER + 0x01)
struct TVD_TextCommand {
  int32_t x, y, endx; /* COORD */
  int32_t length;
  const uint8_t *string;
};

/* Flags of drawchar: the output's rendering class, with the bitmap fast
 * path (cached coverage) in the bit of value 2. */
#define TVD_DRAWCHAR_BITMAP 2

#endif
