/* TalvenorDisp_fonttables.h: kerning and ligatures read from font and metrics
 * files: glyph names, the AFM reader's state and the AAT ligature walk.
 * Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTTABLES_H
#define TALVENOR_DISP_FONTTABLES_H

#include "TalvenorDisp_base.h"

/* A PostScript glyph name of metrics files and its code point. */
struct TVD_GlyphName {
  const char *name;
  uint16_t code;
};

/* The glyph names metrics files may use, in byte order of the names. */
#define TVD_ENCODINGTABLE_SIZE 357
TVDISPAPI const struct TVD_GlyphName encodingtable[TVD_ENCODINGTABLE_SIZE];

/* The code points of the bytes of PFM kern pairs: Windows code page 1252
 * with the controls, and the bytes it leaves undefined, at 0. */
TVDISPAPI const uint16_t tvd_windows_cset[256];

struct TVD_AFMKeyword;

/* The state of an AFM file's reading. Its text ends at `end` or at a zero
 * byte, whichever comes first; the handlers and word functions move
 * `position` past what they consumed. */
struct afm_state {
  apphandle app;
  struct TVD_Display *display;
  struct TVD_FontEntry *entry;
  struct fontdata *fontdata;
  void *face; /* FreeType's FT_Face, or NULL */
  const char *position, *end;
  const struct TVD_AFMKeyword *table; /* the keywords the reading knows at this point */
  int16_t lineended;                  /* the blanks after the last keyword held a line end */
  int32_t code;                       /* of the last "C" */
  uint32_t character;                 /* of the last "N", or the left of a "KPX" */
  int32_t value;                      /* the last width or kern amount */
};

/* A keyword and its handler, which answers 0 to end the reading. The tables
 * end with a NULL keyword. */
struct TVD_AFMKeyword {
  const char *keyword;
  int32_t (*handler)(struct afm_state *state);
};
TVDISPAPI const struct TVD_AFMKeyword table0[]; /* the file's top level */
TVDISPAPI const struct TVD_AFMKeyword table1[]; /* character metrics */
TVDISPAPI const struct TVD_AFMKeyword table2[]; /* kern data */
TVDISPAPI const struct TVD_AFMKeyword table3[]; /* kern pairs */
TVDISPAPI const struct TVD_AFMKeyword table4[]; /* composites */

/* The walk of one AAT ligature machine over the glyph sequences it takes.
 * Offsets count from the start of the table; the walk's functions take the
 * state table's offset beside it. The walks of all the machines of one
 * table share one step budget, so a walk ends when the table's is spent. */
#define TVD_AATSTACK_SIZE 16
struct TVD_LigatureWalk {
  const uint8_t *table;
  uint32_t length;
  uint32_t end;     /* of the subtable */
  uint32_t classes; /* classes per state (a state row's width) */
  uint32_t classtable, statearray, entrytable, actions, components, ligatures;
  uint16_t lookupformat;                  /* of the extended class lookup */
  uint16_t firstglyph, glyphcount;        /* format 8, and the old class table */
  uint16_t unitcount;                     /* formats 2, 4 and 6 */
  uint32_t steps;                         /* taken so far, from the table's first walk */
  uint32_t stack[TVD_AATSTACK_SIZE];      /* glyph indexes by depth */
  uint32_t characters[TVD_AATSTACK_SIZE]; /* their codes */
};

#endif
