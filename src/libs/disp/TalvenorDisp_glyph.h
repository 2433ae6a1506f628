/* TalvenorDisp_glyph.h: glyph data: one face at one size, its rendered glyphs
 * and what text attributes ask of it. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_GLYPH_H
#define TALVENOR_DISP_GLYPH_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_font.h"
#include "TalvenorDisp_fontdata.h"

/* What an output's text attributes ask for: the face resolved by name, the
 * styles it lacks (TVD_STYLE_BOLD, TVD_STYLE_ITALIC, TVD_STYLE_SMALLCAPS),
 * and the sizes after superscript, subscript and small caps. */
struct glyphedit {
  int32_t angle1, angle2; /* thousandths of a degree */
  uint32_t style;
  int32_t size;          /* COORD */
  int32_t smallcapssize; /* of small capitals, or the size */
  uint16_t width;        /* 10000 = 100 % */
  uint16_t smallcapswidth;
  uint8_t smallcapskind, smallcapscase; /* 0 without small caps */
  char fontname[TVD_FONTTEXT_SIZE];
};

/* A rendered glyph of a glyph data's cache: a list node of 12 bytes and
 * rows x width bytes of 8-bit coverage behind them. */
struct ftglyph {
  uint32_t code;
  int16_t xoffset; /* the origin's x minus the bitmap's left edge */
  int16_t yoffset; /* the bitmap's top above the origin */
  uint16_t width;  /* bytes a row */
  uint16_t rows;
};
#define TVD_FTGLYPH_COVERAGE(glyph) ((uint8_t *)((glyph) + 1))

/* Small-caps case modes: which characters are drawn as small capitals. */
#define TVD_CASEMODE_ALL 0
#define TVD_CASEMODE_LOWER 1 /* lower-case letters */
#define TVD_CASEMODE_UPPER 2 /* upper-case letters */
#define TVD_CASEMODE_NOTLOWER 3
#define TVD_CASEMODE_NOTUPPER 4

/* One face at one size, width, angle pair, synthetic style, resolution and
 * transform: a node of the display's glyph data list, shared by every
 * output that draws with it and counted by their uses. While it is used the
 * font data's tables are locked and their entries readable here: nothing
 * may add to them meanwhile, as an added entry can move them. */
struct glyphdata {
  uint16_t usecount;
  struct TVD_Display *display;
  struct TVD_FontEntry *entry;
  struct fontdata *fontdata;
  int32_t size, smallcapssize; /* COORD */
  uint16_t width, smallcapswidth;
  int32_t xresolution, yresolution; /* the output's when it was made */
  uint32_t synthetic;               /* TVD_FONTSTYLE_ bits the face lacks and imitates */
  double transform[4];              /* a, b, c, d of the output transform, for matching */
  int32_t angle1, angle2;
  struct List *glyphs;                /* struct ftglyph nodes, most recently used first */
  int16_t tracks[TVD_TRACKS];         /* amounts of tracks 10, 15, 20, 25 and 30 at this size */
  const struct TVD_CharWidth *widths; /* NULL while unused */
  const struct TVD_KernPair *kernpairs;
  const struct TVD_Ligature *ligatures;
  int32_t matrix[4]; /* xx, xy, yx, yy in 16.16 for the font engine (raster outputs) */
  uint32_t xsize, ysize, smallcapsxsize, smallcapsysize; /* 1/64 point */
  uint32_t enginexresolution, engineyresolution;
  uint8_t smallcapskind, smallcapscase;
  /* Where the kern pairs of each left code below 256 begin, and at 256
   * those of every other left code. */
  uint16_t kernstarts[TVD_WIDTHTABLE_SIZE + 1];
};

/* The get-attribute item of TVD_GetUnicodeAttrEx that asks for a glyph's
 * display name: tag UNIATTR_Name, value TVD_UNIATTR_NAME (compared under
 * TVD_UNIATTR_MASK), buffer size, a pointer to a 32-bit length, buffer. */
#define UNIATTR_Name (TAG_USER + 0x02)
#define TVD_UNIATTR_NAME 0x8002
#define TVD_UNIATTR_MASK 0x80FF

#endif
