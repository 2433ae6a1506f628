/* TalvenorDisp_fonteditor.h: the kerning, ligature and tracking editors: their
 * tags, the entries they list and their records. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTEDITOR_H
#define TALVENOR_DISP_FONTEDITOR_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_fontdata.h"

/* Tags of the kerning, ligature and tracking editors. */
#define EDITTAG_KerningHandle (TAG_USER + 0x4F)
#define EDITTAG_TrackingHandle (TAG_USER + 0x50)
#define EDITTAG_FontName (TAG_USER + 0x53) /* the font shown first; the display's default font when absent */
#define EDITTAG_LigatureHandle (TAG_USER + 0x57)
#define EDITTAG_Window (TAG_USER + 0x5A) /* the parent window */

#define TVD_EDITFONT_SIZE 256 /* an editor's font name with its zero */

/* A pair the kerning editor lists: the user bytes of its list nodes. */
struct TVD_EditKernPair {
  uint32_t left, right;
  int16_t amount;
  uint16_t spare;
};

/* A range the tracking editor lists: the user bytes of its list nodes. */
struct TVD_EditTrackRange {
  COORD size;
  int16_t amount;
  uint16_t spare;
};

/* The record of an open kerning editor. The selected pair is the sample's:
 * typing a pair the font lacks keeps the amount of the one before. */
struct editkern_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct TVD_KerningHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  struct List *pairs;   /* struct TVD_EditKernPair nodes */
  uint32_t left, right; /* 0: no pair */
  int16_t amount;
  uint16_t ready;            /* drawing waits for the first font */
  struct TVD_Output *output; /* a screen output on the requester */
};

/* The record of an open ligature editor; boxes are in pixels of their
 * drawing areas. */
struct editligature_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct TVD_LigatureHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  int16_t selected;               /* -1 none */
  int32_t top, visible;           /* the first row shown and the rows that fit */
  struct TVD_Ligature *ligatures; /* a copy of the current font's (TV_MAlloc), the editor's own */
  int32_t count;
  int32_t resolution, rowheight; /* vertical dots per inch; a quarter of them, at least 1 */
  struct WinRect listbox, samplebox;
  uint16_t ready;
  struct TVD_Output *output;
  struct DrawHandle *listdraw, *sampledraw;
};

/* The record of an open tracking editor. Ranges added in it live in its
 * list only. */
struct edittrack_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *parent;
  struct TVD_Output *output;
  uint16_t unit;                     /* TV_UNIT_POINTS */
  struct TVD_TrackingHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  struct List *ranges; /* struct TVD_EditTrackRange nodes */
  int32_t current;     /* -1 none */
};

#endif
