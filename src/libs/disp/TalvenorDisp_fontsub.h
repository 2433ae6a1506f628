/* TalvenorDisp_fontsub.h: font substitution: substitutions and their tables.
 * Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTSUB_H
#define TALVENOR_DISP_FONTSUB_H

#include "TalvenorDisp_base.h"

/* One substitution: the font a document names that the catalogue lacks, and
 * the installed font that replaces it. "Convert to" rewrites the document's
 * text to the replacement, "Display as" only draws with it. */
#define TVD_FONTSUB_DISPLAY 0
#define TVD_FONTSUB_CONVERT 1
#define TVD_FONTSUB_NAME_SIZE 128 /* each name with its zero */
struct TVD_FontSubstitution {
  uint16_t mode; /* TVD_FONTSUB_ */
  char missing[TVD_FONTSUB_NAME_SIZE];
  char replacement[TVD_FONTSUB_NAME_SIZE];
};

/* A table of substitutions, sorted by missing font without case; an entry
 * equal to others goes after them. The global table hangs in the display,
 * each document has one of its own. */
struct TVD_FontSubstitutionHandle {
  struct TVD_Display *display;
  struct TVD_FontSubstitution *entries;
  uint32_t count;
  uint32_t spare; /* free entries left in the array */
};

/* Tags of TVD_SubstituteFontList and TVD_EditFontSubstitutionHandle. */
#define FONTSUBTAG_ArgCount (TAG_USER + 0x1A) /* the words of the command that opens the document */
#define FONTSUBTAG_ArgWords (TAG_USER + 0x1B) /* char ** */
#define FONTSUBTAG_Parent (TAG_USER + 0x5A)   /* WindowHandle * */

#endif
