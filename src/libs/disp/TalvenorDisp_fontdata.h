/* TalvenorDisp_fontdata.h: font data: widths, kern pairs, ligatures, swashes,
 * track tables and code tables of one face. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTDATA_H
#define TALVENOR_DISP_FONTDATA_H

#include "TalvenorDisp_base.h"

/* Character codes: a code point, or a glyph-index code (the glyph index with
 * TVD_GINDEXCODE set) for a glyph that no character maps to; 0 is unmapped.
 * Codes compare as unsigned numbers, so glyph-index codes sort last. Widths,
 * kern amounts and track amounts are signed 16-bit values in 1/10000 em. */
#define TVD_GINDEXCODE 0x80000000u
#define TVD_NOWIDTH (-32768)       /* a width-table slot without a width (0x8000) */
#define TVD_WIDTHTABLE_SIZE 256    /* codes 0 to 255 have a slot each */
#define TVD_LIGATURE_COMPONENTS 5  /* a ligature joins 2 to 5 characters */
#define TVD_TRACKS 5               /* track tables, loosest first */
#define TVD_TRACKPOINTS 5          /* points of each track table */
#define TVD_DOWNLOADNAME_SIZE 256  /* the download name with its zero */
#define TVD_FONTDATA_ENTRIES 65535 /* at most so many entries of each kind */

/* Outline kinds of font data. */
#define TVD_OUTLINE_SFNT 1 /* TrueType or OpenType */
#define TVD_OUTLINE_OTHER 2

/* The entries of font data, each kind in a memory handle, in its order. */
struct TVD_CharWidth { /* codes above 255, glyph-index codes included */
  uint32_t code;
  int16_t width;
  uint16_t spare;
};
struct TVD_KernPair { /* by left, then right code */
  uint32_t left, right;
  int16_t amount;
  uint16_t spare;
};
struct TVD_Ligature { /* by qsortfunc_sortligature */
  uint32_t result;
  uint16_t count; /* components, 2 to 5 */
  uint16_t spare;
  uint32_t components[TVD_LIGATURE_COMPONENTS];
};
struct TVD_Swash { /* by previous, code, next */
  uint16_t zero;
  uint16_t spare;
  uint32_t previous, code, next, replacement;
};

/* A point of a track table: at this size (COORD) the amount (1/10000 em). */
struct TVD_TrackPoint {
  COORD size;
  int32_t amount;
};

/* A pair of the code table of a face whose character map is not Unicode. */
struct TVD_CodePair {
  uint32_t glyph;
  uint32_t code;
};

struct TVD_FontDataIndex; /* look-ups the library keeps beside the tables */

/* The size-independent metrics of one face, built by createfontdata and
 * owned by its font entry. A zero-filled record from TV_MAlloc is an empty
 * one that the add functions fill. The handles and the code table are held
 * in their orders once the record is built; the counts never exceed
 * TVD_FONTDATA_ENTRIES. */
struct fontdata {
  MHandle widths;    /* struct TVD_CharWidth */
  MHandle kernpairs; /* struct TVD_KernPair */
  MHandle ligatures; /* struct TVD_Ligature */
  MHandle swashes;   /* struct TVD_Swash; nothing adds any */
  uint16_t widthcount, kerncount, ligaturecount, swashcount;
  uint16_t widest; /* the largest width of the codes 32 to 63, 65 to 90 and 97 to 122 that have one */
  int16_t widthtable[TVD_WIDTHTABLE_SIZE];  /* TVD_NOWIDTH where a code has none */
  char downloadname[TVD_DOWNLOADNAME_SIZE]; /* the name the face is sent under to vector outputs */
  uint32_t fontprogramlength;
  uint8_t *fontprogram;           /* of the current vector job, owned (TV_MAlloc) */
  uint16_t outlinekind;           /* TVD_OUTLINE_ */
  const uint16_t *overlay;        /* code points of the one-byte codes of a symbol face, 256, or NULL */
  struct TVD_CodePair *codetable; /* in the character map's order, owned (TV_MAlloc), or NULL */
  uint32_t codetablecount;
  MHandle csetarray; /* the characters used on the current vector job */
  uint32_t csetarraycount, csetarraybytes;
  struct TVD_TrackPoint *tracks[TVD_TRACKS]; /* owned (TV_MAlloc) */
  uint16_t trackcounts[TVD_TRACKS];
  int16_t pdfbbox[4];              /* xMin, yMin, xMax, yMax per 1000 em */
  struct TVD_FontDataIndex *index; /* the library's own, NULL until it needs one */
};

/* The track tables every face starts with: five tracks, loosest first, at
 * 0, 12, 24, 132 and 650 points. */
TVDISPAPI const struct TVD_TrackPoint tracktable[TVD_TRACKS][TVD_TRACKPOINTS];

/* The code points of the one-byte codes of the Symbol and Zapf Dingbats
 * encodings, 0 where a code has none. */
TVDISPAPI const uint16_t cmapoverlay_symbols[256];
TVDISPAPI const uint16_t cmapoverlay_dingbats[256];

/* Shift-JIS codes and their code points, by code, ended by a pair of zeros. */
#define TVD_SHIFTJIS_PAIRS 7037
TVDISPAPI const uint16_t customcmap_shiftjis[TVD_SHIFTJIS_PAIRS + 1][2];

#endif
