/* TalvenorDisp_font.h: the font catalogue: font entries, font folders and the
 * style word tables. Programs and plug-ins include TalvenorDisp.h rather than
 * this file. */
#ifndef TALVENOR_DISP_FONT_H
#define TALVENOR_DISP_FONT_H

#include "TalvenorDisp_base.h"

#define TVD_FONTTEXT_SIZE 128 /* full name, family and style with their zero */
#define TVD_FONTFILE_SIZE 256 /* font and metrics file paths with their zero */

/* Style bits of findfontentry: asked for, and those the face found lacks. */
#define TVD_FONTSTYLE_BOLD 1
#define TVD_FONTSTYLE_ITALIC 2
#define TVD_FONTSTYLE_SMALLCAPS 4

/* Kinds of face. */
#define TVD_FONTTYPE_OTHER 0
#define TVD_FONTTYPE_SFNT 1       /* an sfnt face with an OS/2 table */
#define TVD_FONTTYPE_POSTSCRIPT 2 /* a face with PostScript font information */

/* Font folders and the cache files that keep them: the system font folders
 * and the folders the user added in the font setup. */
#define TVD_FONTPATH_SYSTEM 1
#define TVD_FONTPATH_USER 2

/* Modes of fontpath_update. */
#define TVD_RESCAN_CHANGED 0 /* open only the files that are new or changed */
#define TVD_RESCAN_ALL 1     /* make every face anew */

/* One font folder: a node of the display's font path list, whose node user
 * data is its identifier. */
struct TVD_FontPath {
  uint16_t flags; /* TVD_FONTPATH_ */
  char *folder;   /* as given, owned */
};

/* Weights: 0 thin, 40 extra light, 50 light, 75 book, 80 regular, 100
 * medium, 180 semibold, 200 bold, 205 extra bold, 209 heavy, 210 black, 215
 * extra black. Widths in per cent: 50 ultra condensed to 200 ultra expanded,
 * 100 normal. Slants: 0 upright, 100 italic, 110 oblique. */
struct TVD_FontEntry {
  uint16_t checkcount;              /* how often the system font check met the face */
  struct fontdata *fontdata;        /* built on first use, owned */
  struct TVD_FontEntry *bold;       /* the next heavier face of the family, same width and slant */
  struct TVD_FontEntry *italic;     /* the slanted face of the same weight and width */
  struct TVD_FontEntry *bolditalic; /* the lightest slanted face heavier than this one */
  struct TVD_FontEntry *smallcaps, *boldsmallcaps, *italicsmallcaps, *bolditalicsmallcaps; /* never set */
  char name[TVD_FONTTEXT_SIZE]; /* unique in the catalogue without regard to case */
  uint64_t usecount;
  uint32_t lastusetime, lastusedate; /* OS_TIME and OS_DATE packing */
  char family[TVD_FONTTEXT_SIZE];
  char style[TVD_FONTTEXT_SIZE];
  int32_t width, weight, slant;
  uint16_t sm;                   /* kept through the cache, read by nothing */
  struct TVD_FontPath *fontpath; /* the folder the face came from */
  uint16_t type;                 /* TVD_FONTTYPE_ */
  uint16_t faceindex;
  char fontfile[TVD_FONTFILE_SIZE];
  char metricsfile[TVD_FONTFILE_SIZE]; /* an attached AFM or PFM file, or empty */
  uint32_t stamp[3];                   /* the font file's size, date and time when scanned */
};

/* A row of the style word tables: a word and its value; a word beginning
 * with '<' matches only as a whole word. The tables end with a NULL word. */
struct TVD_WordValue {
  const char *word;
  int32_t value;
};

/* The tables by which style names give weights, widths and slants. */
TVDISPAPI const struct TVD_WordValue ps_weights[];
TVDISPAPI const struct TVD_WordValue ps_widths[];
TVDISPAPI const struct TVD_WordValue ps_slants[];

#endif
