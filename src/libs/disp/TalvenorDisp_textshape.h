/* TalvenorDisp_textshape.h: text shapes: runs of characters shaped into
 * positioned glyphs. Programs and plug-ins include TalvenorDisp.h rather than
 * this file. */
#ifndef TALVENOR_DISP_TEXTSHAPE_H
#define TALVENOR_DISP_TEXTSHAPE_H

#include "TalvenorDisp_base.h"

/* A run of characters shaped into positioned glyphs. A shape collects its
 * characters (holding the display's shaping buffer) until it is built, and
 * holds its glyphs from then on. Offsets and advances are 1/10000 em. */
#define TVD_TEXTSHAPE_UNKNOWNSCRIPT 0x5A7A7A7Au /* 'Zzzz' */
#define TVD_TEXTSHAPE_UNKNOWNDIRECTION 255
#define TVD_TEXTSHAPE_LEFTTORIGHT 0
#define TVD_TEXTSHAPE_RIGHTTOLEFT 1
#define TVD_TEXTSHAPE_LANGUAGESIZE 16
#define TVD_TEXTSHAPE_LIMIT 65535              /* characters a shape takes, glyphs it keeps */
#define TVD_TEXTSHAPE_TOTALADVANCE 0x80000002u /* tags of TVD_GetTextShapeAttrTag */
#define TVD_TEXTSHAPE_ADVANCEUNIT 0x80000003u
struct TVD_TextShapeGlyph {
  uint32_t code; /* the character that gives the glyph, or its glyph-index code */
  int32_t xoffset, yoffset, xadvance, yadvance;
};
struct TVD_TextShape {
  struct TVD_Display *display;
  uint16_t count;     /* characters added; each one's cluster number */
  void *buffer;       /* HarfBuzz's hb_buffer_t of the display while collecting; NULL once built */
  uint32_t script;    /* ISO 15924 tag as a big-endian number; TVD_TEXTSHAPE_UNKNOWNSCRIPT until known */
  uint32_t direction; /* TVD_TEXTSHAPE_ */
  char language[TVD_TEXTSHAPE_LANGUAGESIZE]; /* empty: nothing sets it */
  int32_t totaladvance;                      /* the glyphs' x advances */
  int32_t advanceunit;                       /* 10000 per em */
  uint16_t glyphcount;
  struct TVD_TextShapeGlyph *glyphs; /* owned (TV_MAlloc), NULL until built */
};

/* HarfBuzz's types, for the shaper's callbacks (hb.h defines them). */
struct hb_font_t;
struct hb_unicode_funcs_t;
struct hb_glyph_extents_t;

#endif
