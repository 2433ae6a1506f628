/* TalvenorDisp_display.h: the display context: the library's process-wide
 * state. Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_DISPLAY_H
#define TALVENOR_DISP_DISPLAY_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_print.h"

#define DISPATTR_DefaultFont (TAG_USER + 0x53) /* text; get copies TVD_DEFAULTFONT_SIZE bytes at most */
#define TVD_DEFAULTFONT_SIZE 128               /* the default font name with its zero */
#define TVD_SAMPLETEXT_SIZE 65                 /* the preview text: 64 characters and a zero */

#define TVD_OUTLINE_POINTS 0x8000 /* the rasteriser's outline buffer */

/* The display library's process-wide state: one per application. Parts
 * typed void * belong to areas that keep their own records. */
struct TVD_Display {
  apphandle app;           /* every allocation of the library is made on it */
  struct RsrcHandle *rsrc; /* "TalvenorDisp.rsc" with its language and theme overlays */
  struct List *outputs;    /* every open TVD_Output, in opening order */
  char defaultfont[TVD_DEFAULTFONT_SIZE];
  /* The font catalogue, built by initfonts and freed by cleanupfonts. */
  struct TVD_FontEntry *lastfound;          /* the entry the last name look-up found */
  void *fontengine;                         /* FreeType's FT_Library; the rasteriser renders outlines with it too */
  struct List *openfaces;                   /* user data the entry, content its FT_Face; most recently used first */
  struct List *glyphdata;                   /* every glyphdata of every output, newest first */
  uint32_t sampletext[TVD_SAMPLETEXT_SIZE]; /* preview text of font menus, Unicode, zero-ended */
  uint16_t fontsready;                      /* 1 once initfonts has finished */
  uint16_t openfacecount;
  uint32_t glyphcachebytes;  /* held by cached glyph bitmaps */
  uint32_t glyphcachebudget; /* bytes, 204,800 by default */
  uint32_t glyphcacherows;   /* the largest glyph cached, rows; 100 by default */
  uint32_t openfacelimit;    /* faces kept open; 10 by default, never below 1 */
  char *fontfolder;          /* the SETFONTPATH folder, owned */
  uint16_t usesystemfonts;
  uint16_t systemfontschanged; /* the system font cache is rewritten at the end when set */
  struct List *fontmodules;    /* closed at the end when present */
  struct List *fonts;          /* the catalogue: TVD_FontEntry nodes in catalogue order */
  struct List *fontpaths;      /* TVD_FontPath nodes in the order added; user data the identifier */
  uint32_t nextfontpathid;     /* from 1 */
  uint16_t fontschanged;       /* entries made, destroyed or renamed since the last repair */
  /* Kept for the cache files, so that the next start need not open their
   * files again: faces dropped as duplicates, and font folder files that
   * hold no face (entries with only their font path, file and stamp). */
  struct List *fontduplicates;
  struct List *fontnofaces;
  struct TVD_FontSubstitutionHandle *fontsubstitution;
  struct TVD_KerningHandle *kerning;
  struct TVD_TrackingHandle *tracking;
  long outlinepoints[TVD_OUTLINE_POINTS][2]; /* 1/64 pixel, laid out as the font engine's points */
  uint8_t outlinetags[TVD_OUTLINE_POINTS];
  int16_t outlinecontours[TVD_OUTLINE_POINTS];
  uint16_t outlinecapacity, outlinecapacity2;
  struct List *profiles;   /* TVD_ColorProfile nodes, newest first */
  struct List *transforms; /* TVD_ColorTransform nodes, newest first */
  void *cmscontext;        /* the colour engine's context; its user data is the application */
  void *shaper;
  struct List *printerdrivers; /* module list of the printer family, sorted by name; NULL when none */
  struct TVD_PrinterChoice printsetup;
  struct TVD_PaperDefaults paper;
  struct List *fontcollections, *fontusage, *fontrecent;
  /* The font selection data, made by initselectfont: the collections'
   * changed flag, the records of the font list controls, and the frame of
   * the font selection requester when it was last closed (-1 until then). */
  uint16_t collectionschanged;
  struct List *fontlistcontrols;
  int32_t fontrequesterframe[4]; /* left, top, width, height */
  uint16_t showfontsample;       /* the font selection requester shows its sample line */
};

#endif
